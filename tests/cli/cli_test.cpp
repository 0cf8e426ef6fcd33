// tessary-cli as a user runs it: usage errors, bad input, the batch rules
// (names, existing files, destination), settings presets, the formats, the
// exit status of incomplete art, and what the program never destroys.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/records.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/pixel_writers.h"
#include "tests/support/support.h"

namespace {

struct CliRun {
  int status;
  std::string out, err;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Binary() { return std::string(TESS_BINARY_DIR) + "/bin/tessary-cli"; }
std::string Data(const std::string& name) { return SourceDir() + "/tests/cli/data/" + name; }

// A raw PGM or PBM: width, height and one byte per pixel, 1 for black.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  int At(int x, int y) const { return x < width && y < height ? ink[static_cast<size_t>(y) * width + x] : 0; }
};

Bitmap ReadPnm(const std::string& bytes) {
  Bitmap b;
  size_t pos = 2;
  auto number = [&]() {
    while (pos < bytes.size() && (isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
      if (bytes[pos] == '#') pos = bytes.find('\n', pos);
      ++pos;
    }
    int v = 0;
    while (pos < bytes.size() && isdigit(static_cast<unsigned char>(bytes[pos]))) v = v * 10 + (bytes[pos++] - '0');
    return v;
  };
  bool pbm = bytes.compare(0, 2, "P4") == 0;
  b.width = number();
  b.height = number();
  int maxval = pbm ? 1 : number();
  ++pos;
  b.ink.resize(static_cast<size_t>(b.width) * b.height);
  size_t stride = pbm ? (b.width + 7) / 8 : b.width;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      size_t at = pos + y * stride + (pbm ? x / 8 : x);
      if (at >= bytes.size()) return Bitmap{};
      uint8_t v = static_cast<uint8_t>(bytes[at]);
      b.ink[static_cast<size_t>(y) * b.width + x] = pbm ? (v >> (7 - x % 8)) & 1 : v < (maxval + 1) / 2;
    }
  return b;
}

// The left edge of the leftmost black pixel, the right edge of the
// rightmost; -1 when blank.
std::pair<int, int> InkColumns(const Bitmap& b) {
  int left = b.width, right = -1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
  return {right < 0 ? -1 : left, right};
}

class CliTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    struct stat st;
    ASSERT_EQ(stat(Binary().c_str(), &st), 0) << "build the tessary-cli target first";
  }
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    std::string cmd = "cd " + Quote(Dir()) + " && " + Quote(Binary());
    for (const auto& a : args) {
      cmd += ' ';
      cmd += Quote(a);
    }
    cmd += " >" + Quote(PathIn(".out")) + " 2>" + Quote(PathIn(".err")) + " <" + Quote(input);
    int raw = system(cmd.c_str());
    CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFileBytes(PathIn(".out")),
          ReadFileBytes(PathIn(".err"))};
    return r;
  }
  void Copy(const std::string& from, const std::string& to) { WriteFileBytes(to, ReadFileBytes(from)); }
  // Writes a one-bit TIFF of width x height with our own writer; `ink`
  // tells which pixels are black.
  template <typename F>
  void WriteBitmapTiff(const std::string& path, int width, int height, F ink) {
    MakeBitmapImage(width, height, 300);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (ink(x, y)) SetWorkPixel(x, y);
    ASSERT_TRUE(WritePixelImage(path.c_str(), 3).ok());
    FreeWorkBits();
  }
  // Renders an EPS (anti-aliased, cut at 50 %) on a page of width x height
  // pixels at `dpi`, the art's origin at the lower left corner.
  Bitmap Render(const std::string& eps, double dpi, int width, int height) {
    std::string pgm = PathIn("render.pgm");
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -dGraphicsAlphaBits=4 -r" +
                      std::to_string(dpi) + " -g" + std::to_string(width) + "x" + std::to_string(height) +
                      " -sOutputFile=" + Quote(pgm) + " " + Quote(eps) + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << eps;
    return ReadPnm(ReadFileBytes(pgm));
  }
  // XOR pixels / black pixels of the reference drawing, the art rendered on
  // an image of width x height pixels holding the drawing at its top left.
  // The art's resolution is measured: the drawing's ink width against the
  // art's width rendered at 72 dpi.
  double Mismatch(const std::string& eps, const Bitmap& want, int width, int height, int dx = 0, int dy = 0) {
    Bitmap at72 = Render(eps, 72, width, height);
    auto [l72, r72] = InkColumns(at72);
    auto [lw, rw] = InkColumns(want);  // the drawing's own ink width
    if (r72 <= l72 || rw <= lw) return 99;
    double dpi = 72.0 * (rw - lw) / (r72 - l72);
    Bitmap got = Render(eps, dpi, width, height);
    if (got.width != width) return 99;
    long black = 0, xr = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int w = x >= dx && y >= dy ? want.At(x - dx, y - dy) : 0;
        black += w;
        xr += w ^ got.At(x, y);
      }
    return static_cast<double>(xr) / black;
  }
};

TEST_F(CliTest, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "a.tif"},
      {"--tolerance", "9", "a.tif"},
      {"--tolerance", "x", "a.tif"},
      {"--noise", "0", "a.tif"},
      {"--method", "spiral", "a.tif"},
      {"--line-type", "wavy", "a.tif"},
      {"--tolerance"},
      {"a.tif", "-o", "a.png"},
      {"a.tif", "b.tif", "-o", "a.eps"},
      {"a.tif", "-o", "a.dxf", "--format", "eps-bw"},
      {"a.tif", "-o", "a.eps", "-d", "."},
      {"--format", "pdf", "a.tif", "-o", "a.svg"},
      {"--format", "emf", "a.tif", "-o", "a.svg"},
      {"--preset", "Fine", "a.tif"},
      {"--settings", "missing.set", "a.tif"},
      {"-d", "no/such/folder", "a.tif"},
      {"--colors", "rainbow", "a.tif"},
      {"--complexity", "1", "a.tif"},
      {"--complexity", "21", "a.tif"},
      {"--noise-reduction", "some", "a.tif"},
      {"--threshold", "101", "a.tif"},
      {"--boost", "20", "a.tif"},  // without --contrast
      {"--levels", "10,1.0,11", "a.tif"},
      {"--levels", "0,10,255", "a.tif"},
      {"--levels", "0,1", "a.tif"},
      {"--colors", "limited", "--method", "centerline", "a.tif"},
      {"--colors", "custom", "--tagged-only", "a.tif"},  // the built-in colors are not tagged
      {"--acquire", "1", "-o", "x.eps", "a.tif"},      // an acquisition takes no INPUT
      {"--acquire", "99", "-o", "x.eps"},              // no such entry
      {"--acquire", "x", "-o", "x.eps"},
      {"--acquire", "1"},                              // nowhere to put the image
      {"--source", "test:0", "a.tif"},                 // --source without --acquire
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
    EXPECT_NE(r.err.find("tessary-cli"), std::string::npos) << line;
  }
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"--output-dir", "--replace", "--method", "--settings", "--preset", "--save-image",
                           "--downsample", "--refine-curves", "--quiet", "eps-color", "Exit status", "--colors",
                           "--complexity", "--levels", "--tagged-only", "--acquire", "--source"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, BadInputNeverLeavesAnArtFile) {
  std::string tiff = ReadFileBytes(Data("drawing.tif"));
  WriteFileBytes(PathIn("garbage.tif"), "this is no image at all");
  WriteFileBytes(PathIn("empty.pcx"), "");
  WriteFileBytes(PathIn("cut.tif"), tiff.substr(0, tiff.size() / 3));
  WriteFileBytes(PathIn("cut.sun"), ReadFileBytes(Data("drawing.sun")).substr(0, 40));
  WriteFileBytes(PathIn("cut.pnt"), ReadFileBytes(Data("drawing.pnt")).substr(0, 600));
  MakeFolder(PathIn("folder.tif").c_str());
  for (const char* in : {"garbage.tif", "empty.pcx", "cut.tif", "cut.sun", "cut.pnt", "folder.tif", "none.tif"}) {
    CliRun r = Cli({in, "-o", "art.eps"});
    EXPECT_EQ(r.status, 1) << in << "\n" << r.err;
    EXPECT_FALSE(FileExists(PathIn("art.eps").c_str())) << in;
  }
  // The same files in one batch: each is reported, none leaves art behind.
  CliRun r = Cli({"-q", "garbage.tif", "empty.pcx", "cut.tif", "cut.sun", "cut.pnt", "none.tif"});
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* art : {"garbage.eps", "empty.eps", "cut.eps", "none.eps"})
    EXPECT_FALSE(FileExists(PathIn(art).c_str())) << art;
}

TEST_F(CliTest, ExistingArtIsSkippedUnlessReplaced) {
  MakeFolder(PathIn("in/").c_str());
  MakeFolder(PathIn("out/").c_str());
  WriteFileBytes(PathIn("in/scan.tif"), "not an image");
  WriteFileBytes(PathIn("out/scan.dxf"), "old");
  CliRun r = Cli({"in/scan.tif", "-d", "out", "--format", "dxf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("A file already exists with the name:\nout/scan.dxf"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("skipped"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(PathIn("out/scan.dxf")), "old");

  r = Cli({"in/scan.tif", "-d", "out", "--format", "dxf", "--replace"});
  EXPECT_EQ(r.err.find("already exists"), std::string::npos) << r.err;
}

TEST_F(CliTest, DuplicateNamesAreWarnedAboutButConverted) {
  MakeFolder(PathIn("a/").c_str());
  MakeFolder(PathIn("b/").c_str());
  WriteFileBytes(PathIn("a/page.tif"), "x");
  WriteFileBytes(PathIn("b/page.pcx"), "x");
  CliRun r = Cli({"a/page.tif", "b/page.pcx", "-d", "."});
  EXPECT_NE(r.err.find("matches another (PAGE)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("b/page.pcx"), std::string::npos) << r.err;  // the second one was tried too
}

TEST_F(CliTest, SettingsPresetMustExist) {
  // A settings file with one preset "Fine" (tolerance 1.5), written byte by byte.
  std::string file("\xB8\xB0\xED\xFE\x02\x00", 6);
  std::string record(736, '\0');
  record[18] = 1;
  std::string preset(68, '\0');
  preset.replace(0, 4, "Fine");
  preset[32] = 0x48;
  preset[42] = static_cast<char>(800 & 0xFF);
  preset[43] = static_cast<char>(800 >> 8);
  preset[56] = 15;
  WriteFileBytes(PathIn("my.set"), file + record + preset);
  WriteFileBytes(PathIn("x.tif"), "x");
  CliRun r = Cli({"--settings", "my.set", "--preset", "Coarse", "x.tif"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("presets: Fine"), std::string::npos) << r.err;
  r = Cli({"--settings", "my.set", "--preset", "Fine", "x.tif"});
  EXPECT_EQ(r.status, 1) << r.err;  // past the options: only the input is bad
  // A damaged settings file is passed over for the defaults, as its message
  // says; a preset named from it cannot be had.
  WriteFileBytes(PathIn("bad.set"), "nonsense");
  Copy(SourceDir() + "/samples/sample.tif", PathIn("sample.tif"));
  r = Cli({"--settings", "bad.set", "-q", "sample.tif", "-o", "d.eps"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Invalid settings file, using defaults."), std::string::npos) << r.err;
  EXPECT_TRUE(FileExists(PathIn("d.eps").c_str()));
  r = Cli({"--settings", "bad.set", "--preset", "Fine", "x.tif"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.set is not a valid settings file"), std::string::npos) << r.err;
}

TEST_F(CliTest, MetafilesAreTracedLikeAnyImage) {
  // A drawing LibreOffice wrote (tests/fixtures/raster/make_emf_fixtures.sh),
  // named and from standard input: its red, blue, green and black shapes are
  // traced into filled paths of their colors.
  std::string emf = SourceDir() + "/tests/fixtures/raster/emf-lo-shapes.emf";
  for (bool fromStdin : {false, true}) {
    SCOPED_TRACE(fromStdin ? "standard input" : "named");
    FileDelete(PathIn("art.svg").c_str());
    CliRun r = fromStdin ? Cli({"-q", "--colors", "adaptive", "-", "-o", "art.svg"}, emf)
                         : Cli({"-q", "--colors", "adaptive", emf, "-o", "art.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string svg = ReadFileBytes(PathIn("art.svg"));
    for (const char* fill : {"fill=\"#ff0000\"", "fill=\"#0000ff\"", "fill=\"#00a000\"", "fill=\"#000000\""})
      EXPECT_NE(svg.find(fill), std::string::npos) << fill;
  }
}

TEST_F(CliTest, EveryReaderToEveryFormat) {
  // The inputs were written by third-party tools (see data/make_fixtures.sh);
  // the Ranvelle document by our own pixel writer, as no other tool writes it.
  Bitmap want = ReadPnm(ReadFileBytes(Data("drawing.pbm")));
  ASSERT_EQ(want.width, 400);
  CliRun saved = Cli({"-q", Data("drawing.tif"), "--save-image", "drawing.rvd"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  struct Input {
    std::string path;
    int width, height;  // the image as its format holds it
    int dx, dy;         // where the drawing lies in it (MacPaint pages are centred by the tool)
  } inputs[] = {{Data("drawing.tif"), 400, 267, 0, 0},   {Data("drawing.pcx"), 400, 267, 0, 0},
                {Data("drawing.sun"), 400, 267, 0, 0},   {Data("drawing.pnt"), 576, 720, 88, 226},
                {PathIn("drawing.rvd"), 400, 267, 0, 0},  {Data("drawing-g4.tif"), 400, 267, 0, 0},
                {Data("drawing.png"), 400, 267, 0, 0},   {Data("drawing.gif"), 400, 267, 0, 0},
                {Data("drawing.bmp"), 400, 267, 0, 0},   {Data("drawing.pbm"), 400, 267, 0, 0}};
  struct Format {
    const char* name;
    const char* file;
    std::string start;
  } formats[] = {{"qv", "art.qv", "%!PS-Quenda-3.0\r"},
                 {"eps", "art.eps", "%!PS-Quenda-3.0 EPSF-3.0\r"},
                 {"eps-bw", "art.eps", "\xC5\xD0\xD3\xC6"},
                 {"eps-color", "art.eps", "\xC5\xD0\xD3\xC6"},
                 {"dxf", "art.dxf", "0\r\nSECTION\r\n"},
                 {"svg", "art.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "},
                 {"pdf", "art.pdf", "%PDF-1.4\n"}};
  for (const Input& in : inputs) {
    for (const Format& f : formats) {
      SCOPED_TRACE(in.path + " " + f.name);
      FileDelete(PathIn(f.file).c_str());
      CliRun r = Cli({"-q", "--format", f.name, in.path, "-o", f.file});
      ASSERT_EQ(r.status, 0) << r.err;
      std::string art = ReadFileBytes(PathIn(f.file));
      EXPECT_EQ(art.compare(0, f.start.size(), f.start), 0) << art.substr(0, 40);
      if (std::string(f.name) == "eps") {
        // The art looks like the drawing.
        EXPECT_LT(Mismatch(PathIn(f.file), want, in.width, in.height, in.dx, in.dy), 0.15);
      }
    }
  }
}

TEST_F(CliTest, BatchWritesEachArtFileByTheFormatsRules) {
  MakeFolder(PathIn("scans/").c_str());
  MakeFolder(PathIn("art/").c_str());
  Copy(Data("drawing.tif"), PathIn("scans/page one.tif"));
  Copy(Data("drawing.pcx"), PathIn("scans/logo.pcx"));
  WriteFileBytes(PathIn("scans/broken.tif"), "II*\0broken");
  CliRun r = Cli({"--format", "dxf", "scans/page one.tif", "scans/broken.tif", "scans/logo.pcx", "-d", "art"});
  EXPECT_EQ(r.status, 1) << r.err;  // one file could not be read
  EXPECT_TRUE(FileExists(PathIn("art/page one.dxf").c_str()));
  EXPECT_TRUE(FileExists(PathIn("art/logo.dxf").c_str()));
  EXPECT_FALSE(FileExists(PathIn("art/broken.dxf").c_str()));
  EXPECT_NE(r.err.find("scans/broken.tif: not converted"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Bezier curves"), std::string::npos) << r.err;  // no questions or warnings in a batch

  // SVG and PDF files are named by their format too.
  for (const char* format : {"svg", "pdf"}) {
    r = Cli({"-q", "--format", format, "scans/logo.pcx", "-d", "art"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(FileExists(PathIn(std::string("art/logo.") + format).c_str())) << format;
  }

  // Beside the sources, as .qv; all good files give status 0.
  r = Cli({"-q", "--format", "qv", "scans/page one.tif", "scans/logo.pcx"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(PathIn("scans/page one.qv").c_str()));
  EXPECT_TRUE(FileExists(PathIn("scans/logo.qv").c_str()));
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, SettingsReachTheConversion) {
  // Straight lines only leave no curve operator in the art.
  CliRun r = Cli({"-q", "--line-type", "straight", Data("drawing.tif"), "-o", "straight.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli({"-q", Data("drawing.tif"), "-o", "mixed.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto curves = [](const std::string& art) {
    int n = 0;
    for (size_t at = 0; (at = art.find(" c\r", at)) != std::string::npos; ++at) ++n;
    for (size_t at = 0; (at = art.find(" C\r", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_GT(curves(ReadFileBytes(PathIn("mixed.eps"))), 0);
  EXPECT_EQ(curves(ReadFileBytes(PathIn("straight.eps"))), 0);
  // Reverse Image traces the white around the shapes instead.
  r = Cli({"-q", "--reverse", Data("drawing.tif"), "-o", "reverse.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bitmap want = ReadPnm(ReadFileBytes(Data("drawing.pbm")));
  EXPECT_LT(Mismatch(PathIn("mixed.eps"), want, 400, 267), 0.15);
  EXPECT_GT(Mismatch(PathIn("reverse.eps"), want, 400, 267), 0.5);
  // Refine curves changes the art and follows the drawing at least as
  // closely.
  r = Cli({"-q", "--refine-curves", Data("drawing.tif"), "-o", "refined.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string refined = ReadFileBytes(PathIn("refined.eps")), mixed = ReadFileBytes(PathIn("mixed.eps"));
  EXPECT_GT(curves(refined), 0);
  EXPECT_NE(refined.substr(refined.find("%%EndSetup")), mixed.substr(mixed.find("%%EndSetup")));
  EXPECT_LE(Mismatch(PathIn("refined.eps"), want, 400, 267), Mismatch(PathIn("mixed.eps"), want, 400, 267));
}

TEST_F(CliTest, AnOutputNeverReplacesAnInput) {
  std::string eps = ReadFileBytes(SourceDir() + "/tests/fixtures/raster/eps-preview.tif");
  std::string tif = ReadFileBytes(Data("drawing.tif"));
  WriteFileBytes(PathIn("x.eps"), eps);
  WriteFileBytes(PathIn("in.tif"), tif);
  ASSERT_EQ(link(PathIn("in.tif").c_str(), PathIn("link.tif").c_str()), 0);
  std::string refused = "tessary-cli: " + FormatString(kStrOutputIsInput, "x.eps");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } const cases[] = {
      {{"x.eps", "-o", "x.eps"}, refused},  // an EPS read through its TIFF preview
      {{"x.eps", "-o", "./x.eps"}, "because it is an input file"},
      {{"in.tif", "--save-image", "in.tif", "--downsample"}, "because it is an input file"},
      {{"in.tif", "--save-image", "link.tif"}, "because it is an input file"},
      {{"x.eps", "-d", "."}, "x.eps: not converted: its art file would replace an input file"},
      {{"in.tif", "x.eps", "--format", "eps", "-r"}, "x.eps: not converted: its art file would replace"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 1) << args[1] << " " << args[2] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(PathIn("x.eps")), eps);
    EXPECT_EQ(ReadFileBytes(PathIn("in.tif")), tif);
  }
  CliRun r = Cli({"in.tif", "-o", "same.eps", "--save-image", "same.eps"});
  EXPECT_EQ(r.status, 2) << r.err;
}

// Refusals say plainly what stood in the way. Root reads and writes
// anything, so the files are tried as another user (setpriv) when the test
// runs as root.
TEST_F(CliTest, RefusalsSayPlainlyWhatStoodInTheWay) {
  Copy(Data("drawing.tif"), PathIn("in.tif"));
  Copy(Data("drawing.tif"), PathIn("locked.tif"));
  ASSERT_EQ(chmod(PathIn("locked.tif").c_str(), 0), 0);
  MakeFolder(PathIn("shut").c_str());
  ASSERT_EQ(chmod(PathIn("shut").c_str(), 0555), 0);
  ASSERT_EQ(chmod(Dir().c_str(), 0777), 0);
  std::string colors = "%%CMYKCustomColor: 0 0 0 1 (c0)\r";
  for (int i = 1; i <= 900; ++i) colors += "%%+ 0 0 0 1 (c" + std::to_string(i) + ")\r";
  WriteFileBytes(PathIn("many.colors"), colors);
  std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string text;
  } cases[] = {
      {{"locked.tif", "-o", "a.eps"}, 1, "locked.tif: not converted: the image could not be opened or read "
                                         "(Can't open the file: permission denied.)"},
      {{"in.tif", "-o", "shut/a.eps"}, 1, "(Can't save the file: permission denied. Choose a folder you can write to.)"},
      {{"--jobs", "1.5", "in.tif"}, 2, "--jobs takes a whole number of worker processes from 1 to 64"},
      {{"--colors", "custom", "--custom-colors", "many.colors", "in.tif", "-o", "c.eps"}, 0,
       "many.colors: The maximum number of custom colors is 900. Only the colors before that were read."},
  };
  for (const auto& c : cases) {
    std::string cmd = "cd " + Quote(Dir()) + " && " + as + Quote(Binary()) + " -q";
    // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict, a false
    // alarm) on " " + Quote(a), which inserts at the front of a temporary.
    for (const auto& a : c.args) {
      cmd += ' ';
      cmd += Quote(a);
    }
    cmd += " 2>" + Quote(PathIn(".err")) + " </dev/null >/dev/null";
    int raw = system(cmd.c_str());
    std::string err = ReadFileBytes(PathIn(".err"));
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << cmd << "\n" << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
  }
  chmod(PathIn("locked.tif").c_str(), 0644);
  chmod(PathIn("shut").c_str(), 0755);
}

TEST_F(CliTest, EveryFailureSaysSoOnStandardErrorEvenWhenQuiet) {
  ASSERT_EQ(mkfifo(PathIn("pipe.tif").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(PathIn("pipe.eps").c_str(), 0644), 0);
  MakeFolder(PathIn("folder.tif").c_str());
  Copy(Data("drawing.tif"), PathIn("in.tif"));
  WriteFileBytes(PathIn("garbage.tif"), std::string(64, 'g'));
  std::string longName = std::string(250, 'n') + ".tif";
  Copy(Data("drawing.tif"), PathIn(longName));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
  } const cases[] = {
      {{"pipe.tif", "-o", "a.eps"}, 1, "pipe.tif: not converted: it is not a regular file"},
      {{"pipe.tif"}, 1, "pipe.tif: not converted: it is not a regular file"},
      {{"folder.tif", "-o", "a.eps"}, 1, "folder.tif: not converted: it is a folder, not an image file"},
      {{"folder.tif"}, 1, "folder.tif: not converted: it is a folder"},
      {{"none.tif", "-o", "a.eps"}, 1, "none.tif: not converted: no such file"},
      // The reader's own message says why, on the same line.
      {{"garbage.tif", "-o", "a.eps"}, 1, "garbage.tif: not converted: the image could not be opened or read (Unknown"},
      {{longName, "-d", Dir()}, 1, "not converted: the output name is too long"},
      {{"in.tif", "-o", "pipe.eps"}, 1, "pipe.eps: not written: it is a pipe or device"},
      {{"in.tif", "--save-image", "folder.tif"}, 1, "folder.tif: not written: it is a folder"},
      {{"--settings", "pipe.tif", "in.tif"}, 2, "the settings file 'pipe.tif' is not a regular file"},
      {{"--settings", "folder.tif", "in.tif"}, 2, "the settings file 'folder.tif' is a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-q");
    CliRun r = Cli(args);  // a FIFO never makes it wait: the run ends
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 2 ? 2 : 1) << r.err;
    EXPECT_EQ(r.out, "") << "messages never go to standard output";
  }
  EXPECT_FALSE(FileExists(PathIn("a.eps").c_str()));
  EXPECT_EQ(FileKindOf(PathIn("pipe.eps").c_str()), kFileSpecial) << "the FIFO was not replaced";
}

TEST_F(CliTest, SignalsStopTheRunAndCleanTheScratchFolder) {
  // A large noisy page keeps the conversion busy for a while.
  WriteBitmapTiff(PathIn("noise.tif"), 4000, 4000, [](int x, int y) { return ((x * 7 + y * 13) ^ (x * y)) % 5 == 0; });
  std::string tmp = PathIn("tmp/");
  MakeFolder(tmp.c_str());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(Dir().c_str()) != 0) _exit(99);
      setenv("TMPDIR", tmp.c_str(), 1);
      freopen("/dev/null", "w", stderr);
      execl(Binary().c_str(), "tessary-cli", "-q", "--noise", "1", "noise.tif", "-o", "noise.eps",
            static_cast<char*>(nullptr));
      _exit(98);
    }
    auto waitFor = [](auto done) {  // up to 30 s
      for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    EXPECT_TRUE(waitFor([&] { return !FolderEntries(tmp).empty(); })) << "the run made its scratch folder";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, sig);
    int status = 0;
    EXPECT_TRUE(waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the run stopped";
    if (kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status)) << "it ended by itself, not by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(FolderEntries(tmp).empty()) << "the scratch folder is gone";
    EXPECT_FALSE(FileExists(PathIn("noise.eps").c_str()));
  }
}

// A small file system of its own that the test can fill (needs root).
class FullDisk {
 public:
  explicit FullDisk(const std::string& folder) : folder_(folder) {
    MakeFolder(folder.c_str());
    mounted_ = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Fills the disk but for about `room` bytes.
  void Fill(off_t room) {
    std::string filler = folder_ + "filler";
    FILE* f = fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(1024, 'f');
    while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
    }
    fclose(f);
    struct stat st;
    ASSERT_EQ(stat(filler.c_str(), &st), 0);
    ASSERT_EQ(truncate(filler.c_str(), st.st_size - room), 0);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(CliTest, AFullDiskKeepsTheFilesThatWereThere) {
  FullDisk disk(PathIn("disk/"));
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  Copy(Data("drawing.tif"), PathIn("page.tif"));
  WriteFileBytes(PathIn("disk/page.eps"), "the old art");
  WriteFileBytes(PathIn("disk/page.tif"), "the old image");
  disk.Fill(4096);
  struct Case {
    std::vector<std::string> args;
    const char* kept;
    const char* old;
  } const cases[] = {
      {{"--format", "eps-color", "page.tif", "-o", "disk/page.eps"}, "disk/page.eps", "the old art"},
      {{"--format", "eps-color", "page.tif", "-d", "disk", "-r"}, "disk/page.eps", "the old art"},
      {{"page.tif", "--save-image", "disk/page.tif"}, "disk/page.tif", "the old image"},
  };
  for (const Case& c : cases) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    // One line, with the disk message as the reason.
    EXPECT_NE(r.err.find(" (Can't save file because the disk is full or locked.)\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFileBytes(PathIn(c.kept)), c.old);
    EXPECT_EQ(FolderEntries(PathIn("disk/")), (std::vector<std::string>{"filler", "page.eps", "page.tif"}));
  }
}

// The art text without the lines that name the file or the time.
std::string ArtBody(const std::string& eps) {
  std::string body, line;
  for (char c : eps + "\r") {
    if (c != '\r') {
      line += c;
      continue;
    }
    if (line.rfind("%%Title", 0) != 0 && line.rfind("%%CreationDate", 0) != 0) body += line + "\n";
    line.clear();
  }
  return body;
}

TEST_F(CliTest, StandardInputAndOutput) {
  Copy(Data("drawing.tif"), PathIn("drawing.tif"));
  Copy(Data("drawing.png"), PathIn("drawing.png"));
  ASSERT_EQ(Cli({"drawing.tif", "-o", "file.eps"}).status, 0);
  std::string wanted = ArtBody(ReadFileBytes(PathIn("file.eps")));

  // - reads the image from standard input and writes the art to standard
  // output; the kind is told by the content, so a PNG comes through too.
  for (const char* image : {"drawing.tif", "drawing.png"}) {
    CliRun piped = Cli({"-"}, PathIn(image));
    EXPECT_EQ(piped.status, 0) << image << "\n" << piped.err;
    EXPECT_EQ(piped.out.rfind("%!PS-Quenda-3.0", 0), 0u) << image;
    EXPECT_EQ(ArtBody(piped.out), wanted) << image;
  }
  // -o names a file for the art of standard input; -o - sends a file's art out.
  EXPECT_EQ(Cli({"-", "-o", "piped.eps"}, PathIn("drawing.tif")).status, 0);
  EXPECT_EQ(ArtBody(ReadFileBytes(PathIn("piped.eps"))), wanted);
  CliRun out = Cli({"drawing.tif", "-o", "-", "--format", "dxf"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out.rfind("0\r\nSECTION", 0), 0u);

  // Nothing on standard input, or no image there: a failure, and nothing
  // written to standard output.
  WriteFileBytes(PathIn("junk"), "no image here");
  for (const char* input : {"/dev/null", "junk"}) {
    CliRun bad = Cli({"-"}, input == std::string("junk") ? PathIn("junk") : input);
    EXPECT_EQ(bad.status, 1) << input;
    EXPECT_EQ(bad.out, "") << input;
    EXPECT_NE(bad.err.find("-: "), std::string::npos) << bad.err;
  }
  EXPECT_EQ(Cli({"-", "drawing.tif"}).status, 2) << "standard input is the only INPUT";
}

TEST_F(CliTest, ResolutionOverridesTheFiles) {
  // The sample is 1200 x 750 pixels at 300 dpi: 292 x 180 points (the
  // width padded to 1216 pixels).
  Copy(SourceDir() + "/samples/sample.tif", PathIn("sample.tif"));
  struct Case {
    std::vector<std::string> options;
    const char* box;
  } const cases[] = {
      {{}, "%%BoundingBox:0 0 292 180\r"},
      {{"--resolution", "150"}, "%%BoundingBox:0 0 584 360\r"},
      {{"--resolution", "72"}, "%%BoundingBox:0 0 1216 750\r"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"sample.tif", "-o", "sample.eps"});
    ASSERT_EQ(Cli(args).status, 0);
    EXPECT_NE(ReadFileBytes(PathIn("sample.eps")).find(c.box), std::string::npos) << c.box;
  }
  for (const char* bad : {"0", "23", "4001", "x"}) EXPECT_EQ(Cli({"--resolution", bad, "sample.tif"}).status, 2) << bad;
}

TEST_F(CliTest, WorkersGiveWhatOneProcessGives) {
  // The same batch in one process and in three: the same art files, the same
  // skipped and failed items, the same exit status.
  std::vector<std::string> inputs;
  for (const char* run : {"one", "three"}) {
    std::string dir = PathIn(run) + "/";
    MakeFolder(dir.c_str());
    for (int i = 0; i < 6; ++i) Copy(Data(i % 2 ? "drawing.png" : "drawing.tif"), dir + "d" + std::to_string(i) + (i % 2 ? ".png" : ".tif"));
    WriteFileBytes(dir + "bad.tif", "not an image");
    WriteFileBytes(dir + "d4.eps", "kept");  // skipped: it exists
  }
  std::vector<std::string> names = {"bad.tif", "d0.tif", "d1.png", "d2.tif", "d3.png", "d4.tif", "d5.png"};
  CliRun results[2];
  for (int k = 0; k < 2; ++k) {
    std::vector<std::string> args = {"-j", k ? "3" : "1"};
    for (const std::string& n : names) args.push_back((k ? "three/" : "one/") + n);
    results[k] = Cli(args);
  }
  EXPECT_EQ(results[0].status, 1) << results[0].err;
  EXPECT_EQ(results[1].status, 1) << results[1].err;
  auto lines = [](std::string text, const std::string& folder) {
    std::vector<std::string> out;
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    for (size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) out.push_back(text.substr(0, end));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(lines(results[0].err, "one/"), lines(results[1].err, "three/"));
  for (int i = 0; i < 6; ++i) {
    std::string art = std::to_string(i);  // not "d" + ...: g++ 12's -Wrestrict false alarm at -O3
    art.insert(art.begin(), 'd');
    art += ".eps";
    EXPECT_EQ(ArtBody(ReadFileBytes(PathIn("one/" + art))), ArtBody(ReadFileBytes(PathIn("three/" + art)))) << art;
  }
  EXPECT_EQ(ReadFileBytes(PathIn("three/d4.eps")), "kept");
}

TEST_F(CliTest, AStopReachesEveryWorker) {
  // Large noisy pages keep every worker busy for a while; Ctrl+C reaches
  // the whole process group from a terminal.
  WriteBitmapTiff(PathIn("noise.tif"), 3000, 3000, [](int x, int y) { return ((x * 7 + y * 13) ^ (x * y)) % 5 == 0; });
  const int pages = 6;
  for (int i = 1; i < pages; ++i) Copy(PathIn("noise.tif"), PathIn("noise" + std::to_string(i) + ".tif"));
  std::string tmp = PathIn("tmp/");
  MakeFolder(tmp.c_str());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(Dir().c_str()) != 0) _exit(99);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!freopen(".err", "w", stderr)) _exit(97);
    execl(Binary().c_str(), "tessary-cli", "-j", "2", "--noise", "1", "noise.tif", "noise1.tif", "noise2.tif",
          "noise3.tif", "noise4.tif", "noise5.tif", static_cast<char*>(nullptr));
    _exit(98);
  }
  setpgid(pid, pid);
  auto waitFor = [](auto done) {  // up to 30 s
    for (int i = 0; i < 600; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // The parent's scratch folder and one of each worker.
  EXPECT_TRUE(waitFor([&] { return FolderEntries(tmp).size() >= 3; })) << "the workers started";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(-pid, SIGINT);
  int status = 0;
  EXPECT_TRUE(waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the run stopped";
  if (kill(pid, 0) == 0) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(FolderEntries(tmp).empty()) << "every scratch folder is gone";
  std::string err = ReadFileBytes(PathIn(".err"));
  int reported = 0;
  for (int i = 0; i < pages; ++i) {
    std::string name = i ? "noise" + std::to_string(i) : std::string("noise");
    std::string art = PathIn(name + ".eps");
    bool saved = err.find(name + ".tif -> ") != std::string::npos;
    EXPECT_EQ(FileExists(art.c_str()), saved) << "no partial art file: " << name;
    reported += saved || err.find(name + ".tif: ") != std::string::npos;
  }
  EXPECT_EQ(reported, pages) << err;
  EXPECT_NE(err.find("stopped"), std::string::npos) << err;
  for (const std::string& entry : FolderEntries(Dir()))
    EXPECT_EQ(entry.find(".tessary-"), std::string::npos) << "a temporary file was left: " << entry;
}

}  // namespace

// --- Gray and color images -------------------------------------------------------------

// A picture of width x height RGB pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Reads a binary PPM (comments allowed in the header).
Picture ReadPpm(const std::string& bytes) {
  Picture p;
  size_t pos = 2;
  auto number = [&]() {
    while (pos < bytes.size() && (isspace(static_cast<unsigned char>(bytes[pos])) || bytes[pos] == '#')) {
      if (bytes[pos] == '#')
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      else
        ++pos;
    }
    int v = 0;
    while (pos < bytes.size() && isdigit(static_cast<unsigned char>(bytes[pos]))) v = v * 10 + (bytes[pos++] - '0');
    return v;
  };
  if (bytes.compare(0, 2, "P6") != 0) return p;
  p.width = number();
  p.height = number();
  number();
  ++pos;
  size_t n = static_cast<size_t>(p.width) * p.height * 3;
  if (bytes.size() < pos + n) return Picture{};
  p.rgb.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + n));
  return p;
}

std::string PpmBytes(const Picture& p) {
  std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  s.append(p.rgb.begin(), p.rgb.end());
  return s;
}

// The paths of an EPS body: each a list of segments, a segment the text of
// its points from its start anchor to its end anchor (controls between).
using Segment = std::vector<std::string>;
std::vector<std::vector<Segment>> EpsPaths(const std::string& eps) {
  std::vector<std::vector<Segment>> paths;
  std::vector<std::string> stack;
  std::string pen;
  size_t at = eps.find("%%EndSetup");
  size_t end = eps.find("%%PageTrailer");
  std::string body = eps.substr(at, end == std::string::npos ? std::string::npos : end - at);
  for (char& c : body)
    if (c == '\r' || c == '\n') c = ' ';
  size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && body[i] == ' ') ++i;
    size_t j = i;
    while (j < body.size() && body[j] != ' ') ++j;
    std::string tok = body.substr(i, j - i);
    i = j;
    if (tok.empty()) continue;
    bool number = isdigit(static_cast<unsigned char>(tok[0])) || tok[0] == '.' || tok[0] == '-';
    if (number) {
      stack.push_back(tok);
      continue;
    }
    auto point = [&](size_t k) { return stack[stack.size() - k] + " " + stack[stack.size() - k + 1]; };
    if (tok == "m" && stack.size() >= 2) {
      paths.emplace_back();
      pen = point(2);
    } else if ((tok == "L" || tok == "l") && stack.size() >= 2 && !paths.empty()) {
      paths.back().push_back({pen, point(2)});
      pen = point(2);
    } else if ((tok == "C" || tok == "c") && stack.size() >= 6 && !paths.empty()) {
      paths.back().push_back({pen, point(6), point(4), point(2)});
      pen = point(2);
    }
    stack.clear();
  }
  return paths;
}

// A band one pixel thick between two areas, stepping down one row every
// four columns: without noise reduction it is an area of its own in every
// mode, and the adaptive palette fits both its sides to the same segments.
// No area's path may then be left that encloses nothing (every segment
// drawn once more backwards); the band's pixels belong to its neighbours.
TEST_F(CliTest, ColorAreaPathsEncloseSomething) {
  const int W = 48, H = 48;
  Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int band = 20 + x / 4;
      const uint8_t red[3] = {255, 0, 0}, white[3] = {255, 255, 255}, blue[3] = {0, 0, 255};
      memcpy(&p.rgb[(static_cast<size_t>(y) * W + x) * 3], y == band ? red : y < band ? white : blue, 3);
    }
  WriteFileBytes(PathIn("band.ppm"), PpmBytes(p));
  for (const char* mode : {"limited", "unlimited", "adaptive"}) {
    for (const char* noise : {"none", "medium"}) {
      SCOPED_TRACE(std::string(mode) + " noise reduction " + noise);
      CliRun r = Cli({"-q", "--colors", mode, "--noise-reduction", noise, "band.ppm", "-o", "art.eps"});
      ASSERT_EQ(r.status, 0) << r.err;
      std::vector<std::vector<Segment>> paths = EpsPaths(ReadFileBytes(PathIn("art.eps")));
      EXPECT_GE(paths.size(), 2u);
      for (size_t a = 0; a < paths.size(); ++a) {
        std::vector<Segment> forward = paths[a], backward;
        for (const Segment& seg : forward) backward.emplace_back(seg.rbegin(), seg.rend());
        std::sort(forward.begin(), forward.end());
        std::sort(backward.begin(), backward.end());
        EXPECT_NE(forward, backward) << "path " << a << " encloses nothing";
      }
    }
  }
}

TEST_F(CliTest, ColorAreasCoverEveryPixelAndShareTheirBoundaries) {
  const uint8_t kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255}, kYellow[3] = {255, 255, 0},
                kGreen[3] = {0, 160, 0}, kWhite[3] = {255, 255, 255};
  const int W = 48, H = 48;
  struct Fixture {
    const char* name;
    const uint8_t* (*color)(int x, int y, const uint8_t* const* c);
    bool flat;      // areas of one color each: their insides keep it
    bool enclosed;  // an area lies inside another (drawn above it)
    bool straight;  // every boundary runs along pixel edges
  };
  // c: red, blue, yellow, green, white.
  const Fixture fixtures[] = {
      {"halves", [](int x, int, const uint8_t* const* c) { return x < 24 ? c[0] : c[1]; }, true, false, true},
      {"t-junction",
       [](int x, int y, const uint8_t* const* c) { return y < 24 ? c[0] : x < 20 ? c[1] : c[2]; }, true, false, true},
      {"ring",
       [](int x, int y, const uint8_t* const* c) {
         int d = (x - 24) * (x - 24) + (y - 24) * (y - 24);
         return d < 18 * 18 && d >= 9 * 9 ? c[3] : c[4];
       },
       true, true, false},
      // A diamond whose top corner comes within a pixel of the top edge: the
      // white around it meets the frame there on its way around the diamond
      // and back, and its path is split at that anchor.
      {"diamond", [](int x, int y, const uint8_t* const* c) { return std::abs(x - 20) + std::abs(y - 16) <= 15 ? c[0] : c[4]; },
       true, true, false},
      // A quarter disc in a corner: a curved boundary between two areas
      // that both reach the frame (its colors are not checked: Unlimited
      // Colors' mean of the disc takes in a few pixels across the curve).
      {"arc",
       [](int x, int y, const uint8_t* const* c) { return x * x + y * y < 30 * 30 ? c[0] : c[1]; }, false, false,
       false},
      // Three areas around seeds (the nearest seed's color, the first on a
      // tie) whose boundaries meet the frame near its top right corner: the
      // thinned map keeps a 2 x 2 block of boundary pixels there, whose
      // half-pixel square no area was walked around. (Its colors are not
      // checked: the boundary across the top right runs at 45 degrees, a
      // staircase of single cells that noise reduction blackens, so the
      // written modes' means take in cells across it.)
      {"seeds",
       [](int x, int y, const uint8_t* const* c) {
         const int seeds[3][2] = {{6, 38}, {33, 46}, {0, 14}};
         int best = 0, bestD = 1 << 30;
         for (int i = 0; i < 3; ++i) {
           int d = (x - seeds[i][0]) * (x - seeds[i][0]) + (y - seeds[i][1]) * (y - seeds[i][1]);
           if (d < bestD) best = i, bestD = d;
         }
         return c[best];
       },
       false, false, false},
  };
  const uint8_t* const colors[] = {kRed, kBlue, kYellow, kGreen, kWhite};
  std::vector<std::pair<std::string, Picture>> inputs;
  for (const Fixture& f : fixtures) {
    Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) memcpy(&p.rgb[(static_cast<size_t>(y) * W + x) * 3], f.color(x, y, colors), 3);
    WriteFileBytes(PathIn(std::string(f.name) + ".ppm"), PpmBytes(p));
    inputs.push_back({std::string(f.name) + ".ppm", p});
  }
  // The halves as CMYK and a 16-bit gray ramp, written by ImageMagick.
  ASSERT_EQ(system(("cd " + Quote(Dir()) +
                    " && convert halves.ppm -colorspace CMYK -density 300 halves-cmyk.tif"
                    " && convert -size 48x48 gradient:black-white -depth 16 -density 300 ramp16.tif")
                       .c_str()),
            0);
  for (const char* mode : {"limited", "unlimited", "custom", "adaptive"}) {
    // Limited Colors fills with the colors of the codes' cube cells; the
    // others with the mean of the area's pixels, which a flat area keeps.
    const int tolerance = std::string(mode) == "limited" ? 64 : 3;
    // Each input as written and with Refine curves, whose curves are fitted
    // once for both sides of a boundary too.
    const int inputCount = static_cast<int>(std::size(fixtures)) + 2;
    for (int run = 0; run < 2 * inputCount; ++run) {
      const bool refine = run >= inputCount;
      const int k = run % inputCount, made = k < inputCount - 2;
      const std::string input = made ? inputs[static_cast<size_t>(k)].first
                                     : k == inputCount - 2 ? "halves-cmyk.tif" : "ramp16.tif";
      const Fixture* f = made ? &fixtures[k] : k == inputCount - 2 ? &fixtures[0] : nullptr;
      SCOPED_TRACE(input + " " + mode + (refine ? " refined" : ""));
      CliRun r = refine ? Cli({"-q", "--refine-curves", "--colors", mode, input, "-o", "art.eps"})
                        : Cli({"-q", "--colors", mode, input, "-o", "art.eps"});
      ASSERT_EQ(r.status, 0) << r.err;
      std::string art = ReadFileBytes(PathIn("art.eps"));
      // Rendered without anti-aliasing over a magenta page, nothing shows through.
      // The art's resolution: its areas reach the image's right edge.
      std::vector<std::vector<Segment>> paths = EpsPaths(art);
      auto xy = [](const std::string& p) { return std::make_pair(atof(p.c_str()), atof(p.c_str() + p.find(' '))); };
      double right = 0, top = 0;
      for (const auto& path : paths)
        for (const Segment& s : path) {
          right = std::max(right, xy(s.back()).first);
          top = std::max(top, xy(s.back()).second);
        }
      ASSERT_GT(right, 0);
      const double bw = right;
      std::string ppm = PathIn("render.ppm");
      std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dGraphicsAlphaBits=1 -dUseFastColor -r" +
                        std::to_string(72.0 * W / bw) + " -g" +
                        std::to_string(W) + "x" + std::to_string(H) + " -sOutputFile=" + Quote(ppm) +
                        " -c '<< /BeginPage { gsave 1 0 1 setrgbcolor clippath fill grestore } >> setpagedevice'"
                        " -f " + Quote(PathIn("art.eps")) + " >/dev/null 2>&1";
      ASSERT_EQ(system(cmd.c_str()), 0);
      Picture got = ReadPpm(ReadFileBytes(ppm));
      ASSERT_EQ(got.width, W);
      int uncovered = 0, off = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const uint8_t* g = got.At(x, y);
          uncovered += g[0] == 255 && g[1] == 0 && g[2] == 255;
          if (!f || !f->flat || std::string(mode) == "custom") continue;
          // Away from the boundaries the area keeps its input color.
          const uint8_t* want = f->color(x, y, colors);
          bool inside = true;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
              int u = std::clamp(x + dx, 0, W - 1), v = std::clamp(y + dy, 0, H - 1);
              inside = inside && f->color(u, v, colors) == want;
            }
          if (inside)
            for (int c = 0; c < 3; ++c) off += std::abs(g[c] - want[c]) > tolerance;
        }
      EXPECT_EQ(uncovered, 0);
      EXPECT_EQ(off, 0);
      // The SVG art as rsvg-convert draws it, anti-aliasing on, over a
      // magenta and a green page: no pixel changes with the page (no seam
      // between areas lets it show), and where the adaptive palette's
      // boundaries run along pixel edges every pixel has its own area's
      // color (no area is drawn wider than it is, over its neighbour; the
      // written modes' boundaries lie half a pixel off the edges).
      if (!refine) {
        CliRun svg = Cli({"-q", "--colors", mode, input, "-o", "art.svg"});
        ASSERT_EQ(svg.status, 0) << svg.err;
        Picture shown[2];
        const char* pages[2] = {"#ff00ff", "#00ff00"};
        const std::string dpi = std::to_string(72.0 * W / bw);
        for (int i = 0; i < 2; ++i) {
          std::string png = PathIn("svg.png"), out = PathIn("svg.ppm");
          std::string draw = "rsvg-convert --dpi-x " + dpi + " --dpi-y " + dpi + " -b '" + pages[i] + "' -o " +
                             Quote(png) + " " + Quote(PathIn("art.svg")) + " && convert " + Quote(png) +
                             " -gravity SouthWest -crop " + std::to_string(W) + "x" + std::to_string(H) +
                             "+0+0 +repage -alpha off " + Quote(out);
          ASSERT_EQ(system(draw.c_str()), 0);
          shown[i] = ReadPpm(ReadFileBytes(out));
          ASSERT_EQ(shown[i].width, W);
        }
        int seams = 0, wider = 0;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            seams += memcmp(shown[0].At(x, y), shown[1].At(x, y), 3) != 0;
            if (!f || !f->straight || std::string(mode) != "adaptive") continue;
            const uint8_t* want = f->color(x, y, colors);
            for (int c = 0; c < 3; ++c) wider += std::abs(shown[0].At(x, y)[c] - want[c]) > tolerance;
          }
        EXPECT_EQ(seams, 0);
        EXPECT_EQ(wider, 0);
        // Four device pixels a side per image pixel, over the magenta page:
        // a square of half an image pixel that no area covers shows here
        // even where it misses the pixel centres of the one-to-one picture.
        const int zoom = 4;
        std::string png = PathIn("svg4.png"), out = PathIn("svg4.ppm");
        const std::string dpi4 = std::to_string(72.0 * W * zoom / bw);
        std::string draw = "rsvg-convert --dpi-x " + dpi4 + " --dpi-y " + dpi4 + " -b '#ff00ff' -o " + Quote(png) +
                           " " + Quote(PathIn("art.svg")) + " && convert " + Quote(png) + " -gravity SouthWest -crop " +
                           std::to_string(W * zoom) + "x" + std::to_string(H * zoom) + "+0+0 +repage -alpha off " +
                           Quote(out);
        ASSERT_EQ(system(draw.c_str()), 0);
        Picture fine = ReadPpm(ReadFileBytes(out));
        ASSERT_EQ(fine.width, W * zoom);
        int uncoveredFine = 0;
        for (int y = 0; y < H * zoom; ++y)
          for (int x = 0; x < W * zoom; ++x) {
            const uint8_t* g = fine.At(x, y);
            uncoveredFine += g[0] == 255 && g[1] == 0 && g[2] == 255;
          }
        EXPECT_EQ(uncoveredFine, 0);
      }
      // No path of more than two segments comes back to one of its anchors
      // before it closes.
      for (size_t a = 0; a < paths.size(); ++a) {
        if (paths[a].size() <= 2) continue;
        std::vector<std::string> anchors;
        for (const Segment& seg : paths[a]) anchors.push_back(seg.front());
        std::sort(anchors.begin(), anchors.end());
        EXPECT_EQ(std::adjacent_find(anchors.begin(), anchors.end()), anchors.end()) << "path " << a;
      }
      // Neighbouring areas share their boundaries: every segment that does not
      // lie on the frame is the reverse of one segment of one other path, with
      // the same anchors and handles.
      if (f && !f->enclosed) {
        EXPECT_GE(paths.size(), 2u);
        auto onFrame = [&](const Segment& s) {
          auto [x0, y0] = xy(s.front());
          auto [x1, y1] = xy(s.back());
          return (x0 == x1 && (x0 == 0 || x0 == right)) || (y0 == y1 && (y0 == 0 || y0 == top));
        };
        for (size_t a = 0; a < paths.size(); ++a)
          for (const Segment& s : paths[a]) {
            if (s.size() == 2 && s[0] == s[1]) continue;
            if (onFrame(s) && s.size() == 2) continue;
            Segment back(s.rbegin(), s.rend());
            int matches = 0;
            for (size_t b = 0; b < paths.size(); ++b)
              if (b != a) matches += static_cast<int>(std::count(paths[b].begin(), paths[b].end(), back));
            if (matches == 0 && s.size() == 2) {
              // The end of a conversion drops anchors in the middle of a
              // horizontal or vertical line, so a straight boundary that one
              // side draws in one piece the other sides may draw in several
              // on the same line: together they cover it once.
              auto [x0, y0] = xy(s.front());
              auto [x1, y1] = xy(s.back());
              bool across = y0 == y1;
              double lo = across ? std::min(x0, x1) : std::min(y0, y1), hi = across ? std::max(x0, x1) : std::max(y0, y1);
              double covered = 0;
              for (size_t b = 0; b < paths.size(); ++b)
                for (const Segment& t : paths[b]) {
                  if (b == a || t.size() != 2) continue;
                  auto [u0, v0] = xy(t.front());
                  auto [u1, v1] = xy(t.back());
                  bool same = across ? v0 == y0 && v1 == y0 && (u0 > u1) == (x0 < x1)
                                     : u0 == x0 && u1 == x0 && (v0 > v1) == (y0 < y1);
                  if (same) covered += std::max(0.0, std::min(hi, across ? std::max(u0, u1) : std::max(v0, v1)) -
                                                         std::max(lo, across ? std::min(u0, u1) : std::min(v0, v1)));
                }
              if ((x0 == x1 || y0 == y1) && std::abs(covered - (hi - lo)) < 1e-9) matches = 1;
            }
            EXPECT_EQ(matches, 1) << "path " << a << ": " << s.front() << " to " << s.back();
          }
      }
    }
  }
}

TEST_F(CliTest, GrayImagesThresholdAcrossTheirSampleRange) {
  // A vertical ramp from black to white, 8- and 16-bit, written by
  // ImageMagick: the threshold P keeps about P percent of it white.
  ASSERT_EQ(system(("cd " + Quote(Dir()) +
                    " && convert -size 40x100 gradient:black-white -density 300 ramp8.tif"
                    " && convert -size 40x100 gradient:black-white -depth 16 -density 300 ramp16.tif")
                       .c_str()),
            0);
  for (const char* input : {"ramp8.tif", "ramp16.tif"}) {
    for (int percent : {25, 50, 75}) {
      SCOPED_TRACE(std::string(input) + " " + std::to_string(percent));
      CliRun r = Cli({"-q", "--colors", "bw", "--threshold", std::to_string(percent), input, "-o", "ramp.eps"});
      ASSERT_EQ(r.status, 0) << r.err;
      Bitmap got = Render(PathIn("ramp.eps"), 300, 40, 100);
      int black = 0;
      for (int y = 0; y < 100; ++y) black += got.At(20, y);
      EXPECT_NEAR(black, 100 - percent, 4);
    }
  }
}

TEST_F(CliTest, AdaptiveAreasFollowASlopeNotItsSteps) {
  // Red below a shallow slope that climbs one pixel every three columns: the
  // adaptive palette's boundary is one straight segment along it, not a
  // staircase of two segments per step, and the art still lies on the edge.
  const int W = 64, H = 64;
  Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
  auto red = [](int x, int y) { return 3 * y > x + 10; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * W + x) * 3];
      q[0] = red(x, y) ? 200 : 255;
      q[1] = q[2] = red(x, y) ? 40 : 255;
    }
  WriteFileBytes(PathIn("slope.ppm"), PpmBytes(p));
  CliRun r = Cli({"-q", "--colors", "adaptive", "slope.ppm", "-o", "slope.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<Segment>> paths = EpsPaths(ReadFileBytes(PathIn("slope.eps")));
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& path : paths) EXPECT_LE(path.size(), 6u);
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dGraphicsAlphaBits=1 -r72 -g64x64"
                    " -sOutputFile=" + Quote(PathIn("slope-got.ppm")) + " " + Quote(PathIn("slope.eps")) +
                    " >/dev/null 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  Picture got = ReadPpm(ReadFileBytes(PathIn("slope-got.ppm")));
  ASSERT_EQ(got.width, W);
  int off = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) off += std::abs(got.At(x, y)[1] - p.At(x, y)[1]) > 60;
  EXPECT_LE(off, W) << "at most about a pixel per column along the edge";
}

TEST_F(CliTest, AdaptiveAreasJoinAGradientsBandsAndTheBlendOfAnEdge) {
  // Gray shading from 190 to 212 down the left half, blue on the right, and
  // between them a column of their anti-aliased blend: with the default
  // noise reduction the blend joins a side and the shading keeps at most
  // two bands (each half of the picture's left side, too large to join
  // colors as far apart as theirs), so the art is at most three paths;
  // without noise reduction the shading's bands and the blend stay areas
  // of their own.
  const int W = 64, H = 64;
  Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * W + x) * 3];
      const uint8_t gray = static_cast<uint8_t>(190 + 22 * y / (H - 1)), blue[3] = {30, 60, 200};
      for (int c = 0; c < 3; ++c) q[c] = x < 31 ? gray : x == 31 ? static_cast<uint8_t>((gray + blue[c]) / 2) : blue[c];
    }
  WriteFileBytes(PathIn("shaded.ppm"), PpmBytes(p));
  for (const char* noise : {"medium", "none"}) {
    SCOPED_TRACE(noise);
    CliRun r = Cli({"-q", "--colors", "adaptive", "--noise-reduction", noise, "shaded.ppm", "-o", "shaded.eps"});
    ASSERT_EQ(r.status, 0) << r.err;
    size_t paths = EpsPaths(ReadFileBytes(PathIn("shaded.eps"))).size();
    if (std::string(noise) == "medium") {
      EXPECT_LE(paths, 3u);
    } else {
      EXPECT_GT(paths, 3u);
    }
  }
}

TEST_F(CliTest, AdaptiveArtKeepsASmallPatchOfAFarColor) {
  // A smooth field shaded in 16 steps from dark to light green (more
  // heavily counted colors than the palette's 12), a flat gray-brown body,
  // and on it a 12 x 12 patch of orange with noise (1.4 % of the picture,
  // its colors spread thinly over many bins): the art over the patch is
  // orange, within 30 of the patch's mean in RGB distance, not the body's
  // brown around it.
  const int W = 100, H = 100;
  Picture p{W, H, std::vector<uint8_t>(W * H * 3)};
  uint32_t seed = 7;
  auto noise = [&seed](int spread) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * spread + 1)) - spread;
  };
  auto patch = [](int x, int y) { return x >= 60 && x < 72 && y >= 20 && y < 32; };
  double mean[3] = {};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * W + x) * 3];
      const int from[3] = {40, 70, 10}, to[3] = {170, 215, 80}, body[3] = {126, 115, 98}, orange[3] = {165, 100, 50};
      for (int c = 0; c < 3; ++c) {
        int v = patch(x, y)        ? orange[c] + noise(16)
                : x >= 50 && y < 40 ? body[c]
                                    : from[c] + (to[c] - from[c]) * (x * 16 / W) / 15;
        q[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        if (patch(x, y)) mean[c] += q[c] / 144.0;
      }
    }
  WriteFileBytes(PathIn("patch.ppm"), PpmBytes(p));
  CliRun r = Cli({"-q", "--colors", "adaptive", "patch.ppm", "-o", "patch.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dGraphicsAlphaBits=1 -r72 -g100x100"
                    " -sOutputFile=" + Quote(PathIn("patch-got.ppm")) + " " + Quote(PathIn("patch.eps")) +
                    " >/dev/null 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  Picture got = ReadPpm(ReadFileBytes(PathIn("patch-got.ppm")));
  ASSERT_EQ(got.width, W);
  // The patch less its rim (where the boundary's fitting may cut a corner).
  double off = 0;
  int n = 0;
  for (int y = 21; y < 31; ++y)
    for (int x = 61; x < 71; ++x, ++n) {
      double d2 = 0;
      for (int c = 0; c < 3; ++c) d2 += (got.At(x, y)[c] - mean[c]) * (got.At(x, y)[c] - mean[c]);
      off += std::sqrt(d2);
    }
  EXPECT_LE(off / n, 30.0);
}

TEST_F(CliTest, ColorArtGoesIntoEveryFormat) {
  // Top red, bottom left blue, bottom right yellow: at 50 % red and blue are
  // black and yellow is white in the black-and-white preview.
  Picture p{48, 48, std::vector<uint8_t>(48 * 48 * 3)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * 48 + x) * 3];
      q[0] = y < 24 || x >= 20 ? 255 : 0;
      q[1] = y >= 24 && x >= 20 ? 255 : 0;
      q[2] = y >= 24 && x < 20 ? 255 : 0;
    }
  WriteFileBytes(PathIn("t.ppm"), PpmBytes(p));
  struct Format {
    const char *name, *file, *check;
  } formats[] = {
      {"eps", "art.eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage art.eps"},
      {"eps-bw", "bw.eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage bw.eps"},
      {"eps-color", "color.eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage color.eps"},
      {"dxf", "art.dxf", "ezdxf audit art.dxf | grep -q 'No errors found'"},
      {"svg", "art.svg", "rsvg-convert art.svg -o svg.png"},
      {"pdf", "art.pdf", "qpdf --check art.pdf"},
      {"emf", "art.emf", "emf2svg-conv -i art.emf -o emf.svg && rsvg-convert emf.svg -o emf.png"},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    CliRun r = Cli({"-q", "--colors", "unlimited", "--format", f.name, "t.ppm", "-o", f.file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(system(("cd " + Quote(Dir()) + " && " + f.check + " >/dev/null 2>&1").c_str()), 0) << f.check;
  }
  // The three colors reach the SVG as three fills.
  std::string svg = ReadFileBytes(PathIn("art.svg"));
  int fills = 0;
  for (size_t at = 0; (at = svg.find("fill=\"#", at)) != std::string::npos; ++at) ++fills;
  EXPECT_EQ(fills, 3);
  // The black-and-white preview is the picture at 50 %.
  std::string bw = ReadFileBytes(PathIn("bw.eps"));
  ASSERT_GT(bw.size(), 30u);
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bw[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bw[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bw[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bw[at + 3])) << 24;
  };
  uint32_t start = le32(20), length = le32(24);
  ASSERT_LE(static_cast<size_t>(start) + length, bw.size());
  WriteFileBytes(PathIn("preview.tif"), bw.substr(start, length));
  ASSERT_EQ(system(("cd " + Quote(Dir()) + " && convert preview.tif preview.pbm").c_str()), 0);
  Bitmap preview = ReadPnm(ReadFileBytes(PathIn("preview.pbm")));
  ASSERT_EQ(preview.width, 48);
  int black = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      black += preview.At(x, y);
      EXPECT_EQ(preview.At(x, y), y < 24 || x < 20 ? 1 : 0) << x << "," << y;
    }
  EXPECT_GT(black, 0);
}

TEST_F(CliTest, SeparateShapesMakesEachEnclosedAreaAShapeOfItsOwn) {
  // Each white area the ink encloses becomes a shape (a group of its own),
  // traced along the ink around it; then the skeleton less the lines the
  // shapes were traced along is centerlined. White that reaches the border
  // is background.
  auto ring = [](int x, int y, int x0, int y0, int x1, int y1, int t) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && !(x >= x0 + t && x <= x1 - t && y >= y0 + t && y <= y1 - t);
  };
  struct Drawing {
    const char* name;
    int width, height;
    std::function<bool(int, int)> ink;
    int shapes, centerlines;
  };
  const Drawing drawings[] = {
      // A thin closed square: its one line bounds the shape and is not
      // stroked a second time.
      {"thin-square", 40, 40, [&](int x, int y) { return ring(x, y, 10, 10, 30, 30, 1); }, 1, 0},
      // In thick ink the skeleton lies deeper than the swath around the
      // shape's boundary: the ring is centerlined as well.
      {"thick-square", 48, 48, [&](int x, int y) { return ring(x, y, 4, 4, 43, 43, 11); }, 1, 1},
      // A stroke leading away from a shape stays a centerline.
      {"tail", 48, 40, [&](int x, int y) { return ring(x, y, 8, 8, 30, 30, 2) || ((y == 18 || y == 19) && x >= 30 && x <= 42); },
       1, 1},
      // Two cells with one thin wall: two shapes.
      {"cells", 50, 30, [&](int x, int y) { return ring(x, y, 5, 5, 44, 24, 1) || (x == 25 && y >= 5 && y <= 24); }, 2, 0},
      // Nothing enclosed.
      {"open-u", 40, 40,
       [](int x, int y) { return ((x == 10 || x == 11 || x == 28 || x == 29) && y >= 8 && y <= 30) || ((y == 29 || y == 30) && x >= 10 && x <= 29); },
       0, 1},
      {"across", 40, 40, [](int, int y) { return y == 19 || y == 20; }, 0, 1},
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.name);
    WriteBitmapTiff(PathIn("in.tif"), d.width, d.height, d.ink);
    CliRun r = Cli({"-q", "--method", "centerline", "--separate-shapes", "in.tif", "-o", "out.eps"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string art = ReadFileBytes(PathIn("out.eps"));
    std::vector<std::vector<Segment>> paths = EpsPaths(art);
    int groups = 0;
    for (size_t at = 0; (at = art.find("\ru\r", at)) != std::string::npos; ++at) ++groups;
    EXPECT_EQ(groups, d.shapes) << "one group per shape";
    EXPECT_EQ(static_cast<int>(paths.size()), d.shapes + d.centerlines) << art.substr(art.find("%%EndSetup"));
    for (int i = 0; i < d.shapes && i < static_cast<int>(paths.size()); ++i) {
      ASSERT_FALSE(paths[static_cast<size_t>(i)].empty());
      EXPECT_EQ(paths[static_cast<size_t>(i)].front().front(), paths[static_cast<size_t>(i)].back().back())
          << "a shape is closed";
    }
    if (std::string(d.name) == "cells" && paths.size() >= 2) {
      // The wall: the second cell takes the first one's segments backwards.
      int shared = 0;
      for (const Segment& s : paths[0]) {
        Segment back(s.rbegin(), s.rend());
        shared += static_cast<int>(std::count(paths[1].begin(), paths[1].end(), back));
      }
      EXPECT_GE(shared, 1) << "the wall";
    }
    if (std::string(d.name) == "tail" && paths.size() == 2) {
      // The tail's end meets the shape's line (the square's right side).
      std::vector<std::string> ends = {paths[1].front().front(), paths[1].back().back()};
      double nearest = 99;
      for (const std::string& e : ends) nearest = std::min(nearest, std::fabs(std::stod(e) * 300 / 72 - 30));
      EXPECT_LT(nearest, 1.5);
    }
  }
  // Without Separate Shapes only centerlines are made.
  WriteBitmapTiff(PathIn("in.tif"), 40, 40, [&](int x, int y) { return ring(x, y, 10, 10, 30, 30, 1); });
  CliRun r = Cli({"-q", "--method", "centerline", "in.tif", "-o", "plain.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(PathIn("plain.eps")).find("\ru\r"), std::string::npos);
}

TEST_F(CliTest, ColorOptionsReachTheSeparation) {
  ASSERT_EQ(system(("cd " + Quote(Dir()) + " && convert -size 40x100 gradient:black-white -density 300 ramp.tif").c_str()),
            0);
  Picture t{48, 48, std::vector<uint8_t>(48 * 48 * 3)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      uint8_t* q = &t.rgb[(static_cast<size_t>(y) * 48 + x) * 3];
      q[0] = y < 24 || x >= 20 ? 255 : 0;
      q[1] = y >= 24 && x >= 20 ? 255 : 0;
      q[2] = y >= 24 && x < 20 ? 255 : 0;
    }
  WriteFileBytes(PathIn("t.ppm"), PpmBytes(t));
  auto blackRows = [&](const std::vector<std::string>& options, const char* input = "ramp.tif") {
    std::vector<std::string> args = {"-q", "--colors", "bw"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {input, "-o", "ramp.eps"});
    FileDelete(PathIn("ramp.eps").c_str());
    CliRun r = Cli(args);
    if (r.status != 0) return -r.status;
    Bitmap got = Render(PathIn("ramp.eps"), 300, 40, 100);
    int black = 0;
    for (int y = 0; y < 100; ++y) black += got.At(20, y);
    return black;
  };
  // Levels with the white point at 128: the upper half of the ramp is white
  // before the threshold, so half as much turns black.
  EXPECT_NEAR(blackRows({}), 50, 4);
  EXPECT_NEAR(blackRows({"--levels", "0,1.0,128"}), 25, 4);
  EXPECT_NEAR(blackRows({"--levels", "0,2.0,255"}), 25, 5);  // gamma 2 lightens the middle
  // Contrast mode finds edges: a smooth ramp has none (no paths: status 1),
  // a step from dark to light gray has one.
  EXPECT_EQ(blackRows({"--contrast", "10"}), -1);
  ASSERT_EQ(system(("cd " + Quote(Dir()) +
                    " && convert -size 40x50 xc:gray25 -size 40x50 xc:gray75 -append -density 300 step.tif")
                       .c_str()),
            0);
  int edge = blackRows({"--contrast", "10"}, "step.tif");
  EXPECT_GE(edge, 1);
  EXPECT_LE(edge, 6);
  EXPECT_GE(blackRows({"--contrast", "10", "--boost", "100"}, "step.tif"), edge);

  // The distinct fills of the t picture's art, as the SVG writer puts them.
  auto fills = [&](const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"t.ppm", "-o", "t.svg"});
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string svg = ReadFileBytes(PathIn("t.svg"));
    std::vector<std::string> found;
    for (size_t at = 0; (at = svg.find("fill=\"#", at)) != std::string::npos; ++at) {
      std::string c = svg.substr(at + 7, 6);
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
    return found;
  };
  EXPECT_EQ(fills({"--colors", "unlimited"}).size(), 3u);
  EXPECT_EQ(fills({"--colors", "limited", "--max-colors", "2"}).size(), 2u);
  EXPECT_EQ(fills({"--colors", "unlimited", "--reduce-detail"}).size(), 3u);
  EXPECT_EQ(fills({"--colors", "unlimited", "--no-averaging"}).size(), 3u);
  // Custom colors from a file of two: every area takes one of them.
  WriteFileBytes(PathIn("two.txt"), "%!PS-Quenda-3.0\r%%CMYKCustomColor: 0 1 1 0 (Ink red)\r"
                                    "%%+ 1 1 0 0 (Ink blue)\r");
  std::vector<std::string> custom = fills({"--colors", "custom", "--custom-colors", "two.txt"});
  EXPECT_GE(custom.size(), 1u);
  EXPECT_LE(custom.size(), 2u);
  CliRun r = Cli({"-q", "--colors", "custom", "--custom-colors", "two.txt", "t.ppm", "-o", "t.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string eps = ReadFileBytes(PathIn("t.eps"));
  EXPECT_NE(eps.find("(Ink red)"), std::string::npos);
  EXPECT_EQ(eps.find("(Aqua)"), std::string::npos) << "the built-in colors stay out";
  // Tints give the areas more colors to choose from, never fewer.
  EXPECT_GE(fills({"--colors", "custom", "--tints"}).size(), fills({"--colors", "custom"}).size());
}

TEST_F(CliTest, ColorArtShowsThePicturesColorsInEveryFormat) {
  // Flat patches of 24 x 24 pixels: a tiger's orange, a car's yellow, green,
  // blue, gray and a dark red.
  const uint8_t patches[6][3] = {{204, 114, 38}, {255, 204, 0}, {40, 160, 60},
                                 {40, 90, 200},  {128, 128, 128}, {150, 30, 40}};
  Picture p{72, 48, std::vector<uint8_t>(72 * 48 * 3)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 72; ++x) memcpy(&p.rgb[(static_cast<size_t>(y) * 72 + x) * 3], patches[y / 24 * 3 + x / 24], 3);
  WriteFileBytes(PathIn("patches.ppm"), PpmBytes(p));  // no resolution: 72 pixels per inch, one per point
  // Each output rendered by its usual reader at one pixel per image pixel:
  // Ghostscript with its own color management, pdftoppm, librsvg.
  struct Output {
    const char *file, *render;
  } const outputs[] = {
      {"art.eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g72x48 -sOutputFile=got.ppm art.eps"},
      {"art.pdf", "pdftoppm -r 72 -singlefile art.pdf got"},
      {"art.svg", "rsvg-convert --dpi-x 72 --dpi-y 72 art.svg -o got.png && convert got.png got.ppm"},
  };
  for (const Output& o : outputs) {
    SCOPED_TRACE(o.file);
    CliRun r = Cli({"-q", "--colors", "unlimited", "patches.ppm", "-o", o.file});
    ASSERT_EQ(r.status, 0) << r.err;
    FileDelete(PathIn("got.ppm").c_str());
    ASSERT_EQ(system(("cd " + Quote(Dir()) + " && " + o.render + " >/dev/null 2>&1").c_str()), 0) << o.render;
    Picture got = ReadPpm(ReadFileBytes(PathIn("got.ppm")));
    ASSERT_GE(got.width, 72);  // the page is as wide as the image's padded rows
    ASSERT_EQ(got.height, 48);
    // The middle 8 x 8 pixels of every patch keep its color.
    for (int k = 0; k < 6; ++k)
      for (int y = k / 3 * 24 + 8; y < k / 3 * 24 + 16; ++y)
        for (int x = k % 3 * 24 + 8; x < k % 3 * 24 + 16; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(got.At(x, y)[c], patches[k][c], 3) << "patch " << k << " at " << x << "," << y;
  }
  // The print-oriented rule stays to be asked for: the yellow then carries
  // the press's extra magenta, as CMYK for the printer.
  CliRun r = Cli({"-q", "--colors", "unlimited", "patches.ppm", "-o", "art.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFileBytes(PathIn("art.eps")).find("\r0 0.2 1 0 k\r"), std::string::npos);
  r = Cli({"-q", "--colors", "unlimited", "--print-colors", "patches.ppm", "-o", "print.eps"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFileBytes(PathIn("print.eps")).find("\r0 0.4 1 0 k\r"), std::string::npos);
}

TEST_F(CliTest, LimitedColorsKeepTheColorsWithTheMostPixels) {
  // A blue ground (92 % of the pixels) with two small red and two small
  // green squares: with two colors kept, blue is one of them.
  Picture p{100, 100, std::vector<uint8_t>(100 * 100 * 3)};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * 100 + x) * 3];
      bool red = (x >= 10 && x < 30 && y >= 10 && y < 30) || (x >= 60 && x < 80 && y >= 10 && y < 30);
      bool green = (x >= 10 && x < 30 && y >= 60 && y < 80) || (x >= 60 && x < 80 && y >= 60 && y < 80);
      q[0] = red ? 255 : 0;
      q[1] = green ? 255 : 0;
      q[2] = red || green ? 0 : 255;
    }
  WriteFileBytes(PathIn("squares.ppm"), PpmBytes(p));
  CliRun r = Cli({"-q", "--colors", "limited", "--max-colors", "2", "squares.ppm", "-o", "squares.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string svg = ReadFileBytes(PathIn("squares.svg"));
  std::vector<std::string> fills;
  for (size_t at = 0; (at = svg.find("fill=\"#", at)) != std::string::npos; ++at) {
    std::string c = svg.substr(at + 7, 6);
    if (std::find(fills.begin(), fills.end(), c) == fills.end()) fills.push_back(c);
  }
  EXPECT_EQ(fills.size(), 2u);
  EXPECT_NE(std::find(fills.begin(), fills.end(), "0000ff"), fills.end()) << svg;
}

TEST_F(CliTest, ArtPastTheOldLimitsConvertsWholeIntoEveryFormat) {
  // 10001 squares of 3 x 3 pixels, one more path than a conversion once
  // kept; and a red stripe between two ragged edges 9000 rows long, an area
  // whose one path needs more than 32767 point words.
  WriteBitmapTiff(PathIn("dots.tif"), 73 * 5, 137 * 5, [](int x, int y) { return x % 5 < 3 && y % 5 < 3; });
  Picture p{90, 9000, std::vector<uint8_t>(90 * 9000 * 3)};
  uint32_t seed = 1;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 13);
  };
  for (int y = 0; y < p.height; ++y) {
    int left = 24 + next(), right = 54 + next();
    for (int x = 0; x < p.width; ++x) {
      uint8_t* q = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      q[0] = x >= left && x < right ? 255 : 0;
      q[2] = x >= left && x < right ? 0 : 255;
    }
  }
  WriteFileBytes(PathIn("stripe.ppm"), PpmBytes(p));
  // The ezdxf auditor takes seconds over 10001 polylines, each written as
  // the stripe's are: there the DXF's polylines are counted instead.
  struct Image {
    std::vector<std::string> args;
    int paths;        // in the art
    int32_t longest;  // point words of its longest path, at least
    const char* dxfCheck;
  } const images[] = {
      {{"--noise", "1", "dots.tif"}, 10001, 10, "test $(grep -c '^POLYLINE' art.dxf) -eq 10001"},
      {{"--colors", "unlimited", "--noise-reduction", "none", "stripe.ppm"}, 3, 32768,
       "ezdxf audit art.dxf | grep -q 'No errors found'"}};
  struct Format {
    const char *name, *check;
  } const formats[] = {
      {"eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage art.eps"},
      {"dxf", nullptr},
      {"svg", "rsvg-convert art.svg -o svg.png"},
      {"pdf", "qpdf --check art.pdf"},
      {"emf", "emf2svg-conv -i art.emf -o emf.svg && xmllint --noout emf.svg"},
  };
  for (const Image& image : images) {
    SCOPED_TRACE(image.args.back());
    for (const Format& f : formats) {
      SCOPED_TRACE(f.name);
      std::vector<std::string> args = {"-q", "--format", f.name};
      args.insert(args.end(), image.args.begin(), image.args.end());
      args.insert(args.end(), {"-o", std::string("art.") + f.name});
      CliRun r = Cli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      std::string check = f.check ? f.check : image.dxfCheck;
      EXPECT_EQ(system(("cd " + Quote(Dir()) + " && " + check + " >/dev/null 2>&1").c_str()), 0) << check;
    }
    // Every path is there, whole: the SVG's paths and their point words.
    std::string svg = ReadFileBytes(PathIn("art.svg"));
    int paths = 0;
    int32_t longest = 0;
    for (size_t at = 0; (at = svg.find("<path d=\"", at)) != std::string::npos; ++at) {
      size_t end = svg.find('"', at + 9);
      std::string d = svg.substr(at + 9, end - at - 9);
      int32_t words = 2 + 2 * static_cast<int32_t>(std::count(d.begin(), d.end(), 'L')) +
                      6 * static_cast<int32_t>(std::count(d.begin(), d.end(), 'C'));
      longest = std::max(longest, words);
      ++paths;
    }
    EXPECT_EQ(paths, image.paths);
    EXPECT_GE(longest, image.longest);
  }
}
