// Shared-boundary areas: the areas of a color or grayscale conversion, which
// the thinned boundary map separates, and the shapes that a black-and-white
// drawing's skeleton lines enclose (Separate Shapes), each become a closed
// path along the one-pixel lines around it, and neighbours meet on exactly
// the same segments.
//
// The lines (black pixels of the working bitmap, left untouched by the
// pass) are a plane graph: pixels are joined to their four edge neighbours,
// and diagonally only where both pixels that the two share are white, so
// that no three pixels make a triangle. An area is a 4-connected set of
// white pixels; it is found by a fill and its outer boundary is walked along
// its cracks, taking at each crack the line pixel on the far side (and the
// corner pixel at an outer corner when it is black). The walk is cut into
// runs at the pixels where lines meet or end (a degree other than two); a
// loop without such a pixel starts at its first pixel in row order. Each run
// is traced, polygon-built and fitted once (Part of the tracer, the polygon
// builder and the fitter in the shared-boundary mode) and kept by its
// first pixel and first step, in both directions; the area on its other
// side takes the same segments backwards. Every area's path is the chain of
// its runs' segments, so that no gap and no overlap can open between
// neighbours. A run walked there and straight back (a line that ends inside
// the area) adds nothing to the area and is left out of its path.
//
// Areas are found in row order of their first pixel, so an area that
// encloses others comes before them: its path covers its holes and the
// enclosed areas are painted over it. The paths are made once every area
// is known ("Matching Paths"); a color area's path that comes back to one of
// its anchors (a line from its boundary out to an enclosed island) is split
// there into closed paths of their own.
//
// Separate Shapes works on the skeleton of a black-and-white drawing. Its
// preparation (skipped when memory is short: the shapes are then found
// between the skeleton's lines alone) saves the skeleton to "dgskel" and
// puts the unthinned ink over the skeleton, so that each shape is the white the drawing
// encloses, traced along the ink around it. Afterwards the skeleton comes
// back from "dgskel" without the lines each shape was traced along (the
// 5-pixel swath the tracer stamps around a shape's boundary), and what is
// left of it is centerlined.
//
// Design note: a closed square drawn with a thin line therefore gives one
// path, the shape, not the shape and a centerline over the same line: the
// tracer's restore step clears each shape's stamped swath from the saved
// skeleton before the skeleton is reloaded, and only lines that bound no
// shape (a free stroke, a line leading away from a shape) or lie deeper in
// thick ink than the swath reaches become centerlines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "art/pathstore.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/fitter.h"
#include "engine/polygon.h"
#include "engine/separation.h"
#include "engine/settings.h"
#include "engine/thinning.h"
#include "engine/tracer.h"
#include "platform/string_ids.h"
#include "core/records.h"

namespace {

struct Pixel {
  int16_t x, y;
};

// One fitted run.
struct Run {
  RunSink fit;
  std::vector<Pixel> pixels;  // kept for Separate Shapes, whose used lines leave the skeleton
  bool used = false;          // part of a path
};

// A run as an area walks it.
struct RunUse {
  int32_t run;
  bool backwards;
};

// The paint of an area's path as its color was decided, and its runs.
struct AreaPaint {
  size_t firstUse, useCount;
  uint32_t fillColor;
  uint8_t fillKind, strokeKind;
  int16_t customColor;
  uint8_t customTint;
  double strokeWidth;
};

// The state of one pass, passed explicitly between its steps.
struct AreaPass {
  bool color;              // a color or gray conversion (else Separate Shapes)
  Separation* sep;
  uint8_t* lines;          // the working bitmap: the lines between areas
  uint8_t* remaining;      // white pixels not yet in an area
  uint8_t* remainingBlock;
  int width, height;       // the bitmap's geometry
  int32_t rowBytes;
  double centre;           // anchors on pixel corners (map) or centres (skeleton)
  int32_t toleranceScale;  // the fitter's squared tolerances times this
  std::vector<Run> runs;
  std::unordered_map<uint64_t, int32_t> runKeys;  // (pixel, first step) -> run * 2 + backwards
  // The fill.
  std::vector<Pixel> stack;
  std::vector<Pixel> walk;
  std::unordered_set<uint64_t> takenBlocks;  // 2 x 2 blocks of line pixels an area has taken in
  std::vector<int16_t> runPixels;
  std::vector<RunUse> uses;
  int searchY;
  // Separate Shapes: line pixels on the walk of two areas, or twice on one
  // area's walk (a boundary that two sides share), found before any run is cut.
  uint8_t* seenOnce;
  uint8_t* seenTwice;

  // The areas' paths, made once every area is known.
  std::vector<RunUse> allUses;
  std::vector<AreaPaint> areas;
};


inline bool Bit(const uint8_t* bits, int32_t rowBytes, int x, int y) {
  return GetBit(bits + static_cast<size_t>(y) * rowBytes, x);
}

// A line pixel; outside the bitmap everything counts as line, so that no walk
// leaves it.
inline bool Line(const AreaPass& p, int x, int y) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return true;
  return Bit(p.lines, p.rowBytes, x, y);
}

// The number of graph neighbours of a line pixel.
int Degree(const AreaPass& p, int x, int y) {
  int n = 0;
  bool e = Line(p, x + 1, y), w = Line(p, x - 1, y), s = Line(p, x, y + 1), nn = Line(p, x, y - 1);
  n = e + w + s + nn;
  if (!e && !nn && Line(p, x + 1, y - 1)) ++n;
  if (!e && !s && Line(p, x + 1, y + 1)) ++n;
  if (!w && !nn && Line(p, x - 1, y - 1)) ++n;
  if (!w && !s && Line(p, x - 1, y + 1)) ++n;
  return n;
}

// Separate Shapes: a line pixel that two areas' walks (or one walk twice)
// pass.
inline bool Shared(const AreaPass& p, const Pixel& q) { return Bit(p.seenTwice, p.rowBytes, q.x, q.y); }

// --- The fill ---------------------------------------------------------------

uint8_t* RemainingRow(AreaPass& p, int y) { return p.remaining + static_cast<size_t>(y) * p.rowBytes; }

// The first remaining pixel at or after (0, searchY) in row order.
bool NextSeed(AreaPass& p, Pixel* seed) {
  for (; p.searchY < p.height; ++p.searchY) {
    const uint8_t* row = RemainingRow(p, p.searchY);
    for (int32_t b = 0; b < p.rowBytes; ++b) {
      if (!row[b]) continue;
      int x = b * 8;
      while (!GetBit(row, x)) ++x;
      *seed = {static_cast<int16_t>(x), static_cast<int16_t>(p.searchY)};
      return true;
    }
  }
  return false;
}

// Fills the 4-connected area of the seed: takes its pixels out of the
// remaining ones and hands each run of them to `span` (row, first, last).
template <typename Span>
void FillArea(AreaPass& p, Pixel seed, Span span) {
  p.stack.clear();
  p.stack.push_back(seed);
  while (!p.stack.empty()) {
    Pixel s = p.stack.back();
    p.stack.pop_back();
    uint8_t* row = RemainingRow(p, s.y);
    if (!Bit(row, 0, s.x, 0)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && Bit(row, 0, left - 1, 0)) --left;
    while (right + 1 < p.width && Bit(row, 0, right + 1, 0)) ++right;
    for (int x = left; x <= right; ++x) ClearBit(row, x);
    span(s.y, left, right);
    for (int dy = -1; dy <= 1; dy += 2) {
      int y = s.y + dy;
      if (y < 0 || y >= p.height) continue;
      const uint8_t* next = RemainingRow(p, y);
      bool inRun = false;
      for (int x = left; x <= right; ++x) {
        bool on = Bit(next, 0, x, 0);
        if (on && !inRun) p.stack.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        inRun = on;
      }
    }
  }
}

// Whether the area of `seed` (a map pixel) lies outside the conversion
// area: the map's cell (i, k) has its centre at (2i + 1, 2k + 1), and the
// map draws a boundary along the area's edge, so one cell tells.
bool OutsideArea(const AreaPass& p, Pixel seed) {
  int i = std::clamp((seed.x - 1) / 2, 0, p.sep->cellsX - 1);
  int k = std::clamp((seed.y - 1) / 2, 0, p.sep->cellsY - 1);
  return CellOutsideArea(p.sep, i, k);
}

// --- The walk ------------------------------------------------------------------

// Heading of a crack: east, south, west, north (y grows downward).
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};
// Relative to the corner a crack ends at: the pixel left of the crack, the
// pixel ahead on the left and the pixel ahead on the right (the area is on
// the right).
constexpr int kLeft[4][2] = {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}};
constexpr int kAheadLeft[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {-1, -1}};
constexpr int kAheadRight[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};

// Walks the outer boundary of the area whose first pixel (in row order) is
// `seed`, collecting the line pixels around it in order (clockwise on the
// screen); the sequence is closed (its last pixel leads to its first).
void WalkArea(AreaPass& p, Pixel seed) {
  p.walk.clear();
  auto visit = [&p](int x, int y) {
    Pixel v{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (!p.walk.empty() && p.walk.back().x == v.x && p.walk.back().y == v.y) return;
    p.walk.push_back(v);
  };
  // The crack along the top of the seed, heading east.
  const int startX = seed.x + 1, startY = seed.y, startH = 0;
  int cx = startX, cy = startY, h = startH;
  visit(seed.x, seed.y - 1);
  const int64_t cap = 4LL * p.width * p.height + 16;
  for (int64_t steps = 0; steps < cap; ++steps) {
    int alx = cx + kAheadLeft[h][0], aly = cy + kAheadLeft[h][1];
    int arx = cx + kAheadRight[h][0], ary = cy + kAheadRight[h][1];
    bool rightLine = Line(p, arx, ary), leftLine = Line(p, alx, aly);
    if (rightLine) {
      // An outer corner of the area: round it.
      if (leftLine) visit(alx, aly);
      visit(arx, ary);
      h = (h + 1) & 3;
    } else if (leftLine) {
      visit(alx, aly);
    } else {
      h = (h + 3) & 3;  // an inner corner: the line pixel stays the same
    }
    cx += kDx[h];
    cy += kDy[h];
    if (cx == startX && cy == startY && h == startH) break;
  }
  while (p.walk.size() > 1 && p.walk.back().x == p.walk.front().x && p.walk.back().y == p.walk.front().y)
    p.walk.pop_back();
}

// Takes into the walked area every square between four line pixels (a 2 x 2
// block) that lies beside its walk and that no area has taken yet. Such a
// square holds no white pixel, so no area is walked around it: where
// thinning left a block (beside the frame, which it keeps, or where three
// areas meet at the end of a wedge), half a pixel of the picture stayed
// uncovered. A step a -> b with the block on its left (the area is on the
// right) becomes a -> c -> d -> b around the block's other two pixels, so
// that the area also covers the square; the steps added are the square's
// own, walked by no other area, and its neighbours' steps are untouched,
// so the runs along them are still shared. Squares reached by the steps
// added (a solid region of line pixels) are taken in as well.
void TakeLineBlocks(AreaPass& p) {
  if (p.walk.size() < 2) return;
  auto inside = [&p](int x, int y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; };
  // The step from walk[i] to the next pixel (the last leads to the first);
  // after a detour the step a -> c is looked at next.
  size_t i = 0;
  while (i < p.walk.size()) {
    const Pixel a = p.walk[i], b = p.walk[(i + 1) % p.walk.size()];
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int cx = a.x + dy, cy = a.y - dx;  // left of the step (y grows downward)
    const int ex = b.x + dy, ey = b.y - dx;
    const bool block = std::abs(dx) + std::abs(dy) == 1 && inside(cx, cy) && inside(ex, ey) && Line(p, cx, cy) &&
                       Line(p, ex, ey);
    const uint64_t key = static_cast<uint64_t>(std::min({int{a.x}, int{b.x}, cx})) << 16 |
                         static_cast<uint64_t>(std::min({int{a.y}, int{b.y}, cy}));
    if (!block || !p.takenBlocks.insert(key).second) {
      ++i;
      continue;
    }
    const Pixel c{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
    const Pixel d{static_cast<int16_t>(ex), static_cast<int16_t>(ey)};
    p.walk.insert(p.walk.begin() + static_cast<std::ptrdiff_t>(i + 1), {c, d});
  }
}

// The direction code of the step from a to b (the tracer's codes).
int StepCode(Pixel a, Pixel b) {
  static const int8_t kCodeOf[9] = {2, 3, 4, 1, -1, 5, 0, 7, 6};
  return kCodeOf[(b.y - a.y + 1) * 3 + (b.x - a.x + 1)];
}

uint64_t RunKey(Pixel at, int code) {
  return static_cast<uint64_t>(static_cast<uint16_t>(at.x)) << 24 |
         static_cast<uint64_t>(static_cast<uint16_t>(at.y)) << 8 | static_cast<uint64_t>(code);
}

// Fits the run through `count` pixels of p.runPixels and keeps it. False on
// an abort.
bool FitNewRun(AreaPass& p, int32_t count, int32_t* index) {
  Run run;
  if (!LoadRunChain(p.runPixels.data(), count)) return false;
  // The fitter's tolerances for the run (the map's squares, or the image's).
  FittingParameters& f = gRun->fitting;
  const FittingParameters kept = f;
  if (p.toleranceScale != 1) {
    f.polygonTolerance = static_cast<int32_t>(
        std::min<int64_t>(int64_t{kept.polygonTolerance} * p.toleranceScale, 2000000000));
    f.curveTolerance = kept.curveTolerance * p.toleranceScale;
    f.longestCurvedEdge = static_cast<int32_t>(
        std::min<int64_t>(int64_t{kept.longestCurvedEdge} * p.toleranceScale, 2000000000));
  }
  BuildPolygon();
  if (!PollUserAbort()) {
    ComputeCornerAngles();
    FitRun(&run.fit, p.centre);
  }
  f = kept;
  if (gUserAbort) return false;
  RestoreObjectArea();
  if (gUserAbort) return false;
  if (!run.fit.started) {
    // Nothing could be fitted (a run of no length): a line to its end.
    run.fit.started = true;
    run.fit.startX = p.runPixels[0] + p.centre;
    run.fit.startY = p.runPixels[1] + p.centre;
    run.fit.segments.push_back(RunSegment{false, 0, 0, 0, 0, p.runPixels[2 * count - 2] + p.centre,
                                          p.runPixels[2 * count - 1] + p.centre});
  }
  if (!p.color) {
    run.pixels.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) run.pixels[static_cast<size_t>(i)] = {p.runPixels[2 * i], p.runPixels[2 * i + 1]};
  }
  *index = static_cast<int32_t>(p.runs.size());
  p.runs.push_back(std::move(run));
  return true;
}

// Cuts the walk into runs and finds or fits each; the area's uses of them
// go to p.uses, with runs walked there and straight back left out. False on
// an abort.
bool AreaRuns(AreaPass& p) {
  p.uses.clear();
  const int32_t n = static_cast<int32_t>(p.walk.size());
  if (n < 2) return true;
  std::vector<uint8_t> node(static_cast<size_t>(n));
  int32_t first = -1;
  for (int32_t i = 0; i < n; ++i) {
    const Pixel& q = p.walk[static_cast<size_t>(i)];
    if (p.seenTwice) {
      // Separate Shapes: the ink between two shapes may be thick, where
      // every pixel has more than two line neighbours. A run ends only where
      // a boundary that two sides share begins, ends or branches, so both
      // sides cut it at the same pixels, and where the walk turns back (the
      // tip of a spur of ink, which is then walked there and back and left
      // out).
      const Pixel& before = p.walk[static_cast<size_t>((i + n - 1) % n)];
      const Pixel& after = p.walk[static_cast<size_t>((i + 1) % n)];
      const bool turns = n > 2 && before.x == after.x && before.y == after.y;
      node[static_cast<size_t>(i)] =
          turns || (Shared(p, q) && (Degree(p, q.x, q.y) != 2 || !Shared(p, before) || !Shared(p, after)));
    } else {
      node[static_cast<size_t>(i)] = Degree(p, q.x, q.y) != 2;
    }
    if (node[static_cast<size_t>(i)] && first < 0) first = i;
  }
  if (first < 0) {
    // A loop without branches starts at its first pixel in row order.
    first = 0;
    for (int32_t i = 1; i < n; ++i) {
      const Pixel& a = p.walk[static_cast<size_t>(i)];
      const Pixel& b = p.walk[static_cast<size_t>(first)];
      if (a.y < b.y || (a.y == b.y && a.x < b.x)) first = i;
    }
    node[static_cast<size_t>(first)] = 1;
  }
  auto at = [&](int32_t k) -> const Pixel& { return p.walk[static_cast<size_t>((first + k) % n)]; };
  int32_t k = 0;
  while (k < n) {
    // The run from the node at k to the next node (or back to the first).
    int32_t end = k + 1;
    while (end < n && !node[static_cast<size_t>((first + end) % n)]) ++end;
    int32_t count = end - k + 1;
    Pixel a = at(k), b = at(k + 1);
    uint64_t key = RunKey(a, StepCode(a, b));
    auto found = p.runKeys.find(key);
    RunUse use;
    if (found != p.runKeys.end()) {
      use = RunUse{found->second / 2, (found->second & 1) != 0};
    } else {
      p.runPixels.resize(static_cast<size_t>(2 * count));
      for (int32_t i = 0; i < count; ++i) {
        const Pixel& q = at(k + i);
        p.runPixels[static_cast<size_t>(2 * i)] = q.x;
        p.runPixels[static_cast<size_t>(2 * i + 1)] = q.y;
      }
      int32_t index;
      if (!FitNewRun(p, count, &index)) return false;
      p.runKeys[key] = index * 2;
      Pixel last = at(end), before = at(end - 1);
      p.runKeys.emplace(RunKey(last, StepCode(last, before)), index * 2 + 1);
      use = RunUse{index, false};
    }
    // A run followed by itself backwards went out to a line's end and back.
    if (!p.uses.empty() && p.uses.back().run == use.run && p.uses.back().backwards != use.backwards) {
      p.uses.pop_back();
    } else {
      p.uses.push_back(use);
    }
    k = end;
  }
  while (p.uses.size() >= 2 && p.uses.front().run == p.uses.back().run &&
         p.uses.front().backwards != p.uses.back().backwards) {
    p.uses.pop_back();
    p.uses.erase(p.uses.begin());
  }
  return true;
}

// The segments of a path along `count` uses of runs, each as it is drawn:
// start anchor, the two handles (the anchors again for a line), end anchor.
using DrawnSegment = std::array<double, 8>;
void PathSegments(const AreaPass& p, const RunUse* uses, size_t count, std::vector<DrawnSegment>* out) {
  out->clear();
  for (size_t k = 0; k < count; ++k) {
    const Run& run = p.runs[static_cast<size_t>(uses[k].run)];
    const std::vector<RunSegment>& segs = run.fit.segments;
    for (size_t i = 0; i < segs.size(); ++i) {
      const RunSegment& g = segs[i];
      const double x0 = i > 0 ? segs[i - 1].x : run.fit.startX, y0 = i > 0 ? segs[i - 1].y : run.fit.startY;
      DrawnSegment d = g.curve ? DrawnSegment{x0, y0, g.c1x, g.c1y, g.c2x, g.c2y, g.x, g.y}
                               : DrawnSegment{x0, y0, x0, y0, g.x, g.y, g.x, g.y};
      if (uses[k].backwards) d = DrawnSegment{d[6], d[7], d[4], d[5], d[2], d[3], d[0], d[1]};
      out->push_back(d);
    }
  }
}

// Whether a color area's path encloses nothing: each of its segments is
// drawn once more backwards. A band one pixel wide whose two sides were
// fitted to the same segments between the same anchors (the adaptive
// palette fits in image pixels, so both sides of a band half a pixel wide
// may become one straight segment) gives such a path; its pixels lie on
// either side of that line and its neighbours, which run along the same
// segments, cover them, so the path is left out instead of drawing nothing
// (or a hairline of the band's color where the format strokes fills).
bool EnclosesNothing(const AreaPass& p, const RunUse* uses, size_t count) {
  std::vector<DrawnSegment> forward, backward;
  PathSegments(p, uses, count, &forward);
  if (forward.empty()) return false;
  backward.reserve(forward.size());
  for (const DrawnSegment& d : forward)
    backward.push_back(DrawnSegment{d[6], d[7], d[4], d[5], d[2], d[3], d[0], d[1]});
  std::sort(forward.begin(), forward.end());
  std::sort(backward.begin(), backward.end());
  return forward == backward;
}

// Emits one closed path along `count` uses of runs (the paint is in the
// path defaults).
void EmitPath(AreaPass& p, const RunUse* uses, size_t count) {
  if (count == 0) return;
  if (p.color && EnclosesNothing(p, uses, count)) return;
  const RunUse& first = uses[0];
  const RunSink& f = p.runs[static_cast<size_t>(first.run)].fit;
  const RunSegment& lastOfFirst = f.segments.back();
  penX = first.backwards ? lastOfFirst.x : f.startX;
  penY = first.backwards ? lastOfFirst.y : f.startY;
  BeginConversionPath(-1);
  if (gUserAbort) return;
  for (size_t k = 0; k < count; ++k) {
    const RunUse& u = uses[k];
    Run& run = p.runs[static_cast<size_t>(u.run)];
    run.used = true;
    const std::vector<RunSegment>& segs = run.fit.segments;
    const int32_t m = static_cast<int32_t>(segs.size());
    for (int32_t j = 0; j < m; ++j) {
      const RunSegment& s = segs[static_cast<size_t>(u.backwards ? m - 1 - j : j)];
      double x = s.x, y = s.y;
      if (u.backwards) {
        // Backwards a segment runs from its end anchor to its start anchor,
        // which is the end of the segment before it (or the run's start),
        // and its control points come in the other order.
        const int32_t i = m - 1 - j;
        x = i > 0 ? segs[static_cast<size_t>(i - 1)].x : run.fit.startX;
        y = i > 0 ? segs[static_cast<size_t>(i - 1)].y : run.fit.startY;
      }
      if (!s.curve)
        AddPathLine(x, y);
      else if (!u.backwards)
        AddPathCurve(s.c1x, s.c1y, s.c2x, s.c2y, x, y);
      else
        AddPathCurve(s.c2x, s.c2y, s.c1x, s.c1y, x, y);
      if (gUserAbort) return;
    }
  }
}

// The anchor a use of a run starts at, as a key (half pixels are exact).
uint64_t UseStartKey(const AreaPass& p, const RunUse& u) {
  const RunSink& f = p.runs[static_cast<size_t>(u.run)].fit;
  double x = u.backwards ? f.segments.back().x : f.startX;
  double y = u.backwards ? f.segments.back().y : f.startY;
  return static_cast<uint64_t>(static_cast<uint32_t>(std::lround(2 * x))) << 32 |
         static_cast<uint32_t>(std::lround(2 * y));
}

// The point words a path along the uses takes: the start anchor, two per
// line and six per curve.
int64_t PathWords(const AreaPass& p, const RunUse* uses, size_t count) {
  int64_t words = 2;
  for (size_t k = 0; k < count; ++k)
    for (const RunSegment& s : p.runs[static_cast<size_t>(uses[k].run)].fit.segments) words += s.curve ? 6 : 2;
  return words;
}

// A run followed by itself backwards went there and straight back.
bool Reverses(const RunUse& a, const RunUse& b) { return a.run == b.run && a.backwards != b.backwards; }

void DropWrappedReversals(std::vector<RunUse>& uses) {
  while (uses.size() >= 2 && Reverses(uses.front(), uses.back())) {
    uses.pop_back();
    uses.erase(uses.begin());
  }
}

// An area's path. A color area's path of more than 6 point words that comes
// back to one of its anchors is split there: the loop from the anchor back
// to it becomes a closed path of its own (a line out to an enclosed island,
// around it and back leaves the island's loop), and what was walked there
// and straight back between the pieces drops out.
void EmitArea(AreaPass& p, const AreaPaint& a) {
  gRun->work.curFillColor = a.fillColor;
  gRun->work.curFillKind = a.fillKind;
  gRun->work.curStrokeKind = a.strokeKind;
  gRun->work.curCustomColor = a.customColor;
  gRun->work.curCustomTint = a.customTint;
  gRun->work.curStrokeWidth = a.strokeWidth;
  const RunUse* uses = p.allUses.data() + a.firstUse;
  if (!p.color || PathWords(p, uses, a.useCount) <= 6) {
    EmitPath(p, uses, a.useCount);
    return;
  }
  std::vector<RunUse> stack;
  std::unordered_map<uint64_t, size_t> at;  // start anchor -> place in the stack
  std::vector<std::vector<RunUse>> pieces;
  auto pop = [&]() {
    auto found = at.find(UseStartKey(p, stack.back()));
    if (found != at.end() && found->second == stack.size() - 1) at.erase(found);
    stack.pop_back();
  };
  for (size_t k = 0; k < a.useCount; ++k) {
    const RunUse& u = uses[k];
    auto found = at.find(UseStartKey(p, u));
    if (found != at.end()) {
      // The place is copied first: popping erases the map entry it came from.
      const size_t from = found->second;
      std::vector<RunUse> piece(stack.begin() + static_cast<ptrdiff_t>(from), stack.end());
      while (stack.size() > from) pop();
      DropWrappedReversals(piece);
      if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    if (!stack.empty() && Reverses(stack.back(), u)) {
      pop();
    } else {
      at.emplace(UseStartKey(p, u), stack.size());
      stack.push_back(u);
    }
  }
  DropWrappedReversals(stack);
  EmitPath(p, stack.data(), stack.size());
  for (const std::vector<RunUse>& piece : pieces) {
    if (gUserAbort) return;
    EmitPath(p, piece.data(), piece.size());
  }
}

// Every area's path, in the order the areas were found, under the title
// "Matching Paths" with the share of paths done.
void EmitAreas(AreaPass& p) {
  progressTitle = kStrMatchingPaths;
  lastShownRow = -9999;
  const size_t total = p.areas.size();
  for (size_t i = 0; i < total && !gUserAbort; ++i) {
    // The row progress shows the share of the areas done.
    currentRow = static_cast<int16_t>(static_cast<int64_t>(i) * gImage->height / static_cast<int64_t>(total));
    ShowRowProgress();
    if (PollUserAbort()) break;
    EmitArea(p, p.areas[i]);
  }
}

// Eliminate Hidden Paths (a preference): the paths made before the areas
// (the White Lines background) that the areas' filled paths cover entirely
// are dropped. A path is covered when every pixel of its box, grown by half
// its stroke, belongs to an area or to the lines between areas.
void DropHiddenPaths(AreaPass& p, int32_t before) {
  if (!p.color || before <= 0 || !gPrefs || !(gPrefs->flags1 & PrefFlag::eliminateHidden)) return;
  const double scale = gArtScale > 0 ? gArtScale : 1;
  for (int32_t i = before - 1; i >= 0; --i) {
    const PathRecord& r = gPaths[i];
    double half = r.strokeKind != kPaintNone ? r.strokeWeight / 20.0 * gImage->resolutionX / 72.0 : 0;
    int x0 = std::max(0, static_cast<int>(std::floor(r.bounds[0] / scale - half)));
    int y0 = std::max(0, static_cast<int>(std::floor(r.bounds[1] / scale - half)));
    int x1 = std::min(p.width - 1, static_cast<int>(std::ceil(r.bounds[2] / scale + half)));
    int y1 = std::min(p.height - 1, static_cast<int>(std::ceil(r.bounds[3] / scale + half)));
    bool hidden = x0 <= x1 && y0 <= y1;
    for (int y = y0; y <= y1 && hidden; ++y)
      for (int x = x0; x <= x1 && hidden; ++x) hidden = Line(p, x, y) || !Bit(RemainingRow(p, y), 0, x, 0);
    if (hidden) DeletePath(&gPaths[i]);
  }
}

// --- Colors ---------------------------------------------------------------------------

// The paint of an area's path, from its color (and custom paint).
void SetAreaPaint(const AreaPass& p, uint32_t color) {
  gRun->work.curFillColor = color;
  gRun->work.curStrokeWidth = 0;
  if (p.sep->color) {
    gRun->work.curFillKind = kPaintProcess;
    gRun->work.curStrokeKind = kPaintProcess;
  } else {
    gRun->work.curFillKind = kPaintBlack;
    gRun->work.curStrokeKind = kPaintBlack;
  }
}

bool AllocRemaining(AreaPass& p) {
  size_t bytes = static_cast<size_t>(p.rowBytes) * (static_cast<size_t>(p.height) + 2);
  p.remainingBlock = static_cast<uint8_t*>(MemAllocPtr(bytes));
  if (!p.remainingBlock) return false;
  p.remaining = p.remainingBlock + p.rowBytes;
  return true;
}

// The white pixels of the image as the areas still to find; for Separate
// Shapes without the background, the white that reaches the image's edge.
void ResetRemaining(AreaPass& p) {
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* src = p.lines + static_cast<size_t>(y) * p.rowBytes;
    uint8_t* dst = RemainingRow(p, y);
    for (int32_t b = 0; b < p.rowBytes; ++b) dst[b] = static_cast<uint8_t>(~src[b]);
    for (int x = p.width; x < p.rowBytes * 8; ++x) ClearBit(dst, x);
  }
  p.searchY = 0;
  if (p.color) return;
  auto none = [](int, int, int) {};
  for (int x = 0; x < p.width; ++x) {
    if (Bit(RemainingRow(p, 0), 0, x, 0)) FillArea(p, Pixel{static_cast<int16_t>(x), 0}, none);
    int last = p.height - 1;
    if (Bit(RemainingRow(p, last), 0, x, 0))
      FillArea(p, Pixel{static_cast<int16_t>(x), static_cast<int16_t>(last)}, none);
  }
  for (int y = 0; y < p.height; ++y) {
    if (Bit(RemainingRow(p, y), 0, 0, 0)) FillArea(p, Pixel{0, static_cast<int16_t>(y)}, none);
    if (Bit(RemainingRow(p, y), 0, p.width - 1, 0))
      FillArea(p, Pixel{static_cast<int16_t>(p.width - 1), static_cast<int16_t>(y)}, none);
  }
}

// --- Separate Shapes ----------------------------------------------------------

// The preparation: the skeleton to "dgskel", and the unthinned ink over the
// skeleton. False when the shapes are left out: message 37 when there is no
// memory for a row (the centerlines are still made), or a stop.
//
// Design note: no junctions are added where the skeleton runs through the
// ink. Every skeleton pixel lies in the ink, so such junctions would stand
// every 3 pixels along every line; the centerline tracer cuts a line at a
// junction it passes and snaps every vertex within 5 pixels of one onto it,
// so a free straight line came out as three paths and a short stroke
// leading away from a shape collapsed onto one point and was lost. A stroke
// that meets a shape already ends on the real junction where it met the
// shape's line.
bool PrepareShapes(AreaPass& p) {
  uint8_t* ink = static_cast<uint8_t*>(MemAllocPtr(static_cast<size_t>(p.rowBytes)));
  if (!ink) {
    ConversionNotice(kStrSeparateShapesNoMemory);
    return false;
  }
  if (!SaveSkeleton()) {
    MemFreePtr(ink);
    return false;
  }
  for (int y = 0; y < p.height; ++y) {
    ReadTemplateRow(static_cast<int16_t>(y), ink);
    uint8_t* row = p.lines + static_cast<size_t>(y) * p.rowBytes;
    for (int32_t b = 0; b < p.rowBytes; ++b) row[b] = static_cast<uint8_t>(row[b] | ink[b]);
    for (int x = p.width; x < p.rowBytes * 8; ++x) ClearBit(row, x);
  }
  MemFreePtr(ink);
  return !gUserAbort;
}

// The skeleton back from "dgskel" without the 5-pixel swath the tracer
// stamps around every line a shape's path was traced along, so that what is
// left is centerlined.
void ReloadSkeletonWithoutShapes(AreaPass& p) {
  LoadSkeleton();
  for (const Run& run : p.runs) {
    if (!run.used) continue;
    for (const Pixel& q : run.pixels)
      for (int y = q.y - 2; y <= q.y + 2; ++y) {
        if (y < 0 || y >= p.height) continue;
        uint8_t* row = p.lines + static_cast<size_t>(y) * p.rowBytes;
        for (int x = q.x - 2; x <= q.x + 2; ++x)
          if (x >= 0 && x < p.width) ClearBit(row, x);
      }
  }
}

// Marks the line pixels that the areas' walks pass, once and more than once
// (Separate Shapes cuts its runs by them). False without memory for the two
// bitmaps: runs are then cut where lines meet.
bool MarkWalks(AreaPass& p) {
  size_t bytes = static_cast<size_t>(p.rowBytes) * static_cast<size_t>(p.height);
  p.seenOnce = static_cast<uint8_t*>(MemAllocPtr(bytes));
  uint8_t* twice = static_cast<uint8_t*>(MemAllocPtr(bytes));
  if (!p.seenOnce || !twice) {
    MemFreePtr(p.seenOnce);
    MemFreePtr(twice);
    p.seenOnce = nullptr;
    return false;
  }
  ResetRemaining(p);
  Pixel seed;
  while (NextSeed(p, &seed) && !PollUserAbort()) {
    FillArea(p, seed, [](int, int, int) {});
    WalkArea(p, seed);
    for (const Pixel& q : p.walk) {
      if (q.x < 0 || q.y < 0 || q.x >= p.width || q.y >= p.height) continue;
      uint8_t* once = p.seenOnce + static_cast<size_t>(q.y) * p.rowBytes;
      if (GetBit(once, q.x))
        SetBit(twice + static_cast<size_t>(q.y) * p.rowBytes, q.x);
      else
        SetBit(once, q.x);
    }
  }
  p.seenTwice = twice;
  return true;
}

}  // namespace

Status SharedBoundaryPass() {
  const ConversionSettings* s = gConvSettings;
  AreaPass p{};
  p.color = colorMode != 0;
  p.sep = CurrentSeparation();
  p.lines = gWorkBits;
  p.width = gImage->width;
  p.height = gImage->height;
  p.rowBytes = gImage->rowBytes;
  // Map points are the image's cracks; skeleton lines run through pixel
  // centres.
  p.centre = p.color ? 0.0 : 0.5;
  // Design note: the fitter's tolerances are squared lengths in pixels of the
  // geometry traced, and the boundary map has twice the image's resolution
  // (a cell per image pixel, a line between cells). With the adaptive
  // palette they are taken in image pixels, four times the map's squares: a
  // boundary that steps one image pixel at a time across a slope becomes one
  // straight or curved segment, not a staircase of a segment per step (the
  // camera icon of bench/color_compare.py went from 5540 segments to about
  // 300, with a smaller mean difference). The written modes keep their art.
  p.toleranceScale = p.color && p.sep->adaptive && !p.sep->reduce ? 4 : 1;
  if (p.color && (gRun->work.lowMemoryMode || !gRun->work.maskBits || gRun->work.maskBits == gWorkBits)) {
    StopWith(kStrInsufficientMemory);
    return StopStatus();
  }
  if (!AllocRemaining(p)) {
    // A color conversion has nothing else to give and stops; without the
    // shapes the centerlines are still made.
    if (p.color) {
      StopWith(kStrInsufficientMemory);
      return StopStatus();
    }
    ConversionNotice(kStrSeparateShapesNoMemory);
    return Done();
  }
  // Low memory (the mask is the working bitmap): the preparation is left
  // out, the shapes are found between the skeleton's lines alone, and all
  // of the skeleton is centerlined afterwards. Fitting a shape's lines still
  // needs a mask apart from the lines; the pass borrows one while it runs,
  // and without it the shapes are left out.
  const bool lowMemory = gRun->work.lowMemoryMode || !gRun->work.maskBits || gRun->work.maskBits == gWorkBits;
  uint8_t* const driverMask = gRun->work.maskBits;
  const int16_t driverLowMemory = gRun->work.lowMemoryMode;
  uint8_t* borrowedMask = nullptr;
  if (!p.color && lowMemory) {
    uint8_t* bits = AllocBitmap(&borrowedMask);
    if (!bits) {
      MemFreePtr(p.remainingBlock);
      ConversionNotice(kStrSeparateShapesNoMemory);
      return Done();
    }
    gRun->work.maskBits = bits;
    gRun->work.lowMemoryMode = 0;
  }
  // The paint of the centerlines that may follow is put back afterwards.
  const double strokeWidth = gRun->work.curStrokeWidth;
  const uint8_t fillKind = gRun->work.curFillKind, strokeKind = gRun->work.curStrokeKind;
  const uint32_t fillColor = gRun->work.curFillColor;
  bool prepared = false;
  if (!p.color) {
    if (!lowMemory) {
      prepared = PrepareShapes(p);
      if (!prepared) {
        MemFreePtr(p.remainingBlock);
        return StopStatus();
      }
    }
    MarkWalks(p);
  }
  const int rule = p.color ? AreaRuleFor(s, p.sep) : -1;
  const bool statistics = rule == kRuleCode;
  const bool custom = rule == kRuleCustom;
  const bool tints = (s->colorFlags & ColorOption::generateTints) != 0;
  const bool taggedOnly = (s->optionFlags & Option::taggedOnly) != 0;
  std::vector<int16_t> areaCodes;
  std::vector<int32_t> areaWeights;
  AreaTally tally;
  const int32_t pathsBefore = gPathCount;
  gRun->work.tracingMode = -1;
  StartObjectSearch();
  posterizeLayers = static_cast<int16_t>(statistics ? 2 : 1);
  // Limited Colors looks at every area first (phase 1), then keeps the most
  // used codes and traces (phase 2).
  for (int phase = statistics ? 1 : 2; phase <= 2 && !gUserAbort; ++phase) {
    posterizeLayer = static_cast<int16_t>(statistics ? phase : 1);
    progressTitle = static_cast<int16_t>(!p.color     ? kStrSepShapes
                                         : custom     ? (tints ? kStrFindingBestTint : kStrFindingBestColor)
                                         : statistics ? kStrPosterizing
                                                      : kStrProcessing);
    lastShownRow = -9999;
    ResetRemaining(p);
    if (phase == 2 && statistics) {
      ReduceAreaCodes(areaCodes.data(), areaWeights.data(), static_cast<int32_t>(areaCodes.size()), s->maxColors,
                      p.sep->color);
    }
    int32_t area = 0;
    Pixel seed;
    while (NextSeed(p, &seed)) {
      currentRow = seed.y;
      ShowRowProgress();
      if (PollUserAbort()) break;
      // With a conversion area the map's cells outside it (white paper as
      // the separation read them) are areas of their own: none is traced.
      if (p.color && OutsideArea(p, seed)) {
        FillArea(p, seed, [](int, int, int) {});
        continue;
      }
      // The area's color.
      if (p.color) {
        bool vote = custom && phase == 2;
        if (vote && !BestColorBegin(p.sep->samples, tints, taggedOnly)) vote = false;
        AreaTallyBegin(&tally, vote ? kRuleCustom : statistics ? kRuleCode : rule == kRuleCustom ? kRuleMean : rule);
        FillArea(p, seed, [&](int y, int x0, int x1) { AreaTallySpan(&tally, p.sep, y, x0, x1); });
        if (phase == 1) {
          areaCodes.push_back(static_cast<int16_t>(AreaTallyCode(&tally)));
          areaWeights.push_back(tally.pixels > 0 ? tally.pixels : 1);
          ++area;
          continue;
        }
        uint32_t color;
        if (vote) {
          CustomPaint paint = BestColorEnd();
          gRun->work.curCustomColor = paint.index;
          gRun->work.curCustomTint = paint.tint;
          color = static_cast<uint32_t>(paint.color[0]) | static_cast<uint32_t>(paint.color[1]) << 8 |
                  static_cast<uint32_t>(paint.color[2]) << 16 | static_cast<uint32_t>(paint.color[3]) << 24;
        } else if (statistics) {
          int code = area < static_cast<int32_t>(areaCodes.size()) ? areaCodes[static_cast<size_t>(area)] : -1;
          color = code >= 0 ? CodeColor(code, p.sep->color) : AreaTallyColor(&tally, p.sep);
        } else {
          color = AreaTallyColor(&tally, p.sep);
        }
        SetAreaPaint(p, color);
      } else {
        FillArea(p, seed, [](int, int, int) {});
      }
      ++area;
      WalkArea(p, seed);
      if (p.color) TakeLineBlocks(p);
      if (!AreaRuns(p)) break;
      if (!p.color) {
        // The shape's stroke weight: the mean thickness measured along its
        // lines, unless every line has the uniform weight.
        double sum = 0;
        int32_t count = 0;
        for (const RunUse& u : p.uses) {
          sum += p.runs[static_cast<size_t>(u.run)].fit.weightSum;
          count += p.runs[static_cast<size_t>(u.run)].fit.weightCount;
        }
        if (count > 0) {
          double resY = gImage->resolutionY > 0 ? gImage->resolutionY : 300;
          gRun->work.curStrokeWidth = sum / count * 300 / resY;
        }
      }
      if (p.uses.empty()) continue;
      p.areas.push_back(AreaPaint{p.allUses.size(), p.uses.size(), gRun->work.curFillColor,
                                  gRun->work.curFillKind, gRun->work.curStrokeKind, gRun->work.curCustomColor,
                                  gRun->work.curCustomTint, gRun->work.curStrokeWidth});
      p.allUses.insert(p.allUses.end(), p.uses.begin(), p.uses.end());
    }
  }
  if (!gUserAbort) EmitAreas(p);
  if (!gUserAbort) DropHiddenPaths(p, pathsBefore);
  if (prepared && !gUserAbort) ReloadSkeletonWithoutShapes(p);
  MemFreePtr(p.remainingBlock);
  MemFreePtr(p.seenOnce);
  MemFreePtr(p.seenTwice);
  if (borrowedMask) {
    FreeBitmap(&borrowedMask, &gRun->work.maskBits);
    gRun->work.maskBits = driverMask;
    gRun->work.lowMemoryMode = driverLowMemory;
  }
  gRun->work.tracingMode = 0;
  gRun->work.curStrokeWidth = strokeWidth;
  gRun->work.curFillKind = fillKind;
  gRun->work.curStrokeKind = strokeKind;
  gRun->work.curFillColor = fillColor;
  posterizeLayer = posterizeLayers = 0;
  return StopStatus();
}
