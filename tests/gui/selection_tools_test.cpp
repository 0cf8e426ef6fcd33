// The Marquee, Lasso and Magic Wand dragged and clicked in the image window
// of the opened one-bit sample at twice its size and scrolled: the pixels
// they select, Shift and Ctrl combining, a click dropping the selection, and
// the outline following the scroll; the whole image shown while a one-bit
// selection holds only its selected pixels, before and after a conversion.
#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "core/records.h"
#include "core/services.h"
#include "engine/selection.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/tools.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

class SelectionToolsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(window_->OpenFile(QString::fromUtf8((SourceDir() + "/samples/sample.tif").c_str())));
    ASSERT_NE(Image(), nullptr);
    // Twice the size, scrolled: a screen pixel (x, y) shows image pixel
    // ((x + 100) / 2, (y + 60) / 2).
    gImage->zoomX = gImage->zoomY = 2 * 65536;
    Image()->UpdateScrollBars();
    Image()->SetScroll(100, 60);
    Image()->FinishRedraw();
    ASSERT_EQ(Image()->ScrollX(), 100);
    ASSERT_EQ(Image()->ScrollY(), 60);
  }
  ImageWindow* Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }
  QWidget* View() { return Image()->viewport(); }

  static bool Bit(const uint8_t* plane, int x, int y) {
    return plane[static_cast<size_t>(y) * RowBytes() + (x >> 3)] & (0x80 >> (x & 7));
  }
  // Every pixel of the image is selected exactly when it is black and
  // `inside` says so.
  template <typename F>
  void ExpectSelected(F inside, int line) {
    SCOPED_TRACE(line);
    int wrong = 0, selected = 0;
    for (int y = 0; y < gImage->height; ++y)
      for (int x = 0; x < gImage->width; ++x) {
        bool want = Bit(gBackupBits, x, y) && inside(x, y);
        bool got = Bit(gWorkBits, x, y);
        wrong += want != got;
        selected += got;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(selected, 0);
  }
  void Drag(const std::vector<QPoint>& points, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(View(), Qt::LeftButton, keys, points.front());
    for (size_t i = 1; i < points.size(); ++i) QTest::mouseMove(View(), points[i]);
    QTest::mouseRelease(View(), Qt::LeftButton, keys, points.back());
    Image()->FinishRedraw();
  }
  void Choose(int tool) { gDocument->currentTool = tool; }
  // The image at half its size, unscrolled: the ring, the star and part of
  // the box of the sample.
  void ShowHalfSize() {
    gImage->zoomX = gImage->zoomY = 65536 / 2;
    Image()->UpdateScrollBars();
    Image()->SetScroll(0, 0);
  }
  // The dark pixels the window shows (its own pixels, as on screen) right
  // of screen column 180 (at half size, right of image column 360: the
  // star and the box).
  int BlackRight() {
    Image()->FinishRedraw();
    QImage shown = View()->grab().toImage();
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 180; x < shown.width(); ++x) n += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
  // A Marquee over the left part of the image only: at half size, image
  // columns 4 to 300, the ring's left part.
  void SelectLeftPart() {
    Choose(kToolMarquee);
    Drag({{2, 2}, {80, 100}, {150, View()->height() - 2}});
    ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  }
};

TEST_F(SelectionToolsTest, MarqueeSelectsTheDraggedPixelsAndCombinesWithShiftAndCtrl) {
  Choose(kToolMarquee);
  // Screen (10, 20)..(410, 320): image columns 55..255, rows 40..190.
  Drag({{10, 20}, {200, 200}, {410, 320}});
  ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  auto first = [](int x, int y) { return x >= 55 && x <= 255 && y >= 40 && y <= 190; };
  ExpectSelected(first, __LINE__);
  // Ctrl takes a part away, Shift adds another.
  Drag({{110, 120}, {210, 220}}, Qt::ControlModifier);  // columns 105..155, rows 90..140
  auto cut = [](int x, int y) { return x >= 105 && x <= 155 && y >= 90 && y <= 140; };
  ExpectSelected([&](int x, int y) { return first(x, y) && !cut(x, y); }, __LINE__);
  Drag({{500, 20}, {600, 120}}, Qt::ShiftModifier);  // columns 300..350, rows 40..90
  auto added = [](int x, int y) { return x >= 300 && x <= 350 && y >= 40 && y <= 90; };
  ExpectSelected([&](int x, int y) { return (first(x, y) && !cut(x, y)) || added(x, y); }, __LINE__);
  // Both keys keep the common part only.
  // (QTest reads (0, 0) as the widget's centre.)
  Drag({{2, 2}, {310, 250}}, Qt::ShiftModifier | Qt::ControlModifier);  // columns 51..205, rows 31..155
  ExpectSelected([&](int x, int y) { return first(x, y) && !cut(x, y) && x <= 205 && y <= 155; }, __LINE__);
  // A click drops it: the whole image is back.
  Drag({{300, 300}, {301, 302}});
  EXPECT_FALSE(gDocument->Test(Flag::pixelSelection));
  EXPECT_EQ(0, memcmp(gWorkBits, gBackupBits, RowBytes() * gImage->height));
  EXPECT_TRUE(Image()->SelectionOutline().empty());
}

TEST_F(SelectionToolsTest, LassoSelectsInsideTheFreeHandLineAndShiftAdds) {
  Choose(kToolMarquee);
  Drag({{500, 20}, {600, 120}});
  Choose(kToolLasso);
  // A triangle with its corners at image (60, 40), (260, 40), (60, 240).
  Drag({{20, 20}, {220, 20}, {420, 20}, {220, 220}, {20, 420}, {20, 200}}, Qt::ShiftModifier);
  ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  // Pixels well inside or well outside the slanted edge; those near it are
  // left to the rounding.
  int wrong = 0;
  for (int y = 0; y < gImage->height; ++y)
    for (int x = 0; x < gImage->width; ++x) {
      bool box = x >= 300 && x <= 350 && y >= 40 && y <= 90;
      double side = (x + 0.5 - 60) + (y + 0.5 - 40);  // 200 on the slanted edge
      bool inTriangle = x >= 61 && y >= 41 && side < 198;
      bool outside = x < 59 || y < 39 || side > 202;
      bool got = Bit(gWorkBits, x, y), black = Bit(gBackupBits, x, y);
      if (box || inTriangle) wrong += got != black;
      else if (outside) wrong += got;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SelectionToolsTest, MagicWandSelectsTheClickedShape) {
  // A black pixel in view, away from the edges.
  int bx = -1, by = -1;
  for (int y = 60; y < 300 && bx < 0; ++y)
    for (int x = 80; x < 400; ++x)
      if (Bit(gBackupBits, x, y)) {
        bx = x, by = y;
        break;
      }
  ASSERT_GE(bx, 0);
  Choose(kToolMagicWand);
  QPoint at(bx * 2 - 100, by * 2 - 60);
  QTest::mouseClick(View(), Qt::LeftButton, {}, at);
  Image()->FinishRedraw();
  ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  EXPECT_TRUE(Bit(gWorkBits, bx, by));
  int selected = 0, white = 0;
  for (int y = 0; y < gImage->height; ++y)
    for (int x = 0; x < gImage->width; ++x)
      if (Bit(gWorkBits, x, y)) {
        ++selected;
        white += !Bit(gBackupBits, x, y);
      }
  EXPECT_GT(selected, 1);
  EXPECT_EQ(white, 0);
  EXPECT_FALSE(Image()->SelectionOutline().empty());
}

TEST_F(SelectionToolsTest, TheOutlineIsTheEdgeOfTheSelectionAndFollowsTheScroll) {
  // A white-free rectangle would be easiest, but a one-bit selection holds
  // black pixels only: draw a black block first.
  for (int y = 100; y < 140; ++y)
    for (int x = 100; x < 160; ++x) gBackupBits[static_cast<size_t>(y) * RowBytes() + (x >> 3)] |= 0x80 >> (x & 7);
  memcpy(gWorkBits, gBackupBits, RowBytes() * gImage->height);
  Choose(kToolMarquee);
  // Image columns 110..149, rows 110..129: all black.
  Drag({{120, 160}, {199, 199}});
  const std::vector<QPoint>& outline = Image()->SelectionOutline();
  ASSERT_FALSE(outline.empty());
  // At twice the size: screen columns 120..199, rows 160..199, its border
  // one pixel wide.
  QRect box;
  for (QPoint p : outline) box |= QRect(p, QSize(1, 1));
  EXPECT_EQ(box, QRect(QPoint(120, 160), QPoint(199, 199)));
  EXPECT_EQ(outline.size(), size_t{2 * 80 + 2 * 38});
  // The unselected black pixels still show: image pixel (155, 135).
  EXPECT_EQ(Image()->Canvas().pixel(210, 210), qRgb(0, 0, 0));
  Image()->SetScroll(130, 90);
  Image()->FinishRedraw();
  QRect moved;
  for (QPoint p : Image()->SelectionOutline()) moved |= QRect(p, QSize(1, 1));
  EXPECT_EQ(moved, box.translated(-30, -30));
  // Scrolled out of view: nothing to show, nothing to animate.
  Image()->SetScroll(1000, 900);
  Image()->FinishRedraw();
  EXPECT_TRUE(Image()->SelectionOutline().empty());
  EXPECT_FALSE(Image()->SelectionAnimating());
}

// Messages logged instead of shown in a box.
class SelectionOutlineMemoryTest : public SelectionToolsTest {
 protected:
  void BeforeWindow() override { InstallHeadlessBackend(); }
};

// Without memory for its outline the selection stays and is not drawn; the
// person is told once for the image, however often it is drawn again.
TEST_F(SelectionOutlineMemoryTest, WithoutMemoryForTheOutlineTheSelectionStaysUndrawnAndIsToldOnce) {
  for (int y = 100; y < 140; ++y)
    for (int x = 100; x < 160; ++x) gBackupBits[static_cast<size_t>(y) * RowBytes() + (x >> 3)] |= 0x80 >> (x & 7);
  memcpy(gWorkBits, gBackupBits, RowBytes() * gImage->height);
  Choose(kToolMarquee);
  Drag({{120, 160}, {199, 199}});
  ASSERT_FALSE(Image()->SelectionOutline().empty());
  std::vector<uint8_t> selected(gWorkBits, gWorkBits + RowBytes() * gImage->height);
  ClearMessageLog();
  for (int scroll : {90, 80}) {
    MemFailNext(1);
    Image()->SetScroll(scroll, 60);
    Image()->FinishRedraw();
    MemResetFailures();
    EXPECT_TRUE(Image()->SelectionOutline().empty());
    EXPECT_FALSE(Image()->SelectionAnimating());
    EXPECT_TRUE(gDocument->Test(Flag::pixelSelection));
    EXPECT_EQ(0, memcmp(selected.data(), gWorkBits, selected.size()));
  }
  ASSERT_EQ(MessageLog().size(), 1u);
  EXPECT_EQ(MessageLog()[0].id, kStrNotEnoughMemory);
  // With memory again the outline shows.
  Image()->SetScroll(100, 60);
  Image()->FinishRedraw();
  EXPECT_FALSE(Image()->SelectionOutline().empty());
}

// A one-bit selection keeps only its selected black pixels in the working
// bitmap; the window shows the whole image all the same, from the backup
// plane in memory, with and without art.
TEST_F(SelectionToolsTest, TheWindowShowsTheWholeImageWithASelectionWithOrWithoutArt) {
  ShowHalfSize();
  const int before = BlackRight();
  ASSERT_GT(before, 500);
  SelectLeftPart();
  EXPECT_EQ(BlackRight(), before);
  // Converted, the selection stays and the art lies in it; the art over
  // the pixel image ("Art & Template") shows the unselected pixels as they
  // were, and so does the pixel image alone.
  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
  QMenu* views = Image()->findChild<QToolButton*>(QStringLiteral("displayMenu"))->menu();
  views->actions().at(2)->trigger();
  ASSERT_TRUE(gDocument->Test(Flag::showTemplate));
  EXPECT_EQ(BlackRight(), before);
  views->actions().at(0)->trigger();
  ASSERT_EQ(gPathCount, 0);
  EXPECT_EQ(BlackRight(), before);
}

// The same with the backup plane on disk (no room for it in memory): the
// image is read from the template store.
TEST_F(SelectionToolsTest, TheWindowShowsTheWholeImageWithTheBackupPlaneOnDisk) {
  ShowHalfSize();
  const int before = BlackRight();
  ASSERT_GT(before, 500);
  CopyName(gPrefs->scratchFolder, Dir().c_str());
  FreeBackupBits();
  ASSERT_TRUE(SaveImageBackup().ok());
  ASSERT_TRUE(TemplateOnDisk());
  SelectLeftPart();
  EXPECT_EQ(BlackRight(), before);
  // Zoomed out further, several image rows make one screen row.
  gImage->zoomX = gImage->zoomY = 65536 / 3;
  Image()->UpdateScrollBars();
  Image()->SetScroll(0, 0);
  const int third = BlackRight();
  DispatchCommand(kCmdSelectNone);
  ASSERT_FALSE(gDocument->Test(Flag::pixelSelection));
  EXPECT_EQ(BlackRight(), third);
  EXPECT_GT(third, 500);
}

}  // namespace
