#include "engine/selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/records.h"
#include "core/services.h"
#include "platform/bits.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"

namespace {

bool OneBit() { return gImage->bitsPerSample == 1; }
size_t PlaneBytes() { return RowBytes() * static_cast<size_t>(gImage->height); }
uint8_t* RowOf(uint8_t* plane, int32_t y) { return plane + static_cast<size_t>(y) * RowBytes(); }

// A bitmap of the working bitmap's geometry, freed on every exit; cleared
// (MemAllocPtr gives zero-filled memory).
struct Plane {
  uint8_t* p = nullptr;
  bool Make() {
    p = static_cast<uint8_t*>(MemAllocPtr(PlaneBytes()));
    return p != nullptr;
  }
  ~Plane() { MemFreePtr(p); }
};

// Whether the selection operations can run at all: an image without art,
// and for a one-bit image the whole image in the backup plane (in memory or
// on disk).
Status Usable() {
  if (!gWorkBits || gImage->height <= 0) return Failed();
  if (gPathCount > 0) return Failed();
  if (OneBit() && !HasBackupPlane()) return Failed(kStrNotEnoughMemory);
  return Done();
}

// One row of the working bitmap's length, freed on every exit.
struct RowBuffer {
  uint8_t* p = nullptr;
  bool Make() {
    p = static_cast<uint8_t*>(MemAllocPtr(RowBytes()));
    return p != nullptr;
  }
  ~RowBuffer() { MemFreePtr(p); }
};

// ANDs every row of `plane` with the whole image (the backup plane): only
// black pixels are selected. False when the template store could not be read
// (`plane` is then partly cut).
bool KeepBlackPixels(uint8_t* plane) {
  const size_t n = PlaneBytes();
  if (gBackupBits) {
    for (size_t i = 0; i < n; ++i) plane[i] &= gBackupBits[i];
    return true;
  }
  RowBuffer image;
  if (!image.Make()) return false;
  for (int32_t y = 0; y < gImage->height; ++y) {
    if (!ReadBackupRow(y, image.p)) return false;
    uint8_t* row = RowOf(plane, y);
    for (size_t b = 0; b < RowBytes(); ++b) row[b] &= image.p[b];
  }
  return true;
}

bool AnySet(const uint8_t* plane) {
  for (size_t i = 0, n = PlaneBytes(); i < n; ++i)
    if (plane[i]) return true;
  return false;
}

// Clears the bits past the width in every row of `plane`.
void ClearPadOf(uint8_t* plane) {
  uint8_t* keep = gWorkBits;
  gWorkBits = plane;
  ClearPadBits();
  gWorkBits = keep;
}

// The combine mode in force: a plain replace without a selection, and for a
// one-bit image whose whole image is on disk (combining would need the
// previous selection and the image at once, and only the working bitmap is
// in memory).
int CombineMode() {
  if (!gDocument->Test(Flag::pixelSelection) || (OneBit() && TemplateOnDisk())) return 0;
  return gDocument->selectCombine;
}

// Makes `region` (new pixels, any image kind) the selection by the combine
// mode, and leaves the working bitmap in its layout: the mask, or the
// selected black pixels with the image in the backup plane. A result with no
// pixel is no selection. Failed (nothing changed) when the template store
// could not be read.
Status Combine(uint8_t* region) {
  const size_t n = PlaneBytes();
  ClearPadOf(region);
  if (OneBit() && !KeepBlackPixels(region)) return Failed(kStrScratchDiskFull);
  // One plain loop per mode (a replace needs none), which the compiler
  // runs many bytes at a time.
  const uint8_t* prev = gWorkBits;
  switch (CombineMode()) {
    case 1:
      for (size_t i = 0; i < n; ++i) region[i] = static_cast<uint8_t>(prev[i] | region[i]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) region[i] = static_cast<uint8_t>(prev[i] & ~region[i]);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) region[i] = static_cast<uint8_t>(prev[i] & region[i]);
      break;
    default: break;
  }
  if (AnySet(region)) {
    memcpy(gWorkBits, region, n);
    gDocument->Set(Flag::pixelSelection);
  } else {
    DropSelection();
  }
  return Done();
}

// The samples of store row y, or nullptr.
const uint8_t* SamplesOf(int32_t y) {
  return FetchSampleRow(static_cast<int16_t>(y), 0, storeRowLength);
}

// The range of every sample over a set of pixels, and the like test.
struct SampleRange {
  int lo[4] = {255, 255, 255, 255};
  int hi[4] = {0, 0, 0, 0};
  void Widen(const uint8_t* px, int spp) {
    for (int s = 0; s < spp; ++s) {
      lo[s] = std::min(lo[s], static_cast<int>(px[s]));
      hi[s] = std::max(hi[s], static_cast<int>(px[s]));
    }
  }
  // The sum over the samples of how far each lies outside its range.
  bool Like(const uint8_t* px, int spp, int tolerance) const {
    int d = 0;
    for (int s = 0; s < spp; ++s) d += px[s] < lo[s] ? lo[s] - px[s] : px[s] > hi[s] ? px[s] - hi[s] : 0;
    return d <= tolerance;
  }
};

// Sets in `like` every pixel of the image whose samples are like `range`.
bool LikePixels(const SampleRange& range, uint8_t* like) {
  const int spp = storeSamples, tolerance = gPrefs->wandTolerance;
  const int32_t width = std::min<int32_t>(storePixels, gImage->width);
  const int32_t height = std::min<int32_t>(storeRows, gImage->height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = SamplesOf(y);
    if (!row) return false;
    uint8_t* out = RowOf(like, y);
    for (int32_t x = 0; x < width; ++x)
      if (range.Like(row + static_cast<size_t>(x) * spp, spp, tolerance)) SetBit(out, x);
  }
  return true;
}

// Grows `reached` (its set pixels are the seeds) through the set pixels of
// `through` that touch it by an edge: a scan-line fill. False when a stop
// was requested; what was reached by then stays in `reached`.
bool FillThrough(const uint8_t* through, uint8_t* reached) {
  const int32_t width = gImage->width, height = gImage->height;
  std::vector<std::pair<int32_t, int32_t>> stack;
  // The seeds, eight bytes at a time while they are empty (most of a page
  // is), then a byte at a time.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = RowOf(reached, y);
    for (size_t b = 0, n = RowBytes(); b < n; ++b) {
      if ((b & 7) == 0 && b + 8 <= n) {
        uint64_t word;
        memcpy(&word, row + b, sizeof word);
        if (!word) {
          b += 7;
          continue;
        }
      }
      if (!row[b]) continue;
      for (int32_t x = static_cast<int32_t>(b * 8); x < static_cast<int32_t>(b * 8 + 8) && x < width; ++x)
        if (GetBit(row, x)) stack.emplace_back(x, y);
    }
  }
  auto open = [&](int32_t x, int32_t y) {
    return GetBit(through + static_cast<size_t>(y) * RowBytes(), x) && !GetBit(RowOf(reached, y), x);
  };
  for (uint32_t runs = 0; !stack.empty(); ++runs) {
    // The stop is looked for every 1024 runs (the cancel poll itself pumps
    // events at most once a second), first after the seed's run.
    if ((runs & 1023) == 1 && PollUserAbort()) return false;
    auto [x, y] = stack.back();
    stack.pop_back();
    // The run of open pixels through x on row y (the seed itself counts).
    int32_t left = x, right = x;
    while (left > 0 && open(left - 1, y)) --left;
    while (right + 1 < width && open(right + 1, y)) ++right;
    for (int32_t i = left; i <= right; ++i) SetBit(RowOf(reached, y), i);
    for (int32_t ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= height) continue;
      for (int32_t i = left; i <= right; ++i)
        if (open(i, ny) && (i == left || !open(i - 1, ny))) stack.emplace_back(i, ny);
    }
  }
  return true;
}

// The range of the selection's edge pixels (selected, with an unselected
// pixel or the image's border among their eight neighbours).
SampleRange EdgeRange() {
  SampleRange range;
  const int spp = storeSamples;
  const int32_t width = std::min<int32_t>(storePixels, gImage->width);
  const int32_t height = std::min<int32_t>(storeRows, gImage->height);
  auto sel = [&](int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < width && y < height && GetBit(RowOf(gWorkBits, y), x);
  };
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = nullptr;
    for (int32_t x = 0; x < width; ++x) {
      if (!sel(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) edge = !sel(x + dx, y + dy);
      if (!edge) continue;
      if (!row) row = SamplesOf(y);
      if (row) range.Widen(row + static_cast<size_t>(x) * spp, spp);
    }
  }
  return range;
}

// Grow Selection (grow) and Select Similar: the selection plus like pixels.
Status AddLikePixels(bool grow) {
  if (Status s = Usable(); !s.ok()) return s;
  if (OneBit() || !HasPixelSelection() || !SampleStoreMade()) return Failed();
  Plane like, region;
  if (!like.Make() || !region.Make()) return Failed(kStrNotEnoughMemory);
  if (!LikePixels(EdgeRange(), like.p)) return Failed(kStrNotEnoughMemory);
  memcpy(region.p, gWorkBits, PlaneBytes());
  if (grow) {
    if (!FillThrough(like.p, region.p)) return StopStatus();  // the selection as it was
  } else {
    for (size_t i = 0, n = PlaneBytes(); i < n; ++i) region.p[i] |= like.p[i];
  }
  gDocument->selectCombine = 0;
  return Combine(region.p);
}

// The previous mask of a combining Magic Wand click put aside in the
// scratch store "memtemp", which stands in as the image's file meanwhile.
struct SpooledMask {
  int16_t imageFile = kNoFile;  // the image's own file, put back afterwards
  int16_t store = kNoFile;
  char path[kNameBufferSize] = {};
};

// Writes the working bitmap to a new "memtemp". False when the store cannot
// be made or written; the image's file and the working bitmap are then as
// they were and the partial store is gone.
bool SpoolMask(SpooledMask* s) {
  // The store is the conversion's or the image's own while either uses it.
  if (scratchHandles[kStoreMemtemp] != kNoFile || imageSpooled) return false;
  if (!ScratchPath(ScratchName(kStoreMemtemp), s->path)) return false;
  s->store = CreateScratch(s->path);
  if (s->store == kNoFile) return false;
  bool written = true;
  for (int32_t y = 0; y < gImage->height && written; ++y)
    written = FileWrite(s->store, RowOf(gWorkBits, y), gImage->rowBytes) == gImage->rowBytes;
  if (!written) {
    FileClose(s->store);
    FileDelete(s->path);
    s->store = kNoFile;
    return false;
  }
  s->imageFile = gImage->fileHandle;
  gImage->fileHandle = s->store;
  return true;
}

// Closes and deletes the store and puts the image's file back.
void UnspoolMask(SpooledMask* s) {
  FileClose(s->store);
  FileDelete(s->path);
  gImage->fileHandle = s->imageFile;
  s->store = kNoFile;
}

// The combining click of MagicWand on a gray or color image without room
// for a fill mask: the previous mask goes to "memtemp", the working bitmap
// becomes the fill mask, and the previous mask is read back a row at a time
// (into the first row of `through`, whose pixels the fill no longer needs)
// and combined with it. The result equals the click's in memory.
//
// Design note: when "memtemp" cannot be made or written, the click ends with
// message 237 before anything changed: the previous mask is still the
// working bitmap and no store is left behind. A row that cannot be read back
// leaves the new pixels alone as the selection (Undo brings back the
// previous one) and says so with message 13.
Status SpooledWand(int32_t x, int32_t y, int mode, uint8_t* through) {
  SpooledMask spooled;
  if (!SpoolMask(&spooled)) return Failed(kStrNotEnoughMemory);
  memset(gWorkBits, 0, PlaneBytes());
  SetBit(RowOf(gWorkBits, y), x);
  bool whole = FillThrough(through, gWorkBits);
  ClearPadBits();
  uint8_t* previous = through;  // one row
  bool read = true;
  for (int32_t row = 0; row < gImage->height && read; ++row) {
    const int32_t at = row * gImage->rowBytes;
    read = FileSeek(spooled.store, at, kSeekSet) == at &&
           FileRead(spooled.store, previous, gImage->rowBytes) == gImage->rowBytes;
    if (!read) break;
    uint8_t* fill = RowOf(gWorkBits, row);
    for (size_t b = 0; b < RowBytes(); ++b) {
      switch (mode) {
        case 1: fill[b] = static_cast<uint8_t>(previous[b] | fill[b]); break;
        case 2: fill[b] = static_cast<uint8_t>(previous[b] & ~fill[b]); break;
        default: fill[b] = static_cast<uint8_t>(previous[b] & fill[b]); break;
      }
    }
  }
  UnspoolMask(&spooled);
  if (AnySet(gWorkBits)) gDocument->Set(Flag::pixelSelection);
  else DropSelection();
  if (!read) return Failed(kStrScratchDiskFull);
  return whole ? Done() : StopStatus();
}

}  // namespace

bool HasPixelSelection() { return gWorkBits && gDocument->Test(Flag::pixelSelection) && AnySet(gWorkBits); }

// Design note: the backup plane of a one-bit image is allocated when the
// image is opened; without room for it the image was spooled to "memtemp",
// which became the image's file (`imageSpooled`). That store is then the
// template store: the whole image, rows rowBytes apart from its start, kept
// up to date by the edits' commits like the plane in memory.
bool TemplateOnDisk() {
  return gImage->bitsPerSample == 1 && !gBackupBits && imageSpooled && gImage->fileHandle != kNoFile;
}

bool HasBackupPlane() { return gBackupBits != nullptr || TemplateOnDisk(); }

bool ReadBackupRow(int32_t y, uint8_t* row) {
  if (y < 0 || y >= gImage->height) return false;
  if (gBackupBits) {
    memcpy(row, RowOf(gBackupBits, y), RowBytes());
    return true;
  }
  if (!TemplateOnDisk()) return false;
  const int32_t at = kTemplateStoreOffset + y * gImage->rowBytes;
  return FileSeek(gImage->fileHandle, at, kSeekSet) == at &&
         FileRead(gImage->fileHandle, row, gImage->rowBytes) == gImage->rowBytes;
}

bool WriteBackupRow(int32_t y, const uint8_t* row) {
  if (y < 0 || y >= gImage->height) return false;
  if (gBackupBits) {
    memcpy(RowOf(gBackupBits, y), row, RowBytes());
    return true;
  }
  if (!TemplateOnDisk()) return false;
  const int32_t at = kTemplateStoreOffset + y * gImage->rowBytes;
  return FileSeek(gImage->fileHandle, at, kSeekSet) == at &&
         FileWrite(gImage->fileHandle, row, gImage->rowBytes) == gImage->rowBytes;
}

Status SwapWithBackup(int32_t top, int32_t count) {
  top = std::max<int32_t>(top, 0);
  count = std::min<int32_t>(count, gImage->height - top);
  if (!gWorkBits || count <= 0) return Done();
  if (gBackupBits) {
    const size_t n = RowBytes() * static_cast<size_t>(count);
    std::swap_ranges(RowOf(gWorkBits, top), RowOf(gWorkBits, top) + n, RowOf(gBackupBits, top));
    return Done();
  }
  if (!TemplateOnDisk()) return Failed(kStrNotEnoughMemory);
  RowBuffer held;
  if (!held.Make()) return Failed(kStrInsufficientMemory);
  for (int32_t y = top; y < top + count; ++y) {
    // A row that cannot be read is left as it is on both sides.
    if (!ReadBackupRow(y, held.p)) return Failed(kStrScratchDiskFull);
    if (!WriteBackupRow(y, RowOf(gWorkBits, y))) {
      WriteBackupRow(y, held.p);  // the store keeps its row
      return Failed(kStrScratchDiskFull);
    }
    memcpy(RowOf(gWorkBits, y), held.p, RowBytes());
  }
  return Done();
}

Status CopyWorkToBackup(int32_t top, int32_t count) {
  for (int32_t y = std::max<int32_t>(top, 0); y < top + count && y < gImage->height; ++y)
    if (!WriteBackupRow(y, RowOf(gWorkBits, y))) return Failed(kStrScratchDiskFull);
  return Done();
}

Status WorkFromBackupLessWork() {
  if (!gWorkBits) return Failed();
  if (gBackupBits) {
    for (size_t i = 0, n = PlaneBytes(); i < n; ++i) gWorkBits[i] = static_cast<uint8_t>(gBackupBits[i] & ~gWorkBits[i]);
    return Done();
  }
  if (!TemplateOnDisk()) return Failed(kStrNotEnoughMemory);
  RowBuffer image;
  if (!image.Make()) return Failed(kStrInsufficientMemory);
  // Every row is read before any changes: a store that cannot be read
  // leaves the working bitmap as it was.
  for (int32_t y = 0; y < gImage->height; ++y)
    if (!ReadBackupRow(y, image.p)) return Failed(kStrScratchDiskFull);
  for (int32_t y = 0; y < gImage->height; ++y) {
    ReadBackupRow(y, image.p);
    uint8_t* row = RowOf(gWorkBits, y);
    for (size_t b = 0; b < RowBytes(); ++b) row[b] = static_cast<uint8_t>(image.p[b] & ~row[b]);
  }
  return Done();
}

void DropSelection() {
  if (gWorkBits && gDocument->Test(Flag::pixelSelection)) {
    if (OneBit() && gBackupBits) {
      memcpy(gWorkBits, gBackupBits, PlaneBytes());
    } else if (OneBit()) {
      // The whole image back from the template store, a row at a time.
      for (int32_t y = 0; y < gImage->height; ++y) ReadBackupRow(y, RowOf(gWorkBits, y));
    } else {
      memset(gWorkBits, 0, PlaneBytes());
    }
  }
  gDocument->Clear(Flag::pixelSelection);
}

Status SelectRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Status s = Usable(); !s.ok()) return s;
  left = std::max<int32_t>(left, 0);
  top = std::max<int32_t>(top, 0);
  right = std::min<int32_t>(right, gImage->width);
  bottom = std::min<int32_t>(bottom, gImage->height);
  Plane region;
  if (!region.Make()) return Failed(kStrInsufficientMemory);
  // The first row of the rectangle pixel by pixel at its two ends and whole
  // bytes between, the others copies of it.
  if (right > left && bottom > top) {
    uint8_t* first = RowOf(region.p, top);
    int32_t x = left;
    for (; x < right && (x & 7); ++x) SetBit(first, x);
    if (int32_t whole = (right - x) / 8; whole > 0) {
      memset(first + x / 8, 0xFF, static_cast<size_t>(whole));
      x += whole * 8;
    }
    for (; x < right; ++x) SetBit(first, x);
    for (int32_t y = top + 1; y < bottom; ++y) memcpy(RowOf(region.p, y), first, RowBytes());
  }
  return Combine(region.p);
}

Status SelectLasso(const SelectionPoint* points, int32_t count) {
  if (Status s = Usable(); !s.ok()) return s;
  Plane region;
  if (!region.Make()) return Failed(kStrInsufficientMemory);
  // Each row is cut by the polygon's edges at its pixel centres' height; the
  // spans between the first and second crossing, the third and fourth, ...
  // are inside.
  std::vector<double> cuts;
  for (int32_t y = 0; y < gImage->height && count >= 3; ++y) {
    const double cy = y + 0.5;
    cuts.clear();
    for (int32_t i = 0; i < count; ++i) {
      const SelectionPoint& a = points[i];
      const SelectionPoint& b = points[(i + 1) % count];
      if ((a.y <= cy) == (b.y <= cy)) continue;  // the edge does not cross this height
      cuts.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); k += 2) {
      // Pixels whose centre x + 0.5 lies within [cuts[k], cuts[k + 1]).
      int32_t from = static_cast<int32_t>(std::max(0.0, std::ceil(cuts[k] - 0.5)));
      int32_t to = static_cast<int32_t>(std::min<double>(gImage->width, std::ceil(cuts[k + 1] - 0.5)));
      for (int32_t x = from; x < to; ++x) SetBit(RowOf(region.p, y), x);
    }
  }
  return Combine(region.p);
}

Status MagicWand(int32_t x, int32_t y) {
  if (Status s = Usable(); !s.ok()) return s;
  if (x < 0 || y < 0 || x >= gImage->width || y >= gImage->height) return Done();
  bool clickedSelected = gDocument->Test(Flag::pixelSelection) && GetBit(RowOf(gWorkBits, y), x);
  int mode = CombineMode();
  // A plain click on the selection lets it go.
  if (clickedSelected && mode == 0) {
    DropSelection();
    return Done();
  }
  // The fill mask first: without room for it a combining click on a gray or
  // color image puts the previous mask aside on disk and fills in the
  // working bitmap instead.
  Plane region, like;
  bool spool = !region.Make();
  if (spool && (OneBit() || mode == 0)) return Failed(kStrNotEnoughMemory);
  // What the fill goes through: a one-bit image's black pixels (the backup
  // plane itself when it is in memory), or the like pixels.
  const uint8_t* through = gBackupBits;
  if (!OneBit() || !gBackupBits) {
    if (!like.Make()) return Failed(kStrNotEnoughMemory);
    through = like.p;
  }
  if (OneBit()) {
    if (!gBackupBits)
      for (int32_t row = 0; row < gImage->height; ++row)
        if (!ReadBackupRow(row, RowOf(like.p, row))) return Failed(kStrScratchDiskFull);
  } else {
    if (!SampleStoreMade()) return Failed();
    SampleRange range;
    bool spread = (gPrefs->flags0 & PrefFlag::expandSpread) != 0;
    for (int32_t dy = spread ? -1 : 0; dy <= (spread ? 1 : 0); ++dy) {
      int32_t ry = y + dy;
      if (ry < 0 || ry >= std::min<int32_t>(storeRows, gImage->height)) continue;
      const uint8_t* row = SamplesOf(ry);
      if (!row) return Failed(kStrNotEnoughMemory);
      for (int32_t dx = spread ? -1 : 0; dx <= (spread ? 1 : 0); ++dx) {
        int32_t rx = x + dx;
        if (rx >= 0 && rx < std::min<int32_t>(storePixels, gImage->width))
          range.Widen(row + static_cast<size_t>(rx) * storeSamples, storeSamples);
      }
    }
    if (!LikePixels(range, like.p)) return Failed(kStrNotEnoughMemory);
  }
  // A white pixel of a one-bit image is in no shape: nothing is added, and a
  // combining click keeps the selection as it was.
  if (!GetBit(through + static_cast<size_t>(y) * RowBytes(), x)) {
    if (mode == 0) DropSelection();
    return Done();
  }
  if (spool) return SpooledWand(x, y, mode, like.p);
  SetBit(RowOf(region.p, y), x);
  bool whole = FillThrough(through, region.p);
  if (Status combined = Combine(region.p); !combined.ok()) return combined;
  return whole ? Done() : StopStatus();
}

Status GrowSelection() { return AddLikePixels(true); }
Status SelectSimilar() { return AddLikePixels(false); }

Status InvertSelection() {
  if (Status s = Usable(); !s.ok()) return s;
  Plane region;
  if (!region.Make()) return Failed(kStrInsufficientMemory);
  bool had = gDocument->Test(Flag::pixelSelection);
  for (size_t i = 0, n = PlaneBytes(); i < n; ++i) region.p[i] = had ? static_cast<uint8_t>(~gWorkBits[i]) : 0xFF;
  gDocument->selectCombine = 0;
  return Combine(region.p);
}

Status KeepSelectionForUndo() {
  DiscardSelectionUndo();
  if (!gWorkBits) return Failed();
  BitRows& keep = gDocument->selectionUndo;
  keep.rows = static_cast<uint8_t*>(MemAllocPtr(PlaneBytes()));
  if (!keep.rows) return Failed(kStrNotEnoughMemory);
  memcpy(keep.rows, gWorkBits, PlaneBytes());
  keep.top = 0;
  keep.count = gImage->height;
  keep.selected = gDocument->Test(Flag::pixelSelection);
  return Done();
}

bool ExchangeSelectionUndo() {
  BitRows& keep = gDocument->selectionUndo;
  if (!keep.rows || !gWorkBits || keep.count != gImage->height) return false;
  for (size_t i = 0, n = PlaneBytes(); i < n; ++i) std::swap(keep.rows[i], gWorkBits[i]);
  bool selected = gDocument->Test(Flag::pixelSelection);
  gDocument->Put(Flag::pixelSelection, keep.selected);
  keep.selected = selected;
  return true;
}

void DiscardSelectionUndo() {
  BitRows& keep = gDocument->selectionUndo;
  MemFreePtr(keep.rows);
  keep = BitRows{};
}
