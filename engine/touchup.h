// Painting the pixel image before a conversion: the strokes of the Pencil,
// the Line and the Eraser, Fill and Clear of the pixel selection, the
// Eyedropper's sample, and the Undo and Redo of each edit.
//
// What an edit changes and how it is taken back:
// - One-bit image: the working bitmap is painted (black, or white for the
//   Eraser and Clear). The backup plane holds the image as it was before the
//   edit; Undo and Redo exchange the changed rows with it, and committing the
//   edit (discarding its Undo) copies them into the backup plane, which then
//   holds the whole image again. A backup plane on disk (the template store)
//   is exchanged and written a row at a time. Clear of a one-bit selection
//   leaves the image without the selected pixels and no selection; its Undo brings back the
//   pixels and the selection (the selected black pixels are exactly the
//   backup plane's pixels that the working bitmap lacks), Redo clears again.
// - Gray or color image: the samples are painted in the sample store at once
//   (the store must be in memory), after the rows they lie in were copied
//   aside (`pixelUndo`); Undo and Redo exchange those rows with the store,
//   byte for byte. The selection (the working bitmap) stays as it is.
//
// - During the pause of interactive thinning the strokes paint the skeleton
//   in the working bitmap (whatever the image's kind). Their rows are copied
//   aside before they change, as for samples, and Undo and Redo exchange
//   them with the working bitmap; the backup plane, which holds the image,
//   is never touched. The conversion puts the image back when it ends, and
//   the stroke's Undo ends with the pause (DropSkeletonEditUndo).
//
// The paint is the swatch's color (`paintColor`, CMYK): a gray image takes
// 255 - K, an RGB image its screen color, a CMYK image its bytes. White is
// 255 for gray and RGB samples and 0, 0, 0, 0 for CMYK.
//
// The shell takes the Undo step (kinds 2, 3, 4, 11, 20) before an edit and
// calls ExchangePixelUndo and CommitPixelEdit from its Undo machinery.
#pragma once

#include <cstdint>

#include "core/status.h"

// Whether the pixel image can be painted now: a working bitmap without art,
// and for a gray or color image a sample store in memory (else Failed with
// message 237). One-bit images without a backup plane, in memory or on disk
// (engine/selection.h), can be painted, but the edit cannot be undone.
Status PixelEditUsable();

// A dot of the pen (the Draw Options thickness t, 0 to 4: a round pen 2 (t + 1)
// image pixels across) at image pixel (x, y), and a stroke of such dots along
// the straight line from (x0, y0) to (x1, y1). `white` paints white (the
// Eraser), otherwise the paint color. The rows they touch are kept for Undo
// first. Pixels outside the image are left alone. False when memory for the
// Undo copy ran short (nothing painted then).
bool PaintPenDot(int32_t x, int32_t y, bool white);
bool PaintPenLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool white);
// The pen's reach around a point in image pixels (for the redraw of a stroke).
int32_t PenReach();

// Fill (gray and color images): the selected pixels take the paint color.
// Clear: the selected pixels become white; on a one-bit image the selection
// goes with them. Both need a selection and no art; after the shell's Undo
// step of kind 11 or 20.
Status FillSelection();
Status ClearSelection();
// Writes the paint color, or white for the undo kinds Clear and Eraser, into
// the sample store at every selected pixel (gray and color images), keeping
// the rows for Undo. With `withSelectionOnly` nothing happens without a
// selection.
Status CommitFill(bool withSelectionOnly);

// Undo or Redo of the current pixel edit: the kept rows and the image are
// exchanged (a one-bit Clear brings back or takes away its selection).
// False when nothing of the edit is left to exchange.
bool ExchangePixelUndo();
// The edit stays: the backup plane of a one-bit image catches up with the
// working bitmap, the kept sample rows are freed.
void CommitPixelEdit();
// The end of the thinning pause, while it is still marked: the Undo of a
// stroke on the skeleton goes (its kept rows are the skeleton's, which the
// conversion thins on and then replaces with the image), and with it
// `pixelUndoPending`. Nothing happens outside the pause.
void DropSkeletonEditUndo();
// The rows the current edit changed (image rows top..bottom inclusive);
// false when none.
bool PixelEditRows(int32_t* top, int32_t* bottom);

// The Eyedropper: the color of image pixel (x, y) as CMYK bytes (C in the
// low byte); one-bit pixels are black or white. False outside the image or
// when the samples cannot be read.
bool SampleImageColor(int32_t x, int32_t y, uint32_t* cmyk);
