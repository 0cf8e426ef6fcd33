// Selecting and editing the art.
#include "art/edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "art/flatten.h"
#include "art/pathstore.h"
#include "core/records.h"

namespace {

// Control points are stored as signed words, clamped to -32768..32767. Anchor coordinates are
// clamped to 0..32767 before WritePathShape ORs kCurveBit into them.
int16_t Word(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
int32_t Anchor(int32_t v) { return std::clamp(v, 0, 32767); }

// The screen scale of art units: zoom shifted by the art scale's exponent.
int64_t ScaleX(const ArtView& v) { return std::max<int64_t>(1, v.zoomX >> gArtScaleShift); }
// Both scales are floored at 1, so the divisions in WindowToArt, ArtPerScreen, HitTolerance and
// FillLassoMask's callers never divide by zero.
int64_t ScaleY(const ArtView& v) { return std::max<int64_t>(1, v.zoomY >> gArtScaleShift); }

// The points of a segment as the flattening cuts it: its start, the points
// at the flattening's parameters, its end; `params` holds each point's
// parameter (0 to 1). A line is its two ends.
int SegmentPoints(const ShapePoint& p, const ShapeSegment& s, const ShapePoint& n, double pts[12][2],
                  double params[12]) {
  // The output always starts with the segment's start anchor at parameter 0. The arrays hold
  // twelve entries: the start, up to ten flattening parameters, and the end.
  pts[0][0] = p.x;
  pts[0][1] = p.y;
  params[0] = 0;
  int count = 1;
  if (s.curve) {
    // The four Bezier points go to the flattener as 16.16 fixed point, which is why each
    // coordinate is multiplied by 65536.
    int32_t points[4][2] = {{p.x * 65536, p.y * 65536},
                            {s.c1.x * 65536, s.c1.y * 65536},
                            {s.c2.x * 65536, s.c2.y * 65536},
                            {n.x * 65536, n.y * 65536}};
    int32_t t[10];
    // k parameters come back in t, each in 16.16 fixed point, where 65536 stands for the segment's
    // end.
    int k = FlattenParameters(points, t);
    // EvaluateCurve works from the global curvePoints, so the control points must be copied there
    // before any evaluation.
    memcpy(curvePoints, points, sizeof points);
    // The flattening's scroll offsets are zeroed around the evaluations and restored afterwards.
    // The points then come out without a scroll shift, and the caller's scroll state is left as it
    // was.
    int32_t keptX = flattenScrollX, keptY = flattenScrollY;
    flattenScrollX = flattenScrollY = 0;
    for (int i = 0; i < k; ++i) {
      int32_t x, y;
      EvaluateCurve(t[i], &x, &y);
      pts[count][0] = x;
      pts[count][1] = y;
      params[count++] = t[i] / 65536.0;
    }
    flattenScrollX = keptX;
    flattenScrollY = keptY;
  }
  pts[count][0] = n.x;
  pts[count][1] = n.y;
  // The end anchor closes the list at parameter 1, so a line yields count 2 and a curve yields k +
  // 2.
  params[count++] = 1;
  return count;
}

// Calls `piece(x0, y0, x1, y1, t0, t1, segment)` for every straight piece of
// the path's outline, curves flattened. Stops when it returns false.
template <typename Piece>
void ForEachPiece(const PathShape& shape, Piece piece) {
  double pts[12][2], params[12];
  // Segment s runs from anchor s to anchor s + 1, so an n-anchor shape has n - 1 segments. Each
  // segment's pieces share their end points.
  for (int32_t s = 0; s + 1 < shape.AnchorCount(); ++s) {
    int n = SegmentPoints(shape.anchors[s], shape.segments[s], shape.anchors[s + 1], pts, params);
    for (int k = 0; k + 1 < n; ++k)
      if (!piece(pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], params[k], params[k + 1], s)) return;
  }
}

// The box of a segment's anchors and control points.
void SegmentBox(const PathShape& shape, int32_t s, double box[4]) {
  // A cubic Bezier lies inside the hull of its four points, so this box bounds the curve itself.
  // That lets PathDistance reject a segment without flattening it.
  const ShapePoint& p = shape.anchors[s];
  const ShapePoint& n = shape.anchors[s + 1];
  box[0] = std::min(p.x, n.x);
  box[1] = std::min(p.y, n.y);
  box[2] = std::max(p.x, n.x);
  box[3] = std::max(p.y, n.y);
  if (shape.segments[s].curve) {
    for (const ShapePoint& c : {shape.segments[s].c1, shape.segments[s].c2}) {
      box[0] = std::min<double>(box[0], c.x);
      box[1] = std::min<double>(box[1], c.y);
      box[2] = std::max<double>(box[2], c.x);
      box[3] = std::max<double>(box[3], c.y);
    }
  }
}

bool Selected(const PathRecord& r) { return (r.pathFlags & PathFlag::selected) != 0; }

// Bounds are left, top, right, bottom, inclusive. The test grows every side by `widen`.
bool BoundsContain(const PathRecord& r, int32_t ax, int32_t ay, int32_t widen) {
  return ax >= r.bounds[0] - widen && ax <= r.bounds[2] + widen && ay >= r.bounds[1] - widen &&
         ay <= r.bounds[3] + widen;
}

bool SamePoint(const ShapePoint& a, const ShapePoint& b) { return a.x == b.x && a.y == b.y; }

// Closed shape rotated by one anchor: it starts at its second anchor.
void RotateClosed(PathShape* shape) {
  // Only valid for a closed shape, whose last anchor repeats the first. A B C A with segments AB
  // BC CA becomes B C A B with segments BC CA AB.
  std::vector<ShapePoint>& a = shape->anchors;
  std::vector<ShapeSegment>& s = shape->segments;
  // Dropping the first anchor and repeating the new first at the end keeps the shape closed.
  // Rotating the segments moves segment AB to the back.
  a.erase(a.begin());
  a.push_back(a.front());
  std::rotate(s.begin(), s.begin() + 1, s.end());
}

// Removes interior anchor `i`; the segment from anchor i - 1 to i + 1 takes
// `joined`.
void JoinAt(PathShape* shape, int32_t i, const ShapeSegment& joined) {
  // i must be interior, from 1 to n - 2. The anchor count and segment count both drop by one,
  // which keeps anchors equal to segments + 1.
  shape->anchors.erase(shape->anchors.begin() + i);
  shape->segments[i - 1] = joined;
  shape->segments.erase(shape->segments.begin() + i);
}

// The refit of the two segments around interior anchor `i`.
ShapeSegment RefitAround(const PathShape& shape, int32_t i) {
  // The polyline P, the flattening of P-A, A, the flattening of A-N, N.
  std::vector<std::pair<double, double>> line;
  // The refit replaces the two segments P-A and A-N with one segment P-N. It follows the old
  // outline through the points at one and two thirds of its flattened length.
  double pts[12][2], params[12];
  for (int32_t s = i - 1; s <= i; ++s) {
    int n = SegmentPoints(shape.anchors[s], shape.segments[s], shape.anchors[s + 1], pts, params);
    // The second segment skips its first point, because that point is A and is already in the
    // list.
    for (int k = s == i - 1 ? 0 : 1; k < n; ++k) line.emplace_back(pts[k][0], pts[k][1]);
  }
  std::vector<double> lengths(line.size(), 0);
  double total = 0;
  for (size_t k = 1; k < line.size(); ++k) {
    double dx = line[k].first - line[k - 1].first, dy = line[k].second - line[k - 1].second;
    lengths[k] = std::floor(std::sqrt(dx * dx + dy * dy));  // whole units, as the lengths were measured
    total += lengths[k];
  }
  // Walks the cumulative piece lengths to the piece that holds arc length `target`, then
  // interpolates linearly inside it. A target beyond the total lands on N.
  auto at = [&](double target, double* x, double* y) {
    double run = 0;
    for (size_t k = 1; k < line.size(); ++k) {
      if (run + lengths[k] >= target) {
        // A zero-length piece gives f = 0, which avoids dividing by zero.
        double f = lengths[k] > 0 ? (target - run) / lengths[k] : 0;
        *x = line[k - 1].first + f * (line[k].first - line[k - 1].first);
        *y = line[k - 1].second + f * (line[k].second - line[k - 1].second);
        return;
      }
      run += lengths[k];
    }
    *x = line.back().first;
    *y = line.back().second;
  };
  double q1x, q1y, q2x, q2y;
  at(total * 0.33333333, &q1x, &q1y);
  at(total * 0.66666667, &q2x, &q2y);
  ShapeSegment joined;
  // TwoPointRefit makes the new curve pass through q1 at t = 1/3 and q2 at t = 2/3.
  TwoPointRefit(shape.anchors[i - 1], shape.anchors[i + 1], q1x, q1y, q2x, q2y, &joined);
  return joined;
}

}  // namespace

// --- hit testing ----------------------------------------------------------------

int32_t ArtPerScreen(const ArtView& view) { return static_cast<int32_t>(std::max<int64_t>(1, 65536 / ScaleY(view))); }

// Adds the scroll, then divides by the 16.16 scale. For example, ScaleX 131072 with wx + scrollX =
// 10 gives 10 * 65536 / 131072 = 5 art units.
void WindowToArt(const ArtView& view, int32_t wx, int32_t wy, int32_t* ax, int32_t* ay) {
  *ax = static_cast<int32_t>((static_cast<int64_t>(wx) + view.scrollX) * 65536 / ScaleX(view));
  *ay = static_cast<int32_t>((static_cast<int64_t>(wy) + view.scrollY) * 65536 / ScaleY(view));
}

// This is the inverse of WindowToArt: scale to pixels, floor, then remove the scroll.
void ArtToWindow(const ArtView& view, double ax, double ay, int32_t* wx, int32_t* wy) {
  *wx = static_cast<int32_t>(std::floor(ax * ScaleX(view) / 65536)) - view.scrollX;
  *wy = static_cast<int32_t>(std::floor(ay * ScaleY(view) / 65536)) - view.scrollY;
}

// 0x50000 / ScaleY is five times ArtPerScreen, so the tolerance is five screen pixels in art
// units, never below 4.
int32_t HitTolerance(const ArtView& view) {
  return static_cast<int32_t>(std::max<int64_t>(0x50000 / ScaleY(view), 4));
}

// The limit is 600 at zoomX 65536 and grows as zoomX falls, for example to 1200 at 32768. It never
// goes below 600, and zoomX is floored at 1.
int32_t HitLimit(const ArtView& view) { return std::max(39321600 / std::max(1, view.zoomX), 600); }

int32_t PathDistance(const PathRecord* path, int32_t ax, int32_t ay, int32_t tolerance, SegmentHit* hit) {
  // The loop runs only while the best value stays above 0. A path that cannot be read, or has no
  // piece near the point, returns the default SegmentHit's value.
  SegmentHit best;
  PathShape shape;
  if (ReadPathShape(path, &shape)) {
    for (int32_t s = 0; s + 1 < shape.AnchorCount() && best.value > 0; ++s) {
      double box[4];
      SegmentBox(shape, s, box);
      // A segment whose box lies more than `tolerance` from the point on any side is skipped
      // without flattening.
      if (box[2] < ax - tolerance || box[0] > ax + tolerance || box[3] < ay - tolerance || box[1] > ay + tolerance)
        continue;
      double pts[12][2], params[12];
      int n = SegmentPoints(shape.anchors[s], shape.segments[s], shape.anchors[s + 1], pts, params);
      for (int k = 0; k + 1 < n; ++k) {
        double x0 = pts[k][0], y0 = pts[k][1], dx = pts[k + 1][0] - x0, dy = pts[k + 1][1] - y0;
        double len2 = dx * dx + dy * dy;
        // Zero-length pieces are skipped, which avoids dividing by zero in u.
        if (len2 == 0) continue;
        // The distance from the piece itself (not its line beyond the ends).
        double u = std::clamp(((ax - x0) * dx + (ay - y0) * dy) / len2, 0.0, 1.0);
        double fx = x0 + u * dx, fy = y0 + u * dy;
        double d = std::hypot(ax - fx, ay - fy) / gArtScale;
        // The measure is 64 times the squared distance in units of gArtScale, capped at 9999. A
        // distance of half a gArtScale gives 16.
        double measure = 64 * d * d;
        int32_t value = measure >= 9999 ? 9999 : static_cast<int32_t>(measure);
        if (value < best.value) {
          best.value = value;
          best.segment = s;
          // Maps u back to the segment's own parameter. With piece parameters 0.25 to 0.5 and u =
          // 0.5, t is 0.375.
          best.t = params[k] + u * (params[k + 1] - params[k]);
          best.footX = fx;
          best.footY = fy;
          if (value == 0) break;
        }
      }
    }
  }
  if (hit) *hit = best;
  return best.value;
}

// Uses the even-odd rule: each crossing of a rightward ray from the point flips `inside`.
bool PathCovers(const PathRecord* path, int32_t ax, int32_t ay) {
  PathShape shape;
  if (!ReadPathShape(path, &shape)) return false;
  bool inside = false;
  // Crossings of a ray to the right; the outline is closed back to its start.
  auto cross = [&](double x0, double y0, double x1, double y1) {
    // The half-open test (y0 > ay) != (y1 > ay) counts a vertex on the ray once and never accepts
    // a horizontal piece. That keeps y1 - y0 away from zero in the division.
    if ((y0 > ay) != (y1 > ay) && ax < x0 + (ay - y0) * (x1 - x0) / (y1 - y0)) inside = !inside;
  };
  ForEachPiece(shape, [&](double x0, double y0, double x1, double y1, double, double, int32_t) {
    cross(x0, y0, x1, y1);
    return true;
  });
  if (!shape.Closed()) cross(shape.anchors.back().x, shape.anchors.back().y, shape.anchors[0].x, shape.anchors[0].y);
  return inside;
}

bool PathTouchesRectangle(const PathRecord* path, const int32_t rect[4]) {
  // A cheap rejection on the stored bounds comes before the shape is read.
  if (path->bounds[2] < rect[0] || path->bounds[0] > rect[2] || path->bounds[3] < rect[1] ||
      path->bounds[1] > rect[3])
    return false;
  PathShape shape;
  if (!ReadPathShape(path, &shape)) return false;
  // The rectangle widened by one art unit; each piece clipped against it.
  double l = rect[0] - 1, t = rect[1] - 1, r = rect[2] + 1, b = rect[3] + 1;
  bool touches = false;
  ForEachPiece(shape, [&](double x0, double y0, double x1, double y1, double, double, int32_t) {
    double u0 = 0, u1 = 1, dx = x1 - x0, dy = y1 - y0;
    auto clip = [&](double p, double q) {
      // This is Liang-Barsky clipping. When p is 0 the piece is parallel to that edge, and it
      // survives only if it lies on the inner side (q >= 0).
      if (p == 0) return q >= 0;
      double u = q / p;
      if (p < 0) u0 = std::max(u0, u);
      else u1 = std::min(u1, u);
      return u0 <= u1;
    };
    touches = clip(-dx, x0 - l) && clip(dx, r - x0) && clip(-dy, y0 - t) && clip(dy, b - y0);
    // Returning false at the first touching piece stops ForEachPiece, so `touches` keeps that
    // result.
    return !touches;
  });
  return touches;
}

void FillLassoMask(const int32_t* xy, int32_t points, LassoMask* mask) {
  // The mask is cleared to width * height zeros first. A negative size counts as zero, and fewer
  // than three points leave it empty.
  mask->inside.assign(static_cast<size_t>(std::max(0, mask->width)) * std::max(0, mask->height), 0);
  if (points < 3) return;
  std::vector<double> xs;
  for (int32_t y = 0; y < mask->height; ++y) {
    // Each row is scanned at its pixel centre. The polygon closes through j = (i + 1) % points,
    // and crossings are paired by the even-odd rule.
    double cy = y + 0.5;
    xs.clear();
    for (int32_t i = 0; i < points; ++i) {
      int32_t j = (i + 1) % points;
      double y0 = xy[2 * i + 1], y1 = xy[2 * j + 1];
      if ((y0 > cy) != (y1 > cy)) xs.push_back(xy[2 * i] + (cy - y0) * (xy[2 * j] - xy[2 * i]) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel is set when its centre x + 0.5 lies between the pair. Crossings 2.3 and 5.6 give
      // from = ceil(1.8) = 2 and to = floor(5.1) = 5, which covers centres 2.5 to 5.5.
      int32_t from = std::max(0, static_cast<int32_t>(std::ceil(xs[k] - 0.5)));
      int32_t to = std::min(mask->width - 1, static_cast<int32_t>(std::floor(xs[k + 1] - 0.5)));
      for (int32_t x = from; x <= to; ++x) mask->inside[static_cast<size_t>(y) * mask->width + x] = 1;
    }
  }
}

bool PathTouchesLasso(const PathRecord* path, const LassoMask& mask, const ArtView& view) {
  PathShape shape;
  if (!ReadPathShape(path, &shape)) return false;
  // The same art-to-window mapping as ArtToWindow, kept in doubles so the pieces can be sampled
  // finely.
  const double zx = ScaleX(view) / 65536.0, zy = ScaleY(view) / 65536.0;
  bool touches = false;
  ForEachPiece(shape, [&](double x0, double y0, double x1, double y1, double, double, int32_t) {
    double sx0 = x0 * zx - view.scrollX, sy0 = y0 * zy - view.scrollY;
    double sx1 = x1 * zx - view.scrollX, sy1 = y1 * zy - view.scrollY;
    // Pieces wholly outside the mask are skipped; the others are sampled
    // at every screen pixel.
    if (std::max(sx0, sx1) < 0 || std::max(sy0, sy1) < 0 || std::min(sx0, sx1) >= mask.width ||
        std::min(sy0, sy1) >= mask.height)
      return true;
    // Taking one more step than the larger screen extent keeps the samples at most one pixel
    // apart. The steps include both ends, k = 0 and k = n.
    int n = static_cast<int>(std::max(std::fabs(sx1 - sx0), std::fabs(sy1 - sy0))) + 1;
    for (int k = 0; k <= n && !touches; ++k) {
      double x = sx0 + (sx1 - sx0) * k / n, y = sy0 + (sy1 - sy0) * k / n;
      touches = mask.At(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)));
    }
    return !touches;
  });
  return touches;
}

// Returns the index of the path hit, or -1. `hit` is written only when a path is found.
int32_t HitPath(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, SegmentHit* hit) {
  const int32_t t = HitTolerance(view), limit = HitLimit(view);
  // In preview mode the first path from the top is taken, either when it lies within the limit or
  // when it is closed, filled and covers the point. For a fill hit, `hit` carries whatever
  // PathDistance found.
  if (view.viewMode == kViewPreview) {
    // Topmost first: the path drawn last covers the others.
    for (int32_t i = gPathCount - 1; i >= 0; --i) {
      const PathRecord& r = gPaths[i];
      if ((selectedOnly && !Selected(r)) || !BoundsContain(r, ax, ay, t)) continue;
      SegmentHit h;
      // Only paths with a fill and without the open flag can be hit by their interior.
      bool filled = r.fillKind != kPaintNone && !(r.pathFlags & PathFlag::openPath);
      if (PathDistance(&r, ax, ay, t, &h) < limit || (filled && PathCovers(&r, ax, ay))) {
        if (hit) *hit = h;
        return i;
      }
    }
    return -1;
  }
  int32_t found = -1;
  SegmentHit best;
  // Outside preview mode the nearest outline wins, across all paths. Ties keep the earlier path
  // because the test is strict, and an exact hit (value 0) stops the search.
  best.value = limit;
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& r = gPaths[i];
    if ((selectedOnly && !Selected(r)) || !BoundsContain(r, ax, ay, t)) continue;
    SegmentHit h;
    if (PathDistance(&r, ax, ay, t, &h) < best.value) {
      best = h;
      found = i;
      if (h.value == 0) break;
    }
  }
  if (hit && found >= 0) *hit = best;
  return found;
}

// --- selection flags --------------------------------------------------------------

bool SelectPath(int32_t index, bool toggle) {
  // Returns whether the flag changed: selecting an already selected path without `toggle` changes
  // nothing. The document's selected count is kept in step with the flags.
  if (index < 0 || index >= gPathCount) return false;
  PathRecord& r = gPaths[index];
  if (Selected(r)) {
    if (!toggle) return false;
    r.pathFlags &= static_cast<uint8_t>(~PathFlag::selected);
    --gDocument->selectedPathCount;
    return true;
  }
  r.pathFlags |= PathFlag::selected;
  ++gDocument->selectedPathCount;
  return true;
}

// --- shapes -------------------------------------------------------------------------

bool PathShape::Closed() const { return anchors.size() > 1 && SamePoint(anchors.front(), anchors.back()); }

bool ReadPathShape(const PathRecord* path, PathShape* shape) {
  shape->anchors.clear();
  shape->segments.clear();
  // Fewer than four words, or no memory, reads as no shape. Every successful read leaves
  // anchors.size() == segments.size() + 1, with at least one segment.
  if (path->pointCount < 4 || path->points == kNoMem) return false;
  // The words are locked only while they are parsed, and unlocked before any return that follows.
  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  shape->anchors.push_back({AnchorWord(w[0]), AnchorWord(w[1])});
  PathSegment s;
  int at = 0;
  // NextPathSegment advances `at` through the words and yields each segment with its end anchor.
  while (NextPathSegment(w, path->pointCount, &at, &s)) {
    ShapeSegment seg;
    seg.curve = s.curve;
    seg.c1 = {s.c1x, s.c1y};
    seg.c2 = {s.c2x, s.c2y};
    shape->segments.push_back(seg);
    shape->anchors.push_back({s.x, s.y});
  }
  MemUnlock(path->points);
  if (shape->segments.empty()) {
    shape->anchors.clear();
    return false;
  }
  return true;
}

bool WritePathShape(PathRecord* path, const PathShape& shape) {
  std::vector<int16_t> w;
  // Each anchor takes two words, plus four words for its incoming curve's control points, so 6 per
  // anchor is the most needed.
  w.reserve(shape.anchors.size() * 6);
  const size_t n = shape.anchors.size();
  for (size_t i = 0; i < n; ++i) {
    bool out = i + 1 < n && shape.segments[i].curve;
    bool in = i > 0 && shape.segments[i - 1].curve;
    // An incoming curve's two control points come before its end anchor. For line A-B then curve
    // B-C, the words are A.x A.y, B.x|bit B.y, c1 c2, C.x C.y|bit.
    if (in) {
      const ShapeSegment& s = shape.segments[i - 1];
      w.insert(w.end(), {Word(s.c1.x), Word(s.c1.y), Word(s.c2.x), Word(s.c2.y)});
    }
    int32_t x = Anchor(shape.anchors[i].x), y = Anchor(shape.anchors[i].y);
    // The x word carries kCurveBit when the outgoing segment is a curve, and the y word when the
    // incoming one is.
    w.push_back(static_cast<int16_t>(out ? (x | kCurveBit) : x));
    w.push_back(static_cast<int16_t>(in ? (y | kCurveBit) : y));
  }
  return SetPathWords(path, w.data(), static_cast<int32_t>(w.size()));
}

void TwoPointRefit(const ShapePoint& p, const ShapePoint& n, double q1x, double q1y, double q2x, double q2y,
                   ShapeSegment* out) {
  out->curve = true;
  auto c = [](double v) { return static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)); };  // truncated
  // Solving B(1/3) = Q1 and B(2/3) = Q2 for the cubic through P and N gives C1 = 3 Q1 - 1.5 Q2 -
  // 5P/6 + N/3. C2 is the same with the roles swapped.
  out->c1 = {c(3 * q1x - p.x / 1.2 + n.x / 3.0 - 1.5 * q2x), c(3 * q1y - p.y / 1.2 + n.y / 3.0 - 1.5 * q2y)};
  out->c2 = {c(3 * q2x - n.x / 1.2 + p.x / 3.0 - 1.5 * q1x), c(3 * q2y - n.y / 1.2 + p.y / 3.0 - 1.5 * q1y)};
}

void SegmentPoint(const PathShape& shape, int32_t s, double t, double* x, double* y) {
  const ShapePoint& p = shape.anchors[s];
  const ShapePoint& n = shape.anchors[s + 1];
  const ShapeSegment& g = shape.segments[s];
  if (!g.curve) {
    *x = p.x + t * (n.x - p.x);
    *y = p.y + t * (n.y - p.y);
    return;
  }
  // These are the cubic Bernstein weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t) and t^3, written out. At t
  // = 0.5 they are 1/8, 3/8, 3/8, 1/8.
  double w0 = 3 * (t * t - t) - t * t * t + 1, w1 = 3 * (t * t * t + t) - 6 * t * t, w2 = 3 * (t * t - t * t * t),
         w3 = t * t * t;
  *x = w0 * p.x + w1 * g.c1.x + w2 * g.c2.x + w3 * n.x;
  *y = w0 * p.y + w1 * g.c1.y + w2 * g.c2.y + w3 * n.y;
}

bool ShapeDeleteAnchor(PathShape* shape, int32_t index) {
  int32_t n = shape->AnchorCount();
  // Shapes with fewer than three anchors are refused. DeleteAnchor then removes the whole path.
  if (index < 0 || index >= n || n < 3) return false;
  if (index == 0 || index == n - 1) {
    if (shape->Closed()) {
      // A closed shape's end anchor is made interior by rotation. After it, the old anchor 0 sits
      // at n - 2; for example, A B C A becomes B C A B with A at 2. It is then joined like any
      // interior anchor.
      RotateClosed(shape);
      index = n - 2;
    } else {
      // An open path's end anchor has one neighbour: its end segment goes.
      if (index == 0) {
        shape->anchors.erase(shape->anchors.begin());
        shape->segments.erase(shape->segments.begin());
      } else {
        shape->anchors.pop_back();
        shape->segments.pop_back();
      }
      return true;
    }
  }
  JoinAt(shape, index, RefitAround(*shape, index));
  return true;
}

void ShapeAddAnchor(PathShape* shape, int32_t s, double t, int32_t x, int32_t y) {
  ShapeSegment first, second;
  ShapePoint added{x, y};
  // A line is split at (x, y) as given, into two default segments. A curve is split at its own
  // point at t, rounded.
  if (shape->segments[s].curve) {
    double px, py;
    SegmentPoint(*shape, s, t, &px, &py);
    added = {static_cast<int32_t>(std::lround(px)), static_cast<int32_t>(std::lround(py))};
    double a[4][2];
    // Each half is refit through the old curve's points at its own thirds. The first half uses t/3
    // and 2t/3; the second uses t + (1 - t)/3 and t + 2(1 - t)/3.
    const double at[4] = {t / 3, 2 * t / 3, (2 * t + 1) / 3, (t + 2) / 3};
    for (int k = 0; k < 4; ++k) SegmentPoint(*shape, s, at[k], &a[k][0], &a[k][1]);
    TwoPointRefit(shape->anchors[s], added, a[0][0], a[0][1], a[1][0], a[1][1], &first);
    TwoPointRefit(added, shape->anchors[s + 1], a[2][0], a[2][1], a[3][0], a[3][1], &second);
  }
  shape->anchors.insert(shape->anchors.begin() + s + 1, added);
  shape->segments[s] = first;
  shape->segments.insert(shape->segments.begin() + s + 1, second);
}

void ShapeMoveAnchor(PathShape* shape, int32_t index, int32_t x, int32_t y) {
  int32_t n = shape->AnchorCount();
  if (index < 0 || index >= n) return;
  // A closed shape's first and last anchors are the same point, so they move together and the
  // shape stays closed.
  if ((index == 0 || index == n - 1) && shape->Closed()) {
    shape->anchors.front() = shape->anchors.back() = {Anchor(x), Anchor(y)};
    return;
  }
  shape->anchors[index] = {Anchor(x), Anchor(y)};
}

void ShapeAdjustLine(const PathShape& pressed, int32_t s, int32_t mx, int32_t my, bool constrain, PathShape* out) {
  *out = pressed;
  ShapePoint p = pressed.anchors[s], n = pressed.anchors[s + 1];
  // Segment s becomes a default segment, which makes it straight.
  out->segments[s] = ShapeSegment{};
  double dx = n.x - p.x, dy = n.y - p.y, len2 = dx * dx + dy * dy;
  // The line moves perpendicular to itself through the pointer: both ends
  // keep their offsets from the pointer's foot on it.
  double u = len2 > 0 ? ((mx - p.x) * dx + (my - p.y) * dy) / len2 : 0;
  // The offset from the pointer's foot on the line moves both ends. For line (0,0)-(100,0) and
  // pointer (50,20), u = 0.5, the offset is (0,20), and the ends become (0,20) and (100,20).
  double ox = mx - (p.x + u * dx), oy = my - (p.y + u * dy);
  double ends[2][2] = {{p.x + ox, p.y + oy}, {n.x + ox, n.y + oy}};
  if (constrain && len2 > 0) {
    // Horizontal below 22.5 degrees, vertical from 67.5, else the diagonal
    // of the line's own slope; the ends are projected on it through the pointer.
    double angle = std::atan2(std::fabs(dy), std::fabs(dx)) * 57.29577951;
    double ux = 1, uy = 0;
    if (angle >= 67.5) {
      ux = 0;
      uy = 1;
    } else if (angle >= 22.5) {
      ux = std::sqrt(0.5);
      // The diagonal's sign follows the line's own slope: dx and dy of the same sign give (1,1),
      // otherwise (1,-1).
      uy = (dx * dy >= 0 ? 1 : -1) * std::sqrt(0.5);
    }
    for (auto& e : ends) {
      // Each end keeps only its component along the chosen direction, measured from the pointer.
      double along = (e[0] - mx) * ux + (e[1] - my) * uy;
      e[0] = mx + along * ux;
      e[1] = my + along * uy;
    }
  }
  // Moving through ShapeMoveAnchor clamps the ends and keeps a closed shape's first and last
  // anchors together.
  ShapeMoveAnchor(out, s, static_cast<int32_t>(std::lround(ends[0][0])), static_cast<int32_t>(std::lround(ends[0][1])));
  ShapeMoveAnchor(out, s + 1, static_cast<int32_t>(std::lround(ends[1][0])),
                  static_cast<int32_t>(std::lround(ends[1][1])));
}

void ShapeAdjustCurve(const PathShape& pressed, int32_t s, int32_t mx, int32_t my, bool circular,
                      double straightRadius, PathShape* out) {
  *out = pressed;
  const ShapePoint p = pressed.anchors[s], n = pressed.anchors[s + 1];
  ShapeSegment& g = out->segments[s];
  g.curve = true;
  auto straight = [&] {
    ShapePoint mid{(p.x + n.x) / 2, (p.y + n.y) / 2};
    // A straight curve has both control points at the chord's midpoint.
    g.c1 = g.c2 = mid;
  };
  auto whole = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); };
  if (!circular) {
    // Through the pointer M at t = 0.5: k = 5 ((P + N) / 6 - M / 3).
    double kx = 5 * ((p.x + n.x) / 6.0 - mx / 3.0), ky = 5 * ((p.y + n.y) / 6.0 - my / 3.0);
    g.c1 = {whole((mx + p.x - kx) / 2), whole((my + p.y - ky) / 2)};
    g.c2 = {whole((n.x + mx - kx) / 2), whole((n.y + my - ky) / 2)};
    return;
  }
  // The circle through P, N and M.
  double ax = p.x, ay = p.y, bx = n.x, by = n.y;
  // d is zero when P, N and M are collinear. No circle exists then, so the segment goes straight.
  double d = 2 * (ax * (by - my) + bx * (my - ay) + mx * (ay - by));
  if (std::fabs(d) < 1e-9) {
    straight();
    return;
  }
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, m2 = static_cast<double>(mx) * mx + static_cast<double>(my) * my;
  // This is the circumcentre of P, N and M from the standard determinant formula.
  double ox = (a2 * (by - my) + b2 * (my - ay) + m2 * (ay - by)) / d;
  double oy = (a2 * (mx - bx) + b2 * (ax - mx) + m2 * (bx - ax)) / d;
  double r = std::hypot(ax - ox, ay - oy);
  // A radius at or above straightRadius is drawn as straight instead.
  if (r >= straightRadius) {
    straight();
    return;
  }
  const double kTwoPi = 6.283185307179586;
  auto norm = [&](double a) { return std::fmod(std::fmod(a, kTwoPi) + kTwoPi, kTwoPi); };
  double ap = std::atan2(ay - oy, ax - ox), an = std::atan2(by - oy, bx - ox), am = std::atan2(my - oy, mx - ox);
  // Counter-clockwise (in increasing angle) when M comes before N that way.
  bool ccw = norm(am - ap) < norm(an - ap);
  // sweep is the angle from P to N through M, in the direction that passes M.
  double sweep = ccw ? norm(an - ap) : norm(ap - an);
  double sign = ccw ? 1 : -1;
  // The handle length of a circular arc: 4/3 tan(sweep / 4) of the radius.
  double h = 4.0 / 3.0 * std::tan(sweep / 4) * r;
  // The handles are tangent to the circle: perpendicular to the radius at P and at N, and pointing
  // along the sweep. For a quarter circle, h = 4/3 tan(pi/8) r, about 0.552 r.
  g.c1 = {whole(ax - sign * h * std::sin(ap)), whole(ay + sign * h * std::cos(ap))};
  g.c2 = {whole(bx + sign * h * std::sin(an)), whole(by - sign * h * std::cos(an))};
}

// --- operations on the store -------------------------------------------------------

bool PathIsTarget(const PathRecord* path) {
  // With nothing selected, every path is a target.
  return gDocument->selectedPathCount == 0 || (path->pathFlags & PathFlag::selected);
}

namespace {

// Where each anchor lies: (x, y) packed with its path, sorted, for the
// search of the paths that share an anchor. Entries may go stale as anchors
// go; each one found is checked against its path.
struct AnchorIndex {
  // Each entry is a (key, path) pair, sorted and without duplicates. The key puts x in the high 16
  // bits and y in the low 16 bits.
  std::vector<std::pair<uint32_t, int32_t>> entries;
  static uint32_t Key(const ShapePoint& p) { return static_cast<uint32_t>(p.x) << 16 | static_cast<uint32_t>(p.y); }
  void Build() {
    entries.clear();
    PathShape shape;
    for (int32_t i = 0; i < gPathCount; ++i) {
      if (!ReadPathShape(&gPaths[i], &shape)) continue;
      for (const ShapePoint& a : shape.anchors) entries.emplace_back(Key(a), i);
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  }
  template <typename Each>
  void PathsAt(const ShapePoint& p, Each each) const {
    // Pairing the key with INT32_MIN makes lower_bound land on the first entry for that key.
    auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(Key(p), INT32_MIN));
    for (; it != entries.end() && it->first == Key(p); ++it) each(it->second);
  }
};

// An anchor of another path at the point being removed: where it is, and
// whether its neighbours are the same two anchors (the same edge).
struct Shared {
  // `index` and `reversed` are set only when FindShared returns true without a junction.
  int32_t path;
  PathShape shape;
  int32_t index;
  bool reversed;  // walked the other way (next before prev)
};

// Returns false when path q cannot be read or has no anchor at `a`. Only the first matching anchor
// is examined.
bool FindShared(int32_t q, const ShapePoint& a, const ShapePoint& prev, const ShapePoint& next, Shared* out,
                bool* junction) {
  out->path = q;
  if (!ReadPathShape(&gPaths[q], &out->shape)) return false;
  const PathShape& s = out->shape;
  int32_t n = s.AnchorCount();
  // A closed shape's last anchor repeats the first, so it is not counted twice.
  int32_t last = s.Closed() ? n - 1 : n;
  for (int32_t j = 0; j < last; ++j) {
    if (!SamePoint(s.anchors[j], a)) continue;
    bool hasBefore = j > 0 || s.Closed(), hasAfter = j + 1 < n;
    // An open end at `a`, or neighbours that differ from prev and next, means a third edge meets
    // there. That is reported as a junction.
    if (!hasBefore || !hasAfter) {
      *junction = true;
      return true;
    }
    // Anchor 0 of a closed shape has anchors[n - 2] as its neighbour before.
    const ShapePoint& before = j > 0 ? s.anchors[j - 1] : s.anchors[n - 2];
    const ShapePoint& after = s.anchors[j + 1];
    if (SamePoint(before, prev) && SamePoint(after, next)) out->reversed = false;
    else if (SamePoint(before, next) && SamePoint(after, prev)) out->reversed = true;
    else {
      *junction = true;
      return true;
    }
    out->index = j;
    return true;
  }
  return false;
}

int64_t Dist2(const ShapePoint& a, const ShapePoint& b) {
  int64_t dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// One round of smoothing over path p with tolerance T.
int32_t SmoothOnePath(int32_t p, int32_t T, const AnchorIndex& index, int32_t* candidates) {
  PathRecord* r = &gPaths[p];
  // Paths with fewer than 11 stored words are left as they are.
  if (r->pointCount < 11) return 0;
  PathShape shape;
  if (!ReadPathShape(r, &shape)) return 0;
  int32_t removed = 0;
  int32_t ordinal = 1;
  // i is advanced only when no anchor was removed. After a join, the next anchor has moved into
  // index i.
  for (int32_t i = 1; i + 1 < shape.AnchorCount(); ++ordinal) {
    ++*candidates;
    const ShapePoint prev = shape.anchors[i - 1], a = shape.anchors[i], next = shape.anchors[i + 1];
    bool candidate = false;
    if (T > 0) {
      int64_t d = Dist2(prev, next);
      if (d != 0) {
        // Both neighbours must lie within the squared span prev-next, or T/8 if that is larger.
        int64_t lim = std::max<int64_t>(d, T / 8);
        if (Dist2(a, prev) <= lim && Dist2(a, next) <= lim) {
          double X = static_cast<double>(prev.x) * next.y - static_cast<double>(prev.y) * next.x +
                     static_cast<double>(a.y) * next.x - static_cast<double>(next.y) * a.x +
                     static_cast<double>(prev.y) * a.x - static_cast<double>(prev.x) * a.y;
          // X is twice the triangle's signed area, so X^2 / d is the squared height of A over the
          // line prev-next. m is then the same 64 d^2 measure as PathDistance, capped at 9999.
          double m = std::min(9999.0, 64 * (X / gArtScale) * (X / gArtScale) / static_cast<double>(d));
          candidate = m <= T;
        }
      }
    } else {
      // With T at 0, every fourth interior anchor visited is a candidate: ordinals 1, 5, 9 and so
      // on.
      candidate = (ordinal - 1) % 4 == 0;
    }
    if (candidate) {
      // Other paths with this anchor: the same edge walked by a neighbour
      // loses it too; a junction of three or more keeps it.
      std::vector<Shared> shared;
      bool junction = false;
      index.PathsAt(a, [&](int32_t q) {
        if (q == p || junction) return;
        Shared s;
        if (FindShared(q, a, prev, next, &s, &junction) && !junction) shared.push_back(std::move(s));
      });
      if (junction) candidate = false;
      if (candidate) {
        ShapeSegment joined = RefitAround(shape, i);
        for (Shared& s : shared) {
          // The neighbour takes the same curve, walked its way, so that the
          // two paths keep one boundary.
          ShapeSegment theirs = joined;
          if (s.reversed) std::swap(theirs.c1, theirs.c2);
          int32_t j = s.index;
          if (j == 0) {
            // Index 0 can only occur in a closed shape here, and rotating it needs four anchors.
            // With fewer, that neighbour keeps its anchor.
            if (s.shape.AnchorCount() < 4) continue;  // cannot rotate: keeps it
            RotateClosed(&s.shape);
            j = s.shape.AnchorCount() - 2;
          }
          JoinAt(&s.shape, j, theirs);
          // A shared removal counts only when the neighbour's words were written.
          if (WritePathShape(&gPaths[s.path], s.shape)) ++removed;
        }
        JoinAt(&shape, i, joined);
        ++removed;
        continue;
      }
    }
    ++i;
  }
  if (removed) WritePathShape(&gPaths[p], shape);
  return removed;
}

}  // namespace

int32_t SmoothPaths(int level) {
  AnchorIndex index;
  index.Build();
  // The index is built once. Entries left stale by removals simply fail FindShared's check against
  // the freshly read shape.
  int32_t T = 156, eliminated = 0, target = 0;
  for (int round = 0;; ++round) {
    int32_t candidates = 0;
    for (int32_t p = 0; p < gPathCount; ++p)
      if (PathIsTarget(&gPaths[p])) eliminated += SmoothOnePath(p, T, index, &candidates);
    // The target is a share of the first round's candidates, (25 level + 25) / 255. Level 4 gives
    // 125/255, so 1000 candidates give 490.
    if (round == 0) target = static_cast<int32_t>(static_cast<int64_t>(candidates) * (25 * level + 25) / 255);
    if (candidates == 0 || eliminated > target) break;
    // The tolerance doubles each round: 156, 312, and so on. Past 9999 it becomes 0, the
    // every-fourth-anchor mode, and it stays 0 since 0 doubled is 0.
    T *= 2;
    if (T > 9999) T = 0;
  }
  return eliminated;
}

void SmoothDirectionPoints(int level, int32_t* changed, int32_t* total) {
  static const double kLimit[3] = {165, 150, 135};
  // Levels outside 0..2 are clamped, so the joint angle needed falls from 165 to 135 degrees as
  // the level rises.
  const double limit = kLimit[std::clamp(level, 0, 2)];
  *changed = *total = 0;
  // The joint at anchor A between the incoming control point P and the
  // outgoing N; true when a stored coordinate changed.
  auto smooth = [limit](const ShapePoint& a, ShapePoint* p, ShapePoint* n) {
    double d1x = p->x - a.x, d1y = p->y - a.y, d2x = n->x - a.x, d2y = n->y - a.y;
    // A handle lying on its anchor has no direction, so that joint is left as it is.
    if ((d1x == 0 && d1y == 0) || (d2x == 0 && d2y == 0)) return false;
    double angle = std::fabs(std::atan2(d1y, d1x) - std::atan2(d2y, d2x)) * 57.29577951;
    // Folds the difference of the two directions into 0..180. Only joints at least `limit` degrees
    // open, which are nearly straight, are aligned.
    if (angle > 180) angle = 360 - angle;
    if (angle < limit) return false;
    // Both handles are laid on the direction from N to P through the anchor, each keeping its own
    // length. At 170 degrees with limit 165, the joint becomes exactly 180.
    double ux = p->x - n->x, uy = p->y - n->y, L = std::hypot(ux, uy);
    double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
    auto round = [](double v) { return static_cast<int32_t>(std::floor(v + 0.5)); };
    ShapePoint np{round(a.x + ux * l1 / L), round(a.y + uy * l1 / L)};
    ShapePoint nn{round(a.x - ux * l2 / L), round(a.y - uy * l2 / L)};
    bool moved = !SamePoint(np, *p) || !SamePoint(nn, *n);
    *p = np;
    *n = nn;
    return moved;
  };
  PathShape shape;
  for (int32_t i = 0; i < gPathCount; ++i) {
    PathRecord* r = &gPaths[i];
    // Paths with fewer than 8 stored words, or that cannot be read, are skipped and left out of
    // the total.
    if (!PathIsTarget(r) || r->pointCount < 8 || !ReadPathShape(r, &shape)) continue;
    *total += CountAnchors(r);
    int32_t moved = 0;
    int32_t n = shape.AnchorCount();
    for (int32_t k = 1; k + 1 < n; ++k)
      if (shape.segments[k - 1].curve && shape.segments[k].curve &&
          smooth(shape.anchors[k], &shape.segments[k - 1].c2, &shape.segments[k].c1))
        ++moved;
    // The joint at the start of a closed path. (An open path's ends are no
    // joint: its last control point belongs to its last anchor.)
    if (shape.Closed() && shape.segments.front().curve && shape.segments.back().curve &&
        smooth(shape.anchors[0], &shape.segments.back().c2, &shape.segments.front().c1))
      ++moved;
    if (moved && WritePathShape(r, shape)) *changed += moved;
  }
}

int32_t ConvertPathsTo(int kind) {
  // W and H are the image size in art units. Square shapes are kept within them.
  const int32_t W = static_cast<int32_t>(gImage->width * gArtScale), H = static_cast<int32_t>(gImage->height * gArtScale);
  int32_t converted = 0;
  for (int32_t i = 0; i < gPathCount; ++i) {
    PathRecord* r = &gPaths[i];
    if (!PathIsTarget(r)) continue;
    // The bounds lose a margin of 5 on each side. A box left empty by that is skipped.
    int32_t left = r->bounds[0] + 5, top = r->bounds[1] + 5, right = r->bounds[2] - 5, bottom = r->bounds[3] - 5;
    if (right - left <= 0 || bottom - top <= 0) continue;
    int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
    if (kind == 0 || kind == 2) {
      // Kinds 0 and 2 use a square whose half-side is the mean of the half-width and half-height.
      // It is shrunk so it stays within 0..W and 0..H.
      int32_t h = (right - left + bottom - top) / 4;
      h = std::min({h, cx, W - cx, cy, H - cy});
      if (h <= 0) continue;
      left = cx - h;
      right = cx + h;
      top = cy - h;
      bottom = cy + h;
    }
    PathShape shape;
    // Kinds 2 and up become four straight sides. Kinds 0 and 1 become four curves through the
    // box's edge midpoints.
    if (kind >= 2) {
      shape.anchors = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
      shape.segments.assign(4, ShapeSegment{});
    } else {
      // Each handle reaches a quarter of the box's width or height from its anchor, along the edge
      // tangent.
      int32_t qx = (right - left) / 4, qy = (bottom - top) / 4;
      shape.anchors = {{cx, top}, {right, cy}, {cx, bottom}, {left, cy}, {cx, top}};
      auto curve = [](ShapePoint c1, ShapePoint c2) {
        ShapeSegment s;
        s.curve = true;
        s.c1 = c1;
        s.c2 = c2;
        return s;
      };
      shape.segments = {curve({cx + qx, top}, {right, cy - qy}), curve({right, cy + qy}, {cx + qx, bottom}),
                        curve({cx - qx, bottom}, {left, cy + qy}), curve({left, cy - qy}, {cx - qx, top})};
    }
    if (WritePathShape(r, shape)) ++converted;
  }
  return converted;
}

bool FindAnchor(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, int32_t* path, int32_t* anchor) {
  // The reach is two gArtScale units plus two screen pixels in art units.
  const int64_t reach = static_cast<int64_t>(2 * gArtScale) + 2 * ArtPerScreen(view);
  PathShape shape;
  // Selected paths are searched first. Unselected ones are searched only when the selection has no
  // anchor within reach, and only if selectedOnly is false.
  for (int pass = 0; pass < (selectedOnly ? 1 : 2); ++pass) {
    int64_t best = reach * reach + 1;
    for (int32_t i = 0; i < gPathCount; ++i) {
      const PathRecord& r = gPaths[i];
      if (Selected(r) != (pass == 0) || !BoundsContain(r, ax, ay, static_cast<int32_t>(reach))) continue;
      if (!ReadPathShape(&r, &shape)) continue;
      for (int32_t k = 0; k < shape.AnchorCount(); ++k) {
        int64_t d = Dist2(shape.anchors[k], {ax, ay});
        // Outputs are written only for a distance within reach, and ties keep the earlier path and
        // anchor.
        if (d < best) {
          best = d;
          *path = i;
          *anchor = k;
        }
      }
    }
    if (best <= reach * reach) return true;
  }
  return false;
}

bool FindSegment(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, int32_t* path, SegmentHit* hit) {
  const int32_t t = HitTolerance(view);
  for (int pass = 0; pass < (selectedOnly ? 1 : 2); ++pass) {
    SegmentHit best;
    best.value = HitLimit(view);
    int32_t found = -1;
    for (int32_t i = 0; i < gPathCount; ++i) {
      const PathRecord& r = gPaths[i];
      if (Selected(r) != (pass == 0) || !BoundsContain(r, ax, ay, t)) continue;
      SegmentHit h;
      // The nearest outline under the hit limit wins within a pass. Ties keep the earlier path.
      if (PathDistance(&r, ax, ay, t, &h) < best.value) {
        best = h;
        found = i;
      }
    }
    if (found >= 0) {
      *path = found;
      *hit = best;
      return true;
    }
  }
  return false;
}

bool DeleteAnchor(int32_t path, int32_t anchor) {
  if (path < 0 || path >= gPathCount) return false;
  PathShape shape;
  PathRecord* r = &gPaths[path];
  // A path that cannot be read, or whose anchor cannot be removed, is deleted whole, and the
  // selected count is kept in step. That case still returns true.
  if (!ReadPathShape(r, &shape) || !ShapeDeleteAnchor(&shape, anchor)) {
    if (Selected(*r)) --gDocument->selectedPathCount;
    DeletePath(r);
    return true;
  }
  return WritePathShape(r, shape);
}

int32_t DeleteAnchorsIn(const int32_t rect[4]) {
  int32_t deleted = 0;
  PathShape shape;
  // Paths are taken from the last. The check against gPathCount in the loop covers a path deleted
  // by DeleteAnchor.
  for (int32_t i = gPathCount - 1; i >= 0; --i) {
    // The anchors inside, from the last: deleting one leaves the earlier
    // ones where they were (a closed path's first anchor counts once).
    for (;;) {
      if (i >= gPathCount || !Selected(gPaths[i]) || !ReadPathShape(&gPaths[i], &shape)) break;
      int32_t n = shape.AnchorCount(), inside = -1;
      // Only selected paths are changed. Each turn deletes the last anchor inside the rectangle
      // and rereads the shape, until none is left inside.
      for (int32_t k = shape.Closed() ? n - 2 : n - 1; k >= 0; --k) {
        const ShapePoint& a = shape.anchors[k];
        if (a.x >= rect[0] && a.x <= rect[2] && a.y >= rect[1] && a.y <= rect[3]) {
          inside = k;
          break;
        }
      }
      if (inside < 0 || !DeleteAnchor(i, inside)) break;
      ++deleted;
    }
  }
  return deleted;
}

void LimitSelectedMove(int32_t* dx, int32_t* dy) {
  // The extent of the selection's bounds less their margin of 5.
  int32_t left = 32767, top = 32767, right = 0, bottom = 0;
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& r = gPaths[i];
    if (!Selected(r) || r.pointCount < 2) continue;
    left = std::min(left, r.bounds[0] + 5);
    top = std::min(top, r.bounds[1] + 5);
    right = std::max(right, r.bounds[2] - 5);
    bottom = std::max(bottom, r.bounds[3] - 5);
  }
  if (left > right) {
    *dx = *dy = 0;
    return;
  }
  *dx = std::clamp(*dx, -left, 32767 - right);
  *dy = std::clamp(*dy, -top, 32767 - bottom);
}

bool MoveSelectedPaths(int32_t dx, int32_t dy) {
  LimitSelectedMove(&dx, &dy);
  // Returns false when the clamped move is zero. Otherwise every selected, readable path has its
  // anchors and control points shifted alike.
  if (dx == 0 && dy == 0) return false;
  PathShape shape;
  for (int32_t i = 0; i < gPathCount; ++i) {
    PathRecord* r = &gPaths[i];
    if (!Selected(*r) || !ReadPathShape(r, &shape)) continue;
    for (ShapePoint& a : shape.anchors) a = {a.x + dx, a.y + dy};
    for (ShapeSegment& s : shape.segments) {
      if (!s.curve) continue;
      s.c1 = {s.c1.x + dx, s.c1.y + dy};
      s.c2 = {s.c2.x + dx, s.c2.y + dy};
    }
    WritePathShape(r, shape);
  }
  return true;
}
