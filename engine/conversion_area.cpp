// The conversion area: the selection's rows, put aside while a conversion
// reuses the working bitmap and put back when it ends, so that the
// selection is still there afterwards. The passes ask whether a pixel lies
// inside it (ConversionAreaContains).
#include <cstring>

#include "core/records.h"
#include "engine/conversion.h"
#include "engine/selection.h"
#include "platform/bits.h"
#include "platform/platform.h"

namespace {

bool RowEmpty(const uint8_t* row) {
  for (size_t i = 0; i < RowBytes(); ++i)
    if (row[i]) return false;
  return true;
}

}  // namespace

void PutSelectionAside() {
  BitRows& area = gDocument->conversionArea;
  if (!gDocument->Test(Flag::pixelSelection) || area.rows || !gWorkBits) return;
  const int32_t height = gImage->height;
  int32_t top = 0, bottom = -1;
  while (top < height && RowEmpty(gWorkBits + static_cast<size_t>(top) * RowBytes())) ++top;
  for (int32_t y = height - 1; y >= top; --y)
    if (!RowEmpty(gWorkBits + static_cast<size_t>(y) * RowBytes())) {
      bottom = y;
      break;
    }
  if (bottom < top) top = bottom = 0;  // nothing selected: one empty row
  area.top = top;
  area.count = bottom - top + 1;
  area.rowBytes = gImage->rowBytes;
  area.width = gImage->width;
  area.rows = static_cast<uint8_t*>(MemAllocPtr(static_cast<size_t>(area.count) * RowBytes()));
  if (!area.rows) {
    // Without room for the area the conversion runs on the whole image, as
    // if nothing were selected: the selection goes, and a one-bit image's
    // working bitmap (its selected pixels) gets the whole image back.
    area = BitRows{};
    DropSelection();
    return;
  }
  memcpy(area.rows, gWorkBits + static_cast<size_t>(top) * RowBytes(), static_cast<size_t>(area.count) * RowBytes());
}

void PutSelectionBack() {
  BitRows& area = gDocument->conversionArea;
  if (!area.rows) return;
  if (gWorkBits && area.rowBytes == gImage->rowBytes) {
    memset(gWorkBits, 0, RowBytes() * static_cast<size_t>(gImage->height));
    int32_t count = area.top + area.count <= gImage->height ? area.count : gImage->height - area.top;
    if (count > 0)
      memcpy(gWorkBits + static_cast<size_t>(area.top) * RowBytes(), area.rows, static_cast<size_t>(count) * RowBytes());
  }
  MemFreePtr(area.rows);
  area = BitRows{};
}

int ConversionAreaContains(int16_t x, int16_t y) {
  if (!gDocument->Test(Flag::pixelSelection)) return 1;
  const BitRows& area = gDocument->conversionArea;
  if (x < 0 || y < 0) return 0;
  if (!area.rows)
    return x < gImage->width && y < gImage->height && gWorkBits
               ? GetBit(gWorkBits + static_cast<size_t>(y) * RowBytes(), x)
               : 0;
  if (x >= area.width || y < area.top || y >= area.top + area.count) return 0;
  return GetBit(area.rows + static_cast<size_t>(y - area.top) * area.rowBytes, x);
}
