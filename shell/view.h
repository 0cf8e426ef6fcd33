// The display scale of the open image and the image window's size: the zoom
// ceiling, zooming by a factor about a point, Actual Size and Fit In Window,
// and the rule that fits the image window around the image. Plain arithmetic
// over the image record, so the desktop program and its tests share it.
#pragma once

#include <cstdint>

// What the program learns about the screen at start-up.
struct ScreenFacts {
  double dpiX = 96;  // pixels per inch
  double dpiY = 96;
  int32_t width = 1920;  // pixels
};
void SetScreenFacts(const ScreenFacts& facts);
const ScreenFacts& Screen();

// The largest display scale: just under 8 screen pixels per image pixel, and
// low enough that the larger image side stays within 32760 screen pixels.
int32_t ZoomCeiling();
// The smallest display scale that Zoom Out reaches (and zooming raises to).
inline constexpr int32_t kZoomFloor = 4000;
// One screen inch per image inch at the screen's resolution.
int32_t ActualSizeZoom();
// The scale that shows the whole image in a client area of the given size;
// the vertical scroll bar's 15 pixels count in the width while it is shown.
int32_t FitZoom(int32_t clientWidth, int32_t clientHeight, bool verticalBarShown);

// Zooming about the point (cx, cy) of a client area: the new scale (the old
// one times `factor`, truncated, limited to the ceiling and raised to the
// floor) and the scroll position that brings the image point under (cx, cy)
// to the centre of the client area (the zoom commands and the Zoom tool),
// or with `keepUnderPoint` leaves it under (cx, cy) (Ctrl and the wheel);
// never negative. `changed` is false when the scale stays.
struct ZoomStep {
  int32_t zoom;
  int32_t scrollX;
  int32_t scrollY;
  bool changed;
};
ZoomStep ZoomAbout(double factor, int32_t cx, int32_t cy, int32_t scrollX, int32_t scrollY,
                   int32_t clientWidth, int32_t clientHeight, bool keepUnderPoint = false);
inline constexpr double kZoomInFactor = 1.5;
inline constexpr double kZoomOutFactor = 0.6666666;

// A window rectangle in the main window's client coordinates.
struct WinRect {
  int32_t left, top, right, bottom;
};
// Fits the image window to the image at the display scale: the wanted client
// size (at most 30000, at least 240 by 79, plus 34 rows for the header band
// and the status line) with the window's frame (`frameWidth`,
// `frameHeight`: what the frame adds to the client size) kept at its
// top-left corner; moved left or up where it would pass the main client area
// less 4 (but never left of 62 nor above 4, and never right or down), then
// cut at the main client area less 4.
WinRect FitImageWindowRect(WinRect window, int32_t frameWidth, int32_t frameHeight, int32_t mainWidth,
                           int32_t mainHeight);
// Rows of the image window above and below the image: the header band and
// the status line.
inline constexpr int32_t kHeaderBand = 19;
inline constexpr int32_t kStatusLine = 14;
