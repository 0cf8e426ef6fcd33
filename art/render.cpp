// Art rendering through the platform drawing context.
#include "art/render.h"

#include <algorithm>
#include <vector>

#include "art/flatten.h"
#include "art/pathstore.h"
#include "core/records.h"

namespace {

// Clears bit 15, the curve flag, leaving the 15-bit anchor coordinate, as AnchorWord does.
int16_t Strip(int16_t word) { return static_cast<int16_t>(word & 0x7FFF); }

// The art-to-screen mapping of one view.
struct Mapper {
  // The 16.16 zoom factors shifted right by gArtScaleShift, so that art units, which are pixels
  // times the art scale, map straight to screen pixels.
  int64_t zx, zy;
  int32_t sx, sy;
  explicit Mapper(const ArtView& v)
      : zx(v.zoomX >> gArtScaleShift), zy(v.zoomY >> gArtScaleShift), sx(v.scrollX), sy(v.scrollY) {}
  // The product is taken in 64 bits and then truncated toward zero; for example x = 1000 with zx =
  // 32768 (half size) and sx = 10 gives 500 - 10 = 490.
  int32_t X(int32_t x) const { return static_cast<int32_t>(x * zx / 65536) - sx; }
  int32_t Y(int32_t y) const { return static_cast<int32_t>(y * zy / 65536) - sy; }
};

// The rectangles are half-open, so two rectangles that only share an edge (a.right == b.left) do
// not meet.
bool Meets(const DrawRect& a, const DrawRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const DrawRect& inner, const DrawRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

DrawRect Union(const DrawRect& a, const DrawRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

DrawRect Inflate(DrawRect r, int32_t by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The pending redraw area is kept in the document record's redrawRect bytes, so it survives
// between RedrawArt calls.
DrawRect& PendingRect() { return *reinterpret_cast<DrawRect*>(gDocument->redrawRect); }

// Walks the segments of a path's point words: anchors of two words, a curve
// leaving an anchor whose x word has the curve bit, its two control points
// between the anchors.
template <typename Segment>
void ForEachSegment(const PathRecord* path, Segment segment) {
  // Fewer than two words, or no list, yields no segments. The list stays locked for the whole
  // walk, including the callbacks.
  if (path->pointCount < 2 || path->points == kNoMem) return;
  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  int n = path->pointCount;
  int i = 0;
  // A line needs words up to i+3 and a curve up to i+7, and the break below stops before a
  // cut-short curve. With n = 4 the loop gives one line segment, then stops at i = 2.
  while (i + 3 < n) {
    bool curve = (static_cast<uint16_t>(w[i]) & kCurveBit) != 0;
    int end = curve ? i + 6 : i + 2;
    if (end + 1 >= n) break;
    // Only the anchors are stripped of the flag bit; the control-point words are used as stored.
    int32_t p[4][2] = {{Strip(w[i]), Strip(w[i + 1])}, {0, 0}, {0, 0}, {Strip(w[end]), Strip(w[end + 1])}};
    if (curve) {
      p[1][0] = w[i + 2];
      p[1][1] = w[i + 3];
      p[2][0] = w[i + 4];
      p[2][1] = w[i + 5];
    }
    segment(curve, p);
    i = end;
  }
  MemUnlock(path->points);
}

// Reads words 0 and 1 without checks, so callers must first test pointCount >= 2 and that points
// is not kNoMem.
void FirstAnchor(const PathRecord* path, int32_t* x, int32_t* y) {
  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  *x = Strip(w[0]);
  *y = Strip(w[1]);
  MemUnlock(path->points);
}

void SetClipFor(DrawContext* dc, const DrawRect& r, int32_t top) {
  // The clip rectangle moves down by the header band rows, while the path coordinates stay in
  // image-area terms.
  DrawRect shifted = {r.left, r.top + top, r.right, r.bottom + top};
  dc->SetClip(&shifted);
}

}  // namespace


namespace {

// The plain inverse, truncated.
uint32_t ProcessRgb(const uint8_t cmyk[4]) {
  // Each channel is (255 - ink) x (255 - K) / 255, truncated; for example C = 100 and K = 50 gives
  // 31775 / 255 = 124.
  int w = 255 - cmyk[3];
  int r = (255 - cmyk[0]) * w / 255;
  int g = (255 - cmyk[1]) * w / 255;
  int b = (255 - cmyk[2]) * w / 255;
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace

uint32_t DisplayColor(const uint8_t cmyk[4]) {
  if (!PrintColorsOn()) {
    // The plain inverse, rounded: the color the plain rule of RgbToCmyk came from.
    int w = 255 - cmyk[3];
    // Adding 127 before the division rounds to nearest, so the same C = 100, K = 50 gives 125 here
    // against 124 when truncated.
    int r = ((255 - cmyk[0]) * w + 127) / 255;
    int g = ((255 - cmyk[1]) * w + 127) / 255;
    int b = ((255 - cmyk[2]) * w + 127) / 255;
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
  }
  uint32_t plain = ProcessRgb(cmyk);
  int r = static_cast<int>(plain >> 16), g = static_cast<int>(plain >> 8 & 0xFF), b = static_cast<int>(plain & 0xFF);
  // Changes are made only when green does not exceed red. For example, r = 200, g = 100, b = 50
  // raises g to max(88, 150) = 150, and r = 200, g = 100, b = 150 moves b to 125.
  if (g <= r) {
    if (b > r) {
      b = (b + r) / 2;
    } else if (b <= g) {
      int mix = ((r > b ? r : b) + g) / 2;
      int less = g - g / 8;
      g = less > mix ? less : mix;
    } else {
      b = (b + g) / 2;
    }
  }
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

DrawRect PathScreenRect(const PathRecord* path, const ArtView& view) {
  Mapper m(view);
  // The bounds are mapped like the anchors, then given 3 pixels of margin on the left and top and
  // 4 on the right and bottom.
  return {m.X(path->bounds[0]) - 3, m.Y(path->bounds[1]) - 3, m.X(path->bounds[2]) + 4, m.Y(path->bounds[3]) + 4};
}

int PathPenWidth(const PathRecord* path, const ArtView& view) {
  // Divides by 65536 x 720, since the weight is in tenths of a point and there are 720 tenths to
  // an inch. For example 10 (1 pt) at zoom 1.0 and 72 dpi gives 1.0 + 0.5, so 1 pixel.
  double w = path->strokeWeight * static_cast<double>(view.zoomY) * view.resolutionY / 47185920.0 + 0.5;
  return std::max(1, static_cast<int>(w));
}

void DrawPathFilled(const PathRecord* path, const ArtView& view) {
  DrawContext* dc = gDocument->drawDC;
  if (!dc || path->pointCount < 2 || path->points == kNoMem) return;
  Mapper m(view);
  // Offsets drawing by the header band; the origin is put back to 0, 0 at the end so later drawing
  // is not shifted.
  dc->SetOrigin(0, -view.top);
  dc->BeginPath();
  int32_t x0, y0;
  FirstAnchor(path, &x0, &y0);
  dc->MoveTo(m.X(x0), m.Y(y0));
  ForEachSegment(path, [&](bool curve, const int32_t (&p)[4][2]) {
    if (curve)
      dc->BezierTo(m.X(p[1][0]), m.Y(p[1][1]), m.X(p[2][0]), m.Y(p[2][1]), m.X(p[3][0]), m.Y(p[3][1]));
    else
      dc->LineTo(m.X(p[3][0]), m.Y(p[3][1]));
  });
  // An open path is neither closed nor filled, whatever its fill kind.
  bool open = (path->pathFlags & PathFlag::openPath) != 0;
  if (!open) dc->CloseFigure();
  dc->EndPath();
  int width = PathPenWidth(path, view);
  if (path->fillKind != kPaintNone && !open) {
    dc->SetBrush(DisplayColor(path->fillColor));
    if (path->strokeKind != kPaintNone) {
      dc->SetPen(DisplayColor(path->strokeColor), width);
      dc->FillAndStrokePath();
    } else {
      dc->FillPath();
    }
  } else {
    // No fill (or an open path): the stroke alone, in the stroke's color
    // when it has one.
    uint32_t color = path->strokeKind != kPaintNone ? DisplayColor(path->strokeColor)
                                                     : DisplayColor(path->fillColor);
    // The fill color is the fallback, so an open filled path still shows in its fill color.
    dc->SetPen(color, width);
    dc->StrokePath();
  }
  dc->SetOrigin(0, 0);
}

void DrawPathOutline(const PathRecord* path, const ArtView& view, const DrawRect& clip, bool currentPen) {
  DrawContext* dc = gDocument->drawDC;
  if (!dc || path->pointCount < 2 || path->points == kNoMem) return;
  Mapper m(view);
  dc->SetOrigin(0, -view.top);
  // The scroll is already subtracted in curvePoints, so the flattening gets none of its own;
  // flattenClip lets it skip the pieces outside the clip.
  flattenScrollX = flattenScrollY = 0;
  flattenClip = clip;
  // The lines first, then the curves: two pens a path rather than a pen
  // change at every segment, which cost more than the drawing on a page of
  // small type.
  for (int pass = 0; pass < 2; ++pass) {
    const bool curves = pass == 1;
    // The pen is reset for each pass and set only when the pass reaches a segment of its kind;
    // with currentPen the pen is never changed.
    bool penSet = currentPen;
    ForEachSegment(path, [&](bool curve, const int32_t (&p)[4][2]) {
      if (curve != curves) return;
      if (!penSet) {
        dc->SetPen(curve ? kOutlineCurveColor : kOutlineLineColor, 1);
        penSet = true;
      }
      if (curve) {
        // Screen points in 16.16 for the flattening, which rounds them.
        for (int k = 0; k < 4; ++k) {
          // This is the same mapping as X and Y, but kept in 16.16 without truncation: art times
          // zoom, minus scroll times 65536.
          curvePoints[k][0] = static_cast<int32_t>((p[k][0] * m.zx) - static_cast<int64_t>(m.sx) * 65536);
          curvePoints[k][1] = static_cast<int32_t>((p[k][1] * m.zy) - static_cast<int64_t>(m.sy) * 65536);
        }
        FlattenCurve(kFlattenDraw);
      } else {
        int32_t ax = m.X(p[0][0]), ay = m.Y(p[0][1]), bx = m.X(p[3][0]), by = m.Y(p[3][1]);
        // The extra pixel gives a horizontal or vertical segment a nonempty box, so that Meets can
        // accept it.
        DrawRect box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
        if (Meets(box, clip)) {
          dc->MoveTo(ax, ay);
          dc->LineTo(bx, by);
        }
      }
    });
  }
  dc->SetOrigin(0, 0);
}

void CancelArtRedraw() {
  // With the pending flag cleared, the next RedrawArt call starts a fresh redraw from path 0.
  gDocument->Clear(Flag::redrawPending);
  gDocument->redrawNextPath = -1;
}

bool RedrawArt(const DrawRect& rect, const ArtView& view) {
  DrawContext* dc = gDocument->drawDC;
  if (!dc) return false;
  DrawRect& pending = PendingRect();
  // A new redraw is started here; a pending redraw with a negative index draws nothing; a pending
  // redraw whose area grows restarts at path 0.
  if (!gDocument->Test(Flag::redrawPending)) {
    gDocument->Set(Flag::redrawPending);
    pending = rect;
    gDocument->redrawNextPath = 0;
  } else if (gDocument->redrawNextPath < 0) {
    return false;
  } else if (!Inside(rect, pending)) {
    // Paths already drawn have not been drawn in the new part: start over
    // over the whole area (the caller has put the image back under it).
    pending = Union(pending, rect);
    gDocument->redrawNextPath = 0;
  }
  if (!gDocument->Test(Flag::artOutputRunning)) {
    // The image's right and bottom edges on screen. For example imageWidth 1000 at zoom 2.0 with
    // scrollX 500 gives 1500, so the right edge is also limited by a clientWidth of 1200.
    int64_t w = static_cast<int64_t>(view.imageWidth) * view.zoomX / 65536 - view.scrollX;
    int64_t h = static_cast<int64_t>(view.imageHeight) * view.zoomY / 65536 - view.scrollY;
    pending.left = std::max(pending.left, 0);
    pending.top = std::max(pending.top, 0);
    pending.right = static_cast<int32_t>(std::min<int64_t>({pending.right, view.clientWidth, w}));
    pending.bottom = static_cast<int32_t>(std::min<int64_t>({pending.bottom, view.clientHeight, h}));
  }
  DrawRect area = pending;
  // The outline tests use an area 10 pixels wider, while the clip set on the context still limits
  // painting to the area itself.
  DrawRect clip = Inflate(area, 10);
  bool busy = gDocument->Test(Flag::busy);
  SetClipFor(dc, area, view.top);
  for (int32_t i = gDocument->redrawNextPath; i < gPathCount; ++i) {
    // When input waits, the next path index is saved and the clip is removed; the pending flag
    // stays set, so the next call resumes at that path.
    if (view.inputWaiting && view.inputWaiting()) {
      gDocument->redrawNextPath = i;
      dc->SetClip(nullptr);
      return false;
    }
    const PathRecord* path = &gPaths[i];
    DrawRect r = PathScreenRect(path, view);
    // Half the stroke width in pixels, at the image resolution without zoom. Only the part beyond
    // 4 pixels widens the rectangle; for example a weight of 100 at 300 dpi gives 20, so the
    // rectangle grows by 16.
    int32_t half = static_cast<int32_t>(path->strokeWeight * view.resolutionY / 1440.0);
    if (half > 4) r = Inflate(r, half - 4);
    if (Meets(r, area)) {
      bool selected = (path->pathFlags & PathFlag::selected) != 0;
      // Preview fills every path, Preview Selection fills only the selected ones, and all others
      // are outlined; a busy document keeps the current pen.
      if (view.viewMode == kViewPreview || (view.viewMode == kViewPreviewSelection && selected))
        DrawPathFilled(path, view);
      else
        DrawPathOutline(path, view, clip, busy);
    }
  }
  gDocument->redrawNextPath = gPathCount;
  gDocument->Clear(Flag::redrawPending);
  // The marks are drawn after every path, so that the XOR squares invert the finished drawing.
  DrawSelectionMarks(area, view);
  dc->SetClip(nullptr);
  return true;
}

void DrawSelectionMarks(const DrawRect& rect, const ArtView& view) {
  DrawContext* dc = gDocument->drawDC;
  if (!dc || gDocument->selectedPathCount <= 0 || rect.right <= rect.left || rect.bottom <= rect.top) return;
  Mapper m(view);
  // One bit per pixel of the area: anchors already marked in this pass.
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  // One byte per pixel of the area; the early return above guarantees that w and h are positive.
  std::vector<uint8_t> marked(static_cast<size_t>(w) * h, 0);
  dc->SetOrigin(0, -view.top);
  // With XOR and a white brush each square inverts the pixels under it. A second square on the
  // same pixel would undo the first, which the marked grid prevents.
  dc->SetXorMode(true);
  dc->SetBrush(0xFFFFFF);
  auto mark = [&](int32_t ax, int32_t ay) {
    int32_t x = m.X(ax), y = m.Y(ay);
    if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom) return;
    uint8_t& seen = marked[static_cast<size_t>(y - rect.top) * w + (x - rect.left)];
    if (seen) return;
    seen = 1;
    dc->BeginPath();
    dc->MoveTo(x - 2, y - 2);
    dc->LineTo(x + 2, y - 2);
    dc->LineTo(x + 2, y + 2);
    dc->LineTo(x - 2, y + 2);
    dc->CloseFigure();
    dc->EndPath();
    dc->FillPath();
  };
  int found = 0;
  // found counts every selected path, including those skipped below, so the scan ends at the last
  // selected path.
  for (int32_t i = 0; i < gPathCount && found < gDocument->selectedPathCount; ++i) {
    const PathRecord* path = &gPaths[i];
    if (!(path->pathFlags & PathFlag::selected)) continue;
    ++found;
    if (path->pointCount < 2 || !Meets(PathScreenRect(path, view), rect)) continue;
    int32_t fx, fy;
    FirstAnchor(path, &fx, &fy);
    mark(fx, fy);
    ForEachSegment(path, [&](bool, const int32_t (&p)[4][2]) {
      if (p[3][0] == fx && p[3][1] == fy) return;  // the last anchor back on the first
      mark(p[3][0], p[3][1]);
    });
  }
  dc->SetXorMode(false);
  dc->SetOrigin(0, 0);
}
