// The outline tracer. The object search reads the working bitmap 16 pixels
// at a time; the boundary walk reads single pixels. A traced object is erased
// by a parity fill of the area inside its outline (its holes turn black and
// are traced later as objects of their own), its boundary is stamped into the
// mask as a 5-pixel band for the curve fitter's band test, and its area of
// the mask is cleaned again after fitting.
#include "engine/tracer.h"

#include <cstring>

#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/settings.h"

namespace {

inline uint8_t* Row(uint8_t* bits, int y) { return bits + static_cast<size_t>(y) * RowBytes(); }

// Sets (on) or clears the pixels x-2 .. x+2 of one row, clipped to the row.
inline void FiveBits(uint8_t* row, int x, bool on) {
  int first = x - 2, last = x + 2;
  if (first < 0) first = 0;
  if (last >= gImage->rowBits) last = gImage->rowBits - 1;
  if (first > last) return;
  int b0 = first >> 3, b1 = last >> 3;
  uint8_t m0 = static_cast<uint8_t>(0xFF >> (first & 7));
  uint8_t m1 = static_cast<uint8_t>(0xFF << (7 - (last & 7)));
  if (b0 == b1) {
    uint8_t m = static_cast<uint8_t>(m0 & m1);
    row[b0] = on ? static_cast<uint8_t>(row[b0] | m) : static_cast<uint8_t>(row[b0] & ~m);
  } else {
    row[b0] = on ? static_cast<uint8_t>(row[b0] | m0) : static_cast<uint8_t>(row[b0] & ~m0);
    row[b1] = on ? static_cast<uint8_t>(row[b1] | m1) : static_cast<uint8_t>(row[b1] & ~m1);
  }
}

void Square(uint8_t* bits, int x, int y, bool on) {
  if (!bits || x < -2 || x >= gImage->rowBits + 2) return;
  int h = gImage->height;
  for (int dy = -2; dy <= 2; ++dy) {
    int yy = y + dy;
    // Rows beyond the top or bottom edge fall on the edge row.
    if (yy < 0) yy = 0;
    if (yy >= h) yy = h - 1;
    if (yy < 0) return;
    FiveBits(Row(bits, yy), x, on);
  }
}

// Replays the chain of the current object from its start point, calling
// fn(x, y, code) at each pixel before its move.
template <typename Fn>
void ReplayChain(Fn fn) {
  const WorkArea& w = gRun->work;
  int x = w.chainStartX, y = w.chainStartY;
  int32_t end = kChainHeader + w.chainCodes;
  for (int32_t off = kChainHeader; off < end; ++off) {
    uint8_t c = ChainByte(off);
    if (c > 7) break;
    fn(x, y, c);
    x += kStepX[c];
    y += kStepY[c];
  }
}

void ComputeObjectArea() {
  TracerState& t = gRun->tracer;
  const ObjectExtremes& e = t.objectExtremes;
  t.objectWidth = static_cast<int16_t>(e.rightX - e.leftX + 1);
  t.objectHeight = static_cast<int16_t>(e.bottomY - e.topY + 1);
  int left = e.leftX - 2 < 0 ? 0 : e.leftX - 2;
  int top = e.topY - 2 < 0 ? 0 : e.topY - 2;
  int width = t.objectWidth + 4;
  if (width > gImage->rowBits - left) width = gImage->rowBits - left;
  int height = t.objectHeight + 4;
  if (height > gImage->height - top) height = gImage->height - top;
  t.areaLeft = static_cast<int16_t>(left);
  t.areaTop = static_cast<int16_t>(top);
  t.areaWidth = static_cast<int16_t>(width);
  t.areaHeight = static_cast<int16_t>(height);
}

// The bytes of the object area's whole 16-bit words in one row.
void AreaBytes(int32_t* first, int32_t* count) {
  TracerState& t = gRun->tracer;
  int32_t w0 = t.areaLeft / 16, w1 = (t.areaLeft + t.areaWidth - 1) / 16;
  int32_t b0 = w0 * 2, b1 = w1 * 2 + 2;
  if (b1 > gImage->rowBytes) b1 = gImage->rowBytes;
  *first = b0;
  *count = b1 > b0 ? b1 - b0 : 0;
}

// Finds the next row and word holding a black pixel, from the search
// position. False at the end of the bitmap (or of the colored area).
// Appends a byte to the chain being written; a chain longer than its area
// continues in "edgearr". False on an abort.
bool PutChainByte(int32_t* pos, uint8_t b) {
  WorkArea& w = gRun->work;
  if (*pos > 0 && *pos % w.chainPages.pageBytes == 0 && *pos / w.chainPages.pageBytes != w.chainPages.page) {
    w.chainOverflowed = 1;
    if (PollUserAbort()) return false;
  }
  SetChainByte((*pos)++, b);
  return !gUserAbort;
}

bool FindNextWord() {
  TracerState& t = gRun->tracer;
  const int32_t rowBytes = gImage->rowBytes;
  const int32_t rowWords = rowBytes / 2;
  while (t.searchRow < gImage->height) {
    const uint8_t* row = Row(gWorkBits, t.searchRow);
    int32_t w = t.searchWord;
    while (w + 4 <= rowWords) {  // four words at a time over white space
      uint64_t v;
      memcpy(&v, row + 2 * w, 8);
      if (v) break;
      w += 4;
    }
    for (; w < rowWords; ++w)
      if (row[2 * w] | row[2 * w + 1]) {
        t.searchWord = static_cast<int16_t>(w);
        return true;
      }
    ++t.searchRow;
    t.searchWord = 0;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pixels.

void ClearPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return;
  ClearBit(Row(gWorkBits, y), x);
}

void ClearSquare(int x, int y) { Square(gWorkBits, x, y, false); }
void StampSquare(int x, int y) { Square(gRun->work.maskBits, x, y, true); }

void XorSpan(int x, int y) {
  if (y < 0 || y >= gImage->height || x >= gImage->rowBits) return;
  if (x < 0) x = 0;
  int32_t last = gRun->tracer.objectExtremes.rightX >> 3;
  if (last >= gImage->rowBytes) last = gImage->rowBytes - 1;
  int32_t first = x >> 3;
  if (first > last) return;
  uint8_t* row = Row(gWorkBits, y);
  row[first] ^= static_cast<uint8_t>(0xFF >> (x & 7));
  for (int32_t b = first + 1; b <= last; ++b) row[b] = static_cast<uint8_t>(~row[b]);
}

// ---------------------------------------------------------------------------
// The walk.

int16_t NextBoundaryStep() {
  TracerState& t = gRun->tracer;
  static const int kOrder[6] = {6, 7, 0, 1, 2, 3};
  int d = t.walkDir;
  bool starting = t.walkStarting;
  t.walkStarting = false;
  for (int k : kOrder) {
    int nd = (d + k) & 7;
    int nx = t.walkX + kStepX[nd], ny = t.walkY + kStepY[nd];
    if (GetPixel(gWorkBits, nx, ny)) {
      t.walkX = static_cast<int16_t>(nx);
      t.walkY = static_cast<int16_t>(ny);
      t.walkDir = static_cast<int16_t>(nd);
      return static_cast<int16_t>(nd);
    }
  }
  int back = (d + 4) & 7;
  if (starting && d == 7 && !GetPixel(gWorkBits, t.walkX + kStepX[back], t.walkY + kStepY[back])) return -1;
  t.walkX = static_cast<int16_t>(t.walkX + kStepX[back]);
  t.walkY = static_cast<int16_t>(t.walkY + kStepY[back]);
  t.walkDir = static_cast<int16_t>(back);
  return static_cast<int16_t>(back);
}

void StartObjectSearch() {
  TracerState& t = gRun->tracer;
  if (!gRun->work.lowMemoryMode && gRun->work.maskBits)
    memset(gRun->work.maskBits, 0, RowBytes() * static_cast<size_t>(gImage->height));
  t.searchRow = 0;
  t.searchWord = 0;
  lastShownRow = -9999;
}

int16_t TraceNextObject() {
  TracerState& t = gRun->tracer;
  WorkArea& w = gRun->work;
  if (gUserAbort || !gWorkBits || !w.chainArea) return 0;
  for (;;) {
    // Finding the next object.
    bool found = FindNextWord();
    currentRow = t.searchRow < gImage->height ? t.searchRow : static_cast<int16_t>(gImage->height - 1);
    ShowRowProgress();
    if (!found) return 0;
    const uint8_t* row = Row(gWorkBits, t.searchRow);
    uint16_t word = static_cast<uint16_t>(row[2 * t.searchWord] << 8 | row[2 * t.searchWord + 1]);
    int bit = 0;
    while (!(word & (0x8000 >> bit))) ++bit;
    const int16_t sx = static_cast<int16_t>(t.searchWord * 16 + bit), sy = t.searchRow;

    // The walk.
    PagedReset(&w.chainPages, w.chainArea, w.chainAreaSize, kStoreEdgearr, 1);
    w.chainStartX = sx;
    w.chainStartY = sy;
    w.chainStepCount = 0;
    w.chainOverflowed = 0;
    t.objectExtremes = {sx, sy, sx, sy, sx, sy, sx, sy};
    t.walkX = sx;
    t.walkY = sy;
    t.walkDir = 7;
    int32_t pos = 0;
    auto put = [&pos](uint8_t b) { return PutChainByte(&pos, b); };
    put(static_cast<uint8_t>(sx & 0xFF));
    put(static_cast<uint8_t>((sx >> 8) & 0xFF));
    put(static_cast<uint8_t>(sy & 0xFF));
    put(static_cast<uint8_t>((sy >> 8) & 0xFF));
    t.walkStarting = true;
    int16_t firstCode = NextBoundaryStep();
    if (!put(firstCode < 0 ? kChainEnd : static_cast<uint8_t>(firstCode))) return 0;
    w.chainStepCount = 1;
    // A boundary visits each (pixel, direction) state at most once per
    // round; the cap only guards against a bitmap changed under the walk.
    const int64_t cap = 16LL * gImage->rowBits * gImage->height + 16;
    for (;;) {
      ObjectExtremes& e = t.objectExtremes;
      if (t.walkX < e.leftX) e.leftX = t.walkX, e.leftY = t.walkY;
      if (t.walkX > e.rightX) e.rightX = t.walkX, e.rightY = t.walkY;
      if (t.walkY < e.topY) e.topX = t.walkX, e.topY = t.walkY;
      if (t.walkY > e.bottomY) e.bottomX = t.walkX, e.bottomY = t.walkY;
      if ((t.walkX != sx || t.walkY != sy) && w.chainStepCount < cap) {
        int16_t code = NextBoundaryStep();
        if (!put(static_cast<uint8_t>(code))) return 0;
        ++w.chainStepCount;
        continue;
      }
      if (!put(kChainEnd)) return 0;
      if (w.tracingMode < 1 || firstCode == -1 || w.chainStepCount >= cap) break;
      int16_t code = NextBoundaryStep();
      if (code == firstCode) break;
      --pos;  // the step replaces the end mark and the walk goes on
      if (!put(static_cast<uint8_t>(code))) return 0;
      ++w.chainStepCount;
    }
    if (w.chainOverflowed) {
      // The rest goes to "edgearr" and the area holds the chain's beginning.
      PagedAt(&w.chainPages, 0, false);
      if (gUserAbort) return 0;
    }
    w.chainCodes = w.chainStepCount;
    const int16_t length =
        w.chainOverflowed ? static_cast<int16_t>(w.chainAreaSize) : static_cast<int16_t>(pos);

    // Erasing the object by parity spans.
    if (w.tracingMode == 0) {
      bool down = false;
      ReplayChain([&down](int x, int y, int c) {
        if (c == 0 || c == 6 || c == 7) {
          if (down) XorSpan(x, y);
          down = true;
        } else if (c >= 2 && c <= 4) {
          if (!down) XorSpan(x, y);
          down = false;
        }
      });
    }
    // Clearing the traced pixels.
    ClearPixel(sx, sy);
    if (w.tracingMode == 0)
      ReplayChain([](int x, int y, int) { ClearPixel(x, y); });
    else ReplayChain([](int x, int y, int) { ClearSquare(x, y); });

    // Preparing the object area.
    ComputeObjectArea();
    if (w.lowMemoryMode) {
      int16_t file = OpenScratchStore(kStoreDgtemp);
      if (file == kNoFile) return 0;
      FileSeek(file, 0, kSeekSet);
      int32_t first, count;
      AreaBytes(&first, &count);
      for (int y = t.areaTop; y < t.areaTop + t.areaHeight && !gUserAbort; ++y) {
        uint8_t* r = Row(gWorkBits, y) + first;
        WriteChecked(file, count, r);
        memset(r, 0, static_cast<size_t>(count));
      }
      if (gUserAbort) return 0;
      FileSeek(file, 0, kSeekSet);
    }
    ClearPixel(sx, sy);
    StampSquare(sx, sy);
    ReplayChain([](int x, int y, int c) { StampSquare(x + kStepX[c], y + kStepY[c]); });
    return length;
  }
}

bool LoadRunChain(const int16_t* xy, int32_t count) {
  WorkArea& w = gRun->work;
  if (gUserAbort || !w.chainArea || count < 1) return false;
  // The code of the step (dx, dy), indexed by (dy + 1) * 3 + dx + 1.
  static const int8_t kCodeOf[9] = {2, 3, 4, 1, -1, 5, 0, 7, 6};
  PagedReset(&w.chainPages, w.chainArea, w.chainAreaSize, kStoreEdgearr, 1);
  const int16_t sx = xy[0], sy = xy[1];
  w.chainStartX = sx;
  w.chainStartY = sy;
  w.chainOverflowed = 0;
  gRun->tracer.objectExtremes = {sx, sy, sx, sy, sx, sy, sx, sy};
  int32_t pos = 0;
  bool ok = PutChainByte(&pos, static_cast<uint8_t>(sx & 0xFF)) &&
            PutChainByte(&pos, static_cast<uint8_t>((sx >> 8) & 0xFF)) &&
            PutChainByte(&pos, static_cast<uint8_t>(sy & 0xFF)) && PutChainByte(&pos, static_cast<uint8_t>((sy >> 8) & 0xFF));
  for (int32_t i = 1; ok && i < count; ++i) {
    int16_t x = xy[2 * i], y = xy[2 * i + 1];
    int dx = x - xy[2 * i - 2], dy = y - xy[2 * i - 1];
    int code = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 ? kCodeOf[(dy + 1) * 3 + dx + 1] : -1;
    if (code < 0) return false;  // not a neighbour: not a chain
    ok = PutChainByte(&pos, static_cast<uint8_t>(code));
    ObjectExtremes& e = gRun->tracer.objectExtremes;
    if (x < e.leftX) e.leftX = x, e.leftY = y;
    if (x > e.rightX) e.rightX = x, e.rightY = y;
    if (y < e.topY) e.topX = x, e.topY = y;
    if (y > e.bottomY) e.bottomX = x, e.bottomY = y;
  }
  if (!ok || !PutChainByte(&pos, kChainEnd)) return false;
  if (w.chainOverflowed) {
    PagedAt(&w.chainPages, 0, false);
    if (gUserAbort) return false;
  }
  w.chainStepCount = count - 1;
  w.chainCodes = count - 1;
  ComputeObjectArea();
  for (int32_t i = 0; i < count; ++i) StampSquare(xy[2 * i], xy[2 * i + 1]);
  return true;
}

void RestoreObjectArea() {
  const TracerState& t = gRun->tracer;
  WorkArea& w = gRun->work;
  if (!gWorkBits || t.areaWidth <= 0 || t.areaHeight <= 0) return;
  int32_t first, count;
  AreaBytes(&first, &count);
  if (count <= 0) return;
  int16_t parked = scratchHandles[kStoreDgtemp];
  for (int y = t.areaTop; y < t.areaTop + t.areaHeight; ++y) {
    uint8_t* maskRow = Row(w.maskBits, y) + first;
    if (w.lowMemoryMode) {
      if (parked != kNoFile) FileRead(parked, maskRow, count);
      continue;
    }
    memset(maskRow, 0, static_cast<size_t>(count));
  }
}
