// The pixel selection: its tools and commands on small one-bit and RGB
// images, how it combines, what Undo gives back, and how a conversion keeps
// to it and leaves it in place.
#include <cstring>
#include <string>
#include <vector>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "engine/touchup.h"
#include "raster/pixel_writers.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/pixel_selection.h"
#include "shell/tools.h"
#include "shell/touchup.h"
#include "tests/raster/raster_helpers.h"
#include "tests/support/support.h"

namespace {

class PixelSelection : public TessTest {
 protected:
  void TearDown() override {
    DiscardUndo();
    CloseDocument();
    TessTest::TearDown();
  }
  // A one-bit image from rows of '#' (black) and '.', opened as a document
  // keeps it: the image in the backup plane too.
  void OneBit(const std::vector<std::string>& art) {
    MakeBitmapImage(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
    DrawArt(0, 0, art);
    ASSERT_TRUE(AllocBackupBits());
    ASSERT_TRUE(SaveImageBackup().ok());
    static char window;
    gDocument->imageWindow = &window;
  }
  // An RGB image: each character a pixel, 'r' red, 'g' green, 'w' white,
  // 'p' pink (red but lighter by 20 in green and blue).
  void Rgb(const std::vector<std::string>& art) {
    std::string ppm = "P6 " + std::to_string(art[0].size()) + " " + std::to_string(art.size()) + " 255\n";
    for (const std::string& row : art)
      for (char c : row) {
        const char* px = c == 'r' ? "\xFF\x00\x00" : c == 'g' ? "\x00\xFF\x00" : c == 'p' ? "\xFF\x14\x14" : "\xFF\xFF\xFF";
        ppm.append(px, 3);
      }
    ASSERT_TRUE(OpenAs(Dir(), ppm, "rgb.ppm"));
  }
  // The working bitmap as rows of '#' and '.'.
  static std::vector<std::string> Bits() {
    std::vector<std::string> rows;
    for (int y = 0; y < gImage->height; ++y) {
      std::string r;
      for (int x = 0; x < gImage->width; ++x) r += WorkPixel(x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  static bool Selected() { return gDocument->Test(Flag::pixelSelection); }
  // The sample store, every row.
  static std::string Samples() {
    std::string all;
    for (int y = 0; y < storeRows; ++y) all.append(reinterpret_cast<const char*>(SampleRow(y)), storeRowLength);
    return all;
  }
  // The samples of pixel (x, y).
  static std::string Pixel(int x, int y) {
    return std::string(reinterpret_cast<const char*>(SampleRow(y)) + x * storeSamples, storeSamples);
  }
  // A Marquee step on images too small for a drag: its Undo step and the
  // rectangle of columns l..r and rows t..b.
  static void Marquee(int l, int t, int r, int b) {
    RecordUndo(kUndoMarquee);
    ASSERT_TRUE(SelectRectangle(l, t, r + 1, b + 1).ok());
  }
};

using Rows = std::vector<std::string>;

TEST_F(PixelSelection, RectanglesCombineByShiftAndCtrlOnAnRgbImage) {
  Rgb({"wwwwww", "wwwwww", "wwwwww", "wwwwww"});
  const struct {
    const char* name;
    int left, top, right, bottom;  // right and bottom excluded
    int16_t combine;
    Rows want;
  } steps[] = {
      {"replace", 0, 0, 4, 2, 0, {"####..", "####..", "......", "......"}},
      {"add", 2, 1, 6, 3, 1, {"####..", "######", "..####", "......"}},
      {"subtract", 1, 0, 5, 4, 2, {"#.....", "#....#", ".....#", "......"}},
      {"intersect", 0, 1, 6, 4, 3, {"......", "#....#", ".....#", "......"}},
      {"intersect with nothing", 2, 0, 4, 4, 3, {"......", "......", "......", "......"}},
      // Shift without a selection is a plain selection; past the image it is cut.
      {"add to nothing", 4, 2, 40, 30, 1, {"......", "......", "....##", "....##"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    gDocument->selectCombine = s.combine;
    EXPECT_TRUE(SelectRectangle(s.left, s.top, s.right, s.bottom).ok());
    EXPECT_EQ(Bits(), s.want);
    EXPECT_EQ(Selected(), s.want != Rows(4, "......"));
  }
  gDocument->selectCombine = 0;
}

// The Marquee's drag includes both corners; a drag of 3 pixels or less
// either way is a click, which lets the selection go.
TEST_F(PixelSelection, MarqueeDragsAndClicks) {
  Rgb(Rows(8, "wwwwwwwwww"));
  ASSERT_TRUE(MarqueeSelect(8, 6, 1, 1, 0).ok());
  EXPECT_EQ(Bits()[0], "..........");
  EXPECT_EQ(Bits()[1], ".########.");
  EXPECT_EQ(Bits()[6], ".########.");
  EXPECT_EQ(Bits()[7], "..........");
  EXPECT_EQ(gDocument->undoKind, kUndoMarquee);
  ASSERT_TRUE(MarqueeSelect(2, 2, 5, 4, 1).ok());
  EXPECT_FALSE(Selected());
  EXPECT_EQ(gDocument->undoKind, kUndoSelectNone);
}

TEST_F(PixelSelection, OneBitSelectionsHoldOnlyBlackPixelsAndDropBackToTheImage) {
  const Rows image = {"##..##", "##..##", "......", "######"};
  OneBit(image);
  Marquee(1, 0, 4, 2);
  EXPECT_EQ(Bits(), (Rows{".#..#.", ".#..#.", "......", "......"}));
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectInverse).ok());
  EXPECT_EQ(Bits(), (Rows{"#....#", "#....#", "......", "######"}));
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  EXPECT_FALSE(Selected());
  EXPECT_EQ(Bits(), image);
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok());
  EXPECT_TRUE(Selected());
  EXPECT_EQ(Bits(), image);
  // A rectangle over white paper only selects nothing.
  Marquee(2, 0, 3, 2);
  EXPECT_FALSE(Selected());
  EXPECT_EQ(Bits(), image);
}

TEST_F(PixelSelection, LassoTakesThePixelsWhoseCentresLieInside) {
  Rgb({"wwwwwwww", "wwwwwwww", "wwwwwwww", "wwwwwwww", "wwwwwwww", "wwwwwwww"});
  // A triangle, and a bow tie whose loops cross at its middle.
  const SelectionPoint triangle[] = {{0, 0}, {8, 0}, {0, 6}};
  ASSERT_TRUE(LassoSelect(triangle, 3, 0).ok());
  EXPECT_EQ(Bits(), (Rows{"#######.", "######..", "#####...", "###.....", "##......", "#......."}));
  const SelectionPoint bowTie[] = {{0, 0}, {8, 6}, {8, 0}, {0, 6}};
  ASSERT_TRUE(LassoSelect(bowTie, 4, 0).ok());
  EXPECT_EQ(Bits(), (Rows{"#......#", "##....##", "###..###", "###..###", "##....##", "#......#"}));
  // Fewer than three points enclose nothing.
  ASSERT_TRUE(LassoSelect(bowTie, 2, 0).ok());
  EXPECT_FALSE(Selected());
}

TEST_F(PixelSelection, MagicWandFollowsConnectedLikePixels) {
  Rgb({"rrwrp", "rwwrr", "wwwww", "rgggg"});
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::expandSpread);
  const struct {
    const char* name;
    int tolerance, x, y;
    int16_t combine;
    Rows want;
  } clicks[] = {
      // Tolerance 0: exactly the clicked red, connected by edges only.
      {"tight", 0, 0, 0, 0, {"##...", "#....", ".....", "....."}},
      {"add", 0, 3, 1, 1, {"##.#.", "#..##", ".....", "....."}},
      // Pink is 40 from red: a loose wand reaches it from its neighbours.
      {"loose", 40, 4, 0, 0, {"...##", "...##", ".....", "....."}},
      // A plain click on a selected pixel drops the selection.
      {"on the selection", 40, 4, 1, 0, {".....", ".....", ".....", "....."}},
      {"white", 0, 2, 2, 0, {"..#..", ".##..", "#####", "....."}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    gPrefs->wandTolerance = static_cast<uint8_t>(c.tolerance);
    ASSERT_TRUE(MagicWandSelect(c.x, c.y, c.combine).ok());
    EXPECT_EQ(Bits(), c.want);
  }
}

// Expand Spread takes the range of the 3 x 3 pixels around the click.
TEST_F(PixelSelection, ExpandSpreadWidensTheWandsRange) {
  Rgb({"wwwww", "wpwww", "wwwwr"});
  gPrefs->wandTolerance = 0;
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::expandSpread);
  ASSERT_TRUE(MagicWandSelect(3, 1, 0).ok());
  EXPECT_EQ(Bits(), (Rows{"#####", "#.###", "####."}));
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  gPrefs->flags0 |= PrefFlag::expandSpread;
  ASSERT_TRUE(MagicWandSelect(2, 1, 0).ok());
  EXPECT_EQ(Bits(), (Rows{"#####", "#####", "####."}));
}

TEST_F(PixelSelection, OneBitWandSelectsAShapeAndNothingOnPaper) {
  OneBit({"##..#", "#...#", "...##", "#...."});
  ASSERT_TRUE(MagicWandSelect(0, 1, 0).ok());
  EXPECT_EQ(Bits(), (Rows{"##...", "#....", ".....", "....."}));
  // White paper with Shift keeps the selection; without, drops it.
  ASSERT_TRUE(MagicWandSelect(2, 2, 1).ok());
  EXPECT_EQ(Bits(), (Rows{"##...", "#....", ".....", "....."}));
  ASSERT_TRUE(MagicWandSelect(4, 0, 1).ok());
  EXPECT_EQ(Bits(), (Rows{"##..#", "#...#", "...##", "....."}));
  ASSERT_TRUE(MagicWandSelect(2, 2, 0).ok());
  EXPECT_FALSE(Selected());
  EXPECT_EQ(Bits(), (Rows{"##..#", "#...#", "...##", "#...."}));
}

TEST_F(PixelSelection, GrowAndSimilarAddLikePixels) {
  Rgb({"rrwrr", "wwwww", "pwwwr"});
  gPrefs->wandTolerance = 0;
  ASSERT_TRUE(MarqueeSelect(0, 0, 0, 0, 0).ok());  // a click: nothing
  EXPECT_FALSE(PixelSelectionCommand(kCmdGrowSelection).ok());
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::expandSpread);
  ASSERT_TRUE(MagicWandSelect(0, 0, 0).ok());
  gPrefs->wandTolerance = 40;
  ASSERT_TRUE(PixelSelectionCommand(kCmdGrowSelection).ok());
  EXPECT_EQ(Bits(), (Rows{"##...", ".....", "....."}));  // nothing like red touches it
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectSimilar).ok());
  EXPECT_EQ(Bits(), (Rows{"##.##", ".....", "#...#"}));
}

TEST_F(PixelSelection, UndoAndRedoGiveBackTheSelectionBitForBit) {
  const Rows image = {"####", "#..#", "####"};
  OneBit(image);
  Marquee(0, 0, 3, 0);
  const Rows top = {"####", "....", "...."};
  EXPECT_EQ(Bits(), top);
  Marquee(0, 2, 1, 2);
  EXPECT_EQ(Bits(), (Rows{"....", "....", "##.."}));
  UndoRedo();
  EXPECT_EQ(Bits(), top);
  EXPECT_TRUE(Selected());
  UndoRedo();  // redo
  EXPECT_EQ(Bits(), (Rows{"....", "....", "##.."}));
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  EXPECT_EQ(Bits(), image);
  UndoRedo();
  EXPECT_EQ(Bits(), (Rows{"....", "....", "##.."}));
  EXPECT_TRUE(Selected());
}

// Art made from a selection lies only inside it, and the selection is still
// there afterwards, bit for bit.
TEST_F(PixelSelection, AConversionKeepsToTheSelectionAndLeavesItInPlace) {
  std::vector<std::string> art(40, std::string(60, '.'));
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) art[y][x] = '#';  // left square
  for (int y = 5; y < 15; ++y)
    for (int x = 40; x < 50; ++x) art[y][x] = '#';  // right square
  OneBit(art);
  ASSERT_TRUE(MarqueeSelect(0, 0, 29, 39, 0).ok());
  const Rows selected = Bits();
  ASSERT_TRUE(ConvertImage(false).ok());
  ASSERT_EQ(gPathCount, 1);
  EXPECT_LT(gPaths[0].bounds[2], 30 * gArtScale);  // the left square's path only
  EXPECT_TRUE(Selected());
  EXPECT_EQ(Bits(), selected);
  DeleteAllPaths();

  // A gray or color image: only the selected part is thresholded and traced.
  std::string ppm = "P6 60 20 255\n";
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) ppm += (y >= 5 && y < 15 && ((x >= 5 && x < 15) || (x >= 40 && x < 50))) ? std::string(3, '\0') : std::string(3, '\xFF');
  CloseDocument();
  ASSERT_TRUE(OpenAs(Dir(), ppm, "two.ppm"));
  ASSERT_TRUE(MarqueeSelect(30, 0, 59, 19, 0).ok());
  const Rows mask = Bits();
  ASSERT_TRUE(ConvertImage(false).ok());
  ASSERT_EQ(gPathCount, 1);
  EXPECT_GT(gPaths[0].bounds[0], 30 * gArtScale);  // the right square's path only
  EXPECT_EQ(Bits(), mask);
}

// Fill paints the selected samples in the swatch's color and Clear makes
// them white; Undo and Redo give back the store byte for byte, and the
// selection stays. Gray samples take 255 - K, RGB samples the screen color.
TEST_F(PixelSelection, FillAndClearOfGrayAndColorImagesUndoByteForByte) {
  const struct {
    const char* name;
    std::string header;
    int samples;
  } kinds[] = {{"gray", "P5 6 4 255\n", 1}, {"rgb", "P6 6 4 255\n", 3}};
  const uint8_t cyan[4] = {255, 0, 0, 64};  // C, M, Y, K
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    std::string body;
    for (int i = 0; i < 6 * 4 * k.samples; ++i) body += static_cast<char>(i * 7);
    ASSERT_TRUE(OpenAs(Dir(), k.header + body, std::string(k.name) + ".pnm"));
    const std::string original = Samples();
    gDocument->paintColor = 0x40000000u | 0xFFu;  // the cyan above
    EXPECT_FALSE(PixelSelectionCommand(kCmdFill).ok());  // nothing selected
    Marquee(1, 1, 4, 2);
    const Rows mask = Bits();
    ASSERT_TRUE(PixelSelectionCommand(kCmdFill).ok());
    EXPECT_EQ(gDocument->undoKind, kUndoFill);
    uint32_t rgb = DisplayColor(cyan);
    std::string ink = k.samples == 1 ? std::string(1, static_cast<char>(255 - 64))
                                     : std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                                                   static_cast<char>(rgb)};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        bool in = x >= 1 && x <= 4 && y >= 1 && y <= 2;
        EXPECT_EQ(Pixel(x, y), in ? ink : original.substr((y * 6 + x) * k.samples, k.samples)) << x << "," << y;
      }
    const std::string filled = Samples();
    UndoRedo();
    EXPECT_EQ(Samples(), original);
    EXPECT_EQ(gDocument->undoKind, -kUndoFill);
    UndoRedo();
    EXPECT_EQ(Samples(), filled);
    EXPECT_EQ(Bits(), mask);
    EXPECT_TRUE(Selected());

    ASSERT_TRUE(PixelSelectionCommand(kCmdClear).ok());
    EXPECT_EQ(Pixel(1, 1), std::string(k.samples, '\xFF'));
    EXPECT_EQ(Pixel(0, 0), original.substr(0, k.samples));
    UndoRedo();
    EXPECT_EQ(Samples(), filled);  // the Fill was committed before the Clear
    UndoRedo();
    EXPECT_EQ(Pixel(4, 2), std::string(k.samples, '\xFF'));
    EXPECT_EQ(Bits(), mask);
    DiscardUndo();
    CloseDocument();
  }
}

// Clear of a one-bit selection: the selected black pixels go with the
// selection; Undo brings both back, Redo takes them again, and once the step
// is committed dropping a later selection shows the cleared image.
TEST_F(PixelSelection, ClearOfAOneBitSelectionUndoesWithItsSelection) {
  const Rows image = {"#####", "#####", "#####"};
  OneBit(image);
  ASSERT_TRUE(MarqueeSelect(1, 0, 3, 1, 0).ok());  // at most 3 pixels either way is a click
  Marquee(1, 0, 2, 1);
  const Rows selected = Bits();
  ASSERT_TRUE(PixelSelectionCommand(kCmdClear).ok());
  const Rows cleared = {"#..##", "#..##", "#####"};
  EXPECT_EQ(Bits(), cleared);
  EXPECT_FALSE(Selected());
  UndoRedo();
  EXPECT_EQ(Bits(), selected);
  EXPECT_TRUE(Selected());
  UndoRedo();
  EXPECT_EQ(Bits(), cleared);
  EXPECT_FALSE(Selected());
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok());  // commits the Clear
  EXPECT_EQ(Bits(), cleared);
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  EXPECT_EQ(Bits(), cleared);
  // Select All and Clear leave white paper; Undo gives every pixel back.
  OneBit(image);
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok());
  ASSERT_TRUE(PixelSelectionCommand(kCmdClear).ok());
  EXPECT_EQ(Bits(), Rows(3, "....."));
  UndoRedo();
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  EXPECT_EQ(Bits(), image);
}

// The Pencil and the Eraser paint dots 2 (t + 1) pixels across along the
// pointer's path; each stroke is one Undo step, and its press drops the
// selection.
TEST_F(PixelSelection, PencilAndEraserStrokesUndoAsOneStep) {
  const Rows paper = Rows(6, "..........");
  OneBit(paper);
  gPrefs->drawThickness = 0;  // 2 x 2 dots
  Marquee(0, 0, 9, 5);  // nothing black: no selection
  ASSERT_TRUE(BeginStroke(kToolPencil, 2, 2).ok());
  ContinueStroke(kToolPencil, 2, 2, 6, 2);
  EndStroke();
  const Rows line = {"..........", ".######...", ".######...", "..........", "..........", ".........."};
  EXPECT_EQ(Bits(), line);
  EXPECT_EQ(gDocument->undoKind, kUndoPencil);
  UndoRedo();
  EXPECT_EQ(Bits(), paper);
  UndoRedo();
  EXPECT_EQ(Bits(), line);
  // A new stroke commits the last one; the Eraser's press drops the selection.
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok());
  gPrefs->drawThickness = 1;  // 4 x 4 dots, round
  ASSERT_TRUE(BeginStroke(kToolEraser, 4, 2).ok());
  EndStroke();
  EXPECT_FALSE(Selected());
  EXPECT_EQ(Bits(), (Rows{"..........", ".#....#...", ".#....#...", "..........", "..........", ".........."}));
  UndoRedo();
  EXPECT_EQ(Bits(), line);
  // The Line: one straight stroke.
  gPrefs->drawThickness = 0;
  ASSERT_TRUE(DrawLine(8, 0, 8, 5).ok());
  EXPECT_EQ(gDocument->undoKind, kUndoLine);
  EXPECT_EQ(Bits()[4], ".......##.");
  UndoRedo();
  EXPECT_EQ(Bits(), line);
}

// A stroke over an RGB image paints the swatch's color into the samples;
// Undo restores them byte for byte. The Eyedropper picks a color that the
// Pencil then paints exactly.
TEST_F(PixelSelection, StrokesAndTheEyedropperOnAnRgbImage) {
  Rgb({"wwwwwwww", "wwwwwwww", "wwrwwwww", "wwwwwwww"});
  const std::string original = Samples();
  ASSERT_TRUE(PickPaintColor(2, 2).ok());
  uint8_t red[4];
  RgbToCmyk(255, 0, 0, red);
  EXPECT_EQ(gDocument->paintColor,
            red[0] | static_cast<uint32_t>(red[1]) << 8 | static_cast<uint32_t>(red[2]) << 16 |
                static_cast<uint32_t>(red[3]) << 24);
  gPrefs->drawThickness = 0;
  ASSERT_TRUE(BeginStroke(kToolPencil, 6, 1).ok());
  ContinueStroke(kToolPencil, 6, 1, 6, 3);
  EndStroke();
  EXPECT_EQ(Pixel(5, 0), std::string("\xFF\x00\x00", 3));
  EXPECT_EQ(Pixel(6, 3), std::string("\xFF\x00\x00", 3));
  EXPECT_EQ(Pixel(7, 1), std::string("\xFF\xFF\xFF", 3));
  UndoRedo();
  EXPECT_EQ(Samples(), original);
  // Outside the image the Eyedropper picks nothing.
  EXPECT_FALSE(PickPaintColor(8, 0).ok());
}

TEST(TouchUpLine, ShiftKeepsItLevelUprightOrDiagonal) {
  const struct {
    int x1, y1, wantX, wantY;
  } cases[] = {{10, 3, 10, 0}, {-10, 4, -10, 0}, {2, 9, 0, 9},    {3, -12, 0, -12},
               {10, 8, 10, 10}, {-7, 9, -9, 9},  {-6, -5, -6, -6}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    int32_t x = c.x1, y = c.y1;
    ConstrainLine(0, 0, &x, &y);
    EXPECT_EQ(x, c.wantX) << c.x1 << "," << c.y1;
    EXPECT_EQ(y, c.wantY) << c.x1 << "," << c.y1;
  }
}

// A posterized conversion of a selection traces the areas inside it only:
// neither the outside (which reads as white) nor a white area that touches
// the selection's edge becomes a path that reaches out of it.
TEST_F(PixelSelection, APosterizedConversionTracesOnlyTheSelectedAreas) {
  // White paper with a red square on the left and a green one on the right.
  std::string ppm = "P6 60 30 255\n";
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      bool red = y >= 8 && y < 22 && x >= 6 && x < 20, green = y >= 8 && y < 22 && x >= 40 && x < 54;
      ppm += red ? std::string("\xFF\x00\x00", 3) : green ? std::string("\x00\xFF\x00", 3) : std::string(3, '\xFF');
    }
  ASSERT_TRUE(OpenAs(Dir(), ppm, "squares.ppm"));
  gConvSettings->optionFlags |= Option::posterize;
  Marquee(2, 2, 29, 27);  // the red square and white paper around it
  const Rows mask = Bits();
  ASSERT_TRUE(ConvertImage(false).ok());
  ASSERT_GT(gPathCount, 0);
  // Art units of the selection's edges (half a pixel of slack for the fit).
  const double left = 2 * gArtScale, top = 2 * gArtScale, right = 30 * gArtScale, bottom = 28 * gArtScale;
  for (int32_t i = 0; i < gPathCount; ++i) {
    SCOPED_TRACE(i);
    // Bounds are the anchors grown by 5 art units.
    EXPECT_GE(gPaths[i].bounds[0] + 5, left - gArtScale);
    EXPECT_GE(gPaths[i].bounds[1] + 5, top - gArtScale);
    EXPECT_LE(gPaths[i].bounds[2] - 5, right + gArtScale);
    EXPECT_LE(gPaths[i].bounds[3] - 5, bottom + gArtScale);
  }
  EXPECT_EQ(Bits(), mask);
}

// Convert Selection Edge (gray and color images with a selection): the
// selection's own outline becomes the art, whatever the image holds, and the
// selection stays.
TEST_F(PixelSelection, ConvertSelectionEdgeTracesTheSelectionsOutline) {
  Rgb(Rows(20, std::string(30, 'w')));
  MenuContext context{};
  EXPECT_FALSE(CommandState(kCmdConvertSelectionEdge, context).enabled);  // nothing selected
  Marquee(5, 4, 24, 15);
  const Rows mask = Bits();
  EXPECT_TRUE(CommandState(kCmdConvertSelectionEdge, context).enabled);
  ASSERT_TRUE(ConvertImage(true).ok());
  ASSERT_EQ(gPathCount, 1);
  const int32_t* b = gPaths[0].bounds;  // the anchors grown by 5 art units
  EXPECT_NEAR(b[0] + 5, 5 * gArtScale, gArtScale);
  EXPECT_NEAR(b[1] + 5, 4 * gArtScale, gArtScale);
  EXPECT_NEAR(b[2] - 5, 25 * gArtScale, gArtScale);
  EXPECT_NEAR(b[3] - 5, 16 * gArtScale, gArtScale);
  EXPECT_EQ(Bits(), mask);
  EXPECT_FALSE(CommandState(kCmdConvertSelectionEdge, context).enabled);  // art now
}

// The pixel image saved while a one-bit selection exists is the whole
// image, not only its selected black pixels (in TIFF and in Ranvelle).
TEST_F(PixelSelection, ThePixelImageSavedWithASelectionIsWhole) {
  const Rows image = {"##..##..#", "##..##..#", ".........", "#########"};
  for (const char* name : {"whole.tif", "whole.rvd"}) {
    SCOPED_TRACE(name);
    OneBit(image);
    Marquee(0, 0, 2, 3);
    ASSERT_NE(Bits(), image);
    ASSERT_TRUE(WritePixelImage((Dir() + name).c_str(), std::string(name).ends_with(".tif") ? 3 : 1).ok());
    DiscardUndo();
    CloseDocument();
    ASSERT_TRUE(OpenAs(Dir(), ReadFileBytes(Dir() + name), std::string("again-") + name));
    EXPECT_EQ(Bits(), image);
    CloseDocument();
  }
}

// The Levels histogram inside a selection counts the selected pixels only,
// and Levels changes only them.
TEST_F(PixelSelection, LevelsKeepToTheSelection) {
  std::string pgm = "P5 8 6 255\n";
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) pgm += static_cast<char>(x >= 2 && x < 6 && y >= 1 && y < 4 ? 10 : 200);
  ASSERT_TRUE(OpenAs(Dir(), pgm, "levels.pgm"));
  Marquee(2, 1, 5, 3);
  LevelsHistogram h{};
  ASSERT_TRUE(ComputeLevelsHistogram(&h));
  EXPECT_EQ(h.counts[10], 12u);
  EXPECT_EQ(h.counts[200], 0u);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  ASSERT_TRUE(ApplyLevelsToSamples(table));
  EXPECT_EQ(Pixel(2, 1), std::string(1, static_cast<char>(245)));
  EXPECT_EQ(Pixel(1, 1), std::string(1, static_cast<char>(200)));
  EXPECT_EQ(Pixel(5, 4), std::string(1, static_cast<char>(200)));
}

}  // namespace
