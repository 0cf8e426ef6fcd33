// The pixel selection's tools and commands as the desktop program calls
// them, while the document has no art: each takes its Undo step, changes the
// selection (engine/selection.h), shows what went wrong, and redraws the
// image window. With art the same tools and commands select paths instead.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "engine/selection.h"

// Edit > Select All, Select None, Select Inverse, Grow Selection and Select
// Similar (combine mode 0), Fill and Clear of the selected pixels. Failed
// when the command does not apply.
Status PixelSelectionCommand(int command);
// The Marquee's drag from (x0, y0) to (x1, y1) in image pixels, both
// corners included; `combine` from the keys held when the button went down
// (1 with Shift, plus 2 with Ctrl). A drag of at most 3 pixels either way is
// a click: it drops the selection.
Status MarqueeSelect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int16_t combine);
// The Lasso's polygon, in image pixels.
Status LassoSelect(const SelectionPoint* points, int32_t count, int16_t combine);
// The Magic Wand's click at an image pixel.
Status MagicWandSelect(int32_t x, int32_t y, int16_t combine);

// While a selection exists, a one-bit image whose backup plane is on disk
// holds only its selected black pixels in the working bitmap, which the
// writers of the whole image read (Save Pixel Image, the image preview of an
// art file). BringWholeImageIn puts the whole image there for such a write
// and keeps the selection in `*kept` (nullptr when nothing had to move);
// Failed with message 237, nothing moved, when the copy finds no memory.
// PutSelectionBackIn gives the selection back and frees the copy.
Status BringWholeImageIn(uint8_t** kept);
void PutSelectionBackIn(uint8_t* kept);
