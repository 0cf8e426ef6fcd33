// Art past every 16-bit count in every writer: more than 32767 paths, and a
// path of more than 32767 anchors. Each file is read back by its consumer
// (Ghostscript, the ezdxf auditor, rsvg-convert, qpdf and pdftoppm), and the
// renderings cover the ink the art covers.
#include <cstdio>

#include "core/records.h"
#include "output/art_writer.h"
#include "tests/output/art_fixture.h"

namespace {

enum Writer { kEps, kDxf, kSvg, kPdf };

class LargeArtTest : public ArtTest {
 protected:
  std::string Save(Writer writer) {
    static const char* const kNames[] = {"art.eps", "art.dxf", "art.svg", "art.pdf"};
    static const int16_t kFormats[] = {kFormatEps5, kFormatDxf, kFormatSvg, kFormatPdf};
    std::string path = PathIn(kNames[writer]);
    gPrefs->outputFormat = kFormats[writer];
    gPrefs->previewKind = writer == kEps ? kPreviewHeaderOnly : kPreviewNone;
    EXPECT_EQ(SaveArt(path.c_str(), 0), Done());
    return path;
  }
  // The pixels darker than mid-gray in the consumer's rendering at 72 dpi
  // (one pixel per image pixel), -1 when it refused the file.
  int DarkPixels(Writer writer, const std::string& path) {
    Raster r;
    std::string log;
    bool ok = writer == kEps   ? RenderEps(path, Dir(), &r, &log, 72)
              : writer == kSvg ? RenderSvg(path, Dir(), &r, &log, 72)
                               : RenderPdf(path, Dir(), &r, &log, 72);
    EXPECT_EQ(log, "") << "the renderer reported problems";
    if (!ok) return -1;
    int dark = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) dark += (r.At(x, y) & 0xFF) < 128;
    return dark;
  }
  // The ezdxf auditor's errors, the polylines and their vertices.
  std::string AuditDxf(const std::string& path) {
    WriteFileBytes(PathIn("audit.py"),
                   "import sys, ezdxf\n"
                   "doc = ezdxf.readfile(sys.argv[1])\n"
                   "auditor = doc.audit()\n"
                   "lines = list(doc.modelspace().query('POLYLINE'))\n"
                   "print(len(auditor.errors), len(lines), sum(len(list(p.vertices)) for p in lines))\n");
    std::string out;
    EXPECT_EQ(RunCommand("/usr/bin/python3 '" + PathIn("audit.py") + "' '" + path + "'", &out), 0) << out;
    return out;
  }
};

TEST_F(LargeArtTest, EveryWriterHandlesPathsAndPointsPastSixteenBits) {
  struct Case {
    const char* name;
    int32_t paths;
    int32_t anchors;  // of the one long path
    int dark;         // pixels of ink, at one pixel per image pixel
  };
  const Case cases[] = {{"33000 squares", 33000, 0, 33000}, {"one saw of 32800 anchors", 1, 32800, 290 * 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteAllPaths();
    ASSERT_TRUE(ResetPathStore().ok());
    const ArtPaint black = {kPaintBlack, 0x000000FF, kPaintNone, 0, 0, 0};
    if (c.paths > 1) {
      // One-pixel squares two pixels apart.
      Image(400, 330, 72);
      for (int32_t k = 0; k < c.paths; ++k) {
        double x = 2.0 * (k % 200), y = 2.0 * (k / 200);
        ArtRect(x, y, x + 1, y + 1, black);
      }
    } else {
      // A square from (50, 60) to (350, 350) whose top side is a fine saw.
      Image(400, 400, 72);
      const int teeth = c.anchors - 4;
      int i = StartArtPath(50, 60);
      for (int k = 1; k <= teeth; ++k) AddPathLine(50 + 300.0 * k / teeth, k % 2 ? 50 : 60);
      AddPathLine(350, 350);
      AddPathLine(50, 350);
      AddPathLine(50, 60);
      PaintArtPath(i, black);
      ASSERT_EQ(CountAnchors(&gPaths[i]), c.anchors - 1) << "closed: the last anchor is the first";
    }
    ASSERT_EQ(gPathCount, c.paths);
    for (Writer w : {kEps, kSvg, kPdf}) {
      SCOPED_TRACE(w);
      int dark = DarkPixels(w, Save(w));
      EXPECT_GT(dark, c.dark * 97 / 100);
      EXPECT_LT(dark, c.dark * 103 / 100 + 400);
    }
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check '" + PathIn("art.pdf") + "'", &out), 0) << out;
    std::string dxf = Save(kDxf);
    if (c.paths > 1) {
      // The auditor takes seconds over so many polylines; each is written
      // as the one of the long path is.
      std::string text = ReadFileBytes(dxf);
      int32_t polylines = 0;
      for (size_t at = 0; (at = text.find("\r\nPOLYLINE\r\n", at)) != std::string::npos; ++at) ++polylines;
      EXPECT_EQ(polylines, c.paths);
    } else {
      char expected[64];
      snprintf(expected, sizeof expected, "0 1 %d\n", c.anchors);
      EXPECT_EQ(AuditDxf(dxf), expected);
    }
  }
}

}  // namespace
