/*
 * Runs the pixel selection commands and tools through one wrapper, Change. Change refuses when
 * there is no image window, when gPathCount is above zero, or while wandRunning is set. Otherwise
 * it records the Undo step, sets the combine mode and wandRunning around the change, and then
 * shows the status and redraws. BringWholeImageIn and PutSelectionBackIn work as a pair: the first
 * copies the working bitmap aside and drops the selection, and the second copies it back and frees
 * the copy.
 */
#include "shell/pixel_selection.h"

#include <cstdlib>
#include <cstring>

#include "core/records.h"
#include "engine/touchup.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/document.h"

namespace {

// Takes the Undo step of `kind`, runs `change` and shows its result.
template <typename F>
Status Change(int kind, int16_t combine, F change) {
  // wandRunning stays set while `change` runs, so a second Change started during it fails here.
  if (!gDocument->imageWindow || gPathCount > 0 || gDocument->Test(Flag::wandRunning)) return Failed();
  RecordUndo(kind);
  gDocument->selectCombine = combine;
  gDocument->Set(Flag::wandRunning);
  // The wand's fill looks for a stop; one left over from earlier work is
  // not this operation's, and the operation's own ends with it.
  gUserAbort = 0;
  Status result = change();
  gUserAbort = 0;
  // A Fill or Clear that painted nothing leaves nothing to undo.
  if (!result.ok() && (kind == kUndoFill || kind == kUndoClear)) DiscardUndo();
  // The flag and the combine mode are reset whatever the result.
  gDocument->Clear(Flag::wandRunning);
  gDocument->selectCombine = 0;
  ShowStatus(result);
  RefreshImageWindow();
  return result;
}

}  // namespace

Status PixelSelectionCommand(int command) {
  switch (command) {
    case kCmdSelectAll:
      return Change(kUndoSelectAll, 0, [] { return SelectRectangle(0, 0, gImage->width, gImage->height); });
    case kCmdSelectNone:
      return Change(kUndoSelectNone, 0, [] {
        DropSelection();
        return Done();
      });
    case kCmdSelectInverse: return Change(kUndoSelectInverse, 0, [] { return InvertSelection(); });
    case kCmdGrowSelection: return Change(kUndoGrowSelection, 0, [] { return GrowSelection(); });
    case kCmdSelectSimilar: return Change(kUndoSelectSimilar, 0, [] { return SelectSimilar(); });
    case kCmdFill: return Change(kUndoFill, 0, [] { return FillSelection(); });
    case kCmdClear: return Change(kUndoClear, 0, [] { return ClearSelection(); });
    default: return Failed();
  }
}

Status MarqueeSelect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int16_t combine) {
  // A drag from (10, 10) to (13, 8) is a click (differences 3 and 2); it drops the selection and
  // ignores `combine`.
  bool click = std::abs(x1 - x0) <= 3 && std::abs(y1 - y0) <= 3;
  if (click)
    return Change(kUndoSelectNone, 0, [] {
      DropSelection();
      return Done();
    });
  // A drag from (20, 5) to (10, 15) gives left 10, right 20, top 5, bottom 15, so the call is
  // SelectRectangle(10, 5, 21, 16): the +1 includes the far corner.
  int32_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
  int32_t top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
  return Change(kUndoMarquee, combine, [&] { return SelectRectangle(left, top, right + 1, bottom + 1); });
}

Status LassoSelect(const SelectionPoint* points, int32_t count, int16_t combine) {
  return Change(kUndoLasso, combine, [&] { return SelectLasso(points, count); });
}

Status MagicWandSelect(int32_t x, int32_t y, int16_t combine) {
  return Change(kUndoMagicWand, combine, [&] { return MagicWand(x, y); });
}

Status BringWholeImageIn(uint8_t** kept) {
  *kept = nullptr;
  // When no copy is needed, `*kept` stays nullptr and PutSelectionBackIn does nothing.
  if (!gWorkBits || gImage->bitsPerSample != 1 || !TemplateOnDisk() || !gDocument->Test(Flag::pixelSelection))
    return Done();
  const size_t bytes = RowBytes() * static_cast<size_t>(gImage->height);
  *kept = static_cast<uint8_t*>(MemAllocPtr(bytes));
  // No memory means nothing is dropped and `*kept` is nullptr.
  if (!*kept) return Failed(kStrNotEnoughMemory);
  memcpy(*kept, gWorkBits, bytes);
  DropSelection();
  return Done();
}

void PutSelectionBackIn(uint8_t* kept) {
  if (!kept) return;
  // Assumes the image's size and RowBytes have not changed since the copy was made.
  memcpy(gWorkBits, kept, RowBytes() * static_cast<size_t>(gImage->height));
  gDocument->Set(Flag::pixelSelection);
  MemFreePtr(kept);
}
