// The desktop program's rules without a window: menu enabling, checks and
// texts, the accelerator table, the toolbox's tool rules and status texts,
// the zoom and window-fit arithmetic, and the Info palette's figures.
#include <cstring>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "engine/settings.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/info.h"
#include "shell/tools.h"
#include "shell/view.h"
#include "tests/support/support.h"

namespace {

char gWindow;

class DesktopRulesTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    gDocument->imageWindow = nullptr;
  }
  void TearDown() override {
    gDocument->imageWindow = nullptr;
    DeleteAllPaths();
    FreeWorkBits();
    TessTest::TearDown();
  }
  // A document with a one-bit image open, with or without art.
  void OpenTestDocument(int paths) {
    MakeBitmapImage(100, 80, 72);
    ResetPathStore();
    gDocument->imageWindow = &gWindow;
    for (int i = 0; i < paths; ++i) AddSquare(10 + i * 20, 10, i == 0 ? PathFlag::selected : 0);
    gDocument->selectedPathCount = paths > 0 ? 1 : 0;
  }
  static void AddSquare(int x, int y, uint8_t flags) {
    PathPaint paint;
    paint.pathFlags = flags;
    penX = x;
    penY = y;
    BeginPath(paint);
    for (auto [px, py] : {std::pair{x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}}) {
      penX = px;
      penY = py;
      AddPathPoint(0);
    }
    gCurrentPath->pathFlags |= flags;
  }
  static bool Enabled(int c) { return CommandState(c, MenuContext{}).enabled; }
};

TEST_F(DesktopRulesTest, FileMenuFollowsTheDocumentAndItsArt) {
  // No document: Open and Batch Select; Quit always.
  EXPECT_TRUE(Enabled(kCmdOpen));
  EXPECT_TRUE(Enabled(kCmdBatchSelect));
  EXPECT_TRUE(Enabled(kCmdQuit));
  for (int c : {kCmdClose, kCmdSaveArt, kCmdSaveArtAs, kCmdSavePixelImageAs, kCmdRevert, kCmdConvert})
    EXPECT_FALSE(Enabled(c)) << c;
  EXPECT_FALSE(Enabled(kCmdAcquireFirst));
  gDocument->acquireCount = 1;
  EXPECT_TRUE(Enabled(kCmdAcquireFirst));

  OpenTestDocument(0);
  EXPECT_FALSE(Enabled(kCmdOpen));
  EXPECT_FALSE(Enabled(kCmdBatchSelect));
  EXPECT_FALSE(Enabled(kCmdAcquireFirst));
  EXPECT_TRUE(Enabled(kCmdClose));
  EXPECT_TRUE(Enabled(kCmdConvert));
  EXPECT_FALSE(Enabled(kCmdSaveArtAs));
  // Revert: a changed image from a file, no art.
  EXPECT_FALSE(Enabled(kCmdRevert));
  gDocument->Set(Flag::pixelModified);
  gDocument->Set(Flag::imageHasFile);
  EXPECT_TRUE(Enabled(kCmdRevert));

  DeleteAllPaths();
  AddSquare(10, 10, 0);
  EXPECT_TRUE(Enabled(kCmdConvert)) << "with art Convert asks, rather than being greyed";
  EXPECT_FALSE(Enabled(kCmdRevert));
  EXPECT_TRUE(Enabled(kCmdSaveArtAs));
  EXPECT_FALSE(Enabled(kCmdSaveArt));  // not modified since saved
  gDocument->Set(Flag::artModified);
  EXPECT_TRUE(Enabled(kCmdSaveArt));
  // Hidden art counts for saving.
  gHiddenPathCount = gPathCount;
  gPathCount = 0;
  EXPECT_TRUE(Enabled(kCmdSaveArt));
  gPathCount = gHiddenPathCount;
  gHiddenPathCount = 0;

  // An adjust tool's drag greys everything until its release.
  for (DocFlag bit : {Flag::anchorMoving, Flag::curveAdjusting, Flag::lineAdjusting}) {
    gDocument->Set(bit);
    EXPECT_TRUE(MenusGreyed());
    EXPECT_FALSE(Enabled(kCmdSaveArtAs));
    gDocument->Clear(bit);
  }
  EXPECT_FALSE(MenusGreyed());

  // Long work greys everything; the interactive pause greys Convert and Options.
  gDocument->Set(Flag::busy);
  EXPECT_FALSE(Enabled(kCmdClose));
  EXPECT_TRUE(MenusGreyed());
  gDocument->Set(Flag::interactiveThinning);
  EXPECT_FALSE(MenusGreyed());
  EXPECT_FALSE(Enabled(kCmdSettings));
  // Edit offers only the Undo of a Thin More (either way round) during the pause.
  for (int kind : {+kUndoConvert, +kUndoThinMore, -kUndoThinMore, +kUndoNone}) {
    gDocument->undoKind = static_cast<int16_t>(kind);
    EXPECT_EQ(Enabled(kCmdUndo), kind == kUndoThinMore || kind == -kUndoThinMore) << kind;
  }
  gDocument->undoKind = kUndoNone;
  gDocument->Clear(Flag::busy);
  gDocument->Clear(Flag::interactiveThinning);
  EXPECT_TRUE(Enabled(kCmdSettings));
}

TEST_F(DesktopRulesTest, EditAndViewItemsTextsAndChecks) {
  OpenTestDocument(2);
  EXPECT_STREQ(UndoItemText(), "Cannot Undo");
  gDocument->undoKind = kUndoConvert;
  EXPECT_STREQ(UndoItemText(), "Undo Convert");
  EXPECT_TRUE(Enabled(kCmdUndo));
  gDocument->undoKind = -kUndoConvert;
  EXPECT_STREQ(UndoItemText(), "Redo Convert");
  // With art: Select All while not every path is selected; Clear with a selection.
  EXPECT_TRUE(Enabled(kCmdSelectAll));
  EXPECT_TRUE(Enabled(kCmdClear));
  EXPECT_TRUE(Enabled(kCmdSelectNone));
  gDocument->selectedPathCount = gPathCount;
  EXPECT_FALSE(Enabled(kCmdSelectAll));

  gDocument->viewMode = kViewArtwork;
  MenuItemState artwork = CommandState(kCmdArtwork, MenuContext{});
  EXPECT_TRUE(artwork.enabled);
  EXPECT_TRUE(artwork.checked);
  EXPECT_FALSE(CommandState(kCmdPreview, MenuContext{}).checked);
  gDocument->Set(Flag::toolboxVisible);
  EXPECT_STREQ(CommandState(kCmdToolbox, MenuContext{}).text, "Hide Toolbox");
  MenuContext info;
  info.infoOpen = true;
  EXPECT_STREQ(CommandState(kCmdInfo, info).text, "Hide Info");
  EXPECT_STREQ(CommandState(kCmdInfo, MenuContext{}).text, "Show Info");
  // Color/Grayscale Setup is greyed for an open bilevel image.
  EXPECT_FALSE(Enabled(kCmdColorSetup));
  // Zoom Out stops above the floor.
  gImage->zoomX = kZoomFloor;
  EXPECT_FALSE(Enabled(kCmdZoomOut));
  gImage->zoomX = ZoomCeiling();
  EXPECT_FALSE(Enabled(kCmdZoomIn));
}

TEST_F(DesktopRulesTest, AcceleratorsMatchTheCharacterTyped) {
  struct Case {
    int ch;
    bool ctrl;
    int command;
    bool shift = false;
  } cases[] = {
      {'O' - '@', true, kCmdOpen},    {9, false, kCmdPaintStyle},  // Tab is Ctrl+I
      {13, false, kCmdFitInWindow},                                 // Enter is Ctrl+M
      {'Z' - '@', true, kCmdUndo},    {'B' - '@', true, kCmdColorSetup},
      {'=', true, kCmdZoomIn},         {'-', true, kCmdZoomOut},
      {'1', true, kCmdSmoothPathsMin}, {'0', true, kCmdConvertToRectangle},
      {'P' - '@', true, 0},            {'1', false, 0},
      {'S' - '@', true, kCmdSaveArt},  {'S' - '@', true, kCmdSaveArtAs, true},  // Ctrl+Shift+S
  };
  for (const Case& c : cases) EXPECT_EQ(AcceleratorCommand(c.ch, c.ctrl, c.shift), c.command) << c.ch;
}

TEST_F(DesktopRulesTest, ToolsThatCanBeChosenAndTheDefaultTool) {
  OpenTestDocument(0);
  gConvSettings->methodFlags = Method::outline;
  PickDefaultTool();
  EXPECT_EQ(gDocument->currentTool, kToolMarquee);
  // Without art the path tools are refused.
  EXPECT_FALSE(ChooseTool(kToolArrow));
  EXPECT_FALSE(ChooseTool(kToolAddAnchor));
  EXPECT_TRUE(ChooseTool(kToolPencil));
  EXPECT_FALSE(ChooseTool(kToolSwatch));
  // During interactive thinning with Outline on: Zoom, touch-up refused.
  gDocument->Set(Flag::interactiveThinning);
  PickDefaultTool();
  EXPECT_EQ(gDocument->currentTool, kToolZoom);
  EXPECT_FALSE(ToolCanBeChosen(kToolPencil));
  EXPECT_FALSE(ToolCanBeChosen(kToolMarquee));
  gConvSettings->methodFlags = Method::centerline;
  PickDefaultTool();
  EXPECT_EQ(gDocument->currentTool, kToolPencil);
  gDocument->Clear(Flag::interactiveThinning);
  // With art: Marquee and Pencil refused, the Arrow by default.
  AddSquare(10, 10, 0);
  PickDefaultTool();
  EXPECT_EQ(gDocument->currentTool, kToolArrow);
  EXPECT_FALSE(ChooseTool(kToolMarquee));
  EXPECT_FALSE(ChooseTool(kToolPencil));
  EXPECT_TRUE(ChooseTool(kToolAddAnchor));
  // The cell grid: two columns, the swatch below.
  EXPECT_EQ(ToolPositionAt(5, 5), kToolMarquee);
  EXPECT_EQ(ToolPositionAt(30, 5), kToolArrow);
  EXPECT_EQ(ToolPositionAt(30, 6 * 22 + 3), kToolZoom);
  EXPECT_EQ(ToolPositionAt(10, 160), kToolSwatch);
}

TEST_F(DesktopRulesTest, HeldKeysTurnTheToolAndTheStatusLineNamesIt) {
  OpenTestDocument(0);
  gDocument->currentTool = kToolPencil;
  EXPECT_STREQ(StatusLineText(false), "Pencil - touch-up image");
  gDocument->Set(Flag::altDown);
  EXPECT_EQ(EffectiveTool(kToolPencil, false), kToolEyedropper);
  EXPECT_STREQ(StatusLineText(false), "Eyedropper - sample image color");
  EXPECT_EQ(EffectiveTool(kToolPencil, true), kToolPencil);  // a press being tracked keeps it
  gDocument->Clear(Flag::altDown);
  gDocument->Set(Flag::spaceDown);
  EXPECT_EQ(EffectiveTool(kToolPencil, false), kToolPan);
  gDocument->Set(Flag::ctrlDown);
  EXPECT_EQ(EffectiveTool(kToolPencil, false), kToolZoom);
  gDocument->Clear(Flag::spaceDown);
  // Selection keys change the selection tools' texts.
  gDocument->currentTool = kToolMarquee;
  EXPECT_STREQ(StatusLineText(false), "Command Marquee - subtracts from area");
  gDocument->Set(Flag::shiftDown);
  EXPECT_STREQ(ToolStatusText(kToolMagicWand, kToolMagicWand), "Both Wand - get intersection of areas");
  gDocument->Clear(Flag::shiftDown);
  gDocument->Clear(Flag::ctrlDown);
  // With art: Alt swaps the anchor tools, with the Add tool's own text.
  AddSquare(10, 10, 0);
  gDocument->Set(Flag::altDown);
  EXPECT_EQ(EffectiveTool(kToolAddAnchor, false), kToolDeleteAnchor);
  EXPECT_STREQ(ToolStatusText(kToolAddAnchor, kToolDeleteAnchor), "Add/Delete Anchor Point Tool");
  EXPECT_STREQ(ToolStatusText(kToolDeleteAnchor, kToolDeleteAnchor),
               "Delete Anchor Point Tool (click and drag to delete points in rectangle)");
  gDocument->Clear(Flag::altDown);
  gDocument->Set(Flag::ctrlDown);
  EXPECT_EQ(EffectiveTool(kToolAddAnchor, false), kToolArrow);
  gDocument->Clear(Flag::ctrlDown);
  gDocument->Set(Flag::busy);
  EXPECT_STREQ(StatusLineText(false), "Processing Image");
  gDocument->Set(Flag::batchRunning);
  EXPECT_STREQ(StatusLineText(false), "Batch Processing");
  gDocument->Clear(Flag::busy);
  gDocument->Clear(Flag::batchRunning);
}

TEST_F(DesktopRulesTest, ZoomingKeepsTheCentreAndFittingKeepsTheWindowInside) {
  OpenTestDocument(0);
  SetScreenFacts({96, 96, 1280});
  EXPECT_EQ(ActualSizeZoom(), 96 * 65536 / 72);
  // The ceiling: just under 8x, or the larger side within 32760 pixels.
  EXPECT_EQ(ZoomCeiling(), 0x7FFFF);
  gImage->zoomX = gImage->zoomY = 65536;
  ZoomStep in = ZoomAbout(kZoomInFactor, 50, 40, 0, 0, 100, 80);
  EXPECT_TRUE(in.changed);
  EXPECT_EQ(in.zoom, 98304);
  EXPECT_EQ(in.scrollX, 25);  // (50 + 0) * 1.5 - 50
  EXPECT_EQ(in.scrollY, 20);
  gImage->zoomX = gImage->zoomY = 4100;
  EXPECT_EQ(ZoomAbout(kZoomOutFactor, 0, 0, 0, 0, 100, 80).zoom, kZoomFloor);
  gImage->zoomX = gImage->zoomY = kZoomFloor;
  EXPECT_FALSE(ZoomAbout(kZoomOutFactor, 0, 0, 0, 0, 100, 80).changed);
  // Fit: the smaller scale of the two sides, the bar counted when shown.
  EXPECT_EQ(FitZoom(200, 80, false), 65536);
  EXPECT_EQ(FitZoom(185, 400, true), 2 * 65536);

  // The window around the image: at least 240 x 79 plus the band and the
  // status line; moved left against the main area but never left of 62.
  gImage->zoomX = gImage->zoomY = 65536;
  WinRect r = FitImageWindowRect({100, 10, 0, 0}, 4, 24, 1000, 800);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 240 + 4);
  EXPECT_EQ(r.bottom - r.top, 80 + 34 + 24);
  gImage->zoomX = gImage->zoomY = 8 * 65536;  // 800 x 640
  r = FitImageWindowRect({300, 100, 0, 0}, 4, 24, 1000, 700);
  EXPECT_EQ(r.left, 192);  // moved left by the excess 108
  EXPECT_EQ(r.right, 996);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.bottom, 696);  // cut at the main area less 4
}

TEST_F(DesktopRulesTest, InfoFiguresAsThePaletteShowsThem) {
  const unsigned char process[4] = {0, 128, 0, 255};
  EXPECT_EQ(PaintText(kPaintProcess, process, 255, 0), "50M 100K ");
  const unsigned char white[4] = {0, 0, 0, 0}, k3[4] = {0, 0, 0, 3};
  EXPECT_EQ(PaintText(kPaintBlack, white, 255, 0), "White");
  EXPECT_EQ(PaintText(kPaintBlack, k3, 255, 0), "1% Black");
  EXPECT_EQ(PaintText(kPaintProcess, white, 255, 0), "Process White");
  EXPECT_EQ(PaintText(kPaintNone, white, 255, 0), "None");

  InfoFigures none = ComputeInfoFigures();
  EXPECT_EQ(none.mode, "");
  EXPECT_EQ(none.points, "0");

  OpenTestDocument(2);
  gDocument->decimalSeparator = ',';
  gPaths[0].strokeWeight = 5;
  InfoFigures f = ComputeInfoFigures();
  EXPECT_EQ(f.weight, "0,5 pt.");
  EXPECT_EQ(f.selectedPaths, "1");
  EXPECT_EQ(f.paths, "2");
  EXPECT_EQ(f.mode, "Bitmap");
  EXPECT_EQ(f.width, "100 pixels");
  EXPECT_EQ(f.resolution, "72 pixels/inch");
  // Two selected paths with different weights: "Mixed".
  gPaths[1].pathFlags |= PathFlag::selected;
  gDocument->selectedPathCount = 2;
  EXPECT_EQ(ComputeInfoFigures().weight, "Mixed");
  EXPECT_EQ(ComputeInfoFigures().fill, "100% Black");

  // Art past 16-bit counts: 40000 squares of 4 anchors, all selected.
  OpenTestDocument(40000);
  for (int32_t i = 0; i < gPathCount; ++i) gPaths[i].pathFlags |= PathFlag::selected;
  gDocument->selectedPathCount = gPathCount;
  InfoFigures large = ComputeInfoFigures();
  EXPECT_EQ(large.paths, "40000");
  EXPECT_EQ(large.points, "160000");
  EXPECT_EQ(large.selectedPaths, "40000");
  EXPECT_EQ(large.selectedPoints, "160000");
}

}  // namespace
