// The pixel selection: the part of the image a conversion is limited to (the
// conversion area), made before there is art by the Marquee, the Lasso and
// the Magic Wand and changed by the Edit menu's selection commands.
//
// Where it lives: for a gray or color image the working bitmap is the mask
// (1 = selected) and the samples stay in the sample store. For a one-bit
// image the working bitmap holds the selected black pixels only (white
// pixels are never selected) while the backup plane keeps the whole image;
// dropping the selection copies the image back. `pixelSelection` says that a
// selection exists; an operation whose result selects nothing leaves none.
//
// Every operation combines its new region with the selection by the
// document's `selectCombine` (0 replace, 1 add, 2 subtract, 3 intersect),
// which the tools set from Shift and Ctrl and the menu commands leave at 0;
// without a selection every mode is a plain replace. Each returns Done, or
// Failed with the message to show (nothing changed then).
#pragma once

#include <cstdint>

#include "core/status.h"

// A polygon vertex in image pixels (fractions allowed).
struct SelectionPoint {
  double x, y;
};

// The Marquee and Select All: the pixels of columns left..right-1 and rows
// top..bottom-1, cut to the image. An empty rectangle selects nothing.
Status SelectRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The Lasso: the pixels whose centres lie inside the closed polygon
// (even-odd rule, so a self-crossing loop leaves its twice-wound parts out).
Status SelectLasso(const SelectionPoint* points, int32_t count);
// The Magic Wand click at image pixel (x, y): the pixels connected to it
// (through their four neighbours) that are like it. One-bit images: the
// black pixels of its shape (a white pixel selects nothing). Gray and color:
// pixels whose samples lie within the wand tolerance of the range of the
// clicked pixel (of the 3 x 3 pixels around it with Expand Spread). A plain
// click on a selected pixel drops the selection.
Status MagicWand(int32_t x, int32_t y);
// Gray and color images with a selection: Grow Selection adds the like
// pixels connected to it, Select Similar every like pixel of the image; like
// means within the tolerance of the range of the selection's edge pixels.
Status GrowSelection();
Status SelectSimilar();
// Select Inverse: the unselected pixels (of a one-bit image, its unselected
// black pixels).
Status InvertSelection();
// Select None. A one-bit image gets its whole image back in the working
// bitmap (from the backup plane, or a row at a time from the template store).
void DropSelection();
// True when a selection exists and holds at least one pixel.
bool HasPixelSelection();

// The backup plane of a one-bit image: the whole image while a selection
// holds only its selected black pixels in the working bitmap, and the image
// before an edit until the edit is committed. In memory (`gBackupBits`), or
// on disk when there was no room for it: the template store, the image's
// spooled file "memtemp", rows rowBytes apart from kTemplateStoreOffset.
// With the template on disk the selections of a one-bit image do not
// combine: every combine mode is a plain replace.
inline constexpr int32_t kTemplateStoreOffset = 0;
bool TemplateOnDisk();
bool HasBackupPlane();  // in memory or on disk
// One row of the backup plane; false when there is none or the store
// could not be read or written.
bool ReadBackupRow(int32_t y, uint8_t* row);
bool WriteBackupRow(int32_t y, const uint8_t* row);
// Exchanges rows top..top+count-1 of the working bitmap and the backup plane
// (on disk a row at a time through a one-row buffer).
Status SwapWithBackup(int32_t top, int32_t count);
// The backup plane's rows top..top+count-1 become the working bitmap's.
Status CopyWorkToBackup(int32_t top, int32_t count);
// Every row of the working bitmap becomes the backup plane's row without the
// working bitmap's pixels (a one-bit Clear and its Undo and Redo).
Status WorkFromBackupLessWork();

// Undo of the selection commands: the snapshot keeps the selection as it
// is (a copy of the working bitmap and whether a selection exists); the
// exchange swaps it with the current one. Failed when memory is short
// (the step is then not undoable).
Status KeepSelectionForUndo();
bool ExchangeSelectionUndo();
void DiscardSelectionUndo();
