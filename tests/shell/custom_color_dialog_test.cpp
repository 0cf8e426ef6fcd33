// The Custom Color dialog's model: Cancel puts the opening list back, OK
// moves the paths over to the edited list, and the dialog's own messages and
// question (names, values, the swatch color) are shown here and nowhere
// below.
#include "shell/custom_color_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "platform/string_ids.h"
#include "tests/support/support.h"

namespace {

class CustomColorDialogTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    ClearCustomColors();
    for (const char* line : {"0 0 0 1 (Ink)", "0 1 1 0 (Red)", "1 0 0 0 (Sea)"}) TakeColorLine(line);
    gDocument->Clear(Flag::artModified);
    ClearMessageLog();
  }
  void TearDown() override {
    ClearCustomColors();
    TessTest::TearDown();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < CustomColorCount(); ++i) names.push_back(CustomColorAt(i)->name);
    return names;
  }
  // One path filled with custom color `fill` (tint `tint`) and stroked with `stroke`.
  static void AddPath(int16_t fill, uint8_t tint, int16_t stroke) {
    if (!gPaths) {
      ASSERT_TRUE(ResetPathStore().ok());
      MakeBitmapImage(32, 32);
    }
    penX = penY = 1;
    BeginPath(PathPaint{});
    PathRecord& r = gPaths[gPathCount - 1];
    r.fillKind = kPaintCustom;
    r.fillCustom = fill;
    r.fillTint = tint;
    memset(r.fillColor, 7, 4);
    r.strokeKind = kPaintCustom;
    r.strokeCustom = stroke;
    r.strokeTint = 255;
    memset(r.strokeColor, 9, 4);
  }
};

TEST_F(CustomColorDialogTest, CancelPutsTheOpeningListBack) {
  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  int added;
  ASSERT_TRUE(DialogNewColor(&d, &added).ok());
  ASSERT_TRUE(CommitColorName(0, "Black ink").ok());
  SetColorPercent(1, 0, 55);
  DialogDeleteColors(&d, {2});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Black ink", "Red", "New Color 1"}));
  CustomColorDialogCancel(&d);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ink", "Red", "Sea"}));
  EXPECT_EQ(CustomColorAt(1)->color[0], 0);
  EXPECT_FALSE(gDocument->Test(Flag::artModified));
  EXPECT_TRUE(MessageIds().empty());

  // A dialog closed with OK has nothing to put back.
  CustomColorDialogOpen(&d);
  DialogDeleteColors(&d, {0});
  CustomColorDialogOK(&d);
  CustomColorDialogCancel(&d);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Sea"}));
}

TEST_F(CustomColorDialogTest, OKMovesThePathsToTheEditedList) {
  AddPath(0, 255, 2);  // Ink, Sea
  AddPath(1, 128, 2);  // Red at half strength, Sea
  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  int added;
  DialogNewColor(&d, &added);            // index 3, used by no path
  EXPECT_FALSE(DialogColorInUse(d, 3));
  DialogDeleteColors(&d, {0, 0});        // Ink goes; Red and Sea move down
  EXPECT_TRUE(DialogColorInUse(d, 0));   // Red, by the second path's fill
  EXPECT_TRUE(DialogColorInUse(d, 1));   // Sea, by both strokes
  EXPECT_FALSE(DialogColorInUse(d, 2));  // the new color
  SetColorPercent(0, 0, 100);            // Red becomes 100 100 100 0
  CustomColorDialogOK(&d);

  EXPECT_TRUE(gDocument->Test(Flag::artModified));
  // The first path's fill lost its color: it keeps the process color it had.
  EXPECT_EQ(int{gPaths[0].fillKind}, kPaintProcess);
  EXPECT_EQ(gPaths[0].fillColor[0], 7);
  EXPECT_EQ(int{gPaths[0].strokeCustom}, 1);
  EXPECT_EQ(gPaths[0].strokeColor[0], 255);  // Sea's color
  EXPECT_EQ(int{gPaths[1].fillKind}, kPaintCustom);
  EXPECT_EQ(int{gPaths[1].fillCustom}, 0);
  EXPECT_EQ(std::vector<uint8_t>(gPaths[1].fillColor, gPaths[1].fillColor + 4),
            (std::vector<uint8_t>{128, 128, 128, 0}));  // Red's new color at the path's tint
}

TEST_F(CustomColorDialogTest, NamesAndValuesAreCheckedWithTheirMessages) {
  EXPECT_EQ(CommitColorName(1, ""), Failed(kStrEnterName));
  EXPECT_EQ(CommitColorName(1, "Sea"), Failed(kStrNameInUse));
  EXPECT_TRUE(CommitColorName(1, "Red").ok());  // its own name
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrEnterName, kStrNameInUse}));
  EXPECT_STREQ(CustomColorAt(1)->name, "Red");

  struct Case {
    int typed, used;
    bool ok;
  } const cases[] = {{0, 0, true}, {100, 100, true}, {55, 55, true}, {-1, 0, false}, {101, 100, false}, {250, 100, false}};
  for (const Case& c : cases) {
    ClearMessageLog();
    int used = -5;
    EXPECT_EQ(CheckColorPercent(c.typed, &used).ok(), c.ok) << c.typed;
    EXPECT_EQ(used, c.used) << c.typed;
    EXPECT_EQ(MessageIds(), c.ok ? std::vector<int>{} : std::vector<int>{kStrValueRange0To100}) << c.typed;
  }
  SetColorPercent(2, 3, 55);
  EXPECT_EQ(CustomColorAt(2)->color[3], 140);
  EXPECT_EQ(ColorPercent(2, 3), 55);
}

TEST_F(CustomColorDialogTest, SwatchColorAsksBeforeReplacingANamedColor) {
  uint8_t cmyk[4];
  EXPECT_FALSE(CurrentSwatchColor(cmyk));  // no art
  AddPath(0, 255, 0);
  gPaths[0].fillKind = kPaintProcess;
  EXPECT_FALSE(CurrentSwatchColor(cmyk));  // nothing selected
  gPaths[0].pathFlags |= PathFlag::selected;
  ASSERT_TRUE(CurrentSwatchColor(cmyk));
  EXPECT_EQ(cmyk[0], 7);

  ScriptAnswers({kAnswerNo, kAnswerYes});
  EXPECT_EQ(DialogSwatchColor(1, cmyk), Cancelled());
  EXPECT_EQ(CustomColorAt(1)->color[0], 0);
  EXPECT_TRUE(DialogSwatchColor(1, cmyk).ok());
  EXPECT_EQ(CustomColorAt(1)->color[0], 7);
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrReplaceColorValues, kStrReplaceColorValues}));

  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  int added;
  DialogNewColor(&d, &added);
  ClearMessageLog();
  EXPECT_TRUE(DialogSwatchColor(added, cmyk).ok());  // "New Color 1": no question
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_EQ(CustomColorAt(added)->color[3], 7);

  SetPickedColor(added, 255, 0, 0);
  uint8_t want[4];
  RgbToCmyk(255, 0, 0, want);
  EXPECT_EQ(memcmp(CustomColorAt(added)->color, want, 4), 0);
  CustomColorDialogCancel(&d);
}

TEST_F(CustomColorDialogTest, NewColorsAreTaggedWhileThePaletteShowsTaggedOnly) {
  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  int index;
  DialogNewColor(&d, &index);
  EXPECT_EQ(CustomColorAt(index)->tagged, 0);
  gPrefs->flags1 |= PrefFlag::paletteTaggedOnly;
  DialogNewColor(&d, &index);
  EXPECT_EQ(CustomColorAt(index)->tagged, 1);
  EXPECT_STREQ(CustomColorAt(index)->name, "New Color 2");
  gPrefs->flags1 &= static_cast<uint8_t>(~PrefFlag::paletteTaggedOnly);
  CustomColorDialogCancel(&d);
}

TEST_F(CustomColorDialogTest, ExportAndImportShowTheirFailures) {
  CustomColorAt(2)->tagged = 1;
  std::string path = PathIn("colors");
  ASSERT_TRUE(DialogExportColors(path.c_str(), true).ok());
  EXPECT_TRUE(ExportTaggedOnly());
  EXPECT_TRUE(gPrefsEdit->flags0 & PrefFlag::exportTaggedOnly);
  EXPECT_NE(ReadFileBytes(path).find("%%CMYKCustomColor: 1 0 0 0 (Sea)\r\n%%EndComments"), std::string::npos);
  ASSERT_TRUE(DialogExportColors(path.c_str(), false).ok());
  EXPECT_FALSE(ExportTaggedOnly());

  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  ColorImportState import;
  ASSERT_TRUE(OpenColorImport(&import, path.c_str()).ok());
  MoveAllImportColors(&import, true);
  ASSERT_TRUE(FinishColorImport(&d, &import).ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ink", "Red", "Sea", "Ink~", "Red~", "Sea~"}));
  EXPECT_TRUE(MessageIds().empty());

  EXPECT_EQ(OpenColorImport(&import, PathIn("missing").c_str()), Failed(kStrCantOpenColorFile));
  EXPECT_EQ(DialogExportColors(PathIn("no-folder/x").c_str(), false), Failed(kStrCantExportColors));
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrCantOpenColorFile, kStrCantExportColors}));
  CustomColorDialogOK(&d);
  EXPECT_EQ(CustomColorCount(), 6);
}

// Selective import: colors are chosen in any order and keep it; a color moved
// back returns to its place in the file; "Tag imported colors" tags them and
// is a preference committed by Import; Cancel (no Finish) changes nothing.
TEST_F(CustomColorDialogTest, SelectiveImportTakesTheChosenColorsInTheirOrder) {
  std::string path = PathIn("colors");
  ASSERT_TRUE(DialogExportColors(path.c_str(), false).ok());  // Ink, Red, Sea
  auto names = [](const std::vector<CustomColorEntry>& list) {
    std::vector<std::string> n;
    for (const CustomColorEntry& e : list) n.push_back(e.name);
    return n;
  };
  using Names3 = std::vector<std::string>;
  CustomColorDialogState d;
  CustomColorDialogOpen(&d);
  ColorImportState import;
  ASSERT_TRUE(OpenColorImport(&import, path.c_str()).ok());
  MoveImportColors(&import, {2}, true);     // Sea
  MoveImportColors(&import, {0, 0}, true);  // Ink (twice the same row counts once)
  EXPECT_EQ(names(import.chosen), (Names3{"Sea", "Ink"}));
  EXPECT_EQ(names(import.source), (Names3{"Red"}));
  MoveImportColors(&import, {0}, false);  // Sea goes back after Red, as in the file
  EXPECT_EQ(names(import.source), (Names3{"Red", "Sea"}));
  EXPECT_EQ(names(import.chosen), (Names3{"Ink"}));
  MoveAllImportColors(&import, true);
  EXPECT_EQ(names(import.chosen), (Names3{"Ink", "Red", "Sea"}));
  MoveAllImportColors(&import, false);
  EXPECT_EQ(names(import.source), (Names3{"Ink", "Red", "Sea"}));
  MoveImportColors(&import, {1}, true);  // Red alone

  EXPECT_FALSE(TagImportedColors());
  SetTagImportedColors(true);
  EXPECT_FALSE(gPrefs->flags0 & PrefFlag::tagImportedColors);  // not before Import
  ASSERT_TRUE(FinishColorImport(&d, &import).ok());
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::tagImportedColors);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ink", "Red", "Sea", "Red~"}));
  EXPECT_EQ(CustomColorAt(3)->tagged, 1);
  EXPECT_TRUE(MessageIds().empty());
  CustomColorDialogOK(&d);
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::tagImportedColors);
}

}  // namespace
