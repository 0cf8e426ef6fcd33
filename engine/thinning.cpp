// Centerline thinning. The working bitmap is peeled from both sides a fixed
// number of steps, in checkerboard sub-passes driven by three neighbour-code
// tables; the pixels where three or more skeleton branches meet become the
// junction list. With Outline on as well, the image is split into thick
// areas (outlined by the driver) and the thin-line skeleton (kept in
// "dgskel" for the centerline pass). Interactive thinning pauses the
// conversion after the first skeleton so that the user can edit it.
#include "engine/thinning.h"

#include <cstring>
#include <string>

#include "core/host.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/junctions.h"
#include "engine/linerec.h"
#include "engine/settings.h"
#include "engine/touchup.h"
#include "platform/string_ids.h"

namespace {

// Number of white-to-black changes going round the eight neighbours.
constexpr int Transitions(int code) {
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    int prev = (code >> ((i + 7) & 7)) & 1;
    int cur = (code >> i) & 1;
    if (!prev && cur) ++n;
  }
  return n;
}

constexpr std::array<uint8_t, 256> MakePeelTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool edgeWhite = (c & 0x55) != 0x55;  // S, E, N, W are bits 0, 2, 4, 6
    t[c] = (c == 0 || (edgeWhite && Transitions(c) == 1)) ? 0 : 1;
  }
  return t;
}

constexpr std::array<uint8_t, 256> MakeCornerTable() {
  std::array<uint8_t, 256> t{};
  for (auto& e : t) e = 1;
  for (int c : {0x02, 0x08, 0x20, 0x80, 0x07, 0x1C, 0x70, 0xC1, 0x3E, 0x8F, 0xE3, 0xF8}) t[c] = 0;
  return t;
}

constexpr std::array<uint8_t, 256> MakeJunctionTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = (Transitions(c) >= 3 && c != 0x5D && c != 0xD5) ? 1 : 0;
  for (int c : {0xEB, 0xF2, 0xF4, 0xF6, 0xFA}) t[c] = 1;
  return t;
}

uint8_t* WorkRow(int y) { return gWorkBits + static_cast<ptrdiff_t>(y) * gImage->rowBytes; }

inline int Bit(const uint8_t* row, int x) {
  if (x < 0 || x >= gImage->rowBits) return 0;
  return GetBit(row, x);
}

inline uint8_t Code(const uint8_t* up, const uint8_t* mid, const uint8_t* dn, int x) {
  return static_cast<uint8_t>(Bit(dn, x) | Bit(dn, x + 1) << 1 | Bit(mid, x + 1) << 2 | Bit(up, x + 1) << 3 |
                              Bit(up, x) << 4 | Bit(up, x - 1) << 5 | Bit(mid, x - 1) << 6 | Bit(dn, x - 1) << 7);
}

// Two row buffers that keep the unchanged state of the rows above and at the
// current row while a sub-pass writes its results into the bitmap itself, so
// that every test of a sub-pass sees the state before it without a second
// bitmap.
struct RowPair {
  uint8_t* block = nullptr;
  uint8_t* prev = nullptr;
  uint8_t* cur = nullptr;
  bool Alloc() {
    block = static_cast<uint8_t*>(MemAllocPtr(RowBytes() * 3));
    if (!block) return false;
    prev = block;
    cur = block + RowBytes();
    return true;
  }
  uint8_t* Spare() { return block + 2 * RowBytes(); }
  ~RowPair() { MemFreePtr(block); }
};


// One sub-pass over rows top..bottom: clears the examined black pixels of the
// given parity whose table entry is 0.
int32_t SubPass(const std::array<uint8_t, 256>& table, int parity, int top, int bottom, RowPair& rows, int* first,
                int* last) {
  int32_t total = 0;
  int width = gImage->width;
  memcpy(rows.prev, WorkRow(top - 1), RowBytes());
  for (int y = top; y <= bottom; ++y) {
    uint8_t* row = WorkRow(y);
    memcpy(rows.cur, row, RowBytes());
    const uint8_t* up = rows.prev;
    const uint8_t* mid = rows.cur;
    const uint8_t* dn = WorkRow(y + 1);
    int cleared = 0;
    for (size_t b = 0; b < RowBytes(); b += 2) {
      if (mid[b] == 0 && (b + 1 >= RowBytes() || mid[b + 1] == 0)) continue;  // an all-white 16-pixel word
      int x0 = static_cast<int>(b) * 8;
      for (int x = x0; x < x0 + 16 && x < gImage->rowBits; ++x) {
        if (((x + y) & 1) != parity || !Bit(mid, x)) continue;
        if (table[Code(up, mid, dn, x)] == 0) {
          ClearBit(row, x);
          ++cleared;
        }
      }
    }
    if (colorMode && cleared > 0) {
      // The left and right image border columns survive in color mode.
      if (!Bit(row, 0)) {
        SetBit(row, 0);
        --cleared;
      }
      if (width > 1 && !Bit(row, width - 1)) {
        SetBit(row, width - 1);
        --cleared;
      }
    }
    if (cleared > 0) {
      if (y < *first) *first = y;
      *last = y;
    }
    total += cleared;
    std::swap(rows.prev, rows.cur);
  }
  return total;
}

void FreeJunctionMemory() {
  if (gRun->junctions.listHandle != kNoMem) {
    MemUnlock(gRun->junctions.listHandle);
    MemFree(gRun->junctions.listHandle);
  }
  if (gRun->junctions.usedBitsHandle != kNoMem) {
    MemUnlock(gRun->junctions.usedBitsHandle);
    MemFree(gRun->junctions.usedBitsHandle);
  }
  gRun->junctions.listHandle = gRun->junctions.usedBitsHandle = kNoMem;
  gRun->junctions.list = nullptr;
  gRun->junctions.usedBits = nullptr;
  gRun->junctions.count = gRun->junctions.capacity = 0;
}

Status AddJunction(int x, int y) {
  if (gRun->junctions.count >= gRun->junctions.capacity) {
    MemUnlock(gRun->junctions.listHandle);
    bool ok = MemResize(gRun->junctions.listHandle,
                        static_cast<size_t>(gRun->junctions.capacity + 100) * sizeof(JunctionPoint));
    gRun->junctions.list = static_cast<JunctionPoint*>(MemLock(gRun->junctions.listHandle));
    if (!ok) {
      StopWith(kStrInsufficientMemory);
      return StopStatus();
    }
    gRun->junctions.capacity += 100;
  }
  gRun->junctions.list[gRun->junctions.count++] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return Done();
}

void RemoveJunctions(int32_t at, int32_t n) {
  memmove(gRun->junctions.list + at, gRun->junctions.list + at + n,
          static_cast<size_t>(gRun->junctions.count - at - n) * sizeof(JunctionPoint));
  gRun->junctions.count -= n;
}

bool Before(const JunctionPoint& a, const JunctionPoint& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

// Scratch-store helpers: whole bitmaps written row by row, read back.
bool WriteBitmapTo(int16_t file) {
  FileSeek(file, 0, kSeekSet);
  for (int y = 0; y < gImage->height && !gUserAbort; ++y) WriteChecked(file, gImage->rowBytes, WorkRow(y));
  return !gUserAbort;
}

void ReadBitmapFrom(int16_t file) {
  FileSeek(file, 0, kSeekSet);
  for (int y = 0; y < gImage->height; ++y)
    if (FileRead(file, WorkRow(y), gImage->rowBytes) != gImage->rowBytes) memset(WorkRow(y), 0, RowBytes());
}

void OrBitmapFrom(int16_t file) {
  uint8_t* row = static_cast<uint8_t*>(MemAllocPtr(RowBytes()));
  if (!row) {
    ReadBitmapFrom(file);  // the thick areas at least
    return;
  }
  FileSeek(file, 0, kSeekSet);
  for (int y = 0; y < gImage->height; ++y) {
    if (FileRead(file, row, gImage->rowBytes) != gImage->rowBytes) break;
    uint8_t* dst = WorkRow(y);
    for (size_t b = 0; b < RowBytes(); ++b) dst[b] |= row[b];
  }
  MemFreePtr(row);
}

bool AnyBlack() {
  size_t n = RowBytes() * static_cast<size_t>(gImage->height);
  for (size_t i = 0; i < n; ++i)
    if (gWorkBits[i]) return true;
  return false;
}

// One erosion (op 0) or conditional dilation (op 1) by a 3 x 3 square: a
// vertical AND/OR of rows y-1, y, y+1, then a horizontal AND/OR of each pixel
// with its left and right neighbours; a dilation is then limited to the
// template image.
void Morph(int op, RowPair& rows) {
  memcpy(rows.prev, WorkRow(-1), RowBytes());
  uint8_t* tmp = rows.Spare();
  int rb = gImage->rowBytes;
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = WorkRow(y);
    memcpy(rows.cur, row, RowBytes());
    const uint8_t* dn = WorkRow(y + 1);
    for (int b = 0; b < rb; ++b)
      row[b] = op == 0 ? static_cast<uint8_t>(rows.prev[b] & rows.cur[b] & dn[b])
                       : static_cast<uint8_t>(rows.prev[b] | rows.cur[b] | dn[b]);
    std::swap(rows.prev, rows.cur);
  }
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = WorkRow(y);
    memcpy(tmp, row, RowBytes());
    for (int b = 0; b < rb; ++b) {
      uint8_t left = static_cast<uint8_t>(tmp[b] >> 1 | (b > 0 ? (tmp[b - 1] & 1) << 7 : 0));
      uint8_t right = static_cast<uint8_t>(tmp[b] << 1 | (b + 1 < rb ? tmp[b + 1] >> 7 : 0));
      row[b] = op == 0 ? static_cast<uint8_t>(tmp[b] & left & right) : static_cast<uint8_t>(tmp[b] | left | right);
    }
    if (op == 1) {
      ReadTemplateRow(static_cast<int16_t>(y), tmp);
      for (int b = 0; b < rb; ++b) row[b] &= tmp[b];
    }
  }
}

// Clears every black pixel that has no black neighbour; returns whether any
// black pixel is left.
bool RemoveIsolatedPixels(RowPair& rows) {
  bool any = false;
  memcpy(rows.prev, WorkRow(-1), RowBytes());
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = WorkRow(y);
    memcpy(rows.cur, row, RowBytes());
    for (int x = 0; x < gImage->rowBits; ++x) {
      if (!Bit(rows.cur, x)) continue;
      if (Code(rows.prev, rows.cur, WorkRow(y + 1), x) == 0) ClearBit(row, x);
      else any = true;
    }
    std::swap(rows.prev, rows.cur);
  }
  return any;
}

// ---------------------------------------------------------------------------
// The sequence and its interactive pause.

bool Centerlining() { return (gConvSettings->methodFlags & Method::centerline) != 0; }

// One more thinning step after the ones run: passes 2N-1 (corner) and 2N (peel).
bool ExtraStep() {
  int n = gRun->pause.thinningStepsRun;
  if (RunThinningPasses(2 * n - 1, 2 * n, n + 1, false).kind == kStatusFailed) return false;
  ++gRun->pause.thinningStepsRun;
  return !gUserAbort;
}

// Writes the template to "memtemp" and puts the skeleton in its place.
void ShowSkeletonAsTemplate() {
  gRun->pause.skeletonShown = false;
  if (gRun->work.templateOnDisk || !gRun->work.templateBits) return;
  int16_t savedAbort = gUserAbort;
  int16_t file = OpenScratchStore(kStoreMemtemp);
  if (file == kNoFile) {
    // The pause goes on; only the skeleton is not shown in the template's place.
    gUserAbort = savedAbort;
    return;
  }
  FileSeek(file, 0, kSeekSet);
  WriteChecked(file, static_cast<int32_t>(RowBytes() * gImage->height), gRun->work.templateBits);
  if (gUserAbort) {
    gUserAbort = savedAbort;
    return;
  }
  memcpy(gRun->work.templateBits, gWorkBits, RowBytes() * gImage->height);
  gRun->pause.skeletonShown = true;
}

void RestoreTemplateFromStore() {
  int16_t file = scratchHandles[kStoreMemtemp];
  if (gRun->pause.skeletonShown && file != kNoFile && gRun->work.templateBits) {
    FileSeek(file, 0, kSeekSet);
    FileRead(file, gRun->work.templateBits, static_cast<int32_t>(RowBytes() * gImage->height));
  }
  if (gRun->pause.skeletonShown && file != kNoFile) {
    FileClose(file);
    scratchHandles[kStoreMemtemp] = kNoFile;
    char path[kNameBufferSize];
    if (ScratchPath(ScratchName(kStoreMemtemp), path)) FileDelete(path);
  }
  gRun->pause.skeletonShown = false;
}

void TakeSkeletonSnapshot() {
  size_t n = RowBytes() * gImage->height;
  if (!gRun->pause.skeletonSnapshot) gRun->pause.skeletonSnapshot = static_cast<uint8_t*>(MemAllocPtr(n));
  if (gRun->pause.skeletonSnapshot) memcpy(gRun->pause.skeletonSnapshot, gWorkBits, n);
  if (gRun->pause.skeletonShown && gRun->work.templateBits) memcpy(gRun->work.templateBits, gWorkBits, n);
}

bool SkeletonEdited() {
  // Without a snapshot the edit cannot be seen; one more step is then run to
  // be safe, as after an edit.
  if (!gRun->pause.skeletonSnapshot) return true;
  return memcmp(gRun->pause.skeletonSnapshot, gWorkBits, RowBytes() * gImage->height) != 0;
}

void EndPause() {
  // The Undo steps of the pause (a Thin More, a touch-up stroke) hold the
  // skeleton, which the conversion now thins on or gives up: a stroke's
  // kept rows go while the pause still marks them as the skeleton's, and
  // Undo takes back the conversion instead.
  int kind = gDocument->undoKind < 0 ? -gDocument->undoKind : gDocument->undoKind;
  bool pauseStep = kind == kUndoThinMore || kind == kUndoPencil || kind == kUndoEraser || kind == kUndoLine;
  DropSkeletonEditUndo();
  ThinningWindowClose();
  gDocument->Clear(Flag::interactiveThinning);
  gPathCount += gRun->pause.pausedPathCount;
  gRun->pause.pausedPathCount = 0;
  gHost.conversionStateChanged();
  RestoreTemplateFromStore();
  MemFreePtr(gRun->pause.skeletonSnapshot);
  gRun->pause.skeletonSnapshot = nullptr;
  // Once the pause is over there is no skeleton to exchange any more: what
  // Undo takes back from here on is the conversion itself.
  MemFreePtr(gRun->pause.thinMoreKept);
  gRun->pause.thinMoreKept = nullptr;
  if (pauseStep) gHost.recordUndo(kUndoConvert);
}

}  // namespace

namespace {
void Changed() {
  ++gRun->pause.window.changes;
  gHost.thinningWindowChanged();
}
}  // namespace

const ThinningWindowModel& ThinningWindow() { return gRun->pause.window; }

void ThinningWindowOpen(int16_t steps) {
  gRun->pause.window.open = true;
  gRun->pause.window.steps = steps;
  Changed();
}

void ThinningWindowSetSteps(int16_t steps) {
  gRun->pause.window.steps = steps;
  Changed();
}

void ThinningWindowClose() {
  if (!gRun->pause.window.open) return;
  gRun->pause.window.open = false;
  Changed();
}

const std::array<uint8_t, 256> PeelTable = MakePeelTable();
const std::array<uint8_t, 256> CornerTable = MakeCornerTable();
const std::array<uint8_t, 256> JunctionTable = MakeJunctionTable();

uint8_t NeighbourCode(int x, int y) { return Code(WorkRow(y - 1), WorkRow(y), WorkRow(y + 1), x); }

bool PinholeFill() {
  RowPair rows;
  if (!rows.Alloc()) return false;
  int width = gImage->width;
  memcpy(rows.prev, WorkRow(-1), RowBytes());
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = WorkRow(y);
    memcpy(rows.cur, row, RowBytes());
    const uint8_t* dn = WorkRow(y + 1);
    for (int x = 1; x < width - 1; ++x)
      if (!Bit(rows.cur, x) && Bit(rows.cur, x - 1) && Bit(rows.cur, x + 1) && Bit(rows.prev, x) && Bit(dn, x))
        SetBit(row, x);
    std::swap(rows.prev, rows.cur);
  }
  return true;
}

Status RunThinningPasses(int first, int last, int steps, bool progress, int32_t* cleared) {
  RowPair rows;
  if (!rows.Alloc()) return Failed(kStrInsufficientMemory);
  int height = gImage->height;
  int top = 0, bottom = height;
  int evenFirst = 9999, evenLast = 0;
  int32_t total = 0;
  for (int p = first; p <= last && top <= bottom; ++p) {
    if (progress && steps > 0) {
      int step = p / 2 + 1;
      std::string text = FormatString(kStrStepOfSteps, step, steps);
      ShowProgress(static_cast<int16_t>(100 * step / steps), text.c_str());
    }
    if (colorMode) {
      if (top < 1) top = 1;
      if (bottom > height - 2) bottom = height - 2;
    }
    int lo = top < 0 ? 0 : top;
    int hi = bottom > height - 1 ? height - 1 : bottom;
    int changedFirst = 9999, changedLast = 0;
    const auto& table = (p & 1) ? CornerTable : PeelTable;
    if (lo <= hi) {
      total += SubPass(table, 1, lo, hi, rows, &changedFirst, &changedLast);
      total += SubPass(table, 0, lo, hi, rows, &changedFirst, &changedLast);
    }
    if ((p & 1) == 0) {
      evenFirst = changedFirst;
      evenLast = changedLast;
      gHost.refreshImageWindow();
    } else {
      top = (evenFirst < changedFirst ? evenFirst : changedFirst) - 2;
      bottom = (evenLast > changedLast ? evenLast : changedLast) + 2;
    }
    if (PollUserAbort()) break;
  }
  if (cleared) *cleared = total;
  return StopStatus();
}

Status StartJunctionList() {
  FreeJunctionMemory();
  gRun->junctions.listHandle = MemAlloc(100 * sizeof(JunctionPoint));
  if (gRun->junctions.listHandle == kNoMem) {
    StopWith(kStrInsufficientMemory);
    return StopStatus();
  }
  gRun->junctions.list = static_cast<JunctionPoint*>(MemLock(gRun->junctions.listHandle));
  gRun->junctions.capacity = 100;
  return AddJunction(0, kJunctionTopSentinel);
}

Status AppendJunction(int x, int y) { return AddJunction(x, y); }

Status CollectJunctions() {
  if (Status started = StartJunctionList(); !started.ok()) return started;
  int width = gImage->width, height = gImage->height;
  // In color mode the columns next to the frame never carry a junction.
  auto add = [&](int x, int y) {
    if (!colorMode || (x != 1 && x != width - 2)) AddJunction(x, y);
  };
  for (int y = 0; y < height && !gUserAbort; ++y) {
    const uint8_t* up = WorkRow(y - 1);
    const uint8_t* mid = WorkRow(y);
    const uint8_t* dn = WorkRow(y + 1);
    bool tableRow = !colorMode || (y >= 2 && y <= height - 3);
    if (colorMode && (y == 0 || y == height - 1)) {
      // Boundary lines that meet the frame give a junction on the frame.
      const uint8_t* inner = WorkRow(y == 0 ? 1 : height - 2);
      for (int x = 0; x < width; ++x)
        if (Bit(inner, x) && !Bit(inner, x + 1)) add(x > 0 && Bit(inner, x - 1) ? x - 1 : x, y);
    }
    if (colorMode && tableRow && Bit(up, 1) && Bit(mid, 1)) add(0, y);
    if (tableRow) {
      for (size_t b = 0; b < RowBytes(); b += 2) {
        if (mid[b] == 0 && (b + 1 >= RowBytes() || mid[b + 1] == 0)) continue;
        int x0 = static_cast<int>(b) * 8;
        for (int x = x0; x < x0 + 16 && x < gImage->rowBits; ++x)
          if (Bit(mid, x) && JunctionTable[Code(up, mid, dn, x)]) add(x, y);
      }
    }
    if (colorMode && tableRow && Bit(up, width - 2) && Bit(mid, width - 2)) add(width - 1, y);
    if (gRun->junctions.count > 20000) {
      // A batch stops silently.
      if (gDocument->Test(Flag::batchRunning)) RequestStop();
      else StopWith(colorMode ? kStrJunctionLimitColor : kStrJunctionLimit);
    }
  }
  if (gUserAbort) return StopStatus();
  if (Status ended = AddJunction(0, kJunctionEndSentinel); !ended.ok()) return ended;
  gHost.junctionsCollected();
  return Done();
}

void MergeJunctions() {
  if (!gRun->junctions.list || gRun->junctions.count < 4) return;
  auto isEnd = [](int32_t i) { return gRun->junctions.list[i].y == kJunctionEndSentinel; };
  int32_t i = 1;
  while (i < gRun->junctions.count && !isEnd(i) && !isEnd(i + 1)) {
    JunctionPoint& cur = gRun->junctions.list[i];
    int x = cur.x, y = cur.y;
    int lo = x, hi = x;
    // A pair or triple of close points on one row becomes one point.
    if (gRun->junctions.list[i + 1].y == y && gRun->junctions.list[i + 1].x <= x + 2) {
      RemoveJunctions(i + 1, 1);
      cur.x = static_cast<int16_t>(x + 1);
      hi = x + 2;
      if (!isEnd(i + 1) && gRun->junctions.list[i + 1].y == y && gRun->junctions.list[i + 1].x <= x + 4) {
        RemoveJunctions(i + 1, 1);
        cur.x = static_cast<int16_t>(x + 2);
        lo = hi = x + 2;
      }
    }
    // A point up to two rows below within the covered columns joins it.
    int32_t found = -1;
    for (int32_t j = i + 1; j < gRun->junctions.count && gRun->junctions.list[j].y <= y + 2; ++j) {
      if (gRun->junctions.list[j].x >= lo && gRun->junctions.list[j].x <= hi) {
        found = j;
        break;
      }
    }
    if (found < 0) {
      ++i;
      continue;
    }
    if (lo == hi) {
      lo -= 2;
      hi += 2;
    }
    auto inRange = [&](int32_t k) {
      return k > 0 && k < gRun->junctions.count && !isEnd(k) && gRun->junctions.list[k].y <= y + 2 &&
             gRun->junctions.list[k].x >= lo && gRun->junctions.list[k].x <= hi;
    };
    int32_t from = found, to = found;
    if (found - 1 != i && inRange(found - 1)) from = found - 1;
    if (inRange(found + 1)) to = found + 1;
    // Every taken entry leaves the list and the count.
    RemoveJunctions(from, to - from + 1);
    cur.y = static_cast<int16_t>(y + 1);
    // Move the point forward until the list is in order again and look at it
    // once more there.
    int32_t k = i;
    while (k + 1 < gRun->junctions.count && Before(gRun->junctions.list[k + 1], gRun->junctions.list[k])) {
      std::swap(gRun->junctions.list[k], gRun->junctions.list[k + 1]);
      ++k;
    }
    i = k;
  }
}

Status AllocJunctionUsedBits() {
  if (gRun->junctions.usedBitsHandle != kNoMem) {
    MemUnlock(gRun->junctions.usedBitsHandle);
    MemFree(gRun->junctions.usedBitsHandle);
    gRun->junctions.usedBitsHandle = kNoMem;
    gRun->junctions.usedBits = nullptr;
  }
  size_t words = static_cast<size_t>((gRun->junctions.count + 15) / 16);
  gRun->junctions.usedBitsHandle = MemAlloc(words ? words * 2 : 2);
  if (gRun->junctions.usedBitsHandle == kNoMem) return Failed(kStrInsufficientMemory);
  gRun->junctions.usedBits = static_cast<uint16_t*>(MemLock(gRun->junctions.usedBitsHandle));
  return Done();
}

int ThickThinSplit() {
  const ConversionSettings* s = gConvSettings;
  RowPair rows;
  if (!rows.Alloc()) {
    StopWith(kStrInsufficientMemory);
    return -1;
  }
  int16_t skel = OpenScratchStore(kStoreDgskel);
  if (skel == kNoFile || !WriteBitmapTo(skel)) return -1;
  int erosions = gImage->resolutionY <= 200 ? 1 : 2;
  for (int e = 0; e < erosions; ++e) {
    Morph(0, rows);
    if (!AnyBlack()) return 0;
  }
  if (!RemoveIsolatedPixels(rows)) return 0;
  int grow = 2 * ThinningSteps(s) + erosions;
  for (int g = 0; g < grow && !PollUserAbort(); ++g) Morph(1, rows);
  if (gUserAbort) return -1;
  // The thin-line skeleton: the skeleton without the thick areas.
  int16_t savedTitle = progressTitle;
  progressTitle = kStrProcessingImage;
  uint8_t* line = rows.Spare();
  for (int y = 0; y < gImage->height; ++y) {
    int32_t at = static_cast<int32_t>(y) * gImage->rowBytes;
    FileSeek(skel, at, kSeekSet);
    if (FileRead(skel, line, gImage->rowBytes) != gImage->rowBytes) memset(line, 0, RowBytes());
    const uint8_t* thick = WorkRow(y);
    for (size_t b = 0; b < RowBytes(); ++b) line[b] = static_cast<uint8_t>(line[b] & ~thick[b]);
    FileSeek(skel, at, kSeekSet);
    WriteChecked(skel, gImage->rowBytes, line);
    currentRow = static_cast<int16_t>(y);
    ShowRowProgress();
    if (gUserAbort) break;
  }
  progressTitle = savedTitle;
  return gUserAbort ? -1 : 1;
}

bool RecognizeThinLines() {
  RowPair rows;
  if (!rows.Alloc()) {
    StopWith(kStrInsufficientMemory);
    return false;
  }
  uint8_t* line = rows.Spare();
  // Line recognition sees the unthinned image without its thick areas.
  int16_t keep = OpenScratchStore(kStoreDgtemp);
  if (keep == kNoFile || !WriteBitmapTo(keep)) return false;
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = WorkRow(y);
    ReadTemplateRow(static_cast<int16_t>(y), line);
    for (size_t b = 0; b < RowBytes(); ++b) row[b] = static_cast<uint8_t>(~row[b] & line[b]);
  }
  RecognizeLines();
  if (!Centerlining() && !gUserAbort) {
    // Without Centerline nothing else would take the thin strokes that are
    // no lines (text, curves): they are outlined with the thick areas.
    OutputLines();
    EraseRecognizedLines();
    OrBitmapFrom(keep);
  } else {
    ReadBitmapFrom(keep);
  }
  return !gUserAbort;
}

bool ThinSkeleton() {
  gDocument->thinningResponse = kThinningNone;
  ThinningWindowClose();
  int16_t steps = static_cast<int16_t>(colorMode ? 20 : ThinningSteps(gConvSettings));
  gRun->pause.thinningStepsRun = steps;
  if (!PinholeFill() || RunThinningPasses(0, 2 * steps - 2, steps, true).kind == kStatusFailed) {
    StopWith(kStrInsufficientMemory);
    return false;
  }
  return !gUserAbort;
}

void PauseForSkeleton() {
  // Nothing progresses while the user edits the skeleton: the progress
  // window (and its Stop) goes until a button resumes the conversion.
  ShowProgress(0, "");
  ShowSkeletonAsTemplate();
  TakeSkeletonSnapshot();
  gDocument->thinningResponse = kThinningNone;
  // The paths made so far are put aside for the pause: with no art the
  // touch-up tools work on the skeleton, and the window shows no art.
  gRun->pause.pausedPathCount = gPathCount;
  gPathCount = 0;
  gDocument->Set(Flag::interactiveThinning);
  gHost.conversionStateChanged();
  ThinningWindowOpen(gRun->pause.thinningStepsRun);
}

int ResumeAfterPause() {
  int16_t response = gDocument->thinningResponse;
  if (response == kThinMore && !gUserAbort) {
    if (gRun->pause.skeletonShown) gHost.recordUndo(kUndoThinMore);
    if (ExtraStep() && CollectJunctions().ok()) {
      TakeSkeletonSnapshot();
      ThinningWindowSetSteps(gRun->pause.thinningStepsRun);
      return kPauseAgain;  // the window stays up
    }
    EndPause();
    return kPauseEnds;
  }
  bool edited = SkeletonEdited();
  EndPause();
  if (response != kThinningDone || gUserAbort) return kPauseEnds;  // Cancel: the conversion ends
  if (edited && !(ExtraStep() && CollectJunctions().ok())) return kPauseEnds;
  return kPauseGoesOn;
}

Status UseJunctions() {
  if (!colorMode && !(gConvSettings->optionFlags & Option::separateShapes)) MergeJunctions();
  if (Status bits = AllocJunctionUsedBits(); !bits.ok()) {
    StopWith(bits.message);
    return StopStatus();
  }
  return Done();
}

bool KeepThinMoreUndo() {
  size_t n = RowBytes() * gImage->height;
  if (!gRun->pause.thinMoreKept) gRun->pause.thinMoreKept = static_cast<uint8_t*>(MemAllocPtr(n));
  if (!gRun->pause.thinMoreKept || !gWorkBits) return false;
  memcpy(gRun->pause.thinMoreKept, gWorkBits, n);
  return true;
}

bool ExchangeThinMoreUndo(bool undo) {
  if (!gRun->pause.thinMoreKept || !gWorkBits) return false;
  size_t n = RowBytes() * gImage->height;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = gWorkBits[i];
    gWorkBits[i] = gRun->pause.thinMoreKept[i];
    gRun->pause.thinMoreKept[i] = b;
  }
  gRun->pause.thinningStepsRun = static_cast<int16_t>(gRun->pause.thinningStepsRun + (undo ? -1 : 1));
  // The skeleton now shown is the one to carry on from: Done after an Undo
  // must not take it for a touch-up and thin it again.
  if (gDocument->Test(Flag::interactiveThinning)) {
    TakeSkeletonSnapshot();
    ThinningWindowSetSteps(gRun->pause.thinningStepsRun);
  }
  return true;
}

void DiscardThinMoreUndo() {
  MemFreePtr(gRun->pause.thinMoreKept);
  gRun->pause.thinMoreKept = nullptr;
}

void LoadSkeleton() {
  int16_t file = scratchHandles[kStoreDgskel];
  if (file != kNoFile) ReadBitmapFrom(file);
}

bool SaveSkeleton() {
  int16_t skel = OpenScratchStore(kStoreDgskel);
  return skel != kNoFile && WriteBitmapTo(skel);
}

void FreeJunctionList() {
  FreeJunctionMemory();
  MemFreePtr(gRun->pause.skeletonSnapshot);
  gRun->pause.skeletonSnapshot = nullptr;
}
