// The path body writer: one block of lines per path (paints, line weight,
// anchors with their smoothness letters, the painting operator) and the color
// comments of the document header.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "output/art_writer.h"
#include "output/stream.h"
#include "platform/platform.h"

namespace {

// The paints and weight last written in this file, so that WritePath writes a paint or weight line
// only when it changes.
uint8_t gLastFill[4];
uint8_t gLastFillKind = 0;
uint8_t gLastStroke[4];
uint8_t gLastStrokeKind = 0;
// 255 before the first path, so that any other weight is written.
uint8_t gLastWeight = 255;

// ResetPathWriter starts both paints at this black of kind kPaintBlack, so a first path in exactly
// that paint writes no paint line.
constexpr uint8_t kBlack[4] = {0, 0, 0, 255};

int16_t Strip(int16_t word) { return static_cast<int16_t>(word & 0x7FFF); }
// The curve flag sits on the x word of a segment's starting anchor.
bool CurveStarts(int16_t anchorX) { return (static_cast<uint16_t>(anchorX) & kCurveBit) != 0; }

}  // namespace

// Must run at the start of every file; otherwise the first paints would be skipped as equal to the
// last file's.
void ResetPathWriter() {
  memcpy(gLastFill, kBlack, 4);
  memcpy(gLastStroke, kBlack, 4);
  gLastFillKind = gLastStrokeKind = kPaintBlack;
  gLastWeight = 255;
}

// ORs the bytes of every path's fill and stroke color, whatever its paint kind, so a component
// counts as used if any path has it nonzero. Any cyan, magenta or yellow makes the art "Color".
// From kFormatEps3 on, the first line takes a different prefix and the custom colors follow, each
// after the first on a "%%+" line.
void WriteColorComments() {
  uint8_t used[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < gPathCount; ++i)
    for (int k = 0; k < 4; ++k) used[k] |= gPaths[i].fillColor[k] | gPaths[i].strokeColor[k];
  int16_t code = gPrefs->outputFormat;
  OutString(code >= kFormatEps3 ? "%QV3_ColorUsage: " : "%%ColorUsage: ");
  OutLine(used[0] || used[1] || used[2] ? "Color" : "Black&White");
  static const char* const kNames[] = {" Cyan", " Magenta", " Yellow", " Black"};
  OutString("%%DocumentProcessColors:");
  for (int k = 0; k < 4; ++k)
    if (used[k]) OutString(kNames[k]);
  OutLine("");
  if (code < kFormatEps3) return;
  int n = CustomColorCount();
  for (int i = 0; i < n; ++i) {
    const CustomColorEntry* e = CustomColorAt(i);
    OutString(i == 0 ? "%%CMYKCustomColor: " : "%%+ ");
    for (int k = 0; k < 4; ++k) OutFraction(e->color[k]);
    OutString("(");
    OutString(e->name);
    OutLine(")");
  }
}

// Black is written as a gray level of 255 minus the K byte, so full black (255) gives 0. A kind
// not handled here writes nothing, but WritePath has already recorded it as the last paint.
void WritePaint(int role, int kind, int customIndex, int tint, const uint8_t color[4]) {
  const char* op;
  switch (kind) {
    case kPaintWhite:
      OutLine(role == 0 ? "1 g" : "1 G");
      return;
    case kPaintBlack:
      OutFraction(static_cast<uint8_t>(255 - color[3]));
      OutLine(role == 0 ? "g" : "G");
      return;
    case kPaintProcess:
      op = role == 0 ? "k" : "K";
      break;
    case kPaintCustom: {
      const CustomColorEntry* e = CustomColorAt(customIndex);
      // A custom paint whose entry is gone (deleted, or never made because
      // the list was full) is written as the path's own process color.
      if (gPrefs->outputFormat >= kFormatEps3 && e) {
        for (int k = 0; k < 4; ++k) OutFraction(e->color[k]);
        OutString("(");
        OutString(e->name);
        OutString(") ");
        // The tint goes out inverted, as 255 minus the tint, the same way the gray level is.
        OutFraction(static_cast<uint8_t>(255 - tint));
        OutLine(role == 0 ? "x" : "X");
        return;
      }
      op = role == 0 ? "k" : "K";
      break;
    }
    default:
      return;
  }
  for (int k = 0; k < 4; ++k) OutFraction(color[k]);
  OutLine(op);
}

// A zero-length offset is never smooth. Otherwise the angle between the two offsets is taken in
// degrees, and the anchor counts as smooth when that angle is within 10 of 180. For example, in
// (-10, 0) and out (10, 0) differ by 180, which is smooth.
bool SmoothAnchor(int32_t inX, int32_t inY, int32_t outX, int32_t outY) {
  if ((inX == 0 && inY == 0) || (outX == 0 && outY == 0)) return false;
  double angle = fabs(atan2(static_cast<double>(inY), static_cast<double>(inX)) -
                      atan2(static_cast<double>(outY), static_cast<double>(outX))) *
                 57.29577951;
  return angle > 170 && angle < 190;
}

char PaintingOperator(const PathRecord* path) {
  if (path->pointCount <= 0 || path->points == kNoMem) return 0;
  bool open = (path->pathFlags & PathFlag::openPath) != 0;
  if (path->fillKind != kPaintNone && !open) return path->strokeKind != kPaintNone ? 'b' : 'f';
  return path->strokeKind != kPaintNone ? 'S' : 0;
}

void WritePath(const PathRecord* path) {
  const char op[2] = {PaintingOperator(path), 0};
  if (op[0] == 0) return;
  // The fill paint is skipped for a stroke-only path, and the stroke paint and weight for a
  // fill-only one. A weight of 15 tenths is written "1.5 w".
  if (op[0] != 'S' && (memcmp(path->fillColor, gLastFill, 4) != 0 || path->fillKind != gLastFillKind)) {
    memcpy(gLastFill, path->fillColor, 4);
    gLastFillKind = path->fillKind;
    WritePaint(0, path->fillKind, path->fillCustom, path->fillTint, path->fillColor);
  }
  if (op[0] != 'f') {
    if (memcmp(path->strokeColor, gLastStroke, 4) != 0 || path->strokeKind != gLastStrokeKind) {
      memcpy(gLastStroke, path->strokeColor, 4);
      gLastStrokeKind = path->strokeKind;
      WritePaint(1, path->strokeKind, path->strokeCustom, path->strokeTint, path->strokeColor);
    }
    if (path->strokeWeight != gLastWeight) {
      gLastWeight = path->strokeWeight;
      char text[16];
      snprintf(text, sizeof text, "%d.%d w", gLastWeight / 10, gLastWeight % 10);
      OutLine(text);
    }
  }
  // A grouped path is enclosed in "u" and "U" lines.
  bool grouped = (path->pathFlags & PathFlag::grouped) != 0;
  if (grouped) OutLine("u");

  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  int n = path->pointCount;
  int16_t startX = Strip(w[0]), startY = Strip(w[1]);
  OutCoord(startX, 0);
  OutCoord(startY, 1);
  OutLine("m");
  int i = 0;  // index of the segment's starting anchor
  while (i + 2 < n) {
    bool curve = CurveStarts(w[i]);
    int end = curve ? i + 6 : i + 2;
    if (end + 1 >= n) break;  // a truncated segment is not written
    int32_t inX, inY;
    // The incoming reference is the second control point for a curve and the segment's starting
    // anchor for a line.
    if (curve) {
      OutCoord(w[i + 2], 0);
      OutCoord(w[i + 3], 1);
      OutCoord(w[i + 4], 0);
      OutCoord(w[i + 5], 1);
      inX = w[i + 4];
      inY = w[i + 5];
    } else {
      inX = Strip(w[i]);
      inY = Strip(w[i + 1]);
    }
    int16_t ax = Strip(w[end]), ay = Strip(w[end + 1]);
    int32_t outX, outY;
    // The outgoing reference is the next segment's first control point, or its end anchor for a
    // line. At the last anchor of a path that returns to its start, it wraps to the first segment,
    // which n >= 4 guarantees exists. Otherwise it is the anchor itself, whose zero offset makes
    // the anchor a corner.
    if (end + 3 < n) {
      // A segment starts here: a curve's first control point, or the next anchor.
      outX = CurveStarts(w[end]) ? w[end + 2] : Strip(w[end + 2]);
      outY = CurveStarts(w[end]) ? w[end + 3] : Strip(w[end + 3]);
    } else if (ax == startX && ay == startY && n >= 4) {
      outX = CurveStarts(w[0]) ? w[2] : Strip(w[2]);
      outY = CurveStarts(w[0]) ? w[3] : Strip(w[3]);
    } else {
      outX = ax;
      outY = ay;
    }
    OutCoord(ax, 0);
    OutCoord(ay, 1);
    bool smooth = SmoothAnchor(inX - ax, inY - ay, outX - ax, outY - ay);
    // Lowercase marks a smooth anchor, uppercase a corner. For example, the middle anchor of (0,0)
    // to (10,0) to (20,0) gives "l".
    OutLine(curve ? (smooth ? "c" : "C") : (smooth ? "l" : "L"));
    i = end;
  }
  MemUnlock(path->points);
  OutLine(op);
  if (grouped) OutLine("U");
}
