// The illustrations of the Conversion Setup dialog, drawn by our own code
// from their picture numbers (shell/conversion_setup.h): what each choice
// of methods traces, and what the tolerance, straight-to-curved and line
// thinning values do. Source pixels are light grey, the paths made from them
// dark, with their anchor points as small squares.
#pragma once

#include <QWidget>

class QPainter;
class QRect;

// Draws `picture` into `frame` (kNoPicture draws nothing); a picture of a
// disabled control is drawn faded.
void DrawSetupPicture(QPainter& p, const QRect& frame, int picture, bool active);

// A frame that shows one of those pictures.
class SetupPicture : public QWidget {
 public:
  SetupPicture(QWidget* parent, QSize size);
  void setPicture(int picture, bool active);
  int picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int picture_ = 0;
  bool active_ = true;
};
