// The enhanced metafile writer: the records of a small art byte by byte,
// and every metafile converted by emf2svg-conv and rendered by rsvg-convert
// against the rendering of the SVG file of the same art.
#include <cmath>
#include <cstring>

#include "core/records.h"
#include "engine/conversion.h"
#include "engine/settings.h"
#include "output/art_writer.h"
#include "output/metafile_writer.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"
#include "shell/document.h"
#include "tests/output/art_fixture.h"

namespace {

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}
int32_t I32(const std::string& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }
int16_t I16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

struct Record {
  uint32_t type;
  size_t at;  // offset in the file
  uint32_t size;
};

// The file's records, walked by their sizes; every size is checked.
std::vector<Record> Records(const std::string& b) {
  std::vector<Record> list;
  for (size_t at = 0; at + 8 <= b.size();) {
    Record r{U32(b, at), at, U32(b, at + 4)};
    EXPECT_EQ(r.size % 4, 0u) << "record at " << at;
    EXPECT_GE(r.size, 8u) << "record at " << at;
    EXPECT_LE(at + r.size, b.size()) << "record at " << at;
    if (r.size < 8 || at + r.size > b.size()) break;
    list.push_back(r);
    at += r.size;
  }
  return list;
}

class MetafileTest : public ArtTest {
 protected:
  std::string Save(const std::string& name = "art.emf") {
    std::string path = PathIn(name);
    gPrefs->outputFormat = kFormatMetafile;
    EXPECT_EQ(SaveArt(path.c_str(), 0), Done());
    return path;
  }

  // The art as SVG rendered by rsvg-convert, and as a metafile converted by
  // emf2svg-conv to the same pixel size and rendered by rsvg-convert, both
  // at 144 dpi, cut to the image (the SVG page is the padded row's width).
  void ExpectSameRendering() {
    const int dpi = 144;
    gPrefs->outputFormat = kFormatSvg;
    std::string svgPath = PathIn("art.svg");
    ASSERT_EQ(SaveArt(svgPath.c_str(), 0), Done());
    Raster svg, emf;
    std::string log;
    ASSERT_TRUE(RenderSvg(svgPath, Dir(), &svg, &log, dpi)) << log;
    std::string emfPath = Save();
    int w = static_cast<int>(std::lround(gImage->width * dpi / gImage->resolutionX));
    int h = static_cast<int>(std::lround(gImage->height * dpi / gImage->resolutionY));
    std::string cmd = "cd '" + Dir() + "' && emf2svg-conv -w " + std::to_string(w) + " -h " + std::to_string(h) +
                      " -i '" + emfPath + "' -o emf.svg && rsvg-convert -b white emf.svg -o emf.png && " +
                      "pngtopnm emf.png > emf.ppm";
    ASSERT_EQ(RunCommand(cmd, &log), 0) << log;
    ASSERT_TRUE(ReadPpm(PathIn("emf.ppm"), &emf));
    // emf2svg sizes the drawing by the inclusive bounds, a pixel short.
    EXPECT_GE(emf.width, w - 1);
    EXPECT_GE(emf.height, h - 1);
    Raster a = Cut(svg, w - 2, h - 2), b = Cut(emf, w - 2, h - 2);
    // Both renderers smooth edges their own way: a pixel's 5 x 5 mean may
    // differ by up to 40 of 255 in a channel along an edge (the metafile's
    // coordinates are whole art units, the SVG's tenths of a point); a
    // shape missing, moved, miscolored or of another weight differs more,
    // over many pixels.
    EXPECT_EQ(RenderMismatches(a, b, 40), 0);
  }

  // Round trip: our own player opens the metafile as a new image, drawn at
  // 300 dpi over the frame; it matches the SVG file of the same art
  // rendered by rsvg-convert at 300 dpi. The player inks whole pixels where
  // rsvg smooths edges: along an edge one pixel in five of a 5 x 5 mean
  // differs, by up to half of 255; the same 40 of 255 as above holds.
  void ExpectPlayedAsTheSvgFile() {
    const int dpi = 300;
    gPrefs->outputFormat = kFormatSvg;
    std::string svgPath = PathIn("art.svg");
    ASSERT_EQ(SaveArt(svgPath.c_str(), 0), Done());
    Raster svg;
    std::string log;
    ASSERT_TRUE(RenderSvg(svgPath, Dir(), &svg, &log, dpi)) << log;
    int w = static_cast<int>(std::lround(gImage->width * dpi / gImage->resolutionX));
    int h = static_cast<int>(std::lround(gImage->height * dpi / gImage->resolutionY));
    std::string emfPath = Save("played.emf");
    CloseDocument();
    DeleteAllPaths();
    CopyName(gImage->path, emfPath.c_str());
    CopyName(gImage->docName, emfPath.c_str());
    gImage->sourceType = static_cast<int16_t>(SourceTypeFromName(gImage->path));
    ASSERT_TRUE(OpenDocument(nullptr).ok());
    ASSERT_EQ(storeSamples, 3);
    EXPECT_NEAR(gImage->width, w, 1);
    EXPECT_NEAR(gImage->height, h, 1);
    EXPECT_EQ(gImage->resolutionX, dpi);
    Raster played;
    played.width = gImage->width;
    played.height = gImage->height;
    for (int y = 0; y < played.height; ++y)
      played.rgb.insert(played.rgb.end(), SampleRow(y), SampleRow(y) + static_cast<size_t>(played.width) * 3);
    int cw = std::min(w, played.width) - 1, ch = std::min(h, played.height) - 1;
    EXPECT_EQ(RenderMismatches(Cut(svg, cw, ch), Cut(played, cw, ch), 40), 0);
    CloseDocument();
  }

  static Raster Cut(const Raster& r, int w, int h) {
    Raster c;
    c.width = std::min(w, r.width);
    c.height = std::min(h, r.height);
    for (int y = 0; y < c.height; ++y)
      c.rgb.insert(c.rgb.end(), r.rgb.begin() + static_cast<std::ptrdiff_t>(y) * r.width * 3,
                   r.rgb.begin() + (static_cast<std::ptrdiff_t>(y) * r.width + c.width) * 3);
    return c;
  }
};

TEST_F(MetafileTest, FrameIsTheImageInHundredthsOfAMillimetre) {
  struct Case {
    int16_t width, height;
    double resolutionX, resolutionY;
    int32_t right, bottom;
  } const cases[] = {
      {2400, 3000, 300, 300, 20320, 25400},
      {64, 32, 72, 72, 2257, 1128},  // truncated
      {100, 100, 0, 0, 3527, 3527},  // no resolution: 72 pixels per inch
      {300, 300, 300, 150, 2540, 5080},
  };
  for (const Case& c : cases) {
    gImage->width = c.width;
    gImage->height = c.height;
    gImage->resolutionX = c.resolutionX;
    gImage->resolutionY = c.resolutionY;
    int32_t right = 0, bottom = 0;
    MetafileFrame(&right, &bottom);
    EXPECT_EQ(right, c.right) << c.width;
    EXPECT_EQ(bottom, c.bottom) << c.width;
  }
}

TEST_F(MetafileTest, RecordsOfASmallArt) {
  // 64 x 32 pixels at 72 dpi, 256 art units a pixel: a red square stroked
  // cyan one point wide, an open black line ending in a curve, and a path
  // without paint, which draws nothing.
  Image(64, 32, 72);
  strcpy(gImage->path, "scans/page one.tif");
  ArtRect(8, 8, 24, 24, {kPaintProcess, 0x00FFFF00, kPaintProcess, 0xFF000000, 10, 0});
  int open = StartArtPath(8, 28);
  AddPathLine(24, 28);
  AddPathCurve(28, 20, 32, 30, 36, 28);
  PaintArtPath(open, {kPaintNone, 0, kPaintBlack, 0x000000FF, 20, PathFlag::openPath});
  int none = StartArtPath(1, 1);
  AddPathLine(2, 2);
  PaintArtPath(none, {kPaintNone, 0, kPaintNone, 0, 10, 0});
  std::string b = ReadFileBytes(Save());
  std::vector<Record> r = Records(b);

  // The header.
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0].type, 1u);
  EXPECT_EQ(U32(b, 40), 0x464D4520u) << "signature";
  EXPECT_EQ(U32(b, 44), 0x10000u) << "version";
  EXPECT_EQ(U32(b, 48), b.size()) << "bytes";
  EXPECT_EQ(U32(b, 52), r.size()) << "records";
  EXPECT_EQ(U32(b, 56) & 0xFFFF, 3u) << "handles";
  const int32_t bounds[4] = {I32(b, 8), I32(b, 12), I32(b, 16), I32(b, 20)};
  const int32_t frame[4] = {I32(b, 24), I32(b, 28), I32(b, 32), I32(b, 36)};
  EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{0, 0, 16383, 8191}));
  EXPECT_EQ(std::vector<int32_t>(frame, frame + 4), (std::vector<int32_t>{0, 0, 2257, 1128}));
  // The reference device: whole millimetres, pixels at 256 units a pixel of
  // 1/72 inch.
  EXPECT_EQ(I32(b, 80), 23);
  EXPECT_EQ(I32(b, 84), 12);
  EXPECT_EQ(I32(b, 72), 16690);  // 23 mm * 256 * 72 / 25.4
  EXPECT_EQ(I32(b, 76), 8708);
  EXPECT_EQ(I32(b, 100), 23000);
  // The description: the program, NUL, the image's file name, NUL, NUL, in
  // UTF-16 after the 108 bytes of the header.
  const std::string text = std::string("Quenda Tessary") + '\0' + "page one.tif" + '\0' + '\0';
  EXPECT_EQ(U32(b, 60), text.size());
  EXPECT_EQ(U32(b, 64), 108u);
  std::string utf16;
  for (char c : text) utf16 += std::string{c, '\0'};
  EXPECT_EQ(b.substr(108, utf16.size()), utf16);
  EXPECT_EQ(r[0].size, 108u + ((utf16.size() + 3) & ~size_t{3}));

  std::vector<uint32_t> types;
  for (const Record& x : r) types.push_back(x.type);
  const std::vector<uint32_t> expected = {
      kEmrHeader,
      // the background
      kEmrSetPolyFillMode, kEmrSelectObject, kEmrSelectObject, kEmrRectangle,
      // the square
      kEmrCreateBrushIndirect, kEmrSelectObject, kEmrExtCreatePen, kEmrSelectObject, kEmrBeginPath, kEmrMoveToEx,
      kEmrPolylineTo16, kEmrCloseFigure, kEmrEndPath, kEmrStrokeAndFillPath, kEmrSelectObject, kEmrDeleteObject,
      kEmrSelectObject, kEmrDeleteObject,
      // the open line
      kEmrExtCreatePen, kEmrSelectObject, kEmrMoveToEx, kEmrPolylineTo16, kEmrPolyBezierTo16, kEmrSelectObject,
      kEmrDeleteObject,
      kEmrEof};
  ASSERT_EQ(types, expected);

  EXPECT_EQ(U32(b, r[1].at + 8), 2u) << "winding fill";
  EXPECT_EQ(U32(b, r[2].at + 8), 0x80000000u) << "white brush";
  EXPECT_EQ(U32(b, r[3].at + 8), 0x80000008u) << "no pen";
  EXPECT_EQ(std::vector<int32_t>({I32(b, r[4].at + 8), I32(b, r[4].at + 12), I32(b, r[4].at + 16),
                                  I32(b, r[4].at + 20)}),
            (std::vector<int32_t>{0, 0, 16385, 8193}))
      << "the background covers every pixel";
  // The square: a red brush and a cyan pen (0x00BBGGRR), one point at 72
  // dpi is 256 art units, square caps and mitered joins.
  EXPECT_EQ(U32(b, r[5].at + 12), 0u) << "solid";
  EXPECT_EQ(U32(b, r[5].at + 16), 0x000000FFu) << "red";
  EXPECT_EQ(r[7].size, 52u);
  EXPECT_EQ(U32(b, r[7].at + 28), 0x00012100u) << "geometric, square caps, mitered";
  EXPECT_EQ(U32(b, r[7].at + 32), 256u) << "width";
  EXPECT_EQ(U32(b, r[7].at + 40), 0x00FFFF00u) << "cyan";
  EXPECT_EQ(I32(b, r[10].at + 8), 8 * 256);
  EXPECT_EQ(I32(b, r[10].at + 12), 8 * 256);
  const Record& square = r[11];
  ASSERT_EQ(U32(b, square.at + 24), 4u) << "four lines";
  EXPECT_EQ(square.size, 28u + 16);
  EXPECT_EQ(I16(b, square.at + 28 + 12), 8 * 256);  // back to the start
  EXPECT_EQ(I16(b, square.at + 28 + 14), 8 * 256);
  EXPECT_EQ(std::vector<int32_t>({I32(b, r[14].at + 8), I32(b, r[14].at + 12), I32(b, r[14].at + 16),
                                  I32(b, r[14].at + 20)}),
            (std::vector<int32_t>{8 * 256, 8 * 256, 24 * 256, 24 * 256}))
      << "the fill's bounds";
  // The open line: a black pen two points wide, a line, then one curve of
  // three points, drawn straight with the pen (no bracket: nothing closes it).
  EXPECT_EQ(U32(b, r[19].at + 32), 512u);
  EXPECT_EQ(U32(b, r[19].at + 40), 0u);
  const Record& curve = r[23];
  ASSERT_EQ(U32(b, curve.at + 24), 3u);
  std::vector<int16_t> points;
  for (size_t k = 0; k < 6; ++k) points.push_back(I16(b, curve.at + 28 + 2 * k));
  EXPECT_EQ(points, (std::vector<int16_t>{28 * 256, 20 * 256, 32 * 256, 30 * 256, 36 * 256, 28 * 256}));
  EXPECT_EQ(std::vector<int32_t>({I32(b, curve.at + 8), I32(b, curve.at + 12), I32(b, curve.at + 16),
                                  I32(b, curve.at + 20)}),
            (std::vector<int32_t>{28 * 256, 20 * 256, 36 * 256, 30 * 256}))
      << "the record's bounds";
  EXPECT_EQ(r.back().size, 20u);
  EXPECT_EQ(U32(b, r.back().at + 12), 16u);
  EXPECT_EQ(U32(b, r.back().at + 16), 20u);
}

TEST_F(MetafileTest, EveryPaintRendersAsTheSvgFile) {
  // Pure inks, grays, white over black, a custom color at half tint, and
  // strokes of several weights, straight and curved.
  EveryPaintArt();
  ExpectSameRendering();
}

// The bundled sample opened and traced, the art the metafile tests save.
void ConvertSample() {
  strcpy(gImage->path, (SourceDir() + "/samples/sample.tif").c_str());
  strcpy(gImage->docName, "sample.emf");
  gImage->sourceType = static_cast<int16_t>(SourceTypeFromName(gImage->path));
  ASSERT_TRUE(OpenDocument(nullptr).ok());
  ConvertImage(false);
  ASSERT_GT(gPathCount, 10);
}

TEST_F(MetafileTest, TracedDrawingsRenderAsTheSvgFile) {
  {
    SCOPED_TRACE("outline");
    ASSERT_NO_FATAL_FAILURE(ConvertSample());
    ExpectSameRendering();
    CloseDocument();
  }
  {
    SCOPED_TRACE("centerline");
    MakeBitmapImage(240, 160, 72);
    strcpy(gImage->docName, "lines.emf");
    FillRect(10, 20, 230, 23);
    FillRect(30, 30, 33, 150);
    for (int a = 0; a < 3600; ++a)
      for (int r = 40; r < 43; ++r)
        SetWorkPixel(150 + static_cast<int>(r * cos(a * M_PI / 1800)), 95 + static_cast<int>(r * sin(a * M_PI / 1800)));
    gConvSettings->methodFlags =
        static_cast<uint8_t>((gConvSettings->methodFlags & ~Method::outline) | Method::centerline);
    ConvertImage(false);
    ASSERT_GE(gPathCount, 3);
    ExpectSameRendering();
    CloseDocument();
  }
}

TEST_F(MetafileTest, OurPlayerDrawsOurMetafilesAsTheSvgFileShowsThem) {
  {
    SCOPED_TRACE("every paint");
    Image(128, 96, 150);
    ArtRect(4, 4, 40, 40, {kPaintBlack, 0x000000FF, 0, 0, 10, 0});
    ArtRect(12, 12, 32, 32, {kPaintWhite, 0, 0, 0, 10, 0});
    ArtRect(48, 4, 84, 40, {kPaintBlack, 0x00000080, kPaintProcess, 0xFF000000, 40, 0});
    ArtRect(92, 4, 124, 40, {kPaintProcess, 0x0000FF00, 0, 0, 10, 0});
    int open = StartArtPath(52, 56);
    AddPathCurve(60, 96, 76, 40, 84, 84);
    AddPathLine(120, 56);
    PaintArtPath(open, {kPaintNone, 0, kPaintProcess, 0x00FFFF00, 30, PathFlag::openPath});
    ExpectPlayedAsTheSvgFile();
  }
  {
    SCOPED_TRACE("a traced drawing");
    ASSERT_NO_FATAL_FAILURE(ConvertSample());
    ExpectPlayedAsTheSvgFile();
  }
}

}  // namespace
