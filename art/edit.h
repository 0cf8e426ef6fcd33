// Selecting and editing the art: the hit tests of a click, a rectangle and a
// lasso against the paths' outlines, the selection flags, and the editing
// operations (Smooth Paths, Smooth Direction Points, Convert To, adding,
// deleting and moving anchors, adjusting lines and curves).
//
// Everything here works on the path store and on a view's scale; nothing
// draws, asks or takes an undo snapshot. The shell records the snapshot
// before it calls an operation that changes the art, and the image window
// draws the feedback from the shapes these functions compute.
#pragma once

#include <cstdint>
#include <vector>

#include "art/render.h"

struct PathRecord;

// --- hit testing -------------------------------------------------------------

// Art units per screen pixel in `view` (at least 1).
int32_t ArtPerScreen(const ArtView& view);
// A point of the image area (window pixels below the header band) in art
// units.
void WindowToArt(const ArtView& view, int32_t wx, int32_t wy, int32_t* ax, int32_t* ay);
// An art point in the image area (the inverse of WindowToArt).
void ArtToWindow(const ArtView& view, double ax, double ay, int32_t* wx, int32_t* wy);
// The click's reach: 5 screen pixels in art units, at least 4.
int32_t HitTolerance(const ArtView& view);
// The largest distance measure a hit may have: 600 (about 3 image pixels),
// more when the view is zoomed out.
int32_t HitLimit(const ArtView& view);

// The segment of a path nearest a point, with its distance measure.
struct SegmentHit {
  int32_t value = 9999;  // 64 x (distance in image pixels)^2, at most 9999
  int32_t segment = -1;  // 0 = the segment leaving the first anchor
  double t = 0;          // on a curve, the parameter of the nearest point
  double footX = 0, footY = 0;  // the nearest point on the segment (art units)
};
// The distance measure of the point (ax, ay) from the outline of `path`:
// segments whose box misses the point's square (tolerance on each side)
// count 9999; curves are measured on their flattening. 9999 for a path
// without points.
int32_t PathDistance(const PathRecord* path, int32_t ax, int32_t ay, int32_t tolerance, SegmentHit* hit);
// True when (ax, ay) lies inside the closed outline of `path` (even-odd rule
// over its flattening), as a filled path covers it.
bool PathCovers(const PathRecord* path, int32_t ax, int32_t ay);

// Whether any segment of `path` passes through the rectangle (art units,
// left, top, right, bottom, edges included).
bool PathTouchesRectangle(const PathRecord* path, const int32_t rect[4]);
// A filled polygon in window pixels of the visible image area: one byte a
// pixel, set inside (even-odd rule, pixel centres).
struct LassoMask {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> inside;
  bool At(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && inside[static_cast<size_t>(y) * width + x];
  }
};
void FillLassoMask(const int32_t* xy, int32_t points, LassoMask* mask);
// Whether any segment of `path`, sampled at every screen pixel of `view`,
// lies on a set pixel of the mask.
bool PathTouchesLasso(const PathRecord* path, const LassoMask& mask, const ArtView& view);

// The path a click at (ax, ay) hits in `view`, or -1. In the Preview view the
// topmost path that covers the point wins (filled closed paths cover their
// inside, others their outline's reach); in the other views the path whose
// outline is nearest, below HitLimit, the earlier one on equal measures.
// With `selectedOnly` only selected paths count.
int32_t HitPath(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, SegmentHit* hit);

// --- selection flags ----------------------------------------------------------

// Adds path `index` to the selection; with `toggle` a selected path leaves
// it instead. Returns true when the selection changed. The document's count
// of selected paths follows.
bool SelectPath(int32_t index, bool toggle);

// --- editing ------------------------------------------------------------------

// A path's geometry decoded from its point words: anchors, and for each
// segment between anchor i and i + 1 whether it is a curve and its control
// points. A closed path repeats its first anchor as its last.
struct ShapePoint {
  int32_t x, y;
};
struct ShapeSegment {
  bool curve = false;
  ShapePoint c1{0, 0}, c2{0, 0};
};
struct PathShape {
  std::vector<ShapePoint> anchors;
  std::vector<ShapeSegment> segments;  // anchors.size() - 1 of them
  bool Closed() const;
  int32_t AnchorCount() const { return static_cast<int32_t>(anchors.size()); }
};
// False when the path has no whole segment.
bool ReadPathShape(const PathRecord* path, PathShape* shape);
// Writes the shape back as point words and sets the bounds. False, with the
// path unchanged, when memory is short.
bool WritePathShape(PathRecord* path, const PathShape& shape);

// The two-point refit: the control points of the cubic from p to n that
// passes through q1 at t = 1/3 and q2 at t = 2/3, truncated to whole units.
void TwoPointRefit(const ShapePoint& p, const ShapePoint& n, double q1x, double q1y, double q2x, double q2y,
                   ShapeSegment* out);
// The point of segment `s` of the shape at parameter t (a line: linear).
void SegmentPoint(const PathShape& shape, int32_t s, double t, double* x, double* y);

// Removes anchor `index` of the shape and refits the two segments it joined
// as one curve through the points at one and two thirds of their length.
// An end anchor of a closed path is first rotated away from the end; an end
// anchor of an open path takes its end segment with it. False when the
// shape has a single segment (the path should go whole).
bool ShapeDeleteAnchor(PathShape* shape, int32_t index);
// Inserts an anchor on segment `s`: on a line at (x, y), on a curve at the
// parameter t, both halves refitted so that they follow the old curve.
void ShapeAddAnchor(PathShape* shape, int32_t s, double t, int32_t x, int32_t y);
// Moves anchor `index` (both copies of a closed path's first anchor).
void ShapeMoveAnchor(PathShape* shape, int32_t index, int32_t x, int32_t y);
// Adjust Line: segment `s` of `pressed` becomes straight and moves with the
// pointer (mx, my) perpendicular to itself; with `constrain` it turns about
// the pointer to the nearest of horizontal, vertical and 45 degrees.
void ShapeAdjustLine(const PathShape& pressed, int32_t s, int32_t mx, int32_t my, bool constrain, PathShape* out);
// Adjust Curve: segment `s` of `pressed` is reshaped to pass through the
// pointer at t = 0.5; with `circular` it becomes the arc of the circle
// through its ends and the pointer, or straight when that circle's radius
// reaches `straightRadius` art units (or the three points are in a line).
void ShapeAdjustCurve(const PathShape& pressed, int32_t s, int32_t mx, int32_t my, bool circular,
                      double straightRadius, PathShape* out);

// The selected paths, or every path when none is selected.
bool PathIsTarget(const PathRecord* path);

// Smooth Paths at level 0 (Minimum), 1 (Medium) or 2 (Maximum): removes
// anchors near the line between their neighbours, raising the tolerance
// until about 10, 20 or 29 percent of the candidates have gone. An anchor
// on the boundary shared by two paths goes from both or stays in both; one
// where three or more paths meet stays. Returns the number of anchors
// removed.
int32_t SmoothPaths(int level);
// Smooth Direction Points at level 0, 1 or 2 (angle limits 165, 150 and 135
// degrees): the two control points of a smooth joint are put on one line
// through their anchor. `changed` counts the joints moved, `total` the
// anchors of the paths worked on.
void SmoothDirectionPoints(int level, int32_t* changed, int32_t* total);
// Convert To: 0 circle, 1 oval, 2 square, 3 rectangle, fitted into each
// target path's box (circles and squares within the image). Returns the
// number of paths replaced.
int32_t ConvertPathsTo(int shape);

// The anchor nearest (ax, ay) within 2 image pixels plus 2 screen pixels:
// selected paths first, then (unless `selectedOnly`) the others. False when
// none is that near.
bool FindAnchor(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, int32_t* path, int32_t* anchor);
// The segment nearest (ax, ay) within the hit limit: selected paths first,
// then (unless `selectedOnly`) the others.
bool FindSegment(const ArtView& view, int32_t ax, int32_t ay, bool selectedOnly, int32_t* path, SegmentHit* hit);
// Deletes anchor `anchor` of path `path` with the refit; a path of a single
// segment goes whole. False when memory is short (nothing changed).
bool DeleteAnchor(int32_t path, int32_t anchor);
// Deletes every anchor of the selected paths inside the rectangle (art
// units, edges included). Returns the number deleted.
int32_t DeleteAnchorsIn(const int32_t rect[4]);
// Moves the selected paths by (dx, dy) art units, held so that their bounds
// (less the 5 units of margin) stay within 0..32767. Returns false when
// nothing moved.
bool MoveSelectedPaths(int32_t dx, int32_t dy);
// The move MoveSelectedPaths would make of (dx, dy).
void LimitSelectedMove(int32_t* dx, int32_t* dy);
