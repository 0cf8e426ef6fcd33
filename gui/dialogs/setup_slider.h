// The slider of the setup dialogs: a horizontal line kSliderInset pixels in
// from each end, with a triangular pointer under the place of the value,
// grey when the slider is disabled. Pressing the mouse on it and dragging
// sets the value (the track is the widget less the inset at each end); the
// dialog writes each new value into the slider's field.
#pragma once

#include <QWidget>

#include <functional>

#include "engine/settings.h"

class SetupSlider : public QWidget {
 public:
  SetupSlider(QWidget* parent, SliderRange range);

  void setValue(int value);
  int value() const { return value_; }
  SliderRange range() const { return range_; }
  // The x of the pointer's tip in the widget.
  int pointerX() const;

  std::function<void(int)> onDrag;  // every change of the value while the mouse drags it
  std::function<void()> onDragEnd;  // the button was let go

  QSize sizeHint() const override { return QSize(160, 14); }
  QSize minimumSizeHint() const override { return QSize(60, 14); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int trackWidth() const { return width() - 2 * kSliderInset; }
  void dragTo(int x);

  SliderRange range_;
  int value_;
  bool dragging_ = false;
};
