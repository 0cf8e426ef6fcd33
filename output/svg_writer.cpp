// The SVG writer: the art as one SVG 1.1 document, one <path> element per
// path in drawing order. The page is the EPS bounding box in points; every
// coordinate is the EPS one in tenths of a point, measured down from the top
// of the page instead of up from its bottom, so both files draw the same art.
#include <cstdio>

#include "art/pathstore.h"
#include "art/render.h"
#include "engine/custom_colors.h"
#include "output/art_writer.h"
#include "output/stream.h"
#include "output/svg_pdf_writers.h"
#include "platform/platform.h"

namespace {

void Text(const char* text) { OutString(text); }

// The page height in the units coordinates are written in (CoordUnits): a
// y coordinate's distance from the top is this minus its distance from the
// bottom.
int64_t PageTopUnits() { return static_cast<int64_t>(gPageHeight) * (CoordDecimals() > 1 ? 100 : 10); }

void Point(int16_t x, int16_t y) {
  OutCoordUnits(CoordUnits(x, 0));
  OutCoordUnits(PageTopUnits() - CoordUnits(y, 1));
}

// A custom color's name as attribute text. Design note: names are bytes of
// the program's 8-bit character set, taken here as Latin-1; control bytes,
// which XML cannot carry at all, become U+FFFD.
void AttributeText(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    char ref[12];
    switch (*p) {
      case '&': Text("&amp;"); continue;
      case '<': Text("&lt;"); continue;
      case '>': Text("&gt;"); continue;
      case '"': Text("&quot;"); continue;
      default: break;
    }
    if (*p < 0x20 || *p >= 0x7F) {
      snprintf(ref, sizeof ref, "&#x%X;", *p < 0x20 ? 0xFFFDu : *p);
      Text(ref);
    } else {
      OutWrite(p, 1);
    }
  }
}

// The process color a paint shows (its custom color's entry at its tint, or
// its own color) into `cmyk`; the custom color's entry, or null.
const CustomColorEntry* PaintColor(int kind, int customIndex, int tint, const uint8_t color[4], uint8_t cmyk[4]) {
  for (int k = 0; k < 4; ++k) cmyk[k] = color[k];
  const CustomColorEntry* custom = kind == kPaintCustom ? CustomColorAt(customIndex) : nullptr;
  switch (kind) {
    case kPaintWhite:
      cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = 0;
      break;
    case kPaintBlack:  // a gray: only K counts
      cmyk[0] = cmyk[1] = cmyk[2] = 0;
      break;
    case kPaintCustom:
      // The entry's color at the path's tint, as the EPS file paints it; a
      // path whose entry is gone keeps its own process color.
      if (custom)
        for (int k = 0; k < 4; ++k) cmyk[k] = static_cast<uint8_t>(custom->color[k] * tint / 255);
      break;
    default:
      break;
  }
  return custom;
}

// One paint as attributes: `role` is "fill" or "stroke".
void Paint(const char* role, int kind, int customIndex, int tint, const uint8_t color[4]) {
  uint8_t cmyk[4];
  const CustomColorEntry* custom = PaintColor(kind, customIndex, tint, color, cmyk);
  char text[64];
  snprintf(text, sizeof text, " %s=\"#%06x\"", role, DisplayColor(cmyk));
  Text(text);
  if (!custom) return;
  snprintf(text, sizeof text, " data-%s-color=\"", role);
  Text(text);
  AttributeText(custom->name);
  Text("\"");
  if (tint != 255) {
    snprintf(text, sizeof text, " data-%s-tint=\"%d\"", role, (tint * 100 + 127) / 255);
    Text(text);
  }
}

// A filled path stroked with the thinnest line in its fill's own color: the
// stroke adds nothing but the seam it closes between areas that meet on one
// boundary (the areas of a color conversion; with custom colors the fill is
// the custom color and the stroke its process color). A stroke in a custom
// color other than the fill's is a paint of its own and stays.
bool SeamStroke(const PathRecord* path) {
  if (path->strokeWeight != 0) return false;
  uint8_t fill[4], stroke[4];
  const CustomColorEntry* f = PaintColor(path->fillKind, path->fillCustom, path->fillTint, path->fillColor, fill);
  const CustomColorEntry* s = PaintColor(path->strokeKind, path->strokeCustom, path->strokeTint, path->strokeColor, stroke);
  if (s && (s != f || path->fillTint != path->strokeTint)) return false;
  return DisplayColor(fill) == DisplayColor(stroke);
}

}  // namespace

void WriteSvgHeader() {
  char text[256];
  Text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  snprintf(text, sizeof text,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%dpt\" height=\"%dpt\" "
           "viewBox=\"0 0 %d %d\"",
           gPageWidth, gPageHeight, gPageWidth, gPageHeight);
  Text(text);
  // The painting state that the EPS setup establishes.
  Text(" fill-rule=\"nonzero\" stroke-linecap=\"square\" stroke-linejoin=\"miter\" stroke-miterlimit=\"2\">\n");
}

void WriteSvgPath(const PathRecord* path) {
  char op = PaintingOperator(path);
  if (op == 0) return;
  const int16_t* w = static_cast<const int16_t*>(MemLock(path->points));
  Text("<path d=\"M");
  Point(AnchorWord(w[0]), AnchorWord(w[1]));
  PathSegment s;
  for (int at = 0; NextPathSegment(w, path->pointCount, &at, &s);) {
    if (s.curve) {
      Text("C");
      Point(s.c1x, s.c1y);
      Point(s.c2x, s.c2y);
    } else {
      Text("L");
    }
    Point(s.x, s.y);
  }
  MemUnlock(path->points);
  if (op != 'S') Text("Z");
  Text("\"");
  if (op == 'S') {
    Text(" fill=\"none\"");
  } else {
    Paint("fill", path->fillKind, path->fillCustom, path->fillTint, path->fillColor);
  }
  if (op == 'b' && SeamStroke(path)) {
    // Design note: areas that share their boundaries are written as fills
    // alone with crisp edges. The EPS file strokes each with the thinnest
    // line, one device pixel, to close the seams an anti-aliasing renderer
    // leaves where two fills meet on one edge (each edge pixel is blended
    // once with each fill, so the paper shows through). SVG has no thinnest
    // line: a width of one, even non-scaling, is half a pixel outward on
    // every side, and rsvg-convert's PDF makes it a point that Ghostscript
    // draws two pixels wide, thickening thin letters. Crisp edges ask the
    // renderer to fill each pixel whose centre lies inside, so fills that
    // meet on one edge take every pixel between them exactly once: no seam,
    // nothing fattened, at every zoom. The price is edges without
    // anti-aliasing on these paths alone; a renderer that ignores the hint
    // anti-aliases the fills and shows the paper faintly where two areas
    // that no enclosing area lies under meet.
    Text(" shape-rendering=\"crispEdges\"/>\n");
    return;
  }
  if (op != 'f') {
    Paint("stroke", path->strokeKind, path->strokeCustom, path->strokeTint, path->strokeColor);
    if (path->strokeWeight == 0) {
      // Design note: a zero weight is the thinnest line the device can draw;
      // SVG 1.1 has no such width, so the line is one device pixel wide where
      // the viewer knows non-scaling strokes, one point elsewhere.
      Text(" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"");
    } else {
      char text[40];
      int weight = path->strokeWeight;
      if (weight % 10 != 0) {
        snprintf(text, sizeof text, " stroke-width=\"%d.%d\"", weight / 10, weight % 10);
      } else {
        snprintf(text, sizeof text, " stroke-width=\"%d\"", weight / 10);
      }
      Text(text);
    }
  }
  Text("/>\n");
}

void WriteSvgTrailer() { Text("</svg>\n"); }
