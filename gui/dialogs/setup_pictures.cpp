#include "gui/dialogs/setup_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/conversion_setup.h"

namespace {

// Every picture is drawn in a 150 by 90 (methods) or 150 by 60 (values)
// space, scaled into its frame.
constexpr double kWide = 150;

struct Inks {
  QColor source, path, anchorFill;
};
Inks InksFor(bool active) {
  if (active) return {QColor(196, 202, 210), QColor(24, 32, 48), QColor(255, 255, 255)};
  return {QColor(226, 228, 231), QColor(168, 172, 178), QColor(255, 255, 255)};
}

void Anchor(QPainter& p, const Inks& ink, QPointF at) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(ink.path, 1));
  p.setBrush(ink.anchorFill);
  p.drawRect(QRectF(std::round(at.x()) - 2, std::round(at.y()) - 2, 4, 4));
  p.restore();
}

void PathPen(QPainter& p, const Inks& ink) {
  p.setPen(QPen(ink.path, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// Continues `path` (which ends at points[0]) with a smooth curve through
// `points` (Catmull-Rom, as cubic Beziers).
void AppendSmooth(QPainterPath& path, const std::vector<QPointF>& points) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    QPointF p0 = points[i ? i - 1 : 0], p1 = points[i], p2 = points[i + 1];
    QPointF p3 = points[i + 2 < points.size() ? i + 2 : i + 1];
    path.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
  }
}

// ---------------------------------------------------------------------------
// The methods. Three kinds of ink: a thick shape, a thin curved stroke, and
// two straight rules (one horizontal, one vertical). Outline traces a
// shape's edge, Centerline the middle of a stroke, Line recognition the
// straight rules. With several methods each kind of ink goes to the method
// made for it.

QPainterPath StrokeMiddle() {
  QPainterPath path;
  path.moveTo(66, 74);
  path.cubicTo(70, 28, 96, 64, 100, 16);
  return path;
}
constexpr double kStrokeWidth = 6;
const QLineF kRules[2] = {QLineF(110, 68, 144, 68), QLineF(118, 14, 118, 68)};
constexpr double kRuleWidth = 5;
const QRectF kBlob(12, 18, 44, 54);

enum Trace { kNone, kOutline, kCenter, kLine };

void DrawMethods(QPainter& p, const Inks& ink, int picture) {
  bool outline = picture == 132 || picture == 135 || picture == 136 || picture == 143;
  bool center = picture == 133 || picture == 135 || picture == 137 || picture == 143;
  bool lines = picture == 134 || picture == 136 || picture == 137 || picture == 143;
  // The ink.
  p.setPen(Qt::NoPen);
  p.setBrush(ink.source);
  p.drawEllipse(kBlob);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink.source, kStrokeWidth, Qt::SolidLine, Qt::FlatCap));
  p.drawPath(StrokeMiddle());
  p.setPen(QPen(ink.source, kRuleWidth, Qt::SolidLine, Qt::SquareCap));
  for (const QLineF& rule : kRules) p.drawLine(rule);

  Trace blob = outline ? kOutline : center ? kCenter : kNone;
  Trace stroke = center ? kCenter : outline ? kOutline : kNone;
  Trace rules = lines ? kLine : center ? kCenter : outline ? kOutline : kNone;

  PathPen(p, ink);
  if (blob == kOutline) {
    p.drawEllipse(kBlob);
    for (QPointF a : {QPointF(34, 18), QPointF(56, 45), QPointF(34, 72), QPointF(12, 45)}) Anchor(p, ink, a);
  } else if (blob == kCenter) {
    p.drawLine(QPointF(34, 30), QPointF(34, 60));
    Anchor(p, ink, QPointF(34, 30));
    Anchor(p, ink, QPointF(34, 60));
  }
  if (stroke == kOutline) {
    QPainterPathStroker stroker;
    stroker.setWidth(kStrokeWidth);
    stroker.setCapStyle(Qt::FlatCap);
    p.drawPath(stroker.createStroke(StrokeMiddle()).simplified());
    Anchor(p, ink, QPointF(66 - kStrokeWidth / 2, 74));
    Anchor(p, ink, QPointF(100 + kStrokeWidth / 2, 16));
  } else if (stroke == kCenter) {
    p.drawPath(StrokeMiddle());
    for (QPointF a : {QPointF(66, 74), QPointF(83, 45), QPointF(100, 16)}) Anchor(p, ink, a);
  }
  for (const QLineF& rule : kRules) {
    if (rules == kOutline) {
      double h = kRuleWidth / 2;
      QRectF box = QRectF(rule.p1(), rule.p2()).normalized().adjusted(-h, -h, h, h);
      p.drawRect(box);
      for (QPointF a : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) Anchor(p, ink, a);
    } else if (rules != kNone) {
      // A recognised line is one straight segment; a centerline runs through
      // the middle of the rule as well.
      p.drawLine(rule);
      Anchor(p, ink, rule.p1());
      Anchor(p, ink, rule.p2());
    }
  }
}

// ---------------------------------------------------------------------------
// Tolerance: a hill of pixels, and the path fitted over its stepped edge. A
// tight tolerance keeps close to the steps with many anchors; a loose one
// smooths them over with few.

// The hill's left half, as the top-left corners of its columns of pixels
// (7 units wide) from its foot up to the top; the right half mirrors it
// about x = 75.
constexpr double kCell = 7;
constexpr double kGround = 56;
std::vector<QPointF> HillLeftCorners() {
  std::vector<QPointF> corners;
  for (int column = 0; column < 9; ++column) {
    double u = (column - 9) / 9.5;
    double top = kGround - std::round(49 * (1 - u * u) / kCell) * kCell;
    if (corners.empty() || corners.back().y() != top) corners.push_back(QPointF(75 - kCell / 2 - (9 - column) * kCell, top));
  }
  return corners;
}
QPointF Mirror(QPointF p) { return QPointF(150 - p.x(), p.y()); }

void DrawTolerance(QPainter& p, const Inks& ink, int level) {
  std::vector<QPointF> left = HillLeftCorners();
  QPointF top(75, kGround - std::round(49 / kCell) * kCell);
  // The pixels.
  QPainterPath area;
  area.moveTo(left.front().x(), kGround);
  for (size_t i = 0; i < left.size(); ++i) {
    area.lineTo(left[i]);
    area.lineTo(i + 1 < left.size() ? QPointF(left[i + 1].x(), left[i].y()) : QPointF(75 - kCell / 2, left[i].y()));
  }
  area.lineTo(75 - kCell / 2, top.y());
  area.lineTo(75 + kCell / 2, top.y());
  for (size_t i = left.size(); i-- > 0;) {
    QPointF inner = i + 1 < left.size() ? QPointF(left[i + 1].x(), left[i].y()) : QPointF(75 - kCell / 2, left[i].y());
    area.lineTo(Mirror(inner));
    area.lineTo(Mirror(left[i]));
  }
  area.lineTo(Mirror(left.front()).x(), kGround);
  area.closeSubpath();
  p.setPen(Qt::NoPen);
  p.fillPath(area, ink.source);

  // The path passes through corners of the steps. The tightest tolerance
  // takes every one; each looser level takes fewer, spread evenly over each
  // side, down to the two feet and the top.
  std::vector<QPointF> half{QPointF(left.front().x(), kGround)};
  half.insert(half.end(), left.begin(), left.end());
  int all = static_cast<int>(half.size());  // the top comes after these
  int count = all - (all - 1) * level / 9;
  if (count < 1) count = 1;
  std::vector<QPointF> anchors;
  for (int k = 0; k < count; ++k) anchors.push_back(half[static_cast<size_t>((k * all + count / 2) / count)]);
  anchors.push_back(top);
  for (int k = count; k-- > 0;) anchors.push_back(Mirror(anchors[static_cast<size_t>(k)]));
  PathPen(p, ink);
  QPainterPath path(anchors.front());
  AppendSmooth(path, anchors);
  p.drawPath(path);
  for (QPointF a : anchors) Anchor(p, ink, a);
}

// ---------------------------------------------------------------------------
// Straight to Curved: the polygon of an arc, with edges of many lengths.
// Edges longer than the longest curved edge stay straight lines; the higher
// the value, the longer the edges that may still be part of a curve.

void DrawStraightToCurved(QPainter& p, const Inks& ink, int level) {
  // Vertices on an arc at uneven steps: long edges at the sides, short ones
  // over the top.
  static const double kAngles[] = {180, 140, 116, 102, 94, 90, 86, 78, 64, 40, 0};
  std::vector<QPointF> vertices;
  for (double a : kAngles) {
    double r = a * M_PI / 180;
    vertices.push_back(QPointF(75 + 64 * std::cos(r), 56 - 48 * std::sin(r)));
  }
  // The polygon as the tracer found it: a faint line.
  p.setPen(QPen(ink.source, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (size_t i = 0; i + 1 < vertices.size(); ++i) p.drawLine(vertices[i], vertices[i + 1]);

  double longest = 5 + level * 4.5;
  PathPen(p, ink);
  QPainterPath path;
  path.moveTo(vertices[0]);
  std::vector<QPointF> anchors{vertices[0]};
  size_t i = 0;
  while (i + 1 < vertices.size()) {
    if (QLineF(vertices[i], vertices[i + 1]).length() > longest) {
      path.lineTo(vertices[i + 1]);
      anchors.push_back(vertices[i + 1]);
      ++i;
      continue;
    }
    // A run of short edges becomes one curve from its first to its last
    // vertex.
    size_t j = i;
    while (j + 1 < vertices.size() && QLineF(vertices[j], vertices[j + 1]).length() <= longest) ++j;
    AppendSmooth(path, std::vector<QPointF>(vertices.begin() + static_cast<long>(i),
                                            vertices.begin() + static_cast<long>(j) + 1));
    anchors.push_back(vertices[j]);
    i = j;
  }
  p.drawPath(path);
  for (QPointF a : anchors) Anchor(p, ink, a);
}

// ---------------------------------------------------------------------------
// Line Thinning: strokes of seven widths. The more thinning steps, the
// thicker the strokes that are thinned to a centerline; the others stay
// areas with outlines.

void DrawThinning(QPainter& p, const Inks& ink, int level) {
  for (int j = 0; j < 7; ++j) {
    double width = 2 + j * 1.5;
    double x = 14 + j * 20;
    QRectF bar(x - width / 2, 8, width, 44);
    p.fillRect(bar, ink.source);
    PathPen(p, ink);
    if (j <= level) {
      p.drawLine(QPointF(x, 8), QPointF(x, 52));
      Anchor(p, ink, QPointF(x, 8));
      Anchor(p, ink, QPointF(x, 52));
    } else {
      p.drawRect(bar);
      for (QPointF a : {bar.topLeft(), bar.topRight(), bar.bottomRight(), bar.bottomLeft()}) Anchor(p, ink, a);
    }
  }
}

}  // namespace

void DrawSetupPicture(QPainter& p, const QRect& frame, int picture, bool active) {
  if (picture == kNoPicture) return;
  bool method = picture >= 132 && picture <= 143;
  double high = method ? 90 : 60;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  double scale = std::min(frame.width() / kWide, frame.height() / high);
  p.translate(frame.left() + (frame.width() - kWide * scale) / 2, frame.top() + (frame.height() - high * scale) / 2);
  p.scale(scale, scale);
  Inks ink = InksFor(active);
  if (method)
    DrawMethods(p, ink, picture);
  else if (picture >= 164 && picture <= 173)
    DrawTolerance(p, ink, picture - 164);
  else if (picture >= 174 && picture <= 183)
    DrawStraightToCurved(p, ink, picture - 174);
  else if (picture >= 146 && picture <= 152)
    DrawThinning(p, ink, 152 - picture);
  p.restore();
}

SetupPicture::SetupPicture(QWidget* parent, QSize size) : QWidget(parent) {
  setFixedSize(size);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SetupPicture::setPicture(int picture, bool active) {
  if (picture == picture_ && active == active_) return;
  picture_ = picture;
  active_ = active;
  update();
}

void SetupPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(QColor(150, 150, 150));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  DrawSetupPicture(p, rect().adjusted(3, 3, -3, -3), picture_, active_ && isEnabled());
}
