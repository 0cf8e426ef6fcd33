#include "shell/touchup.h"

#include <cstdlib>

#include "core/records.h"
#include "engine/selection.h"
#include "engine/touchup.h"
#include "shell/document.h"
#include "shell/tools.h"

namespace {

int UndoKindOf(int tool) { return tool == kToolEraser ? kUndoEraser : tool == kToolLine ? kUndoLine : kUndoPencil; }

bool Thinning() { return gDocument->Test(Flag::interactiveThinning); }

// The Undo step of a stroke (which commits the edit before it), then the
// selection goes: the stroke paints the image, not the mask. An image that
// cannot be painted takes no step.
//
// Design note: during the pause of interactive thinning a stroke edits the
// skeleton in the working bitmap, which the conversion owns and puts back
// when it ends. Each stroke is still one Undo step of its own (it replaces
// a Thin More's, as any step replaces the one before), restoring the
// skeleton's rows byte for byte; the selection (the conversion area) stays,
// and the pause's end gives Undo back to the conversion.
Status StartEdit(int tool) {
  bool busy = gDocument->Test(Flag::busy) && !Thinning();  // the pause keeps the busy flag
  if (!gDocument->imageWindow || busy || gDocument->Test(Flag::wandRunning)) return Failed();
  Status usable = PixelEditUsable();
  if (!usable.ok()) {
    ShowStatus(usable);
    return usable;
  }
  RecordUndo(UndoKindOf(tool));
  if (gDocument->Test(Flag::pixelSelection) && !Thinning()) DropSelection();
  return Done();
}

}  // namespace

Status BeginStroke(int tool, int32_t x, int32_t y) {
  if (Status s = StartEdit(tool); !s.ok()) return s;
  PaintPenDot(x, y, tool == kToolEraser);
  return Done();
}

void ContinueStroke(int tool, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!gDocument->Test(Flag::pixelUndoPending)) return;
  PaintPenLine(x0, y0, x1, y1, tool == kToolEraser);
}

void EndStroke() {
  gDocument->Set(Flag::pixelEdit);
  gShellHooks.refreshPalettes();
  RefreshImageWindow();
}

Status DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (Status s = StartEdit(kToolLine); !s.ok()) return s;
  PaintPenLine(x0, y0, x1, y1, false);
  EndStroke();
  return Done();
}

void ConstrainLine(int32_t x0, int32_t y0, int32_t* x1, int32_t* y1) {
  int32_t dx = *x1 - x0, dy = *y1 - y0;
  int32_t ax = std::abs(dx), ay = std::abs(dy);
  // tan 22.5 degrees is about 0.4142: below it the line is level, above its
  // inverse upright, between them diagonal.
  if (ay * 10000 <= ax * 4142) {
    *y1 = y0;
  } else if (ax * 10000 <= ay * 4142) {
    *x1 = x0;
  } else {
    int32_t d = ax > ay ? ax : ay;
    *x1 = x0 + (dx < 0 ? -d : d);
    *y1 = y0 + (dy < 0 ? -d : d);
  }
}

Status PickPaintColor(int32_t x, int32_t y) {
  uint32_t cmyk = 0;
  if (!gDocument->imageWindow || !SampleImageColor(x, y, &cmyk)) return Failed();
  gDocument->paintColor = cmyk;
  gShellHooks.refreshPalettes();
  return Done();
}

bool StrokeRows(int32_t* top, int32_t* bottom) { return PixelEditRows(top, bottom); }
