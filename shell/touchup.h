// The touch-up tools as the image window drives them, in image pixels: the
// Pencil's and the Eraser's free-hand strokes, the Line's straight line,
// and the Eyedropper's click. Each stroke is one Undo step (Pencil, Eraser,
// Line), taken when it begins; its press drops a pixel selection, except
// during the pause of interactive thinning, where the strokes edit the
// skeleton. The pixels are painted by engine/touchup.h.
#pragma once

#include <cstdint>

#include "core/status.h"

// Pencil or Eraser pressed at (x, y): the Undo step, the first dot. Failed
// (with the message shown) when the image cannot be painted now.
Status BeginStroke(int tool, int32_t x, int32_t y);
// The stroke goes on from its last point (x0, y0) to (x1, y1); the image
// window keeps the last point.
void ContinueStroke(int tool, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The stroke ends: the image window and the palettes are refreshed.
void EndStroke();
// The Line tool's release: a line of the pen from (x0, y0) to (x1, y1),
// one Undo step.
Status DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Where a line from (x0, y0) towards (x1, y1) ends with Shift held: along
// the nearest of the horizontal, the vertical and the two diagonals, as far
// as the pointer's longer (diagonals) or own (axes) distance reaches.
void ConstrainLine(int32_t x0, int32_t y0, int32_t* x1, int32_t* y1);
// The Eyedropper's click: the pixel's color becomes the paint swatch's.
Status PickPaintColor(int32_t x, int32_t y);
// The image rows the current stroke has touched so far (for the redraw);
// false when none.
bool StrokeRows(int32_t* top, int32_t* bottom);
