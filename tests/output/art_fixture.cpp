/*
 * Builds small test art in the global path store, masks and splits saved EPS text, and turns EPS,
 * SVG and PDF files into RGB rasters. Rasters come from Ghostscript, rsvg-convert or pdftoppm, run
 * through a shell, whose binary PPM output in the given folder is then parsed. StartArtPath opens
 * a path at the pen position, AddPathLine and AddPathCurve extend it, and PaintArtPath writes
 * paint into the record by index. Renderings are compared by RenderMismatches after box averaging,
 * or reduced to shapes by Darkest. ArtTest resets the path store and custom colors around each
 * test.
 */
#include "tests/output/art_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "core/records.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"

namespace {

// Splits a 32-bit value into four bytes, most significant first, so 0xCCMMYYKK lands as C, M, Y, K
// in dst[0..3]; e.g. 0x000000FF gives 0, 0, 0, 255.
void Color(uint8_t* dst, uint32_t v) {
  dst[0] = static_cast<uint8_t>(v >> 24);
  dst[1] = static_cast<uint8_t>(v >> 16);
  dst[2] = static_cast<uint8_t>(v >> 8);
  dst[3] = static_cast<uint8_t>(v);
}

}  // namespace

// The pen globals hold the start point for BeginPath, and the result is gPathCount - 1, the last
// path after BeginPath, which is the index PaintArtPath and the fixtures use.
int StartArtPath(double x, double y) {
  penX = x;
  penY = y;
  BeginPath(PathPaint{});
  return gPathCount - 1;
}

// Only kinds, color bytes, weight and flags are written; fillCustom and strokeCustom are left
// alone, so callers set them afterwards. Both tints are reset to 255, so a tint such as 128 must
// be set after this call.
void PaintArtPath(int index, const ArtPaint& p) {
  PathRecord* r = &gPaths[index];
  r->fillKind = p.fillKind;
  Color(r->fillColor, p.fill);
  r->strokeKind = p.strokeKind;
  Color(r->strokeColor, p.stroke);
  r->strokeWeight = p.weight;
  r->pathFlags = p.flags;
  r->fillTint = r->strokeTint = 255;
}

// Four lines after the start point bring the pen back to (left, top), so the outline carries five
// points and closes explicitly; it is open only if paint.flags says so.
int ArtRect(double left, double top, double right, double bottom, const ArtPaint& paint) {
  int i = StartArtPath(left, top);
  AddPathLine(right, top);
  AddPathLine(right, bottom);
  AddPathLine(left, bottom);
  AddPathLine(left, top);
  PaintArtPath(i, paint);
  return i;
}

// The date line runs up to the next CR. If no CR follows, the replacement reaches the end of the
// text, because replace clamps the count. Text without the comment comes back unchanged.
std::string MaskDate(const std::string& text) {
  std::string out = text;
  size_t at = out.find("%%CreationDate: ");
  if (at == std::string::npos) return out;
  size_t end = out.find('\r', at);
  return out.replace(at, end - at, "%%CreationDate: X");
}

// Only CR splits, and a LF stays inside its line. An empty line between two CRs is kept, but a
// final CR adds no empty line: "a\r\rb\r" gives "a", "", "b".
std::vector<std::string> SplitCr(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Pixels lie row by row, three bytes each, so x and y must lie inside the raster. For (2, 1) in a
// raster 4 wide, the pixel starts at byte (1 * 4 + 2) * 3 = 18.
uint32_t Raster::At(int x, int y) const {
  size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
}

// With stderr folded into stdout, the log holds both streams. The result is -1 when the pipe
// cannot open, otherwise pclose's status, which is 0 only for a normal exit with code 0.
int RunCommand(const std::string& command, std::string* output) {
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  std::string text;
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  int status = pclose(pipe);
  if (output) *output = text;
  return status;
}

// Only binary P6 with maxval 255 is accepted. A '#' comment is skipped to its newline, and a
// comment without a newline fails the read.
bool ReadPpm(const std::string& path, Raster* out) {
  std::string bytes = ReadFileBytes(path);
  // The header: magic, width, height, maxval, with "#" comment lines between.
  size_t at = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4 && at < bytes.size()) {
    if (bytes[at] == '#') {
      at = bytes.find('\n', at);
      if (at == std::string::npos) return false;
      ++at;
    } else if (isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      size_t end = at;
      while (end < bytes.size() && !isspace(static_cast<unsigned char>(bytes[end]))) ++end;
      fields.push_back(bytes.substr(at, end - at));
      at = end;
    }
  }
  // Exactly one whitespace byte follows maxval, so at moves once rather than over all whitespace,
  // because the first pixel bytes may themselves have whitespace values.
  if (fields.size() < 4) return false;
  ++at;  // the single blank after maxval
  std::string magic = fields[0];
  // Width and height are stored in out before the magic and maxval checks, so a rejected file can
  // still change them.
  out->width = atoi(fields[1].c_str());
  out->height = atoi(fields[2].c_str());
  int maxval = atoi(fields[3].c_str());
  if (magic != "P6" || maxval != 255) return false;
  // Needs width * height * 3 bytes after the header: a 64 x 32 image needs 6144. Extra trailing
  // bytes are ignored, and fewer fail the read.
  size_t size = static_cast<size_t>(out->width) * out->height * 3;
  if (bytes.size() < at + size) return false;
  out->rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

bool RenderEps(const std::string& eps, const std::string& dir, Raster* out, std::string* log, int dpi) {
  std::string ppm = dir + "render.ppm";
  // Ghostscript crops only files whose first line it knows as EPS, and ours
  // carries the drawing program's own header line; so the page is set to the
  // bounding box as well, which renders the same pixels. Fast color turns
  // CMYK into RGB by the plain formula rather than through color profiles.
  // Above 72 dpi the edges are smoothed, as the other renderers do.
  std::string text = ReadFileBytes(eps);
  size_t box = text.find("%%BoundingBox:0 0 ");
  // The box must start at 0 0 and have no blank after the colon, or the search fails and nothing
  // is run.
  if (box == std::string::npos) return false;
  int w = 0, h = 0;
  // In the sscanf format "%%" matches one '%', so the pattern reads the two integers after
  // "%%BoundingBox:0 0 ".
  if (sscanf(text.c_str() + box, "%%%%BoundingBox:0 0 %d %d", &w, &h) != 2) return false;
  // The page is w x h points; at dpi the raster is w * dpi / 72 pixels wide, so a 64 x 32 box
  // gives 64 x 32 pixels at 72 dpi and 128 x 64 at 144.
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dUseFastColor -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
                    std::to_string(w) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(h) +
                    (dpi > 72 ? " -dGraphicsAlphaBits=4" : "") + " -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                    " -sOutputFile='" + ppm + "' '" + eps + "'";
  // A nonzero exit returns before reading, so a render.ppm left by an earlier call is never taken
  // for this one.
  if (RunCommand(cmd, log) != 0) return false;
  return ReadPpm(ppm, out);
}

bool RenderSvg(const std::string& svg, const std::string& dir, Raster* out, std::string* log, int dpi) {
  std::string ppm = dir + "render-svg.ppm";
  std::string d = std::to_string(dpi);
  std::string png = dir + "render-svg.png";
  // The PNG is rendered at dpi in both directions over white, and the && keeps pngtopnm from
  // running after a failed render.
  std::string cmd = "rsvg-convert -d " + d + " -p " + d + " -b white -o '" + png + "' '" + svg + "' && pngtopnm '" +
                    png + "' > '" + ppm + "'";
  if (RunCommand(cmd, log) != 0) return false;
  return ReadPpm(ppm, out);
}

bool RenderPdf(const std::string& pdf, const std::string& dir, Raster* out, std::string* log, int dpi) {
  std::string prefix = dir + "render-pdf";
  // With -singlefile pdftoppm writes the first page to the prefix plus ".ppm", without a page
  // number, which is the name read below.
  std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + prefix + "'";
  if (RunCommand(cmd, log) != 0) return false;
  return ReadPpm(prefix + ".ppm", out);
}

namespace {

// Each channel of a raster averaged over the 5 x 5 pixels around each pixel
// (fewer at the borders), through a summed-area table.
std::vector<double> BoxMeans(const Raster& r) {
  // For each channel a (w + 1) x (h + 1) summed-area table is rebuilt. Row 0 and column 0 are
  // never written and stay zero, so sums at (x, y) totals all pixels above and left of (x, y).
  const int w = r.width, h = r.height, radius = 2;
  std::vector<double> means(static_cast<size_t>(w) * h * 3);
  std::vector<int64_t> sums(static_cast<size_t>(w + 1) * (h + 1));
  for (int c = 0; c < 3; ++c) {
    for (int y = 0; y < h; ++y) {
      int64_t row = 0;
      for (int x = 0; x < w; ++x) {
        row += r.rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
        sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sums[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
      }
    }
    auto at = [&](int x, int y) { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The window is clamped to the raster, and the divisor is the clamped area: a corner pixel
        // averages 3 x 3 = 9 pixels, an inner one 25.
        int x0 = std::max(0, x - radius), x1 = std::min(w, x + radius + 1);
        int y0 = std::max(0, y - radius), y1 = std::min(h, y + radius + 1);
        int64_t sum = at(x1, y1) - at(x1, y0) - at(x0, y1) + at(x0, y0);
        means[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<double>(sum) / ((x1 - x0) * (y1 - y0));
      }
  }
  return means;
}

}  // namespace

// Pixels are counted, not channels: the break stops at the first channel off by more than
// tolerance. With tolerance 8, means 100 and 108 agree but 100 and 109 do not.
int RenderMismatches(const Raster& a, const Raster& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return -1;
  std::vector<double> ma = BoxMeans(a), mb = BoxMeans(b);
  int count = 0;
  for (size_t i = 0; i < ma.size(); i += 3)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(ma[i + c] - mb[i + c]) > tolerance) {
        ++count;
        break;
      }
  return count;
}

// Works on a copy; for RGB (200, 30, 90) all three channels become 30.
Raster Darkest(const Raster& r) {
  Raster d = r;
  for (size_t i = 0; i + 2 < d.rgb.size(); i += 3) d.rgb[i] = d.rgb[i + 1] = d.rgb[i + 2] = std::min({d.rgb[i], d.rgb[i + 1], d.rgb[i + 2]});
  return d;
}

// Shifts 0, 8 and 16 cover blue, green and red of 0xRRGGBB, and the top byte is ignored. A
// difference of exactly tolerance still passes.
bool Near(uint32_t color, uint32_t expected, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = static_cast<int>((color >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
    if (abs(a - b) > tolerance) return false;
  }
  return true;
}

// When the path store reset fails, ASSERT_TRUE stops the setup with a fatal failure, so the test
// body does not run.
void ArtTest::SetUp() {
  TessTest::SetUp();
  ClearCustomColors();
  ASSERT_TRUE(ResetPathStore().ok());
}

// Runs in reverse order of SetUp: paths and custom colors go before the base fixture's TearDown.
void ArtTest::TearDown() {
  DeleteAllPaths();
  ClearCustomColors();
  TessTest::TearDown();
}

void ArtTest::Image(int width, int height, double dpi) {
  MakeBitmapImage(width, height, dpi);
  // The name reaches the EPS %%Title comment as "(art.eps)"; docName must hold at least 9 bytes.
  strcpy(gImage->docName, "art.eps");
}

void ArtTest::EveryPaintArt() {
  Image(128, 96, 72);
  // The custom color table is emptied first, so "Red" becomes entry 0, the index fillCustom and
  // strokeCustom take below.
  ASSERT_TRUE(SetCustomColors(nullptr, 0));
  CustomColorEntry* red = NewColorEntry();
  strcpy(red->name, "Red");
  // Entries 1 and 2 of the color are the magenta and yellow bytes; the others stay as
  // NewColorEntry returned them.
  red->color[1] = red->color[2] = 255;
  // The fields in order are fill kind, fill 0xCCMMYYKK, stroke kind, stroke, weight in tenths of a
  // point, and flags. 0x000000FF is full black.
  ArtRect(4, 4, 40, 40, {kPaintBlack, 0x000000FF, 0, 0, 10, 0});
  ArtRect(12, 12, 32, 32, {kPaintWhite, 0, 0, 0, 10, 0});  // a hole painted over
  // Fill at half black (K = 0x80) and a pure cyan stroke of weight 40, 4 points.
  ArtRect(48, 4, 84, 40, {kPaintBlack, 0x00000080, kPaintProcess, 0xFF000000, 40, 0});
  ArtRect(92, 4, 124, 40, {kPaintProcess, 0x0000FF00, 0, 0, 10, 0});
  // The custom fill's bytes here are Red at half (0x80 magenta and yellow). Index 0 and tint 128
  // go on the record afterwards, because PaintArtPath writes no index and sets tints to 255.
  int half = ArtRect(4, 52, 40, 88, {kPaintCustom, 0x00808000, 0, 0, 10, 0});
  gPaths[half].fillCustom = 0;
  gPaths[half].fillTint = 128;
  // One curve then one line, left open by the openPath flag, with no fill and a custom stroke of
  // weight 30, 3 points; strokeCustom is set afterwards for the same reason as the fill above.
  int open = StartArtPath(52, 56);
  AddPathCurve(60, 96, 76, 40, 84, 84);
  AddPathLine(120, 56);
  PaintArtPath(open, {kPaintNone, 0, kPaintCustom, 0x00FFFF00, 30, PathFlag::openPath});
  gPaths[open].strokeCustom = 0;
}
