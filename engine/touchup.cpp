#include "engine/touchup.h"

#include <algorithm>
#include <cstring>

#include "art/render.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "engine/selection.h"
#include "platform/bits.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"

namespace {

bool OneBit() { return gImage->bitsPerSample == 1; }
bool Thinning() { return gDocument->Test(Flag::interactiveThinning); }
// Whether the strokes paint the working bitmap: a one-bit image, and during
// the pause of interactive thinning the skeleton of any image.
bool PaintsBits() { return OneBit() || Thinning(); }
uint8_t* WorkRow(int32_t y) { return gWorkBits + static_cast<size_t>(y) * RowBytes(); }

// The pixels that samples can be written to (the store may be smaller than
// the record's geometry only while it is being made).
int32_t PaintWidth() { return PaintsBits() ? gImage->width : std::min<int32_t>(gImage->width, storePixels); }
int32_t PaintHeight() { return PaintsBits() ? gImage->height : std::min<int32_t>(gImage->height, storeRows); }

// Widens the rows kept for Undo to cover rows top..bottom (cut to the
// image). A one-bit image keeps only the span (the backup plane holds the
// pixels); a gray or color image copies the store's rows, and the skeleton
// of the thinning pause the working bitmap's rows (the backup plane holds
// the image, not the skeleton), while they are still unchanged. A copy
// grows by at least its own size each time, so that a long stroke copies
// each row a few times at most. False when memory ran short.
bool KeepRows(int32_t top, int32_t bottom) {
  BitRows& keep = gDocument->pixelUndo;
  top = std::max<int32_t>(top, 0);
  bottom = std::min<int32_t>(bottom, PaintHeight() - 1);
  if (bottom < top) return true;
  if (keep.count > 0 && top >= keep.top && bottom < keep.top + keep.count) return true;
  const bool skeleton = Thinning();
  if (OneBit() && !skeleton) {
    int32_t from = keep.count > 0 ? std::min(top, keep.top) : top;
    int32_t to = keep.count > 0 ? std::max(bottom, keep.top + keep.count - 1) : bottom;
    keep.top = from;
    keep.count = to - from + 1;
    keep.rowBytes = gImage->rowBytes;
    keep.width = gImage->width;
    return true;
  }
  const size_t rowLength = skeleton ? RowBytes() : static_cast<size_t>(storeRowLength);
  int32_t from = top, to = bottom;
  if (keep.count > 0) {
    int32_t grow = std::max<int32_t>(keep.count, 16);
    from = top < keep.top ? std::min(top, keep.top - grow) : keep.top;
    int32_t last = keep.top + keep.count - 1;
    to = bottom > last ? std::max(bottom, last + grow) : last;
    from = std::max<int32_t>(from, 0);
    to = std::min<int32_t>(to, PaintHeight() - 1);
  }
  auto* rows = static_cast<uint8_t*>(MemAllocPtr(static_cast<size_t>(to - from + 1) * rowLength));
  if (!rows) return false;
  for (int32_t y = from; y <= to; ++y) {
    uint8_t* out = rows + static_cast<size_t>(y - from) * rowLength;
    if (keep.count > 0 && y >= keep.top && y < keep.top + keep.count)
      memcpy(out, keep.rows + static_cast<size_t>(y - keep.top) * rowLength, rowLength);
    else
      memcpy(out, skeleton ? WorkRow(y) : SampleRow(y), rowLength);
  }
  MemFreePtr(keep.rows);
  keep.rows = rows;
  keep.top = from;
  keep.count = to - from + 1;
  keep.rowBytes = static_cast<int32_t>(rowLength);
  keep.width = skeleton ? gImage->width : storePixels;
  return true;
}

// The samples of one pixel in the paint color or white.
struct Ink {
  uint8_t bytes[4] = {0, 0, 0, 0};
  int count = 1;
  bool black = true;  // one-bit images: set the pixel
};

Ink InkOf(bool white) {
  Ink ink;
  ink.black = !white;
  ink.count = PaintsBits() ? 1 : storeSamples;
  const uint32_t paint = gDocument->paintColor;
  const uint8_t cmyk[4] = {static_cast<uint8_t>(paint), static_cast<uint8_t>(paint >> 8),
                           static_cast<uint8_t>(paint >> 16), static_cast<uint8_t>(paint >> 24)};
  if (ink.count == 4) {
    for (int s = 0; s < 4; ++s) ink.bytes[s] = white ? 0 : cmyk[s];
  } else if (ink.count == 3) {
    uint32_t rgb = white ? 0xFFFFFFu : DisplayColor(cmyk);
    ink.bytes[0] = static_cast<uint8_t>(rgb >> 16);
    ink.bytes[1] = static_cast<uint8_t>(rgb >> 8);
    ink.bytes[2] = static_cast<uint8_t>(rgb);
  } else {
    ink.bytes[0] = static_cast<uint8_t>(white ? 255 : 255 - cmyk[3]);
  }
  return ink;
}

void PutPixel(int32_t x, int32_t y, const Ink& ink) {
  if (x < 0 || y < 0 || x >= PaintWidth() || y >= PaintHeight()) return;
  if (PaintsBits()) {
    if (ink.black) SetBit(WorkRow(y), x);
    else ClearBit(WorkRow(y), x);
    return;
  }
  memcpy(SampleRow(y) + static_cast<size_t>(x) * ink.count, ink.bytes, static_cast<size_t>(ink.count));
}

// The pen's dot: the pixels whose centres lie within `reach` of the corner
// shared by pixel (x, y) and its upper left neighbour, 2 x reach across.
void PutDot(int32_t x, int32_t y, int32_t reach, const Ink& ink) {
  const double r2 = static_cast<double>(reach) * reach;
  for (int32_t j = -reach; j < reach; ++j)
    for (int32_t i = -reach; i < reach; ++i)
      if ((i + 0.5) * (i + 0.5) + (j + 0.5) * (j + 0.5) <= r2) PutPixel(x + i, y + j, ink);
}

// The first and last row of the working bitmap with a set pixel; false when
// every row is empty.
bool SetRowSpan(int32_t* top, int32_t* bottom) {
  const size_t n = RowBytes();
  *top = -1;
  for (int32_t y = 0; y < gImage->height; ++y) {
    const uint8_t* row = WorkRow(y);
    if (std::any_of(row, row + n, [](uint8_t b) { return b != 0; })) {
      if (*top < 0) *top = y;
      *bottom = y;
    }
  }
  return *top >= 0;
}

// Gray and color: every selected pixel takes the paint color or white.
Status PaintSelected(bool white) {
  if (!SampleStoreInMemory()) return Failed(kStrNotEnoughMemory);
  ClearPadBits();
  int32_t top = 0, bottom = 0;
  if (!SetRowSpan(&top, &bottom)) return Done();
  if (!KeepRows(top, bottom)) return Failed(kStrNotEnoughMemory);
  const Ink ink = InkOf(white);
  const int32_t width = PaintWidth();
  for (int32_t y = top; y <= std::min(bottom, PaintHeight() - 1); ++y) {
    const uint8_t* mask = WorkRow(y);
    for (int32_t x = 0; x < width; ++x)
      if (GetBit(mask, x)) PutPixel(x, y, ink);
  }
  return Done();
}

}  // namespace

Status PixelEditUsable() {
  if (!gWorkBits || gImage->height <= 0 || gImage->width <= 0 || gPathCount > 0) return Failed();
  if (!PaintsBits() && !SampleStoreInMemory()) return Failed(kStrNotEnoughMemory);
  return Done();
}

int32_t PenReach() { return std::clamp<int32_t>(gPrefs->drawThickness, 0, 4) + 1; }

bool PaintPenDot(int32_t x, int32_t y, bool white) { return PaintPenLine(x, y, x, y, white); }

bool PaintPenLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool white) {
  if (!PixelEditUsable().ok()) return false;
  const int32_t reach = PenReach();
  if (!KeepRows(std::min(y0, y1) - reach, std::max(y0, y1) + reach - 1)) return false;
  const Ink ink = InkOf(white);
  // The dots along the line, one per pixel step of its longer direction.
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (int32_t x = x0, y = y0;;) {
    PutDot(x, y, reach, ink);
    if (x == x1 && y == y1) break;
    int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return true;
}

Status FillSelection() {
  if (Status s = PixelEditUsable(); !s.ok()) return s;
  if (OneBit() || !HasPixelSelection()) return Failed();
  return PaintSelected(false);
}

Status ClearSelection() {
  if (Status s = PixelEditUsable(); !s.ok()) return s;
  if (!HasPixelSelection()) return Failed();
  if (!OneBit()) return PaintSelected(true);
  if (!HasBackupPlane()) return Failed(kStrNotEnoughMemory);
  // The image without its selected black pixels, and no selection; the
  // backup plane keeps the image as it was until the Clear is committed.
  if (Status s = WorkFromBackupLessWork(); !s.ok()) return s;
  gDocument->Clear(Flag::pixelSelection);
  BitRows& keep = gDocument->pixelUndo;
  keep.top = 0;
  keep.count = gImage->height;
  keep.rowBytes = gImage->rowBytes;
  keep.width = gImage->width;
  return Done();
}

Status CommitFill(bool withSelectionOnly) {
  if (withSelectionOnly && !HasPixelSelection()) return Done();
  int kind = gDocument->undoKind < 0 ? -gDocument->undoKind : gDocument->undoKind;
  bool white = kind == kUndoClear || kind == kUndoEraser;
  if (OneBit()) return white ? ClearSelection() : Done();  // a one-bit Fill paints black on black
  return PaintSelected(white);
}

bool ExchangePixelUndo() {
  BitRows& keep = gDocument->pixelUndo;
  if (keep.count <= 0) return true;  // the edit changed no pixel
  if (Thinning()) {
    // A stroke on the skeleton: its rows as they were, kept aside.
    if (!keep.rows || !gWorkBits || keep.rowBytes != gImage->rowBytes || keep.top + keep.count > gImage->height)
      return false;
    const size_t n = RowBytes() * static_cast<size_t>(keep.count);
    std::swap_ranges(keep.rows, keep.rows + n, WorkRow(keep.top));
    return true;
  }
  if (OneBit()) {
    if (!HasBackupPlane() || !gWorkBits || keep.rowBytes != gImage->rowBytes ||
        keep.top + keep.count > gImage->height)
      return false;
    int kind = gDocument->undoKind < 0 ? -gDocument->undoKind : gDocument->undoKind;
    if (kind == kUndoClear) {
      // The selected pixels are the image's pixels that the cleared image
      // lacks, and the other way round.
      if (!WorkFromBackupLessWork().ok()) return false;
      gDocument->Put(Flag::pixelSelection, !gDocument->Test(Flag::pixelSelection));
      return true;
    }
    return SwapWithBackup(keep.top, keep.count).ok();
  }
  if (!keep.rows || !SampleStoreInMemory() || keep.rowBytes != storeRowLength || keep.top + keep.count > storeRows)
    return false;
  const size_t rowLength = static_cast<size_t>(keep.rowBytes);
  for (int32_t i = 0; i < keep.count; ++i) {
    uint8_t* kept = keep.rows + static_cast<size_t>(i) * rowLength;
    std::swap_ranges(kept, kept + rowLength, SampleRow(keep.top + i));
  }
  return true;
}

void CommitPixelEdit() {
  BitRows& keep = gDocument->pixelUndo;
  // A one-bit image whose selection is back (an undone Clear) already has
  // the image in its backup plane; a stroke on the skeleton keeps its rows
  // aside, and the backup plane holds the image, which it did not touch.
  if (OneBit() && !Thinning() && keep.count > 0 && HasBackupPlane() && gWorkBits && keep.rowBytes == gImage->rowBytes &&
      keep.top + keep.count <= gImage->height && !gDocument->Test(Flag::pixelSelection))
    CopyWorkToBackup(keep.top, keep.count);
  MemFreePtr(keep.rows);
  keep = BitRows{};
}

void DropSkeletonEditUndo() {
  if (!Thinning()) return;
  BitRows& keep = gDocument->pixelUndo;
  MemFreePtr(keep.rows);
  keep = BitRows{};
  gDocument->Clear(Flag::pixelUndoPending);
}

bool PixelEditRows(int32_t* top, int32_t* bottom) {
  const BitRows& keep = gDocument->pixelUndo;
  if (keep.count <= 0) return false;
  *top = keep.top;
  *bottom = keep.top + keep.count - 1;
  return true;
}

bool SampleImageColor(int32_t x, int32_t y, uint32_t* cmyk) {
  if (!gWorkBits || x < 0 || y < 0 || x >= gImage->width || y >= gImage->height) return false;
  if (OneBit()) {
    // With a selection the whole image is in the backup plane.
    if (!gDocument->Test(Flag::pixelSelection) || !HasBackupPlane()) {
      *cmyk = GetBit(WorkRow(y), x) ? 0xFF000000u : 0;
      return true;
    }
    auto* row = static_cast<uint8_t*>(MemAllocPtr(RowBytes()));
    bool read = row && ReadBackupRow(y, row);
    if (read) *cmyk = GetBit(row, x) ? 0xFF000000u : 0;
    MemFreePtr(row);
    return read;
  }
  if (!SampleStoreMade() || x >= storePixels || y >= storeRows) return false;
  const int spp = storeSamples;
  const uint8_t* px = FetchSampleRow(static_cast<int16_t>(y), x * spp, spp);
  if (!px) return false;
  uint8_t c[4] = {0, 0, 0, 0};
  if (spp == 4) memcpy(c, px, 4);
  else if (spp == 3) RgbToCmyk(px[0], px[1], px[2], c);
  else c[3] = static_cast<uint8_t>(255 - px[0]);
  *cmyk = static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16 |
          static_cast<uint32_t>(c[3]) << 24;
  return true;
}
