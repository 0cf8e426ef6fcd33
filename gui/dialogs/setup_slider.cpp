/*
 * Draws the setup dialogs' slider and drives it with the mouse. Both directions use the track
 * width between the insets: SliderPointerOffset turns value_ into the pointer's x, and
 * SliderValueAt turns a mouse x back into a value. A left press near the top starts a drag. Each
 * move goes through dragTo, which reports only real changes through onDrag, and the release calls
 * onDragEnd.
 */
#include "gui/dialogs/setup_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kLineY = 3;         // the line, from the widget's top
constexpr int kPointerHalf = 5;   // half the pointer's base
constexpr int kPointerHeight = 6;
constexpr int kPressHeight = 12;  // a press counts this far down from the top
}  // namespace

SetupSlider::SetupSlider(QWidget* parent, SliderRange range)
    : QWidget(parent), range_(range), value_(range.min) {
  // 3 + 6 + 5 = 14 pixels: the line, the pointer below it and a margin, the same height as
  // sizeHint.
  setFixedHeight(kLineY + kPointerHeight + 5);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);  // the field beside it takes the keyboard
}

// Repaints only when the value actually changes, and calls neither onDrag nor onDragEnd, so the
// dialog can push a value typed in the field without it coming back as a drag.
void SetupSlider::setValue(int value) {
  if (value == value_) return;
  value_ = value;
  update();
}

int SetupSlider::pointerX() const { return kSliderInset + SliderPointerOffset(value_, range_, trackWidth()); }

void SetupSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor ink = isEnabled() ? palette().color(QPalette::WindowText) : QColor(160, 160, 160);
  p.setPen(QPen(ink, 1));
  p.drawLine(kSliderInset, kLineY, width() - 1 - kSliderInset, kLineY);
  p.setRenderHint(QPainter::Antialiasing, true);
  int x = pointerX();
  QPainterPath pointer;
  pointer.moveTo(x + 0.5, kLineY + 1);
  pointer.lineTo(x + 0.5 + kPointerHalf, kLineY + 1 + kPointerHeight);
  pointer.lineTo(x + 0.5 - kPointerHalf, kLineY + 1 + kPointerHeight);
  pointer.closeSubpath();
  p.fillPath(pointer, ink);
}

void SetupSlider::mousePressEvent(QMouseEvent* e) {
  // Presses at y 12 or lower in the widget, away from the line and pointer, are ignored.
  if (!isEnabled() || e->button() != Qt::LeftButton || e->position().y() >= kPressHeight) return;
  dragging_ = true;
  dragTo(static_cast<int>(e->position().x()));
}

void SetupSlider::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) dragTo(static_cast<int>(e->position().x()));
}

void SetupSlider::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  if (onDragEnd) onDragEnd();
}

void SetupSlider::dragTo(int x) {
  // Subtracting the inset turns the widget x into a position along the track, which SliderValueAt
  // expects.
  int v = SliderValueAt(x - kSliderInset, range_, trackWidth());
  if (v == value_) return;
  setValue(v);
  if (onDrag) onDrag(v);
}
