// Art rendering: the converted paths drawn through the current drawing
// context (`drawDC` of the document record) in the Preview view (filled and
// stroked in their screen colors), the Artwork view (thin outlines: lines
// green, curves red, curves flattened by FlattenCurve) and Preview Selection
// (selected paths filled, the others outlined); the anchor marks of selected
// paths; and the background redraw that pending input interrupts.
//
// Contract: the caller points gDocument->drawDC at its target and passes the
// view explicitly; the redraw state (`redrawPending`, `redrawRect`,
// `redrawNextPath`) lives in the document record so that the program's idle
// work can continue a redraw that input interrupted.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct PathRecord;

// How art lands in the window. A point (x, y) in art coordinates is drawn at
// (x * zx / 65536 - scrollX, y * zy / 65536 - scrollY + top), where zx and zy
// are zoomX and zoomY shifted right by gArtScaleShift.
struct ArtView {
  int32_t zoomX = 65536;  // screen pixels per image pixel, 16.16
  int32_t zoomY = 65536;
  int32_t scrollX = 0;  // scroll position in screen pixels
  int32_t scrollY = 0;
  int32_t top = 0;      // window rows above the image area (the header band)
  int32_t clientWidth = 0;   // the image area, without the band
  int32_t clientHeight = 0;
  int32_t imageWidth = 0;    // the image in pixels (limits the redraw area)
  int32_t imageHeight = 0;
  int16_t viewMode = 0;      // 0 Preview, 1 Artwork, 2 Preview Selection
  double resolutionY = 72;   // pixels per inch of the image (stroke widths)
  // Asked before every path: true when a click or a command waits, which
  // stops the redraw (it stays pending and continues on the next call).
  // nullptr: never interrupted.
  bool (*inputWaiting)() = nullptr;
};

enum ViewMode : int16_t { kViewPreview = 0, kViewArtwork = 1, kViewPreviewSelection = 2 };

// The pen colors of the Artwork view.
inline constexpr uint32_t kOutlineLineColor = 0x20FF60;   // straight segments
inline constexpr uint32_t kOutlineCurveColor = 0xFF0000;  // curve segments

// The screen color (0x00RRGGBB) of a C, M, Y, K color, the color every
// output that paints RGB (the screen, SVG, PDF, the preview) shows for it.
// By default the plain inverse, (255 - C) x (255 - K) / 255 for R, rounded;
// with print-oriented colors (PrintColorsOn) that inverse truncated and then
// green and blue lifted where red leads, undoing that rule's magenta boost.
uint32_t DisplayColor(const uint8_t cmyk[4]);

// The path's screen rectangle for visibility tests (image-area coordinates,
// without `top`): its bounds at the display scale, 3 pixels more to the left
// and top, 4 more to the right and bottom.
DrawRect PathScreenRect(const PathRecord* path, const ArtView& view);
// The stroke width of a path in screen pixels (at least 1).
int PathPenWidth(const PathRecord* path, const ArtView& view);

// Preview: fills and/or strokes the path in its screen colors.
void DrawPathFilled(const PathRecord* path, const ArtView& view);
// Artwork: the path's segments as 1-pixel lines (green) and flattened curves
// (red); with `currentPen` every segment takes the pen already set (used
// while the document is busy). A straight segment is drawn only where it
// meets `clip` (image-area coordinates); curves are clipped piecewise.
void DrawPathOutline(const PathRecord* path, const ArtView& view, const DrawRect& clip, bool currentPen);

// Draws, or goes on drawing, the art inside `rect` (image-area coordinates).
// Starts a redraw when none is pending; otherwise extends the pending area
// (and starts over from the first path when the new area is not inside the
// old one, so that no path misses part of it). Returns true when every path
// is drawn (then the selection marks are drawn too), false when input
// interrupted it or no redraw may run (`redrawNextPath` negative).
bool RedrawArt(const DrawRect& rect, const ArtView& view);
// Stops a pending redraw (zoom, close, a new image).
void CancelArtRedraw();

// Inverts a 4 x 4 square on every anchor of the selected paths whose screen
// rectangle meets `rect`; an anchor on a pixel already marked in this pass is
// not inverted again, and a closed path's last anchor only when it differs
// from its first.
void DrawSelectionMarks(const DrawRect& rect, const ArtView& view);
