// The pixel selection: its tools and commands on small one-bit and RGB
// images, how it combines, what Undo gives back, and how a conversion keeps
// to it and leaves it in place.
#include <cstring>
#include <string>
#include <vector>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/pixel_selection.h"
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

}  // namespace
