// The enhanced metafile player: hand-made pictures of every kind of record it
// draws, probed pixel by pixel; the picture's size and resolution; drawings
// written by LibreOffice (fixtures/raster/make_emf_fixtures.sh) against the
// SVG drawings they came from; a picture pasted from memory; and a table of
// damaged records, each refused with its message and nothing left open, or
// played to a defined end.
#include <cmath>
#include <initializer_list>

#include "platform/string_ids.h"
#include "raster/emf_format.h"
#include "raster/readers.h"
#include "tests/raster/raster_helpers.h"

namespace {

using MetafileReader = ReaderTest;

// A metafile made record by record: the header (bounds 0, 0, width, height
// in device pixels; frame at `dpi`; a reference device of the same
// density), the records, and the end-of-file record.
class Emf {
 public:
  Emf(int32_t width, int32_t height, double dpi = 100) : width_(width), height_(height), dpi_(dpi) {}
  Emf& Add(uint32_t type, std::initializer_list<int32_t> fields) {
    PutLE(body_, type, 4);
    PutLE(body_, static_cast<uint32_t>(8 + 4 * fields.size()), 4);
    for (int32_t v : fields) PutLE(body_, static_cast<uint32_t>(v), 4);
    ++records_;
    return *this;
  }
  // A record with 16-bit points after its 32-bit fields.
  Emf& Add16(uint32_t type, std::initializer_list<int32_t> fields, std::initializer_list<int16_t> points) {
    PutLE(body_, type, 4);
    PutLE(body_, static_cast<uint32_t>(8 + 4 * fields.size() + 2 * points.size() + (points.size() % 2) * 2), 4);
    for (int32_t v : fields) PutLE(body_, static_cast<uint32_t>(v), 4);
    for (int16_t v : points) PutLE(body_, static_cast<uint16_t>(v), 2);
    if (points.size() % 2) PutLE(body_, 0, 2);
    ++records_;
    return *this;
  }
  Emf& Floats(uint32_t type, std::initializer_list<float> values, std::initializer_list<int32_t> after = {}) {
    PutLE(body_, type, 4);
    PutLE(body_, static_cast<uint32_t>(8 + 4 * (values.size() + after.size())), 4);
    for (float f : values) {
      uint32_t v;
      memcpy(&v, &f, 4);
      PutLE(body_, v, 4);
    }
    for (int32_t v : after) PutLE(body_, static_cast<uint32_t>(v), 4);
    ++records_;
    return *this;
  }
  Emf& Raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  std::string Header() const {
    std::string h;
    int32_t frameRight = static_cast<int32_t>(std::lround(width_ * 2540 / dpi_));
    int32_t frameBottom = static_cast<int32_t>(std::lround(height_ * 2540 / dpi_));
    for (uint32_t v : {uint32_t{kEmrHeader}, uint32_t{108}})
      PutLE(h, v, 4);
    for (int32_t v : {0, 0, width_, height_, 0, 0, frameRight, frameBottom}) PutLE(h, static_cast<uint32_t>(v), 4);
    PutLE(h, kEmfSignature, 4);
    PutLE(h, 0x10000, 4);
    PutLE(h, 0, 4);  // bytes: not read
    PutLE(h, static_cast<uint32_t>(records_ + 2), 4);
    PutLE(h, 8, 2);  // handles
    PutLE(h, 0, 2);
    for (int i = 0; i < 3; ++i) PutLE(h, 0, 4);  // description, palette
    // The reference device: 1000 mm at the picture's density.
    int32_t device = static_cast<int32_t>(std::lround(1000 * dpi_ / 25.4));
    for (int32_t v : {device, device, 1000, 1000, 0, 0, 0, 1000000, 1000000}) PutLE(h, static_cast<uint32_t>(v), 4);
    return h;
  }
  std::string Bytes(bool withEof = true) const {
    std::string b = Header() + body_;
    if (withEof)
      for (uint32_t v : {uint32_t{kEmrEof}, uint32_t{20}, uint32_t{0}, uint32_t{16}, uint32_t{20}}) PutLE(b, v, 4);
    return b;
  }

 private:
  int32_t width_, height_;
  double dpi_;
  std::string body_;
  int records_ = 0;
};

constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kBlack = 0;

// A pixel of the open image as 0xRRGGBB.
uint32_t Pixel(int x, int y) {
  const uint8_t* p = SampleRow(y) + static_cast<size_t>(x) * 3;
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// 0x00BBGGRR as 0xRRGGBB.
uint32_t Rgb(int32_t colorRef) {
  return static_cast<uint32_t>((colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF));
}

// A solid brush in handle 1, selected, and no pen.
Emf& Brush(Emf& e, int32_t color, uint32_t handle = 1) {
  e.Add(kEmrCreateBrushIndirect, {static_cast<int32_t>(handle), static_cast<int32_t>(kBsSolid), color, 0});
  e.Add(kEmrSelectObject, {static_cast<int32_t>(handle)});
  return e.Add(kEmrSelectObject, {static_cast<int32_t>(kStockNullPen)});
}

struct Probe {
  int x, y;
  int32_t color;  // 0x00BBGGRR
};

struct DrawCase {
  const char* what;
  Emf emf;
  std::vector<Probe> probes;
};

constexpr int32_t kWhite = 0xFFFFFF;

std::vector<DrawCase> DrawCases() {
  std::vector<DrawCase> cases;
  {
    Emf e(100, 50);
    Brush(e, kRed).Add(kEmrRectangle, {10, 10, 30, 20});
    cases.push_back({"a rectangle", e, {{20, 15, kRed}, {10, 10, kRed}, {5, 5, kWhite}, {35, 15, kWhite}}});
  }
  for (int32_t rule : {1, 2}) {
    // Two squares in one figure set, both clockwise: the inner one is a
    // hole under the alternate rule only.
    Emf e(100, 50);
    Brush(e, kBlue).Add(kEmrSetPolyFillMode, {rule});
    e.Add16(kEmrPolyPolygon16, {0, 0, 40, 40, 2, 8, 4, 4},
            {5, 5, 45, 5, 45, 45, 5, 45, 15, 15, 35, 15, 35, 35, 15, 35});
    cases.push_back({rule == 1 ? "alternate rule" : "winding rule", e,
                     {{25, 25, rule == 1 ? kWhite : kBlue}, {8, 25, kBlue}, {50, 25, kWhite}}});
  }
  {
    Emf e(100, 50);
    Brush(e, kGreen).Add(kEmrEllipse, {10, 10, 50, 40});
    cases.push_back({"an ellipse", e, {{30, 25, kGreen}, {12, 12, kWhite}, {48, 38, kWhite}, {11, 25, kGreen}}});
  }
  {
    Emf e(100, 50);
    Brush(e, kRed).Add(kEmrRoundRect, {10, 10, 50, 40, 20, 20});
    cases.push_back({"a rounded rectangle", e, {{30, 25, kRed}, {11, 11, kWhite}, {11, 25, kRed}}});
  }
  {
    // Scaled twice and moved 5 to the right by the world transform.
    Emf e(100, 50);
    Brush(e, kBlue).Floats(kEmrSetWorldTransform, {2, 0, 0, 2, 5, 0}).Add(kEmrRectangle, {5, 5, 10, 10});
    cases.push_back({"a world transform", e, {{20, 15, kBlue}, {16, 11, kBlue}, {12, 15, kWhite}, {20, 22, kWhite}}});
  }
  {
    // Left multiplied: the new transform applies before the old one.
    Emf e(100, 50);
    Brush(e, kBlue).Floats(kEmrSetWorldTransform, {1, 0, 0, 1, 50, 0});
    e.Floats(kEmrModifyWorldTransform, {2, 0, 0, 2, 0, 0}, {2}).Add(kEmrRectangle, {5, 5, 10, 10});
    cases.push_back({"a modified world transform", e, {{65, 15, kBlue}, {20, 15, kWhite}}});
  }
  {
    // Logical units of a tenth of a pixel, and an origin moved.
    Emf e(100, 50);
    Brush(e, kGreen).Add(kEmrSetMapMode, {8}).Add(kEmrSetWindowExtEx, {1000, 1000});
    e.Add(kEmrSetViewportExtEx, {100, 100}).Add(kEmrSetViewportOrgEx, {50, 0});
    e.Add(kEmrRectangle, {100, 100, 300, 200});
    cases.push_back({"an anisotropic map mode", e, {{70, 15, kGreen}, {20, 15, kWhite}}});
  }
  {
    // High metric: hundredths of a millimetre, y upwards from the origin.
    Emf e(100, 50);
    Brush(e, kRed).Add(kEmrSetMapMode, {3}).Add(kEmrSetViewportOrgEx, {0, 50});
    e.Add(kEmrRectangle, {254, 254, 762, 762});  // 10 to 30 pixels at 100 dpi
    cases.push_back({"a metric map mode", e, {{20, 30, kRed}, {20, 15, kWhite}, {20, 45, kWhite}}});
  }
  {
    Emf e(100, 50);
    Brush(e, kGreen).Add(kEmrBeginPath, {}).Add(kEmrMoveToEx, {10, 10}).Add(kEmrLineTo, {40, 10});
    e.Add(kEmrLineTo, {25, 40}).Add(kEmrCloseFigure, {}).Add(kEmrEndPath, {}).Add(kEmrFillPath, {0, 0, 40, 40});
    cases.push_back({"a filled path", e, {{25, 20, kGreen}, {12, 30, kWhite}}});
  }
  {
    // A path of lines and a curve from the current position, 16-bit points.
    Emf e(100, 50);
    Brush(e, kBlue).Add(kEmrBeginPath, {}).Add(kEmrMoveToEx, {10, 40});
    e.Add16(kEmrPolylineTo16, {0, 0, 0, 0, 1}, {90, 40});
    e.Add16(kEmrPolyBezierTo16, {0, 0, 0, 0, 3}, {90, 0, 10, 0, 10, 40});
    e.Add(kEmrCloseFigure, {}).Add(kEmrEndPath, {}).Add(kEmrFillPath, {0, 0, 0, 0});
    cases.push_back({"a path with a curve", e, {{50, 30, kBlue}, {50, 5, kWhite}, {12, 12, kWhite}}});
  }
  {
    // A geometric pen 6 pixels wide with flat caps; a cosmetic pen one pixel.
    Emf e(100, 50);
    e.Add(kEmrExtCreatePen, {2, 0, 0, 0, 0, static_cast<int32_t>(kPsGeometric | kPsEndcapFlat), 6, 0, kRed, 0, 0});
    e.Add(kEmrSelectObject, {2});
    e.Add16(kEmrPolyline16, {0, 0, 0, 0, 2}, {10, 20, 90, 20});
    e.Add(kEmrCreatePen, {3, 0, 0, 0, kBlack}).Add(kEmrSelectObject, {3});
    e.Add(kEmrMoveToEx, {10, 40}).Add(kEmrLineTo, {90, 40});
    cases.push_back({"pens", e,
                     {{50, 17, kRed}, {50, 22, kRed}, {50, 24, kWhite}, {8, 20, kWhite}, {50, 40, kBlack},
                      {50, 41, kWhite}, {50, 39, kWhite}}});
  }
  {
    // A path stroked and filled: the pen's square caps do not matter on a
    // closed figure; the outline lies half outside the fill.
    Emf e(100, 50);
    e.Add(kEmrCreateBrushIndirect, {1, 0, kGreen, 0}).Add(kEmrSelectObject, {1});
    e.Add(kEmrExtCreatePen,
          {2, 0, 0, 0, 0, static_cast<int32_t>(kPsGeometric | kPsEndcapSquare | kPsJoinMiter), 4, 0, kBlack, 0, 0});
    e.Add(kEmrSelectObject, {2}).Add(kEmrBeginPath, {});
    e.Add(kEmrPolygon, {0, 0, 0, 0, 4, 20, 10, 60, 10, 60, 40, 20, 40});
    e.Add(kEmrEndPath, {}).Add(kEmrStrokeAndFillPath, {0, 0, 0, 0});
    cases.push_back({"a stroked and filled path", e,
                     {{40, 25, kGreen}, {40, 10, kBlack}, {19, 25, kBlack}, {18, 8, kBlack}, {16, 25, kWhite}}});
  }
  {
    Emf e(100, 50);
    Brush(e, kBlack).Add(kEmrIntersectClipRect, {0, 0, 50, 50}).Add(kEmrRectangle, {0, 0, 100, 50});
    cases.push_back({"a clip rectangle", e, {{40, 20, kBlack}, {60, 20, kWhite}}});
  }
  {
    Emf e(100, 50);
    Brush(e, kBlack).Add(kEmrIntersectClipRect, {0, 0, 50, 50}).Add(kEmrExtSelectClipRgn, {0, 5});
    e.Add(kEmrRectangle, {0, 0, 100, 50});
    cases.push_back({"the clip taken away", e, {{40, 20, kBlack}, {60, 20, kBlack}}});
  }
  {
    // The state saved with the red brush comes back.
    Emf e(100, 50);
    Brush(e, kRed).Add(kEmrSaveDc, {});
    e.Add(kEmrSelectObject, {static_cast<int32_t>(kStockBlackBrush)}).Add(kEmrRestoreDc, {-1});
    e.Add(kEmrRectangle, {10, 10, 30, 30});
    cases.push_back({"a restored state", e, {{20, 20, kRed}}});
  }
  {
    // Unknown records and text are skipped; stock brushes are drawn.
    Emf e(100, 50);
    e.Add(500, {1, 2, 3}).Add(84, {0, 0, 0, 0, 1, 0, 0});
    e.Add(kEmrSelectObject, {static_cast<int32_t>(kStockGrayBrush)}).Add(kEmrRectangle, {10, 10, 30, 30});
    cases.push_back({"skipped records", e, {{20, 20, 0x808080}, {35, 20, kWhite}}});
  }
  {
    // A bracket opened inside another starts again: only the second
    // figure is filled.
    Emf e(100, 50);
    Brush(e, kBlue).Add(kEmrBeginPath, {}).Add(kEmrRectangle, {5, 5, 20, 20});
    e.Add(kEmrBeginPath, {}).Add(kEmrRectangle, {50, 5, 70, 20}).Add(kEmrEndPath, {}).Add(kEmrFillPath, {0, 0, 0, 0});
    cases.push_back({"nested brackets", e, {{10, 10, kWhite}, {60, 10, kBlue}}});
  }
  return cases;
}

TEST_F(MetafileReader, DrawsEveryRecordAsThePictureSays) {
  for (const DrawCase& c : DrawCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenAs(Dir(), c.emf.Bytes(), "picture.emf"));
    ASSERT_EQ(gImage->width, 100);
    ASSERT_EQ(gImage->height, 50);
    ASSERT_EQ(storeSamples, 3);
    for (const Probe& p : c.probes) EXPECT_EQ(Pixel(p.x, p.y), Rgb(p.color)) << "at " << p.x << "," << p.y;
    CloseDocument();
  }
}

TEST_F(MetafileReader, SizeAndResolutionFromTheBoundsAndTheFrame) {
  struct Case {
    const char* what;
    int32_t boundsRight, boundsBottom;
    int32_t frameRight, frameBottom;
    int width, height;
    double resolution;
  } const cases[] = {
      {"a picture of 200 x 100 pixels, 5080 wide", 200, 100, 5080, 2540, 200, 100, 100},
      {"a screen picture", 192, 96, 5080, 2540, 192, 96, 96},
      // Our own writer's reference device: an art unit a pixel.
      {"a device finer than 600 dpi", 25599, 12799, 846, 423, 100, 50, 300},
      {"no bounds", 0, 0, 2540, 1270, 300, 150, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = Emf(1, 1).Bytes();
    auto put = [&](size_t at, int32_t v) { memcpy(&b[at], &v, 4); };
    put(16, c.boundsRight);
    put(20, c.boundsBottom);
    put(32, c.frameRight);
    put(36, c.frameBottom);
    ASSERT_TRUE(OpenAs(Dir(), b, "picture.emf"));
    EXPECT_EQ(gImage->width, c.width);
    EXPECT_EQ(gImage->height, c.height);
    EXPECT_NEAR(gImage->resolutionX, c.resolution, 0.01);
    EXPECT_NEAR(gImage->resolutionY, c.resolution, 0.01);
    EXPECT_EQ(Pixel(c.width / 2, c.height / 2), 0xFFFFFFu) << "paper";
    CloseDocument();
  }
}

// The pixels of the open image whose color is `rgb`: how many, and their
// centre.
struct Area {
  int pixels = 0;
  double x = 0, y = 0;
};
Area AreaOf(uint32_t rgb) {
  Area a;
  for (int y = 0; y < gImage->height; ++y)
    for (int x = 0; x < gImage->width; ++x)
      if (Pixel(x, y) == rgb) {
        ++a.pixels;
        a.x += x + 0.5;
        a.y += y + 0.5;
      }
  if (a.pixels) a.x /= a.pixels, a.y /= a.pixels;
  return a;
}

TEST_F(MetafileReader, DrawingsOfLibreOfficeAsTheirSvgFilesDrawThem) {
  // Each shape of the SVG drawing: its color, its area in square
  // millimetres and its centre in millimetres. LibreOffice crops the page
  // to the drawing, so centres are compared relative to the first shape's.
  struct Shape {
    uint32_t rgb;
    double area, x, y;
  };
  struct Case {
    const char* file;
    std::vector<Shape> shapes;
  } const cases[] = {
      {"emf-lo-shapes.emf",
       {{0xFF0000, 240, 15, 11},
        {0x0000FF, M_PI * 12 * 7, 42, 12},
        {0x00A000, 140, 15, 35 - 14.0 / 3}}},
      {"emf-lo-ring.emf", {{0xFF00FF, M_PI * (15 * 15 - 8 * 8), 20, 20}, {0x00C0C0, 256, 52, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(OpenFixture(Dir(), c.file));
    ASSERT_EQ(storeSamples, 3);
    double perMmX = gImage->resolutionX / 25.4, perMmY = gImage->resolutionY / 25.4;
    Area first = AreaOf(c.shapes[0].rgb);
    for (const Shape& s : c.shapes) {
      Area a = AreaOf(s.rgb);
      // Within 5% of the area (the edges are whole pixels) and within a
      // pixel of the place.
      EXPECT_NEAR(a.pixels, s.area * perMmX * perMmY, 0.05 * s.area * perMmX * perMmY) << std::hex << s.rgb;
      EXPECT_NEAR(a.x - first.x, (s.x - c.shapes[0].x) * perMmX, 1.0) << std::hex << s.rgb;
      EXPECT_NEAR(a.y - first.y, (s.y - c.shapes[0].y) * perMmY, 1.0) << std::hex << s.rgb;
    }
    CloseDocument();
  }
}

TEST_F(MetafileReader, PastedPictureOpensFromMemoryAsANewImage) {
  Emf e(100, 50);
  Brush(e, kRed).Add(kEmrRectangle, {10, 10, 30, 20});
  std::string bytes = e.Bytes();
  MetafileBytes source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  gImage->path[0] = 0;
  gImage->sourceType = kSourceMetafile;
  ASSERT_TRUE(OpenDocument(&source).ok());
  EXPECT_EQ(gImage->width, 100);
  EXPECT_EQ(Pixel(20, 15), Rgb(kRed));
  EXPECT_EQ(gImage->fileHandle, kNoFile);
}

TEST_F(MetafileReader, DamagedRecordsAreRefusedAndNothingIsLeftOpen) {
  auto withSize = [](std::string b, size_t at, uint32_t size) {
    memcpy(&b[at], &size, 4);
    return b;
  };
  Emf plain(100, 50);
  Brush(plain, kRed).Add(kEmrRectangle, {10, 10, 30, 20});
  const std::string good = plain.Bytes();
  const size_t firstRecord = 108;
  Emf deep(100, 50);
  for (int i = 0; i < 2000; ++i) deep.Add(kEmrSaveDc, {});
  Emf badSignature(100, 50);
  std::string unsigned_ = badSignature.Bytes();
  unsigned_[40] = 'X';
  struct Case {
    const char* what;
    std::string bytes;
    int16_t message;  // 0: opens
  } const cases[] = {
      {"a length past the end", withSize(good, firstRecord + 4, 4000), kStrMetafileDamaged},
      {"a zero length", withSize(good, firstRecord + 4, 0), kStrMetafileDamaged},
      {"a length of no whole words", withSize(good, firstRecord + 4, 22), kStrMetafileDamaged},
      {"a header longer than the file", withSize(good, 4, 1u << 30), kStrMetafileDamaged},
      {"no end-of-file record", plain.Bytes(false), kStrMetafileDamaged},
      {"cut in the middle of a record", good.substr(0, good.size() - 30), kStrMetafileDamaged},
      {"a huge point count", Emf(100, 50).Add(kEmrPolygon, {0, 0, 0, 0, 0x40000000, 1, 2}).Bytes(),
       kStrMetafileDamaged},
      {"a huge 16-bit point count", Emf(100, 50).Add(kEmrPolyline16, {0, 0, 0, 0, -1, 0}).Bytes(),
       kStrMetafileDamaged},
      {"a huge figure count", Emf(100, 50).Add(kEmrPolyPolygon, {0, 0, 0, 0, 0x7FFFFFFF, 2, 1, 1}).Bytes(),
       kStrMetafileDamaged},
      {"figure counts that are not the total",
       Emf(100, 50).Add(kEmrPolyPolygon16, {0, 0, 0, 0, 2, 2, 3, 3, 0, 0}).Bytes(), kStrMetafileDamaged},
      {"a rectangle without its corners", Emf(100, 50).Add(kEmrRectangle, {10, 10}).Bytes(), kStrMetafileDamaged},
      {"a pen record cut short", Emf(100, 50).Add(kEmrExtCreatePen, {1, 0, 0}).Bytes(), kStrMetafileDamaged},
      {"a clip region larger than its record", Emf(100, 50).Add(kEmrExtSelectClipRgn, {1000, 5}).Bytes(),
       kStrMetafileDamaged},
      {"states saved 2000 deep", deep.Bytes(), kStrMetafileDamaged},
      {"no signature", unsigned_, kStrUnknownFormat},
      {"only a header's start", good.substr(0, 60), kStrUnknownFormat},
      {"an image larger than the program opens", Emf(40000, 100).Bytes(), kStrImageTooLarge},
      // Played to a defined end.
      {"a zero-size picture's records", Emf(1, 1).Add(kEmrRectangle, {0, 0, 0, 0}).Bytes(), 0},
      {"huge coordinates", Emf(100, 50).Add(kEmrRectangle, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}).Bytes(), 0},
      {"a huge world transform",
       Emf(100, 50).Floats(kEmrSetWorldTransform, {1e38f, 0, 0, 1e38f, 1e38f, -1e38f}).Add(kEmrEllipse, {0, 0, 9, 9}).Bytes(),
       0},
      {"a transform that is not a number",
       Emf(100, 50).Floats(kEmrSetWorldTransform, {NAN, 0, 0, INFINITY, 0, 0}).Add(kEmrRectangle, {0, 0, 9, 9}).Bytes(),
       0},
      {"a huge pen", Emf(100, 50).Add(kEmrCreatePen, {1, 0, INT32_MAX, 0, 0}).Add(kEmrSelectObject, {1})
                         .Add16(kEmrPolyline16, {0, 0, 0, 0, 3}, {0, 0, 50, 50, 99, 0}).Bytes(),
       0},
      {"handles out of the table",
       Emf(100, 50).Add(kEmrCreateBrushIndirect, {70000, 0, 0, 0}).Add(kEmrSelectObject, {70000})
           .Add(kEmrDeleteObject, {-5}).Add(kEmrCreatePen, {0, 0, 1, 0, 0}).Bytes(),
       0},
      {"a path ended, filled and closed twice without a bracket",
       Emf(100, 50).Add(kEmrEndPath, {}).Add(kEmrFillPath, {0, 0, 0, 0}).Add(kEmrCloseFigure, {})
           .Add(kEmrStrokePath, {0, 0, 0, 0}).Add(kEmrRestoreDc, {5}).Add(kEmrRestoreDc, {-3}).Bytes(),
       0},
      {"a bracket never closed", Emf(100, 50).Add(kEmrBeginPath, {}).Add(kEmrLineTo, {50, 50}).Bytes(), 0},
      {"no objects and no points", Emf(100, 50).Add(kEmrPolygon16, {0, 0, 0, 0, 0}).Add(kEmrPolyBezier, {0, 0, 0, 0, 2, 1, 1, 2, 2}).Bytes(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int memBefore = MemLiveCount();
    ClearMessageLog();
    WriteFileBytes(Dir() + "bad.emf", c.bytes);
    CopyName(gImage->path, (Dir() + "bad.emf").c_str());
    CopyName(gImage->docName, gImage->path);
    gImage->sourceType = kSourceUnknown;
    Status s = OpenDocument(nullptr);
    if (c.message == 0) {
      EXPECT_TRUE(s.ok());
      CloseDocument();
    } else {
      EXPECT_EQ(s.kind, kStatusFailed);
      EXPECT_EQ(s.message, c.message);
      EXPECT_EQ(gWorkBits, nullptr);
      EXPECT_FALSE(SampleStoreMade());
      EXPECT_EQ(gImage->fileHandle, kNoFile);
    }
    EXPECT_EQ(MemLiveCount(), memBefore);
    // The same bytes pasted from memory end the same way.
    MetafileBytes source{reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()};
    gImage->sourceType = kSourceMetafile;
    Status pasted = OpenDocument(&source);
    EXPECT_EQ(pasted.ok(), c.message == 0);
    if (c.message && c.message != kStrUnknownFormat) {
      EXPECT_EQ(pasted.message, c.message);
    }
    CloseDocument();
    EXPECT_EQ(MemLiveCount(), memBefore);
  }
}

}  // namespace
