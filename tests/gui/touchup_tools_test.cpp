// The Pencil, the Line, the Eraser and the Eyedropper dragged and clicked in
// the image window of the one-bit sample at twice its size and scrolled: the
// pixels each stroke paints, one Undo step per stroke, byte for byte, and
// the tool chosen in the toolbox kept across Undo and Redo; on a color
// image, the Eyedropper's double click in the toolbox filling a Marquee's
// selection with the color it sampled, read back from the saved image.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/tools.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

class TouchUpToolsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenSample());
    // A screen pixel (x, y) shows image pixel ((x + 100) / 2, (y + 60) / 2).
    gImage->zoomX = gImage->zoomY = 2 * 65536;
    Image()->UpdateScrollBars();
    Image()->SetScroll(100, 60);
    Image()->FinishRedraw();
    gPrefs->drawThickness = 0;  // a pen 2 pixels across
  }
  QWidget* View() { return Image()->viewport(); }
  static std::string Bits() {
    return std::string(reinterpret_cast<const char*>(gWorkBits), RowBytes() * static_cast<size_t>(gImage->height));
  }
  static bool Bit(int x, int y) { return gWorkBits[static_cast<size_t>(y) * RowBytes() + (x >> 3)] & (0x80 >> (x & 7)); }
  void Drag(const std::vector<QPoint>& points, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(View(), Qt::LeftButton, keys, points.front());
    for (size_t i = 1; i < points.size(); ++i) QTest::mouseMove(View(), points[i]);
    QTest::mouseRelease(View(), Qt::LeftButton, keys, points.back());
    Image()->FinishRedraw();
  }
  // A click on a tool's cell in the toolbox (two columns of 27 x 22 pixels).
  static void ClickTool(int tool) {
    QTest::mouseClick(static_cast<QWidget*>(gDocument->toolboxWindow), Qt::LeftButton, {},
                      QPoint((tool % 2) * kToolCellWidth + 13, (tool / 2) * kToolCellHeight + 11));
  }
  static QString StatusLine() {
    auto* status = Image()->findChild<QLabel*>(QStringLiteral("statusLine"));
    return status ? status->text() : QString();
  }
  // Edit > Undo (or Redo), by its keys.
  void UndoKeys() { QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier); }
  // Edit > Undo (or Redo), as its menu item gives it.
  static void Undo() { DispatchCommand(kCmdUndo); }
  // Image rows y0..y1, columns x0..x1 all black (or all white).
  static bool All(int x0, int y0, int x1, int y1, bool black) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Bit(x, y) != black) return false;
    return true;
  }
};

TEST_F(TouchUpToolsTest, PencilAndEraserStrokesAreOneUndoStepEach) {
  // Clean paper to draw on: the Eraser wipes a band first.
  gPrefs->drawThickness = 4;  // 10 pixels across
  gDocument->currentTool = kToolEraser;
  const std::string before = Bits();
  Drag({{20, 40}, {200, 40}, {400, 40}});  // image row 50, columns 60..250
  EXPECT_TRUE(All(62, 46, 248, 53, false));
  const std::string erased = Bits();
  // The Pencil: a free-hand stroke with a corner.
  gPrefs->drawThickness = 0;
  gDocument->currentTool = kToolPencil;
  Drag({{40, 40}, {120, 40}, {120, 48}});  // image (70, 50) to (110, 50) to (110, 54)
  EXPECT_TRUE(All(70, 49, 110, 50, true));
  EXPECT_TRUE(All(109, 50, 110, 54, true));
  EXPECT_FALSE(Bit(90, 52));
  // The canvas shows it: image (90, 50) at screen (80, 40).
  EXPECT_EQ(Image()->Canvas().pixel(80, 40), qRgb(0, 0, 0));
  EXPECT_EQ(gDocument->undoKind, kUndoPencil);
  const std::string drawn = Bits();
  Undo();
  EXPECT_EQ(Bits(), erased);
  Image()->FinishRedraw();
  EXPECT_EQ(Image()->Canvas().pixel(80, 40), qRgb(255, 255, 255));
  Undo();  // Redo
  EXPECT_EQ(Bits(), drawn);
  EXPECT_NE(Bits(), before);
}

TEST_F(TouchUpToolsTest, ShiftKeepsTheLineLevelAndAltTurnsThePencilIntoTheEyedropper) {
  gPrefs->drawThickness = 4;
  gDocument->currentTool = kToolEraser;
  Drag({{20, 40}, {400, 40}});
  gPrefs->drawThickness = 0;
  gDocument->currentTool = kToolLine;
  // From image (60, 50) towards (200, 53): level with Shift.
  Drag({{20, 40}, {150, 44}, {300, 46}}, Qt::ShiftModifier);
  EXPECT_EQ(gDocument->undoKind, kUndoLine);
  EXPECT_TRUE(All(60, 49, 200, 50, true));
  EXPECT_TRUE(All(60, 51, 200, 53, false));
  // Alt with the Pencil picks the color: white paper, then the line's black.
  gDocument->currentTool = kToolPencil;
  gDocument->Set(Flag::altDown);
  ASSERT_EQ(EffectiveTool(gDocument->currentTool, false), kToolEyedropper);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::AltModifier, QPoint(100, 46));  // image (100, 53)
  EXPECT_EQ(gDocument->paintColor, 0u);
  QTest::mouseClick(View(), Qt::LeftButton, Qt::AltModifier, QPoint(100, 40));  // image (100, 50)
  EXPECT_EQ(gDocument->paintColor, 0xFF000000u);
  gDocument->Clear(Flag::altDown);
  EXPECT_EQ(gDocument->undoKind, kUndoLine);  // the Eyedropper changes no pixel
}

TEST_F(TouchUpToolsTest, UndoAndRedoKeepTheToolTheUserChose) {
  // Clean paper first: the Eraser wipes a band (image rows 46 to 53).
  gPrefs->drawThickness = 4;
  ClickTool(kToolEraser);
  Drag({{20, 40}, {400, 40}});
  gPrefs->drawThickness = 0;
  ClickTool(kToolPencil);
  ASSERT_EQ(gDocument->currentTool, kToolPencil);
  const std::string before = Bits();
  Drag({{40, 40}, {120, 40}});
  const std::string drawn = Bits();
  ASSERT_TRUE(drawn != before);
  UndoKeys();
  EXPECT_TRUE(Bits() == before);
  EXPECT_EQ(gDocument->currentTool, kToolPencil);
  EXPECT_EQ(StatusLine(), QStringLiteral("Pencil - touch-up image"));
  UndoKeys();  // Redo
  EXPECT_TRUE(Bits() == drawn);
  EXPECT_EQ(gDocument->currentTool, kToolPencil);
  // The next stroke needs no new click on the toolbox.
  Drag({{40, 44}, {120, 44}});
  EXPECT_TRUE(Bits() != drawn);
  EXPECT_EQ(gDocument->undoKind, kUndoPencil);

  // Undo and Redo of a conversion take the art away and bring it back:
  // the Arrow, which needs art, gives way to the default tool and comes back.
  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  ASSERT_EQ(gDocument->currentTool, kToolArrow);
  UndoKeys();
  ASSERT_EQ(gPathCount, 0);
  EXPECT_EQ(gDocument->currentTool, kToolMarquee);
  UndoKeys();  // Redo
  ASSERT_GT(gPathCount, 0);
  EXPECT_EQ(gDocument->currentTool, kToolArrow);
}

// A person's way to fill a selection with a color of the image: the
// Eyedropper picks it, the Marquee selects, a double click on the
// Eyedropper's cell fills, and the image is saved and opened again.
class EyedropperFillTest : public DesktopTest {
 protected:
  static void ClickTool(int tool, bool twice = false) {
    auto* toolbox = static_cast<QWidget*>(gDocument->toolboxWindow);
    QPoint cell((tool % 2) * kToolCellWidth + 13, (tool / 2) * kToolCellHeight + 11);
    QTest::mouseClick(toolbox, Qt::LeftButton, {}, cell);
    if (twice) {
      // The second press of a double click comes as a double click.
      QTest::mouseDClick(toolbox, Qt::LeftButton, {}, cell);
      QTest::mouseRelease(toolbox, Qt::LeftButton, {}, cell);
    }
  }
  // The first window pixel that shows image pixel (x, y).
  static QPoint Screen(int x, int y) {
    return QPoint(static_cast<int>((int64_t{x} * gImage->zoomX + 65535) / 65536) - Image()->ScrollX(),
                  static_cast<int>((int64_t{y} * gImage->zoomY + 65535) / 65536) - Image()->ScrollY());
  }
  static const uint8_t* Pixel(int x, int y) { return SampleRow(y) + static_cast<size_t>(x) * 3; }
};

TEST_F(EyedropperFillTest, DoubleClickOnTheEyedropperFillsTheSelectionWithTheSampledColor) {
  // 90 x 60 pixels of white with a rust block (columns 10..29, rows 10..29)
  // and a blue one (columns 50..79, rows 30..49).
  const uint8_t kRust[3] = {200, 60, 30}, kBlue[3] = {20, 90, 160}, kWhite[3] = {255, 255, 255};
  auto original = [&](int x, int y) {
    if (x >= 10 && x < 30 && y >= 10 && y < 30) return kRust;
    if (x >= 50 && x < 80 && y >= 30 && y < 50) return kBlue;
    return kWhite;
  };
  std::string ppm = "P6\n90 60\n255\n";
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x) ppm.append(reinterpret_cast<const char*>(original(x, y)), 3);
  WriteFileBytes(PathIn("blocks.ppm"), ppm);
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(PathIn("blocks.ppm"))));
  ASSERT_EQ(gImage->samplesPerPixel, 3);
  QWidget* view = Image()->viewport();
  Image()->FinishRedraw();

  ClickTool(kToolEyedropper);
  ASSERT_EQ(gDocument->currentTool, kToolEyedropper);
  QTest::mouseClick(view, Qt::LeftButton, {}, Screen(15, 15));
  ClickTool(kToolMarquee);
  ASSERT_EQ(gDocument->currentTool, kToolMarquee);
  // Columns 40..69, rows 5..39: white paper and the blue block's top left.
  QTest::mousePress(view, Qt::LeftButton, {}, Screen(40, 5));
  QTest::mouseMove(view, Screen(55, 20));
  QTest::mouseRelease(view, Qt::LeftButton, {}, Screen(69, 39));
  ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  ClickTool(kToolEyedropper, true);
  EXPECT_EQ(gDocument->currentTool, kToolEyedropper);
  EXPECT_EQ(gDocument->undoKind, kUndoFill);
  EXPECT_TRUE(gDocument->Test(Flag::pixelSelection));  // the selection stays

  // File > Save Pixel Image As under a ".tif" name (the list shows the
  // Ranvelle type for this image), then the saved file opened again.
  const std::string saved = PathIn("filled.tif");
  WithModalDialog([] { DispatchCommand(kCmdSavePixelImageAs); },
                  [&](QDialog* d) {
                    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(saved));
                    d->accept();
                  });
  ASSERT_TRUE(FileExists(saved.c_str()));
  ASSERT_FALSE(gDocument->Test(Flag::pixelModified));
  ASSERT_TRUE(window_->OpenFile(QString::fromStdString(saved)));
  ASSERT_EQ(gImage->width, 90);
  ASSERT_EQ(gImage->height, 60);
  ASSERT_EQ(gImage->samplesPerPixel, 3);
  int wrong = 0, filled = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x) {
      bool selected = x >= 40 && x < 70 && y >= 5 && y < 40;
      const uint8_t* want = selected ? kRust : original(x, y);
      wrong += memcmp(Pixel(x, y), want, 3) != 0;
      filled += selected;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(filled, 30 * 35);
}

}  // namespace
