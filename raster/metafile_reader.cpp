// The enhanced metafile player: plays the records of an EMF file (or of one
// pasted or dropped in memory) into an RGB image of its own, as the screen
// would show it, and lands that image like any color image.
//
// What it draws: polygons, polylines and Beziers (32- and 16-bit points, also
// several at once), lines from the current position, rectangles, rounded
// rectangles and ellipses, path brackets filled, stroked or both, with solid
// brushes (hatched ones as their solid color) and pens (cosmetic pens one
// pixel wide; geometric ones at their width with their caps and joins;
// dashes drawn solid; lines and curves drawn one record after another from
// the current position as one stroke), the alternate and winding fill rules, world
// transforms, every map mode with window and viewport origins and extents,
// saved and restored states, and clipping to rectangles (a region as its
// bounding rectangle). Text, bitmaps, arcs and every other record are
// skipped. Nothing is anti-aliased: a pixel is inked when its centre is
// inside, as the platform's own player does.
//
// The size of the image: the right and bottom of the header's bounds in
// device pixels, at the resolution they make with the frame's width (the
// picture's size in hundredths of a millimetre), as the picture's own
// device drew it. Design note: a reference device finer than 600 dpi (our
// own writer's is one pixel per art unit, tens of thousands of dpi) would
// make an image far larger than any picture needs; such a picture is drawn
// at 300 dpi over its frame instead. The frame is always mapped onto the
// whole image.
//
// A record whose length passes the end of the data, a count its record
// cannot hold, a header without the signature, state saved deeper than any
// picture needs or data that ends before the end-of-file record fail with
// "The metafile is damaged or incomplete." before any pixel is landed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/records.h"
#include "core/services.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/emf_format.h"
#include "raster/open_image.h"
#include "raster/readers.h"

namespace {

// Larger files are refused before they are read into memory.
constexpr int32_t kMaxMetafileBytes = 256 << 20;
// Finer reference devices are drawn at kFallbackDpi over the frame.
constexpr double kMaxDeviceDpi = 600;
constexpr double kFallbackDpi = 300;
// A reference device that states no size is taken as a 96 dpi screen.
constexpr double kScreenDotsPerMm = 96 / 25.4;
// Saved states deeper than this are not a picture's.
constexpr size_t kMaxSavedStates = 1024;
// Points of one path bracket, after curves are flattened.
constexpr size_t kMaxPathPoints = 8u << 20;
// Object table entries the player keeps (the header's count is 16 bits).
constexpr uint32_t kMaxObjects = 65536;

struct Point {
  double x, y;
};

// An affine map as EMF writes it: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

Point Apply(const Affine& m, Point p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

// `first`, then `second`.
Affine Then(const Affine& first, const Affine& second) {
  Affine r;
  r.a = second.a * first.a + second.c * first.b;
  r.b = second.b * first.a + second.d * first.b;
  r.c = second.a * first.c + second.c * first.d;
  r.d = second.b * first.c + second.d * first.d;
  r.e = second.a * first.e + second.c * first.f + second.e;
  r.f = second.b * first.e + second.d * first.f + second.f;
  return r;
}

struct Pen {
  bool none = false;
  bool cosmetic = true;  // one device pixel, whatever the scale
  double width = 0;      // logical units (geometric pens)
  uint32_t style = 0;    // caps and joins
  uint32_t color = 0;    // 0x00BBGGRR
};

struct Brush {
  bool none = false;
  uint32_t color = 0xFFFFFF;
};

enum ObjectKind : uint8_t { kNoObject, kPenObject, kBrushObject };

struct Object {
  ObjectKind kind = kNoObject;
  Pen pen;
  Brush brush;
};

enum MapMode : int32_t {
  kMapText = 1,
  kMapLoMetric,
  kMapHiMetric,
  kMapLoEnglish,
  kMapHiEnglish,
  kMapTwips,
  kMapIsotropic,
  kMapAnisotropic
};

// The drawing state that SAVEDC saves.
struct DcState {
  Affine world;
  int32_t mapMode = kMapText;
  double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
  double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
  Pen pen;
  Brush brush;
  uint32_t fillMode = kPolyFillAlternate;
  double miterLimit = 10;
  Point current{0, 0};  // logical units
  int32_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;  // image pixels, half-open
};

// A figure of a path or of one drawing record, in image pixels.
struct Figure {
  std::vector<Point> points;
  bool closed = false;
};

struct Edge {
  double x0, y0, x1, y1;
  int dir;
};

struct Player {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int32_t width = 0, height = 0;
  uint8_t* pixels = nullptr;  // width x height x RGB
  // Device pixels to hundredths of a millimetre, and those to image pixels.
  double mm100PerDeviceX = 0, mm100PerDeviceY = 0;
  double frameLeft = 0, frameTop = 0;
  double pixelsPerMm100X = 0, pixelsPerMm100Y = 0;
  DcState dc;
  std::vector<DcState> saved;
  std::vector<Object> objects;
  bool inPath = false;
  bool figureOpen = false;  // the last figure of the path takes further lines
  std::vector<Figure> path;
  size_t pathPoints = 0;
  // Lines and curves drawn from the current position outside a bracket,
  // one after the other, wait here to be stroked as one figure.
  Figure run;
  bool damaged = false;  // a record's fields do not fit it
};

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
float F32(const uint8_t* p) {
  uint32_t v = U32(p);
  float f;
  memcpy(&f, &v, sizeof f);
  return f;
}

// ---------------------------------------------------------------------------
// Coordinates: logical units through the world transform to page units,
// through the map mode to device pixels, through the frame to image pixels.

void PageScale(const Player& p, double* sx, double* sy) {
  const DcState& dc = p.dc;
  double perMm100X = 1 / p.mm100PerDeviceX, perMm100Y = 1 / p.mm100PerDeviceY;
  switch (dc.mapMode) {
    case kMapLoMetric:
      *sx = 10 * perMm100X, *sy = -10 * perMm100Y;
      return;
    case kMapHiMetric:
      *sx = perMm100X, *sy = -perMm100Y;
      return;
    case kMapLoEnglish:
      *sx = 25.4 * perMm100X, *sy = -25.4 * perMm100Y;
      return;
    case kMapHiEnglish:
      *sx = 2.54 * perMm100X, *sy = -2.54 * perMm100Y;
      return;
    case kMapTwips:
      *sx = 2540.0 / 1440 * perMm100X, *sy = -2540.0 / 1440 * perMm100Y;
      return;
    case kMapIsotropic:
    case kMapAnisotropic: {
      *sx = dc.windowExtX != 0 ? dc.viewportExtX / dc.windowExtX : 1;
      *sy = dc.windowExtY != 0 ? dc.viewportExtY / dc.windowExtY : 1;
      if (dc.mapMode == kMapIsotropic) {
        double m = std::min(std::fabs(*sx), std::fabs(*sy));
        *sx = std::copysign(m, *sx);
        *sy = std::copysign(m, *sy);
      }
      return;
    }
    default:
      *sx = *sy = 1;
  }
}

// Logical units to image pixels, as one affine map.
Affine ToImage(const Player& p) {
  double sx, sy;
  PageScale(p, &sx, &sy);
  const DcState& dc = p.dc;
  Affine page{sx, 0, 0, sy, dc.viewportOrgX - dc.windowOrgX * sx, dc.viewportOrgY - dc.windowOrgY * sy};
  double kx = p.mm100PerDeviceX * p.pixelsPerMm100X, ky = p.mm100PerDeviceY * p.pixelsPerMm100Y;
  Affine device{kx, 0, 0, ky, -p.frameLeft * p.pixelsPerMm100X, -p.frameTop * p.pixelsPerMm100Y};
  return Then(Then(dc.world, page), device);
}

Point DeviceToImage(const Player& p, double x, double y) {
  return {(x * p.mm100PerDeviceX - p.frameLeft) * p.pixelsPerMm100X,
          (y * p.mm100PerDeviceY - p.frameTop) * p.pixelsPerMm100Y};
}

// The width of a pen in image pixels (at least one).
double PenPixels(const Player& p, const Pen& pen) {
  if (pen.cosmetic) return 1;
  Affine m = ToImage(p);
  double w = pen.width * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  return std::isfinite(w) ? std::max(1.0, w) : 1;
}

// ---------------------------------------------------------------------------
// Filling: a pixel is inked when its centre lies inside the figures (all
// closed), under the alternate or the winding rule, within the clip.

constexpr double kFarAway = 1e15;  // image pixels

int32_t ClampToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int32_t>(v);
}

void Fill(Player& p, const std::vector<Figure>& figures, uint32_t rule, uint32_t color) {
  const DcState& dc = p.dc;
  std::vector<Edge> edges;
  for (const Figure& f : figures) {
    size_t n = f.points.size();
    for (size_t i = 0; i < n; ++i) {
      Point a = f.points[i], b = f.points[(i + 1) % n];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      // Far beyond any image, so that a crossing's arithmetic stays finite
      // (a crossing that is not a number would break the sort).
      for (double* v : {&a.x, &a.y, &b.x, &b.y}) *v = std::clamp(*v, -kFarAway, kFarAway);
      if (a.y == b.y) continue;
      if (a.y < b.y)
        edges.push_back({a.x, a.y, b.x, b.y, 1});
      else
        edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
  }
  if (edges.empty() || dc.clipX0 >= dc.clipX1 || dc.clipY0 >= dc.clipY1) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
  double top = edges.front().y0, bottom = top;
  for (const Edge& e : edges) bottom = std::max(bottom, e.y1);
  int32_t firstRow = std::max(dc.clipY0, ClampToInt(std::ceil(top - 0.5)));
  int32_t lastRow = std::min(dc.clipY1 - 1, ClampToInt(std::ceil(bottom - 0.5)));
  uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  std::vector<size_t> active;
  std::vector<std::pair<double, int>> crossings;
  size_t next = 0;
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    double yc = y + 0.5;
    while (next < edges.size() && edges[next].y0 <= yc) active.push_back(next++);
    std::erase_if(active, [&](size_t i) { return edges[i].y1 <= yc; });
    crossings.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      crossings.push_back({e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(crossings.begin(), crossings.end());
    uint8_t* row = p.pixels + static_cast<size_t>(y) * p.width * 3;
    int winding = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      bool inside = rule == kPolyFillWinding ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      int32_t x0 = std::max(dc.clipX0, ClampToInt(std::ceil(crossings[k].first - 0.5)));
      int32_t x1 = std::min(dc.clipX1, ClampToInt(std::ceil(crossings[k + 1].first - 0.5)));
      for (int32_t x = x0; x < x1; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Stroking: the pen's outline as closed figures of one orientation, filled
// by the winding rule, so that overlapping pieces ink once.

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double Area(const std::vector<Point>& pts) {
  double s = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s;
}

// Adds `pts` as a closed piece with a negative area (the orientation of the
// segments' rectangles).
void AddPiece(std::vector<Figure>& pieces, std::vector<Point> pts) {
  if (Area(pts) > 0) std::reverse(pts.begin(), pts.end());
  pieces.push_back({std::move(pts), true});
}

void AddDisc(std::vector<Figure>& pieces, Point c, double radius) {
  int n = std::clamp(static_cast<int>(radius * 1.5) + 8, 8, 96);
  std::vector<Point> pts;
  for (int i = 0; i < n; ++i) {
    double t = 2 * std::numbers::pi * i / n;
    pts.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
  }
  AddPiece(pieces, std::move(pts));
}

void Stroke(Player& p, const std::vector<Figure>& figures, const Pen& pen) {
  if (pen.none) return;
  double half = PenPixels(p, pen) / 2;
  // A one-pixel line runs through the centres of the pixels its points
  // name, as the platform draws it.
  double shift = pen.cosmetic ? 0.5 : 0;
  uint32_t cap = pen.cosmetic ? kPsEndcapFlat : pen.style & kPsEndcapMask;
  uint32_t join = pen.cosmetic ? kPsJoinBevel : pen.style & kPsJoinMask;
  std::vector<Figure> pieces;
  for (const Figure& f : figures) {
    std::vector<Point> pts;
    for (Point q : f.points) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      q = {q.x + shift, q.y + shift};
      if (pts.empty() || q.x != pts.back().x || q.y != pts.back().y) pts.push_back(q);
    }
    bool closed = f.closed && pts.size() > 2;
    if (closed && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    size_t n = pts.size();
    if (n < 2) continue;
    size_t segments = closed ? n : n - 1;
    auto normal = [&](size_t i) {
      Point a = pts[i], b = pts[(i + 1) % n];
      double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
      return Point{-dy / len * half, dx / len * half};
    };
    for (size_t i = 0; i < segments; ++i) {
      Point a = pts[i], b = pts[(i + 1) % n], m = normal(i);
      Point along{m.y, -m.x};  // the direction of the segment, half the width long
      if (!closed && cap == kPsEndcapSquare) {
        if (i == 0) a = {a.x - along.x, a.y - along.y};
        if (i + 1 == segments) b = {b.x + along.x, b.y + along.y};
      }
      AddPiece(pieces, {{a.x + m.x, a.y + m.y}, {b.x + m.x, b.y + m.y}, {b.x - m.x, b.y - m.y}, {a.x - m.x, a.y - m.y}});
    }
    if (!closed && cap == kPsEndcapRound) {
      AddDisc(pieces, pts.front(), half);
      AddDisc(pieces, pts.back(), half);
    }
    // Joins: at every vertex between two segments.
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      size_t before = (i + n - 1) % n;
      Point v = pts[i], m1 = normal(before), m2 = normal(i);
      if (join == kPsJoinRound) {
        AddDisc(pieces, v, half);
        continue;
      }
      // The outer side is where the path turns away from.
      double turn = Cross(pts[before], v, pts[(i + 1) % n]);
      if (turn == 0) continue;
      double side = turn > 0 ? -1 : 1;
      Point o1{v.x + side * m1.x, v.y + side * m1.y}, o2{v.x + side * m2.x, v.y + side * m2.y};
      if (join == kPsJoinMiter) {
        // The miter point: where the two outer edges meet.
        double cosTheta = (m1.x * m2.x + m1.y * m2.y) / (half * half);
        double miterRatio = std::sqrt(2 / std::max(1e-12, 1 + cosTheta));
        if (miterRatio <= p.dc.miterLimit) {
          Point mid{(m1.x + m2.x) / 2, (m1.y + m2.y) / 2};
          double len = std::hypot(mid.x, mid.y);
          if (len > 0) {
            double reach = half * miterRatio / len;
            Point tip{v.x + side * mid.x * reach, v.y + side * mid.y * reach};
            AddPiece(pieces, {v, o1, tip, o2});
            continue;
          }
        }
      }
      AddPiece(pieces, {v, o1, o2});
    }
  }
  Fill(p, pieces, kPolyFillWinding, pen.color);
}

// ---------------------------------------------------------------------------
// Figures from records.

// The cubic from a through the controls b, c to d, flattened onto `out`
// (without a), all in image pixels.
void FlattenCubic(std::vector<Point>& out, Point a, Point b, Point c, Point d) {
  double ddx = std::max(std::fabs(a.x - 2 * b.x + c.x), std::fabs(b.x - 2 * c.x + d.x));
  double ddy = std::max(std::fabs(a.y - 2 * b.y + c.y), std::fabs(b.y - 2 * c.y + d.y));
  double dd = std::hypot(ddx, ddy);
  // Within a quarter pixel of the curve: the chord error of n pieces is at
  // most 6 dd / (8 n^2).
  int n = std::isfinite(dd) ? std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 3))), 1, 256) : 1;
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    out.push_back({w0 * a.x + w1 * b.x + w2 * c.x + w3 * d.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * d.y});
  }
}

// Logical points to a figure in image pixels: straight from point to point,
// or (curves) the first point and then Beziers of three points each
// (points past the last whole curve are left out).
Figure MakeFigure(const Player& p, const std::vector<Point>& logical, bool curves, bool closed) {
  Affine m = ToImage(p);
  Figure f;
  f.closed = closed;
  if (logical.empty()) return f;
  f.points.push_back(Apply(m, logical[0]));
  if (!curves) {
    for (size_t i = 1; i < logical.size(); ++i) f.points.push_back(Apply(m, logical[i]));
    return f;
  }
  for (size_t i = 1; i + 2 < logical.size(); i += 3)
    FlattenCubic(f.points, f.points.back(), Apply(m, logical[i]), Apply(m, logical[i + 1]), Apply(m, logical[i + 2]));
  return f;
}

void DrawShape(Player& p, const std::vector<Figure>& figures, bool fill) {
  if (fill && !p.dc.brush.none) Fill(p, figures, p.dc.fillMode, p.dc.brush.color);
  Stroke(p, figures, p.dc.pen);
}

// Adds figures to the open path (inPath) or draws them: closed ones filled
// with the brush and outlined, open ones stroked.
bool Emit(Player& p, std::vector<Figure> figures, bool fill) {
  if (!p.inPath) {
    DrawShape(p, figures, fill);
    return true;
  }
  for (Figure& f : figures) {
    p.pathPoints += f.points.size();
    if (p.pathPoints > kMaxPathPoints) return false;
    p.path.push_back(std::move(f));
  }
  p.figureOpen = false;
  return true;
}

// Lines or curves from the current position to the points (the *To
// records); the last point becomes the current position.
bool DrawFromCurrent(Player& p, const std::vector<Point>& logical, bool curves) {
  if (logical.empty()) return true;
  std::vector<Point> all{p.dc.current};
  all.insert(all.end(), logical.begin(), logical.end());
  Figure f = MakeFigure(p, all, curves, false);
  size_t used = curves ? (logical.size() / 3) * 3 : logical.size();
  if (used > 0) p.dc.current = logical[used - 1];
  if (!p.inPath) {
    // Design note: a run of such records is one stroke, so that its corners
    // get the pen's joins as the art they came from has them (the platform
    // strokes each record alone and leaves the corners between them open).
    if (p.run.points.empty()) p.run.points.push_back(f.points.front());
    p.run.points.insert(p.run.points.end(), f.points.begin() + 1, f.points.end());
    return p.run.points.size() <= kMaxPathPoints;
  }
  if (!p.figureOpen || p.path.empty()) {
    p.path.push_back({{f.points.front()}, false});
    p.figureOpen = true;
  }
  std::vector<Point>& into = p.path.back().points;
  p.pathPoints += f.points.size();
  if (p.pathPoints > kMaxPathPoints) return false;
  into.insert(into.end(), f.points.begin() + 1, f.points.end());
  return true;
}

// The corners and arcs of a rectangle with rounded corners (radii rx, ry; 0
// for square corners, the half sides for an ellipse), as logical points of
// a figure of Beziers.
std::vector<Point> RoundedBox(double l, double t, double r, double b, double rx, double ry) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  rx = std::min(std::fabs(rx), (r - l) / 2);
  ry = std::min(std::fabs(ry), (b - t) / 2);
  const double k = 0.5522847498;  // the controls of a quarter circle
  auto line = [](std::vector<Point>& v, Point to) {
    Point from = v.back();
    v.push_back(from);
    v.push_back(to);
    v.push_back(to);
  };
  std::vector<Point> v{{l + rx, t}};
  line(v, {r - rx, t});
  v.insert(v.end(), {{r - rx + k * rx, t}, {r, t + ry - k * ry}, {r, t + ry}});
  line(v, {r, b - ry});
  v.insert(v.end(), {{r, b - ry + k * ry}, {r - rx + k * rx, b}, {r - rx, b}});
  line(v, {l + rx, b});
  v.insert(v.end(), {{l + rx - k * rx, b}, {l, b - ry + k * ry}, {l, b - ry}});
  line(v, {l, t + ry});
  v.insert(v.end(), {{l, t + ry - k * ry}, {l + rx - k * rx, t}, {l + rx, t}});
  return v;
}

// ---------------------------------------------------------------------------
// Records.

Pen StockPen(uint32_t color) {
  Pen pen;
  pen.color = color;
  return pen;
}

void SelectStock(Player& p, uint32_t which) {
  switch (which) {
    case kStockWhiteBrush:
    case kStockDcBrush:
      p.dc.brush = {false, 0xFFFFFF};
      break;
    case kStockLightGrayBrush:
      p.dc.brush = {false, 0xC0C0C0};
      break;
    case kStockGrayBrush:
      p.dc.brush = {false, 0x808080};
      break;
    case kStockDarkGrayBrush:
      p.dc.brush = {false, 0x404040};
      break;
    case kStockBlackBrush:
      p.dc.brush = {false, 0};
      break;
    case kStockNullBrush:
      p.dc.brush = {true, 0};
      break;
    case kStockWhitePen:
      p.dc.pen = StockPen(0xFFFFFF);
      break;
    case kStockBlackPen:
    case kStockDcPen:
      p.dc.pen = StockPen(0);
      break;
    case kStockNullPen:
      p.dc.pen.none = true;
      break;
    default:
      break;  // fonts, palettes
  }
}

Object* ObjectAt(Player& p, uint32_t index) {
  if (index == 0 || index >= kMaxObjects) return nullptr;
  if (index >= p.objects.size()) p.objects.resize(index + 1);
  return &p.objects[index];
}

// The points of a poly record: `count` points from `at`, of 16 or 32 bits.
// False when the record cannot hold them.
bool ReadPoints(const uint8_t* r, uint32_t size, uint32_t at, uint64_t count, bool small, std::vector<Point>* out) {
  uint64_t bytes = count * (small ? 4 : 8);
  if (at > size || bytes > size - at) return false;
  out->clear();
  out->reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* q = r + at + i * (small ? 4 : 8);
    if (small)
      out->push_back({static_cast<double>(I16(q)), static_cast<double>(I16(q + 2))});
    else
      out->push_back({static_cast<double>(I32(q)), static_cast<double>(I32(q + 4))});
  }
  return true;
}

bool PolyRecord(Player& p, uint32_t type, const uint8_t* r, uint32_t size) {
  bool small = type >= kEmrPolyBezier16;
  uint32_t kind = small ? type - kEmrPolyBezier16 + kEmrPolyBezier : type;
  if (size < 28) return false;
  std::vector<Point> pts;
  if (!ReadPoints(r, size, 28, U32(r + 24), small, &pts)) return false;
  switch (kind) {
    case kEmrPolygon:
      return pts.size() < 2 || Emit(p, {MakeFigure(p, pts, false, true)}, true);
    case kEmrPolyline:
      return pts.size() < 2 || Emit(p, {MakeFigure(p, pts, false, false)}, false);
    case kEmrPolyBezier:
      return pts.size() < 4 || Emit(p, {MakeFigure(p, pts, true, false)}, false);
    case kEmrPolylineTo:
      return DrawFromCurrent(p, pts, false);
    default:  // kEmrPolyBezierTo
      return DrawFromCurrent(p, pts, true);
  }
}

bool PolyPolyRecord(Player& p, uint32_t type, const uint8_t* r, uint32_t size) {
  bool small = type >= kEmrPolyBezier16;
  bool polygons = type == kEmrPolyPolygon || type == kEmrPolyPolygon16;
  if (size < 32) return false;
  uint32_t polys = U32(r + 24), total = U32(r + 28);
  if (polys > (size - 32) / 4) return false;
  uint32_t at = 32 + polys * 4;
  std::vector<Point> pts;
  if (!ReadPoints(r, size, at, total, small, &pts)) return false;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < polys; ++i) sum += U32(r + 32 + 4 * i);
  if (sum != total) return false;
  std::vector<Figure> figures;
  size_t from = 0;
  for (uint32_t i = 0; i < polys; ++i) {
    uint32_t n = U32(r + 32 + 4 * i);
    std::vector<Point> one(pts.begin() + static_cast<ptrdiff_t>(from), pts.begin() + static_cast<ptrdiff_t>(from + n));
    from += n;
    if (one.size() >= 2) figures.push_back(MakeFigure(p, one, false, polygons));
  }
  return Emit(p, std::move(figures), polygons);
}

// A rectangle of the record (logical units) as image pixels, half-open.
void ClipToBox(Player& p, Point a, Point b, bool replace) {
  int32_t x0 = ClampToInt(std::ceil(std::min(a.x, b.x) - 0.5)), x1 = ClampToInt(std::ceil(std::max(a.x, b.x) - 0.5));
  int32_t y0 = ClampToInt(std::ceil(std::min(a.y, b.y) - 0.5)), y1 = ClampToInt(std::ceil(std::max(a.y, b.y) - 0.5));
  DcState& dc = p.dc;
  if (replace) dc.clipX0 = 0, dc.clipY0 = 0, dc.clipX1 = p.width, dc.clipY1 = p.height;
  dc.clipX0 = std::max(dc.clipX0, x0);
  dc.clipY0 = std::max(dc.clipY0, y0);
  dc.clipX1 = std::min(dc.clipX1, x1);
  dc.clipY1 = std::min(dc.clipY1, y1);
}

void ResetClip(Player& p) {
  p.dc.clipX0 = p.dc.clipY0 = 0;
  p.dc.clipX1 = p.width;
  p.dc.clipY1 = p.height;
}

bool PathRecord(Player& p, uint32_t type) {
  switch (type) {
    case kEmrBeginPath:
      // A bracket opened inside another starts again, as on the platform.
      p.path.clear();
      p.pathPoints = 0;
      p.inPath = true;
      p.figureOpen = false;
      return true;
    case kEmrEndPath:
      p.inPath = false;
      return true;
    case kEmrCloseFigure:
      if (p.inPath && !p.path.empty()) p.path.back().closed = true;
      p.figureOpen = false;
      return true;
    case kEmrAbortPath:
    case kEmrSelectClipPath:  // clipping to a path is not drawn: the path goes
      p.path.clear();
      p.inPath = false;
      return true;
    default:
      break;
  }
  if (p.inPath) return true;  // GDI refuses these inside an open bracket
  if (type != kEmrStrokePath) {
    for (Figure& f : p.path) f.closed = true;
    if (!p.dc.brush.none) Fill(p, p.path, p.dc.fillMode, p.dc.brush.color);
  }
  if (type != kEmrFillPath) Stroke(p, p.path, p.dc.pen);
  p.path.clear();
  p.pathPoints = 0;
  return true;
}

// Strokes the waiting run of lines and curves.
void EndRun(Player& p) {
  if (p.run.points.empty()) return;
  Stroke(p, {p.run}, p.dc.pen);
  p.run.points.clear();
}

bool Record(Player& p, uint32_t type, const uint8_t* r, uint32_t size) {
  if (type != kEmrLineTo && type != kEmrPolylineTo && type != kEmrPolyBezierTo && type != kEmrPolylineTo16 &&
      type != kEmrPolyBezierTo16)
    EndRun(p);
  DcState& dc = p.dc;
  auto need = [&](uint32_t bytes) { return size >= bytes; };
  switch (type) {
    case kEmrPolyBezier:
    case kEmrPolygon:
    case kEmrPolyline:
    case kEmrPolyBezierTo:
    case kEmrPolylineTo:
    case kEmrPolyBezier16:
    case kEmrPolygon16:
    case kEmrPolyline16:
    case kEmrPolyBezierTo16:
    case kEmrPolylineTo16:
      return PolyRecord(p, type, r, size);
    case kEmrPolyPolyline:
    case kEmrPolyPolygon:
    case kEmrPolyPolyline16:
    case kEmrPolyPolygon16:
      return PolyPolyRecord(p, type, r, size);
    case kEmrSetWindowExtEx:
    case kEmrSetWindowOrgEx:
    case kEmrSetViewportExtEx:
    case kEmrSetViewportOrgEx: {
      if (!need(16)) return false;
      double x = I32(r + 8), y = I32(r + 12);
      if (type == kEmrSetWindowExtEx && x != 0 && y != 0) dc.windowExtX = x, dc.windowExtY = y;
      if (type == kEmrSetViewportExtEx && x != 0 && y != 0) dc.viewportExtX = x, dc.viewportExtY = y;
      if (type == kEmrSetWindowOrgEx) dc.windowOrgX = x, dc.windowOrgY = y;
      if (type == kEmrSetViewportOrgEx) dc.viewportOrgX = x, dc.viewportOrgY = y;
      return true;
    }
    case kEmrScaleViewportExtEx:
    case kEmrScaleWindowExtEx: {
      if (!need(24)) return false;
      double xn = I32(r + 8), xd = I32(r + 12), yn = I32(r + 16), yd = I32(r + 20);
      if (xd == 0 || yd == 0 || xn == 0 || yn == 0) return true;
      double& ex = type == kEmrScaleWindowExtEx ? dc.windowExtX : dc.viewportExtX;
      double& ey = type == kEmrScaleWindowExtEx ? dc.windowExtY : dc.viewportExtY;
      ex = ex * xn / xd;
      ey = ey * yn / yd;
      return true;
    }
    case kEmrSetMapMode:
      if (!need(12)) return false;
      if (I32(r + 8) >= kMapText && I32(r + 8) <= kMapAnisotropic) dc.mapMode = I32(r + 8);
      return true;
    case kEmrSetPolyFillMode:
      if (!need(12)) return false;
      if (U32(r + 8) == kPolyFillAlternate || U32(r + 8) == kPolyFillWinding) dc.fillMode = U32(r + 8);
      return true;
    case kEmrSetMiterLimit:
      if (!need(12)) return false;
      if (U32(r + 8) >= 1) dc.miterLimit = U32(r + 8);
      return true;
    case kEmrMoveToEx:
      if (!need(16)) return false;
      dc.current = {static_cast<double>(I32(r + 8)), static_cast<double>(I32(r + 12))};
      if (p.inPath) {
        p.path.push_back({{Apply(ToImage(p), dc.current)}, false});
        p.figureOpen = true;
      }
      return true;
    case kEmrLineTo:
      if (!need(16)) return false;
      return DrawFromCurrent(p, {{static_cast<double>(I32(r + 8)), static_cast<double>(I32(r + 12))}}, false);
    case kEmrIntersectClipRect: {
      if (!need(24)) return false;
      Affine m = ToImage(p);
      Point a = Apply(m, {static_cast<double>(I32(r + 8)), static_cast<double>(I32(r + 12))});
      Point b = Apply(m, {static_cast<double>(I32(r + 16)), static_cast<double>(I32(r + 20))});
      ClipToBox(p, a, b, false);
      return true;
    }
    case kEmrExtSelectClipRgn: {
      if (!need(16)) return false;
      uint32_t bytes = U32(r + 8), mode = U32(r + 12);
      constexpr uint32_t kRgnAnd = 1, kRgnCopy = 5;
      if (bytes > size - 16) return false;
      if (mode == kRgnCopy && bytes == 0) {
        ResetClip(p);
        return true;
      }
      // The region as its bounding rectangle (device pixels).
      if (bytes < 32 || (mode != kRgnAnd && mode != kRgnCopy)) return true;
      const uint8_t* bound = r + 16 + 16;
      Point a = DeviceToImage(p, I32(bound), I32(bound + 4));
      Point b = DeviceToImage(p, I32(bound + 8), I32(bound + 12));
      ClipToBox(p, a, b, mode == kRgnCopy);
      return true;
    }
    case kEmrSaveDc:
      if (p.saved.size() >= kMaxSavedStates) return false;
      p.saved.push_back(dc);
      return true;
    case kEmrRestoreDc: {
      if (!need(12)) return false;
      int64_t n = I32(r + 8);
      int64_t level = n < 0 ? static_cast<int64_t>(p.saved.size()) + n : n - 1;
      if (n == 0 || level < 0 || level >= static_cast<int64_t>(p.saved.size())) return true;
      p.dc = p.saved[static_cast<size_t>(level)];
      p.saved.resize(static_cast<size_t>(level));
      return true;
    }
    case kEmrSetWorldTransform:
    case kEmrModifyWorldTransform: {
      if (!need(type == kEmrSetWorldTransform ? 32 : 36)) return false;
      Affine x{F32(r + 8), F32(r + 12), F32(r + 16), F32(r + 20), F32(r + 24), F32(r + 28)};
      for (double v : {x.a, x.b, x.c, x.d, x.e, x.f})
        if (!std::isfinite(v)) return true;
      uint32_t mode = type == kEmrSetWorldTransform ? 4 : U32(r + 32);
      if (mode == 1) dc.world = Affine{};
      if (mode == 2) dc.world = Then(x, dc.world);
      if (mode == 3) dc.world = Then(dc.world, x);
      if (mode == 4) dc.world = x;
      return true;
    }
    case kEmrSelectObject: {
      if (!need(12)) return false;
      uint32_t which = U32(r + 8);
      if (which & kEmfStockObject) {
        SelectStock(p, which);
        return true;
      }
      Object* o = which < p.objects.size() ? &p.objects[which] : nullptr;
      if (o && o->kind == kPenObject) dc.pen = o->pen;
      if (o && o->kind == kBrushObject) dc.brush = o->brush;
      return true;
    }
    case kEmrDeleteObject:
      if (!need(12)) return false;
      if (U32(r + 8) < p.objects.size()) p.objects[U32(r + 8)] = Object{};
      return true;
    case kEmrCreatePen: {
      if (!need(28)) return false;
      Object* o = ObjectAt(p, U32(r + 8));
      if (!o) return true;
      o->kind = kPenObject;
      uint32_t style = U32(r + 12);
      int32_t width = I32(r + 16);
      o->pen.none = (style & kPsStyleMask) == kPsNull;
      o->pen.cosmetic = width <= 0;
      o->pen.width = std::abs(static_cast<double>(width));
      o->pen.style = kPsEndcapRound | kPsJoinRound;
      o->pen.color = U32(r + 24) & 0xFFFFFF;
      return true;
    }
    case kEmrExtCreatePen: {
      if (!need(52)) return false;
      Object* o = ObjectAt(p, U32(r + 8));
      if (!o) return true;
      uint32_t style = U32(r + 28);
      o->kind = kPenObject;
      o->pen.none = (style & kPsStyleMask) == kPsNull || U32(r + 36) == kBsNull;
      o->pen.cosmetic = !(style & kPsGeometric);
      o->pen.width = U32(r + 32);
      o->pen.style = style;
      o->pen.color = U32(r + 40) & 0xFFFFFF;
      return true;
    }
    case kEmrCreateBrushIndirect: {
      if (!need(24)) return false;
      Object* o = ObjectAt(p, U32(r + 8));
      if (!o) return true;
      o->kind = kBrushObject;
      o->brush.none = U32(r + 12) == kBsNull;
      o->brush.color = U32(r + 16) & 0xFFFFFF;
      return true;
    }
    case kEmrRectangle:
    case kEmrEllipse:
    case kEmrRoundRect: {
      if (!need(type == kEmrRoundRect ? 32 : 24)) return false;
      double l = I32(r + 8), t = I32(r + 12), rr = I32(r + 16), b = I32(r + 20);
      if (type == kEmrRectangle) {
        std::vector<Point> box{{l, t}, {rr, t}, {rr, b}, {l, b}};
        return Emit(p, {MakeFigure(p, box, false, true)}, true);
      }
      double rx = type == kEmrEllipse ? (rr - l) / 2 : I32(r + 24) / 2.0;
      double ry = type == kEmrEllipse ? (b - t) / 2 : I32(r + 28) / 2.0;
      return Emit(p, {MakeFigure(p, RoundedBox(l, t, rr, b, rx, ry), true, true)}, true);
    }
    case kEmrBeginPath:
    case kEmrEndPath:
    case kEmrCloseFigure:
    case kEmrFillPath:
    case kEmrStrokeAndFillPath:
    case kEmrStrokePath:
    case kEmrAbortPath:
    case kEmrSelectClipPath:
      return PathRecord(p, type);
    default:
      return true;  // a record the player does not draw
  }
}

// The picture's size and resolution from its header; false when the header
// gives no size.
bool PictureSize(Player& p, const EmfHeader& h, double* dpiX, double* dpiY) {
  // The reference device's size in micrometres, where the header has it,
  // is the finer figure (whole millimetres are up to 1.5% off).
  double mm100X = h.micrometresWidth > 0 ? h.micrometresWidth / 10.0 : h.millimetresWidth * 100.0;
  double mm100Y = h.micrometresHeight > 0 ? h.micrometresHeight / 10.0 : h.millimetresHeight * 100.0;
  p.mm100PerDeviceX = h.deviceWidth > 0 && mm100X > 0 ? mm100X / h.deviceWidth : 100 / kScreenDotsPerMm;
  p.mm100PerDeviceY = h.deviceHeight > 0 && mm100Y > 0 ? mm100Y / h.deviceHeight : 100 / kScreenDotsPerMm;
  double left = h.frame.left, top = h.frame.top, right = h.frame.right, bottom = h.frame.bottom;
  if (right <= left || bottom <= top) {
    // No frame: the bounds (inclusive) at the reference device's size.
    if (h.bounds.right < h.bounds.left || h.bounds.bottom < h.bounds.top) return false;
    left = h.bounds.left * p.mm100PerDeviceX;
    top = h.bounds.top * p.mm100PerDeviceY;
    right = (h.bounds.right + 1.0) * p.mm100PerDeviceX;
    bottom = (h.bounds.bottom + 1.0) * p.mm100PerDeviceY;
  }
  double frameWidth = right - left, frameHeight = bottom - top;
  double width = h.bounds.right, height = h.bounds.bottom;
  *dpiX = width * 2540 / frameWidth;
  *dpiY = height * 2540 / frameHeight;
  if (!(width > 0 && height > 0 && *dpiX >= kMinFileDpi && *dpiX <= kMaxDeviceDpi && *dpiY >= kMinFileDpi &&
        *dpiY <= kMaxDeviceDpi)) {
    *dpiX = *dpiY = kFallbackDpi;
    width = std::max(1.0, std::round(frameWidth * kFallbackDpi / 2540));
    height = std::max(1.0, std::round(frameHeight * kFallbackDpi / 2540));
  }
  p.width = static_cast<int32_t>(std::min(width, 2e9));
  p.height = static_cast<int32_t>(std::min(height, 2e9));
  p.frameLeft = left;
  p.frameTop = top;
  p.pixelsPerMm100X = p.width / frameWidth;
  p.pixelsPerMm100Y = p.height / frameHeight;
  return true;
}

// The records' lengths from the header to the end-of-file record; false
// when one passes the end of the data or is not a whole number of words,
// or the data ends first.
bool RecordsFramed(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 8 <= size;) {
    uint32_t type = U32(data + at), length = U32(data + at + 4);
    if (length < 8 || length % 4 != 0 || length > size - at) return false;
    if (type == kEmrEof) return true;
    at += length;
  }
  return false;
}

Status Damaged() { return Failed(kStrMetafileDamaged); }

}  // namespace

bool IsMetafile(const uint8_t* bytes, size_t size) {
  return size >= kEmfBaseHeaderSize && U32(bytes) == kEmrHeader && U32(bytes + 4) >= kEmfBaseHeaderSize &&
         U32(bytes + offsetof(EmfHeader, signature)) == kEmfSignature;
}

Status ReadMetafile(const MetafileBytes* source) {
  if (!source || !source->data || !IsMetafile(source->data, source->size)) return Damaged();
  if (!RecordsFramed(source->data, source->size)) return Damaged();
  Player p;
  p.data = source->data;
  p.size = source->size;
  EmfHeader h{};
  memcpy(&h, p.data, std::min<size_t>(sizeof h, U32(p.data + 4)));
  double dpiX = 0, dpiY = 0;
  if (!PictureSize(p, h, &dpiX, &dpiY)) return Damaged();

  RowLanding landing{};
  landing.width = p.width;
  landing.height = p.height;
  landing.dpiX = dpiX;
  landing.dpiY = dpiY;
  landing.samples = 3;
  Status status = LandingBegin(&landing);
  if (status.ok()) {
    size_t bytes = static_cast<size_t>(p.width) * p.height * 3;
    p.pixels = static_cast<uint8_t*>(MemAllocPtr(bytes));
    if (!p.pixels) status = Failed(kStrInsufficientMemory);
  }
  if (status.ok()) {
    // Where the picture draws nothing the paper stays white.
    memset(p.pixels, 0xFF, static_cast<size_t>(p.width) * p.height * 3);
    ResetClip(p);
    p.objects.resize(std::max<uint32_t>(1, h.handles));
    uint32_t count = 0;
    for (size_t at = 0;;) {
      uint32_t type = U32(p.data + at), length = U32(p.data + at + 4);
      if (type == kEmrEof) {
        EndRun(p);
        break;
      }
      if (at > 0 && !Record(p, type, p.data + at, length)) {
        status = Damaged();
        break;
      }
      at += length;
      if (++count % 256 == 0 && PollUserAbort()) {
        status = StopStatus();
        break;
      }
    }
  }
  for (int32_t y = 0; status.ok() && y < p.height; ++y)
    status = LandSampleRow(&landing, y, p.pixels + static_cast<size_t>(y) * p.width * 3);
  MemFreePtr(p.pixels);
  LandingEnd(&landing);
  return status;
}

Status ReadMetafileFile() {
  int16_t file = gImage->fileHandle;
  int32_t length = FileLength(file);
  if (length < 0 || FileSeek(file, 0, kSeekSet) != 0) return Damaged();
  if (length > kMaxMetafileBytes) return Failed(kStrInsufficientMemory);
  uint8_t* bytes = static_cast<uint8_t*>(MemAllocPtr(static_cast<size_t>(length) + 1));
  if (!bytes) return Failed(kStrInsufficientMemory);
  Status status = Damaged();
  if (FileRead(file, bytes, length) == length) {
    MetafileBytes source{bytes, static_cast<size_t>(length)};
    status = ReadMetafile(&source);
  }
  MemFreePtr(bytes);
  return status;
}
