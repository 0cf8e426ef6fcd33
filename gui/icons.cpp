/*
 * Draws every tool picture as a small vector drawing on a 16-unit grid, so one drawing serves any
 * pixel size. ToolPixmap scales a painter from that grid to the requested size and hands it to
 * DrawTool, which picks the drawing by tool number. ToolCursor builds each cursor from two
 * ToolPixmap calls, a white copy under a black one. ProgramIcon draws its own fixed 64-pixel
 * picture without the grid.
 */
#include "gui/icons.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "shell/tools.h"

namespace {

// Every picture is drawn on a 16 x 16 grid.
void DrawTool(QPainter& p, int tool, const QColor& ink) {
  // The width is in grid units and scales with the painter: at a size of 32 it strokes 2.4 pixels
  // wide.
  QPen pen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The nib is filled with ink, then the brush goes back to none so that shapes drawn after it
  // stay outlines.
  auto nib = [&](double x, double y) {
    // A pen nib pointing down-left to (x, y).
    QPolygonF n;
    n << QPointF(x, y) << QPointF(x + 3, y - 7) << QPointF(x + 6, y - 7) << QPointF(x + 6, y - 4);
    p.setBrush(ink);
    p.drawPolygon(n);
    p.setBrush(Qt::NoBrush);
  };
  switch (tool) {
    case kToolMarquee: {
      QPen dash = pen;
      // Qt counts dash lengths in pen widths, so each dash and gap here is 2 × 1.2 = 2.4 grid
      // units.
      dash.setDashPattern({2, 2});
      p.setPen(dash);
      p.drawRect(QRectF(2.5, 3.5, 11, 9));
      break;
    }
    case kToolArrow: {
      QPolygonF a;
      a << QPointF(4, 1.5) << QPointF(4, 13) << QPointF(7, 10) << QPointF(9.5, 14.5) << QPointF(11, 13.7)
        << QPointF(8.6, 9.3) << QPointF(12.5, 9.3);
      p.setBrush(ink);
      p.drawPolygon(a);
      break;
    }
    case kToolMagicWand:
      // Only the handle uses the thicker pen; the common pen comes back for the sparkle's four
      // strokes.
      p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(2.5, 13.5), QPointF(9.5, 6.5));
      p.setPen(pen);
      p.drawLine(QPointF(12, 1.5), QPointF(12, 6.5));
      p.drawLine(QPointF(9.5, 4), QPointF(14.5, 4));
      p.drawLine(QPointF(10.3, 2.3), QPointF(13.7, 5.7));
      p.drawLine(QPointF(13.7, 2.3), QPointF(10.3, 5.7));
      break;
    case kToolLasso: {
      p.drawEllipse(QRectF(2.5, 2.5, 11, 7));
      QPainterPath tail(QPointF(5, 9));
      tail.cubicTo(QPointF(4, 12), QPointF(7, 12), QPointF(5.5, 14.5));
      p.drawPath(tail);
      break;
    }
    case kToolPencil: {
      QPolygonF body;
      body << QPointF(2, 14) << QPointF(3, 10.5) << QPointF(11.5, 2) << QPointF(14, 4.5) << QPointF(5.5, 13);
      p.drawPolygon(body);
      p.drawLine(QPointF(3, 10.5), QPointF(5.5, 13));
      break;
    }
    case kToolLine:
      p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
      break;
    case kToolEraser: {
      QPolygonF e;
      e << QPointF(2, 10) << QPointF(8, 4) << QPointF(14, 8) << QPointF(8, 14);
      p.drawPolygon(e);
      QPolygonF tip;
      tip << QPointF(2, 10) << QPointF(5, 7) << QPointF(11, 11) << QPointF(8, 14);
      p.setBrush(ink);
      p.drawPolygon(tip);
      break;
    }
    case kToolEyedropper: {
      p.drawLine(QPointF(2.5, 13.5), QPointF(9, 7));
      p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9.5, 6.5), QPointF(12.5, 3.5));
      break;
    }
    case kToolAdjustCurve: {
      QPainterPath c(QPointF(2, 13));
      c.cubicTo(QPointF(4, 3), QPointF(12, 3), QPointF(14, 13));
      p.drawPath(c);
      p.drawLine(QPointF(8, 5.5), QPointF(13, 2));
      p.setBrush(ink);
      p.drawRect(QRectF(12, 1, 2.5, 2.5));
      break;
    }
    case kToolAdjustLine:
      p.drawLine(QPointF(3, 13), QPointF(13, 3));
      p.setBrush(ink);
      p.drawRect(QRectF(1.5, 11.5, 3, 3));
      p.drawRect(QRectF(11.5, 1.5, 3, 3));
      break;
    case kToolAddAnchor:
    // Both anchor tools share the nib and the minus bar; only Add gets the upright bar that turns
    // it into a plus.
    case kToolDeleteAnchor:
      nib(2, 14);
      p.drawLine(QPointF(10, 4), QPointF(15, 4));
      if (tool == kToolAddAnchor) p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 6.5));
      break;
    case kToolPan: {
      // Four arrows from the centre.
      p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      p.setBrush(ink);
      QPolygonF up, down, left, right;
      up << QPointF(8, 1) << QPointF(6, 4) << QPointF(10, 4);
      down << QPointF(8, 15) << QPointF(6, 12) << QPointF(10, 12);
      left << QPointF(1, 8) << QPointF(4, 6) << QPointF(4, 10);
      right << QPointF(15, 8) << QPointF(12, 6) << QPointF(12, 10);
      p.drawPolygon(up);
      p.drawPolygon(down);
      p.drawPolygon(left);
      p.drawPolygon(right);
      break;
    }
    case kToolZoom:
      p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9.7, 9.7), QPointF(14, 14));
      p.setPen(pen);
      p.drawLine(QPointF(4.3, 6.25), QPointF(8.2, 6.25));
      p.drawLine(QPointF(6.25, 4.3), QPointF(6.25, 8.2));
      break;
    // An unknown tool number draws nothing and leaves a transparent picture.
    default: break;
  }
}

}  // namespace

QPixmap ToolPixmap(int tool, int size, const QColor& ink) {
  // Without a GUI application the ratio stays 1. At ratio 2 a 22-pixel picture gets 44 × 44 device
  // pixels, yet the painter still works in 22 logical pixels.
  qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pm(QSize(size, size) * ratio);
  pm.setDevicePixelRatio(ratio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  // This maps the 16-unit grid onto `size`: for 22 the factor is 1.375.
  p.scale(size / 16.0, size / 16.0);
  DrawTool(p, tool, ink);
  return pm;
}

QCursor ToolCursor(int tool) {
  // White halo under black ink, so the cursor shows on any image.
  QPixmap pm(24, 24);
  // The cursor picture gets no device pixel ratio of its own, so it stays 24 × 24 pixels.
  pm.fill(Qt::transparent);
  {
    // The painter must end before the pixmap is handed to QCursor, hence the inner block.
    QPainter p(&pm);
    // The white copy sits one pixel down and right, so it shows as an edge beside the black
    // drawing.
    p.drawPixmap(1, 1, ToolPixmap(tool, 22, Qt::white));
    p.drawPixmap(0, 0, ToolPixmap(tool, 22, Qt::black));
  }
  // The hot spot: the magnifier's centre, the tip of the drawing tools.
  if (tool == kToolZoom) return QCursor(pm, 9, 9);
  // At 22 pixels the grid scales by 1.375, so the drawing tools' tip at grid (2, 14) lands near
  // (2.75, 19.25), the (3, 20) here. The magnifier's centre at (6.25, 6.25) lands near 8.6, hence
  // (9, 9) above.
  return QCursor(pm, 3, 20);
}

QIcon ProgramIcon() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(QColor(40, 90, 170));
  p.setPen(Qt::NoPen);
  // A 2-pixel margin keeps the rounded square's anti-aliased edge inside the 64-pixel picture.
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  // A traced curve with its anchors.
  QPainterPath c(QPointF(12, 48));
  c.cubicTo(QPointF(16, 10), QPointF(48, 54), QPointF(52, 16));
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(c);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 210, 60));
  // Each 8-pixel square is centred on one end of the curve, (12, 48) and (52, 16).
  p.drawRect(QRectF(8, 44, 8, 8));
  p.drawRect(QRectF(48, 12, 8, 8));
  return QIcon(pm);
}
