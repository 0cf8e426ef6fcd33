// Selecting and editing the art without a window: the hit measures of a
// click at several zooms, rectangle and lasso membership, the selection
// flags, Smooth Paths and Smooth Direction Points on known paths, Convert
// To, anchor deletion and insertion with their refits, and the adjust tools'
// shapes.
#include <cmath>
#include <cstring>
#include <vector>

#include "art/edit.h"
#include "art/pathstore.h"
#include "core/records.h"
#include "tests/support/support.h"

namespace {

int16_t C(int v) { return static_cast<int16_t>(v | 0x8000); }  // a word with the curve bit

class EditTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    Scale(1, 0);
    gImage->width = 1000;
    gImage->height = 1000;
    ASSERT_TRUE(ResetPathStore().ok());
  }
  void TearDown() override {
    DeleteAllPaths();
    Scale(1, 0);
    TessTest::TearDown();
  }
  static void Scale(double scale, int16_t shift) {
    gArtScale = scale;
    gArtScaleShift = shift;
  }
  // A path of exactly these point words; returns its index.
  static int32_t Path(std::vector<int16_t> words, uint8_t flags = 0) {
    PathRecord* r = AppendPath();
    r->fillKind = kPaintBlack;
    r->pathFlags = flags;
    EXPECT_TRUE(SetPathWords(r, words.data(), static_cast<int32_t>(words.size())));
    return gPathCount - 1;
  }
  static std::vector<int16_t> Words(int32_t index) {
    const PathRecord& r = gPaths[index];
    std::vector<int16_t> w(static_cast<size_t>(r.pointCount));
    if (!w.empty()) memcpy(w.data(), MemLock(r.points), w.size() * 2);
    MemUnlock(r.points);
    return w;
  }
  static PathShape Shape(int32_t index) {
    PathShape s;
    ReadPathShape(&gPaths[index], &s);
    return s;
  }
  static ArtView View(int32_t zoom) {
    ArtView v;
    v.zoomX = v.zoomY = zoom;
    v.viewMode = kViewArtwork;
    v.clientWidth = v.clientHeight = 4000;
    v.imageWidth = v.imageHeight = 1000;
    return v;
  }
};

// The measure is 64 d^2 with d in image pixels; a click is taken below the
// limit (600, more when zoomed out) inside the click's square of 5 screen
// pixels.
TEST_F(EditTest, HitMeasureOfLinesAndCurvesAtSeveralZooms) {
  Scale(4, 2);
  Path({100, 400, 4000, 400});                              // a line at y 400
  Path({C(100), 2000, 100, 3200, 1700, 3200, 1700, C(2000)});  // a curve through (900, 2900)
  struct Case {
    int32_t zoom, x, y, path;
    int32_t value;  // the measure of the path hit, or the nearest path's
    bool hit;
  } cases[] = {
      {65536, 2000, 408, 0, 256, true},     // 2 pixels off at 100 %
      {65536, 2000, 414, 0, 784, false},    // 3.5 pixels: past the limit
      {16384, 2000, 414, 0, 784, true},     // the same at 25 %: the limit grows
      {262144, 2000, 408, 0, 9999, false},  // at 400 % the click's square misses the line
      {65536, 900, 2904, 1, 64, true},      // 1 pixel from the curve's middle
      {65536, 900, 2700, 1, 9999, false},   // inside the curve's hull, far from it
  };
  for (const Case& c : cases) {
    ArtView v = View(c.zoom);
    SegmentHit hit;
    EXPECT_EQ(PathDistance(&gPaths[c.path], c.x, c.y, HitTolerance(v), &hit), c.value) << c.zoom << " " << c.y;
    EXPECT_EQ(HitPath(v, c.x, c.y, false, nullptr), c.hit ? c.path : -1) << c.zoom << " " << c.y;
    if (c.path == 1 && c.hit) {
      EXPECT_NEAR(hit.t, 0.5, 0.03);
    }
  }
  // A path without points is never hit.
  PathRecord* empty = AppendPath();
  empty->bounds[0] = empty->bounds[1] = 0;
  empty->bounds[2] = empty->bounds[3] = 5000;
  EXPECT_EQ(PathDistance(empty, 2000, 400, 100, nullptr), 9999);
}

// A converted curve bent out of its anchors' box is clicked, taken by a
// rectangle and redrawn where it lies: its bounds hold its control points.
TEST_F(EditTest, ConvertedCurveIsFoundWhereItBulges) {
  penX = 100;
  penY = 100;
  BeginPath(PathPaint{});
  AddPathCurve(100, 200, 300, 200, 300, 100);  // through (200, 175) at t = 0.5
  ArtView v = View(65536);
  EXPECT_EQ(HitPath(v, 200, 176, false, nullptr), 0);
  const int32_t rect[4] = {190, 170, 210, 180};
  EXPECT_TRUE(PathTouchesRectangle(&gPaths[0], rect));
  DrawRect screen = PathScreenRect(&gPaths[0], v);
  EXPECT_GE(screen.bottom, 176) << "the redraw covers the curve's bottom";
}

// In Preview a filled shape is hit anywhere inside, the topmost first; in
// Artwork only near its outline.
TEST_F(EditTest, PreviewClicksHitTheTopmostFilledShape) {
  Path({0, 0, 400, 0, 400, 400, 0, 400, 0, 0});
  Path({200, 200, 600, 200, 600, 600, 200, 600, 200, 200});
  ArtView v = View(65536);
  v.viewMode = kViewPreview;
  EXPECT_EQ(HitPath(v, 100, 100, false, nullptr), 0);
  EXPECT_EQ(HitPath(v, 300, 300, false, nullptr), 1);  // the overlap: the one drawn last
  gPaths[1].fillKind = kPaintNone;                      // unfilled: only its outline counts
  EXPECT_EQ(HitPath(v, 300, 300, false, nullptr), 0);
  v.viewMode = kViewArtwork;
  EXPECT_EQ(HitPath(v, 100, 100, false, nullptr), -1);
  EXPECT_EQ(HitPath(v, 100, 1, false, nullptr), 0);
}

TEST_F(EditTest, RectangleAndLassoTakePathsWhoseOutlinePassesThrough) {
  int32_t big = Path({0, 0, 900, 0, 900, 900, 0, 900, 0, 0});
  int32_t half = Path({800, 950, 990, 950});  // half inside the rectangle below
  int32_t away = Path({950, 100, 990, 100});
  int32_t curve = Path({C(100), 960, 100, 999, 300, 999, 300, C(960)});
  const int32_t inside[4] = {300, 300, 600, 600};
  const int32_t lower[4] = {700, 920, 880, 990};
  EXPECT_FALSE(PathTouchesRectangle(&gPaths[big], inside));  // wholly inside a shape: not its outline
  EXPECT_TRUE(PathTouchesRectangle(&gPaths[half], lower));
  EXPECT_FALSE(PathTouchesRectangle(&gPaths[away], lower));
  const int32_t underCurve[4] = {150, 975, 250, 990};  // only the curve's belly reaches it
  EXPECT_TRUE(PathTouchesRectangle(&gPaths[curve], underCurve));

  // A lasso square over (850, 850) to (1000, 1000) in window pixels at 100 %.
  ArtView v = View(65536);
  LassoMask mask;
  mask.width = mask.height = 1000;
  const int32_t square[] = {850, 850, 999, 850, 999, 999, 850, 999};
  FillLassoMask(square, 4, &mask);
  EXPECT_TRUE(mask.At(900, 900));
  EXPECT_FALSE(mask.At(800, 900));
  EXPECT_TRUE(PathTouchesLasso(&gPaths[big], mask, v));
  EXPECT_TRUE(PathTouchesLasso(&gPaths[half], mask, v));
  EXPECT_FALSE(PathTouchesLasso(&gPaths[away], mask, v));
  // Scrolled away, the same lasso covers other art.
  v.scrollX = 500;
  EXPECT_FALSE(PathTouchesLasso(&gPaths[half], mask, v));
}

TEST_F(EditTest, SelectPathKeepsTheCount) {
  Path({0, 0, 10, 0});
  Path({0, 10, 10, 10});
  EXPECT_TRUE(SelectPath(0, false));
  EXPECT_FALSE(SelectPath(0, false));  // already selected, no Shift: nothing changes
  EXPECT_TRUE(SelectPath(1, true));
  EXPECT_EQ(gDocument->selectedPathCount, 2);
  EXPECT_TRUE(SelectPath(0, true));    // Shift on a selected path takes it out
  EXPECT_EQ(gDocument->selectedPathCount, 1);
  EXPECT_FALSE(gPaths[0].pathFlags & PathFlag::selected);
}

// Deleting the anchor between two lines leaves one curve through the points
// at one and two thirds of their joint length: (200, 0) and (300, 100). The
// thirds are taken as 0.33333333 and 0.66666667 of the length and the
// control points truncated, so C1 comes out at x 249, not 250.
TEST_F(EditTest, DeleteAnchorRefitsThroughThirdsOfTheLength) {
  int32_t p = Path({0, 0, 300, 0, 300, 300});
  ASSERT_TRUE(DeleteAnchor(p, 1));
  EXPECT_EQ(Words(p), (std::vector<int16_t>{C(0), 0, 249, -50, 350, 50, 300, C(300)}));
  PathShape s = Shape(p);
  double x, y;
  SegmentPoint(s, 0, 1.0 / 3, &x, &y);
  EXPECT_NEAR(x, 200, 1);
  EXPECT_NEAR(y, 0, 1);
  SegmentPoint(s, 0, 2.0 / 3, &x, &y);
  EXPECT_NEAR(x, 300, 1);
  EXPECT_NEAR(y, 100, 1);
  EXPECT_EQ(gPaths[p].bounds[2], 355);  // an edited path's bounds take its control points

  // A closed path's first anchor is rotated away from the ends first; the
  // path stays closed.
  int32_t square = Path({0, 0, 100, 0, 100, 100, 0, 100, 0, 0});
  ASSERT_TRUE(DeleteAnchor(square, 0));
  s = Shape(square);
  EXPECT_TRUE(s.Closed());
  ASSERT_EQ(s.AnchorCount(), 4);
  EXPECT_EQ(s.anchors[0].x, 100);
  EXPECT_EQ(s.anchors[0].y, 0);
  // An open path's end goes with its segment; a single segment goes whole.
  int32_t open = Path({0, 500, 100, 500, 200, 500});
  ASSERT_TRUE(DeleteAnchor(open, 2));
  EXPECT_EQ(Words(open), (std::vector<int16_t>{0, 500, 100, 500}));
  ASSERT_TRUE(DeleteAnchor(open, 0));
  EXPECT_EQ(gPathCount, 2);
}

// An anchor added on a curve splits it where clicked, and both halves follow
// the old curve.
TEST_F(EditTest, AddAnchorSplitsLinesAndCurves) {
  int32_t curve = Path({C(0), 0, 0, 600, 900, 600, 900, C(0)});
  PathShape before = Shape(curve), after = before;
  ShapeAddAnchor(&after, 0, 0.3, 0, 0);
  ASSERT_EQ(after.AnchorCount(), 3);
  ASSERT_TRUE(after.segments[0].curve && after.segments[1].curve);
  for (double t : {0.05, 0.15, 0.25, 0.3, 0.5, 0.7, 0.95}) {
    double ox, oy, nx, ny;
    SegmentPoint(before, 0, t, &ox, &oy);
    if (t <= 0.3) SegmentPoint(after, 0, t / 0.3, &nx, &ny);
    else SegmentPoint(after, 1, (t - 0.3) / 0.7, &nx, &ny);
    EXPECT_NEAR(nx, ox, 2) << t;
    EXPECT_NEAR(ny, oy, 2) << t;
  }
  ASSERT_TRUE(WritePathShape(&gPaths[curve], after));
  std::vector<int16_t> w = Words(curve);
  ASSERT_EQ(w.size(), 14u);
  EXPECT_TRUE((w[6] & 0x8000) && (w[7] & 0x8000)) << "the new anchor ends and starts a curve";

  PathShape line;
  line.anchors = {{0, 0}, {100, 0}};
  line.segments.resize(1);
  ShapeAddAnchor(&line, 0, 0.4, 40, 0);
  ASSERT_EQ(line.AnchorCount(), 3);
  EXPECT_EQ(line.anchors[1].x, 40);
  EXPECT_FALSE(line.segments[0].curve || line.segments[1].curve);
}

TEST_F(EditTest, SmoothPathsRemovesMoreAtHigherLevels) {
  // A line of 31 anchors 40 units apart whose anchors zigzag by growing
  // amounts: the tolerance rises round by round until enough have gone.
  auto make = [] {
    std::vector<int16_t> w;
    for (int i = 0; i <= 30; ++i) {
      w.push_back(static_cast<int16_t>(40 * i));
      w.push_back(static_cast<int16_t>(500 + (i % 2 ? 1 : -1) * (i / 2)));
    }
    return w;
  };
  int32_t removed[3];
  for (int level = 0; level < 3; ++level) {
    DeleteAllPaths();
    ASSERT_TRUE(ResetPathStore().ok());
    int32_t p = Path(make());
    removed[level] = SmoothPaths(level);
    const int32_t target = 29 * (25 * level + 25) / 255;
    EXPECT_GT(removed[level], target) << level;
    PathShape s = Shape(p);
    EXPECT_EQ(s.AnchorCount(), 31 - removed[level]);
    EXPECT_EQ(s.anchors.front().x, 0);  // the ends stay
    EXPECT_EQ(s.anchors.back().x, 1200);
  }
  EXPECT_LE(removed[0], removed[1]);
  EXPECT_LT(removed[0], removed[2]);
  // Paths of fewer than 11 words are left alone.
  DeleteAllPaths();
  ASSERT_TRUE(ResetPathStore().ok());
  Path({0, 0, 10, 1, 20, 0, 30, 1, 40, 0});
  EXPECT_EQ(SmoothPaths(2), 0);
}

// The anchor in the middle of the edge two areas share goes from both, and
// both keep one boundary (the same curve, walked the other way); an anchor
// where three paths meet stays.
TEST_F(EditTest, SmoothPathsKeepsSharedBoundariesWhole) {
  int32_t a = Path({0, 0, 200, 0, 200, 100, 200, 200, 0, 200, 0, 0});
  int32_t b = Path({200, 0, 400, 0, 400, 200, 200, 200, 200, 100, 200, 0});
  EXPECT_EQ(SmoothPaths(0), 2);
  PathShape sa = Shape(a), sb = Shape(b);
  ASSERT_EQ(sa.AnchorCount(), 5);
  ASSERT_EQ(sb.AnchorCount(), 5);
  EXPECT_EQ(sa.anchors[1].x, 200);
  EXPECT_EQ(sa.anchors[2].y, 200);
  ASSERT_TRUE(sa.segments[1].curve && sb.segments[3].curve);
  EXPECT_EQ(sa.segments[1].c1.x, sb.segments[3].c2.x);
  EXPECT_EQ(sa.segments[1].c1.y, sb.segments[3].c2.y);
  EXPECT_EQ(sa.segments[1].c2.y, sb.segments[3].c1.y);

  DeleteAllPaths();
  ASSERT_TRUE(ResetPathStore().ok());
  Path({0, 0, 200, 0, 200, 100, 200, 200, 0, 200, 0, 0});
  Path({200, 0, 400, 0, 400, 200, 200, 200, 200, 100, 200, 0});
  Path({200, 100, 300, 100, 300, 150, 250, 150, 200, 120, 200, 100});
  SmoothPaths(2);
  for (int32_t i = 0; i < 3; ++i) {
    bool kept = false;
    for (const ShapePoint& p : Shape(i).anchors) kept = kept || (p.x == 200 && p.y == 100);
    EXPECT_TRUE(kept) << i;
  }
}

TEST_F(EditTest, SmoothDirectionPointsAlignsSmoothJoints) {
  // The joint at (100, 100): incoming control (80, 95), outgoing (120, 100):
  // 166 degrees apart. The new controls lie on the chord's direction at
  // their old distances.
  struct Case {
    int level;
    int16_t inX, inY;  // the incoming control point
    bool changed;
    int16_t newIn[2], newOut[2];
  } cases[] = {
      {0, 80, 95, true, {80, 97}, {120, 102}},
      {0, 80, 90, false, {80, 90}, {120, 100}},   // 153 degrees: a corner at Minimum
      {2, 80, 90, true, {78, 95}, {119, 105}},    // ... smoothed at Maximum
      {2, 100, 100, false, {100, 100}, {120, 100}},  // a control on its anchor: left alone
  };
  for (const Case& c : cases) {
    DeleteAllPaths();
    ASSERT_TRUE(ResetPathStore().ok());
    int32_t p = Path({C(0), 100, 30, 100, c.inX, c.inY, C(100), C(100), 120, 100, 170, 100, 200, C(100)});
    int32_t changed, total;
    SmoothDirectionPoints(c.level, &changed, &total);
    EXPECT_EQ(changed, c.changed ? 1 : 0) << c.level << " " << c.inY;
    EXPECT_EQ(total, 3);
    std::vector<int16_t> w = Words(p);
    EXPECT_EQ(w[4], c.newIn[0]);
    EXPECT_EQ(w[5], c.newIn[1]);
    EXPECT_EQ(w[8], c.newOut[0]);
    EXPECT_EQ(w[9], c.newOut[1]);
  }
  // An open path's ends are no joint, even when both end segments are curves.
  DeleteAllPaths();
  ASSERT_TRUE(ResetPathStore().ok());
  int32_t open = Path({C(0), 0, 0, 50, 100, 50, C(100), C(0), 100, -50, 200, -45, 200, C(0)});
  std::vector<int16_t> before = Words(open);
  int32_t changed, total;
  SmoothDirectionPoints(2, &changed, &total);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(Words(open), before);
}

TEST_F(EditTest, ConvertToFitsTheShapeIntoThePathsBox) {
  auto convert = [](int shape, std::vector<int16_t> anchors) {
    DeleteAllPaths();
    EXPECT_TRUE(ResetPathStore().ok());
    int32_t p = Path(anchors);
    EXPECT_EQ(ConvertPathsTo(shape), 1);
    return p;
  };
  const std::vector<int16_t> box = {100, 200, 300, 200, 300, 300, 150, 300, 100, 200};
  int32_t p = convert(3, box);  // rectangle: the box's corners, bounds unchanged
  EXPECT_EQ(Words(p), (std::vector<int16_t>{100, 200, 300, 200, 300, 300, 100, 300, 100, 200}));
  EXPECT_EQ(gPaths[p].bounds[0], 95);
  EXPECT_EQ(gPaths[p].bounds[3], 305);
  p = convert(0, box);  // circle: a square of half side (200 + 100) / 4 about the centre
  EXPECT_EQ(Words(p), (std::vector<int16_t>{C(200), 175, 237, 175, 275, 213, C(275), C(250), 275, 287, 237, 325,
                                             C(200), C(325), 163, 325, 125, 287, C(125), C(250), 125, 213, 163,
                                             175, 200, C(175)}));
  p = convert(1, box);  // oval: the box itself
  std::vector<int16_t> w = Words(p);
  EXPECT_EQ(w[0], C(200));
  EXPECT_EQ(w[1], 200);
  EXPECT_EQ(w[2], 250);  // cx + width / 4
  EXPECT_EQ(w[5], 225);  // cy - height / 4
  // A square at the image's right edge is cut to the distance from its
  // centre (990) to the edge (1010): half side 20, not (20 + 200) / 4.
  gImage->width = 1010;
  p = convert(2, {980, 100, 1000, 100, 1000, 300, 980, 300, 980, 100});
  EXPECT_EQ(Words(p), (std::vector<int16_t>{970, 180, 1010, 180, 1010, 220, 970, 220, 970, 180}));
  // Only the selected paths when some are selected.
  DeleteAllPaths();
  ASSERT_TRUE(ResetPathStore().ok());
  Path(box);
  Path(box, PathFlag::selected);
  gDocument->selectedPathCount = 1;
  EXPECT_EQ(ConvertPathsTo(2), 1);
  EXPECT_EQ(Words(0), box);
}

TEST_F(EditTest, AdjustToolsReshapeTheirSegment) {
  PathShape s;
  s.anchors = {{0, 0}, {1000, 0}, {2000, 0}};
  s.segments.resize(2);
  // Adjust Curve: the curve passes through the pointer at t = 0.5.
  PathShape out;
  ShapeAdjustCurve(s, 0, 500, 300, false, 1e9, &out);
  double x, y;
  SegmentPoint(out, 0, 0.5, &x, &y);
  EXPECT_NEAR(x, 500, 1);
  EXPECT_NEAR(y, 300, 1);
  // Circular: every point lies on the circle through the ends and the pointer
  // (centre (500, -266.67), radius 566.67 for these points).
  ShapeAdjustCurve(s, 0, 500, 300, true, 1e9, &out);
  for (double t = 0; t <= 1; t += 0.125) {
    SegmentPoint(out, 0, t, &x, &y);
    EXPECT_NEAR(std::hypot(x - 500, y + 266.667), 566.667, 2) << t;
  }
  ShapeAdjustCurve(s, 0, 500, 300, true, 500, &out);  // past the radius limit: straight
  EXPECT_EQ(out.segments[0].c1.x, 500);
  EXPECT_EQ(out.segments[0].c2.y, 0);
  // Adjust Line moves the segment perpendicular to itself; the neighbour follows.
  ShapeAdjustLine(s, 0, 300, 100, false, &out);
  EXPECT_EQ(out.anchors[0].y, 100);
  EXPECT_EQ(out.anchors[1].y, 100);
  EXPECT_EQ(out.anchors[0].x, 0);
  EXPECT_EQ(out.anchors[2].y, 0);
  // With Shift the line snaps: 30 degrees to 45, 20 to horizontal, 70 to vertical.
  struct Snap {
    double degrees;
    int dx, dy;  // the direction it takes
  } snaps[] = {{30, 1, 1}, {20, 1, 0}, {70, 0, 1}};
  for (const Snap& c : snaps) {
    PathShape l;
    double r = c.degrees / 57.29577951;
    l.anchors = {{1000, 1000}, {1000 + static_cast<int32_t>(400 * std::cos(r)), 1000 + static_cast<int32_t>(400 * std::sin(r))}};
    l.segments.resize(1);
    ShapeAdjustLine(l, 0, 1000, 1000, true, &out);
    int32_t dx = out.anchors[1].x - out.anchors[0].x, dy = out.anchors[1].y - out.anchors[0].y;
    EXPECT_EQ(c.dx == 0 ? dx : dy * c.dx - dx * c.dy, 0) << c.degrees;
    EXPECT_GT(c.dx ? dx : dy, 0) << c.degrees;
  }
}

TEST_F(EditTest, MovingTheSelectionStaysInTheArtSpace) {
  Path({C(100), 100, 50, 200, 150, 200, 200, C(100)}, PathFlag::selected);
  Path({500, 500, 600, 500});
  gDocument->selectedPathCount = 1;
  ASSERT_TRUE(MoveSelectedPaths(-300, 40));  // held where the control point at x 50 reaches 0
  EXPECT_EQ(Words(0), (std::vector<int16_t>{C(50), 140, 0, 240, 100, 240, 150, C(140)}));
  EXPECT_EQ(Words(1), (std::vector<int16_t>{500, 500, 600, 500}));
  EXPECT_FALSE(MoveSelectedPaths(-10, 0));
}

}  // namespace
