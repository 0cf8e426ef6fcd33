// The image window's touch-up tools: the Pencil and the Eraser paint a
// free-hand stroke as the pointer moves, the Line shows a rubber band from
// the press and paints on release (Shift keeps it level, upright or
// diagonal), the Eyedropper picks the paint swatch's color from the pixel
// clicked. The painting and its Undo step are the shell's
// (shell/touchup.h); this file turns the pointer into image pixels and
// redraws what changed.
//
// Design notes:
// - A stroke redraws only the screen band of the segment just painted, so a
//   long stroke over a large page stays as quick as the pointer.
// - The Line's rubber band is drawn over the canvas in the pen's width at
//   the display scale, in the inverse of what lies under it, so it shows on
//   black and on white.

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/records.h"
#include "engine/touchup.h"
#include "gui/image_window.h"
#include "shell/touchup.h"
#include "shell/tools.h"

namespace {

bool IsTouchUpTool(int tool) {
  return tool == kToolPencil || tool == kToolLine || tool == kToolEraser || tool == kToolEyedropper;
}

bool ShiftHeld(const QMouseEvent* e) {
  return (e->modifiers() & Qt::ShiftModifier) || gDocument->Test(Flag::shiftDown);
}

}  // namespace

void ImageWindow::RedrawImagePixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (canvas_.isNull() || dirty_) {
    viewport()->update();
    return;
  }
  auto sx = [&](int64_t x) { return static_cast<int>(x * gImage->zoomX / 65536 - ScrollX()); };
  auto sy = [&](int64_t y) { return static_cast<int>(y * gImage->zoomY / 65536 - ScrollY()); };
  QRect r(QPoint(sx(left) - 1, sy(top) - 1), QPoint(sx(int64_t{right} + 1) + 1, sy(int64_t{bottom} + 1) + 1));
  r = r.intersected(canvas_.rect());
  if (r.isEmpty()) return;
  DrawImageArea({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  viewport()->update(r);
}

bool ImageWindow::TouchUpPress(QMouseEvent* e) {
  int tool = ToolNow();
  if (!IsTouchUpTool(tool) || !gWorkBits || gImage->width <= 0) return false;
  // The program stays busy through the thinning pause, whose skeleton the
  // tools edit.
  if (gDocument->Test(Flag::busy) && !gDocument->Test(Flag::interactiveThinning)) return true;
  QPoint p = ImagePixel(e->position());
  if (tool == kToolEyedropper) {
    PickPaintColor(p.x(), p.y());
    return true;
  }
  if (gPathCount > 0 || e->type() == QEvent::MouseButtonDblClick) return true;
  if (tool != kToolLine) {
    if (!BeginStroke(tool, p.x(), p.y()).ok()) return true;
    // The press may have dropped a selection: its outline goes.
    BuildSelectionOutline();
    int32_t reach = PenReach();
    RedrawImagePixels(p.x() - reach, p.y() - reach, p.x() + reach, p.y() + reach);
  }
  touchTool_ = tool;
  touchFrom_ = touchLast_ = p;
  tracking_ = true;
  UpdateStatus();
  return true;
}

bool ImageWindow::TouchUpMove(QMouseEvent* e) {
  if (touchTool_ < 0) return false;
  QPoint p = ImagePixel(e->position());
  if (p == touchLast_) return true;
  if (touchTool_ == kToolLine) {
    int32_t x = p.x(), y = p.y();
    if (ShiftHeld(e)) ConstrainLine(touchFrom_.x(), touchFrom_.y(), &x, &y);
    touchLast_ = QPoint(x, y);
    viewport()->update();
    return true;
  }
  ContinueStroke(touchTool_, touchLast_.x(), touchLast_.y(), p.x(), p.y());
  int32_t reach = PenReach();
  RedrawImagePixels(std::min(p.x(), touchLast_.x()) - reach, std::min(p.y(), touchLast_.y()) - reach,
                    std::max(p.x(), touchLast_.x()) + reach, std::max(p.y(), touchLast_.y()) + reach);
  touchLast_ = p;
  return true;
}

bool ImageWindow::TouchUpRelease(QMouseEvent* e) {
  if (touchTool_ < 0) return false;
  if (e->button() != Qt::LeftButton) return true;
  int tool = touchTool_;
  touchTool_ = -1;
  tracking_ = false;
  QPoint p = ImagePixel(e->position());
  if (tool == kToolLine) {
    int32_t x = p.x(), y = p.y();
    if (ShiftHeld(e)) ConstrainLine(touchFrom_.x(), touchFrom_.y(), &x, &y);
    DrawLine(touchFrom_.x(), touchFrom_.y(), x, y);
    BuildSelectionOutline();
  } else {
    if (p != touchLast_) ContinueStroke(tool, touchLast_.x(), touchLast_.y(), p.x(), p.y());
    EndStroke();
  }
  UpdateStatus();
  viewport()->update();
  return true;
}

void ImageWindow::PaintTouchUp(QPainter& p) {
  if (touchTool_ != kToolLine) return;
  auto at = [&](QPoint q) {
    return QPointF((q.x() + 0.5) * gImage->zoomX / 65536.0 - ScrollX(), (q.y() + 0.5) * gImage->zoomY / 65536.0 - ScrollY());
  };
  double width = std::max(1.0, 2.0 * PenReach() * gImage->zoomX / 65536.0);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(at(touchFrom_), at(touchLast_));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
