/*
 * Holds the screen facts and computes the current image's zoom and window geometry. Zooms are
 * 16.16 fixed point, where 65536 is one screen pixel per image pixel. ZoomAbout clamps a step
 * between kZoomFloor and ZoomCeiling and rescrolls so that a point stays under the pointer or
 * lands in the middle. FitZoom and ActualSizeZoom give starting zooms, and FitImageWindowRect
 * sizes and moves a window to the zoomed image within the main window.
 */
#include "shell/view.h"

#include <algorithm>

#include "core/records.h"

namespace {
ScreenFacts gScreen;
}  // namespace

void SetScreenFacts(const ScreenFacts& facts) { gScreen = facts; }
const ScreenFacts& Screen() { return gScreen; }

int32_t ZoomCeiling() {
  int32_t side = std::max<int32_t>({gImage->rowBits, gImage->height, 1});
  // Keeps side times zoom within 0x7FF80000. Example: a side of 4096 gives 0x7FF80, just under 8x;
  // smaller images are capped at 0x7FFFF.
  return std::min<int32_t>(0x7FFFF, 0x7FF80000 / side);
}

int32_t ActualSizeZoom() {
  if (gImage->resolutionX <= 0) return 65536;
  // Example: a 96 dpi screen and a 300 dpi image give 96 * 65536 / 300 = 20971, about 32%.
  return static_cast<int32_t>(gScreen.dpiX * 65536.0 / gImage->resolutionX);
}

int32_t FitZoom(int32_t clientWidth, int32_t clientHeight, bool verticalBarShown) {
  if (gImage->width <= 0 || gImage->height <= 0) return 65536;
  // The 15 pixels of a shown vertical bar are counted as usable width.
  int64_t w = clientWidth + (verticalBarShown ? 15 : 0);
  int64_t zx = w * 65536 / gImage->width;
  int64_t zy = static_cast<int64_t>(clientHeight) * 65536 / gImage->height;
  // The smaller of the two scales lets the whole image fit, and the result is never below 1.
  return static_cast<int32_t>(std::max<int64_t>(1, std::min(zx, zy)));
}

ZoomStep ZoomAbout(double factor, int32_t cx, int32_t cy, int32_t scrollX, int32_t scrollY, int32_t clientWidth,
                   int32_t clientHeight, bool keepUnderPoint) {
  ZoomStep z{gImage->zoomX, scrollX, scrollY, false};
  int32_t s = static_cast<int32_t>(gImage->zoomX * factor);
  s = std::min(s, ZoomCeiling());
  // When clamping leaves the zoom as it was, z is returned with changed false.
  if (s == gImage->zoomX) return z;
  s = std::max(s, kZoomFloor);
  if (s == gImage->zoomX) return z;
  // r: the new scale over the old one, 4.12 fixed point.
  int64_t r = static_cast<int64_t>(s) * 4096 / std::max(gImage->zoomY, 1);
  z.zoom = s;
  int32_t toX = keepUnderPoint ? cx : clientWidth / 2, toY = keepUnderPoint ? cy : clientHeight / 2;
  // (cx + scrollX) is the point's offset at the old zoom, and r rescales it. Subtracting toX puts
  // it under the pointer or in the middle, and scrolling never goes below 0. Example: doubling
  // gives r 8192, and cx 100 with scrollX 300 gives 400 * 2 - 100 = 700.
  z.scrollX = static_cast<int32_t>(std::max<int64_t>(0, (cx + static_cast<int64_t>(scrollX)) * r / 4096 - toX));
  z.scrollY = static_cast<int32_t>(std::max<int64_t>(0, (cy + static_cast<int64_t>(scrollY)) * r / 4096 - toY));
  z.changed = true;
  return z;
}

WinRect FitImageWindowRect(WinRect window, int32_t frameWidth, int32_t frameHeight, int32_t mainWidth,
                           int32_t mainHeight) {
  // The zoomed size is capped at 30000, at least 240 wide and 79 high, plus the header band,
  // status line and one pixel.
  int64_t w = std::min<int64_t>(30000, static_cast<int64_t>(gImage->width) * gImage->zoomX / 65536);
  int64_t h = std::min<int64_t>(30000, static_cast<int64_t>(gImage->height) * gImage->zoomY / 65536);
  w = std::max<int64_t>(w, 240);
  h = std::max<int64_t>(h, 79) + kHeaderBand + kStatusLine + 1;
  WinRect r = window;
  r.right = static_cast<int32_t>(r.left + w + frameWidth);
  r.bottom = static_cast<int32_t>(r.top + h + frameHeight);
  int32_t excess = r.right - (mainWidth - 4);
  if (excess > 0) {
    // The window moves left no further than x 62 and up no further than y 4, then it is clipped to
    // 4 pixels inside the main window.
    int32_t shift = std::min(excess, std::max(0, r.left - 62));
    r.left -= shift;
    r.right -= shift;
  }
  excess = r.bottom - (mainHeight - 4);
  if (excess > 0) {
    int32_t shift = std::min(excess, std::max(0, r.top - 4));
    r.top -= shift;
    r.bottom -= shift;
  }
  r.right = std::min(r.right, mainWidth - 4);
  r.bottom = std::min(r.bottom, mainHeight - 4);
  return r;
}
