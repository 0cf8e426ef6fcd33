// The Skeletonizing window of interactive thinning and File > Open's dialog
// on the offscreen platform, driven through the main window's dispatcher as
// a user drives them: a Centerline conversion pauses with the window up,
// Thin More, Undo and Redo from the Edit menu, Done or Cancel; Close during
// the pause; a file chosen with the downsampling box ticked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cstring>
#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/settings.h"
#include "engine/thinning_model.h"
#include "gui/app.h"
#include "gui/dialogs/thinning_window.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/qt_backend.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"
#include "shell/tools.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// The main window, its scratch files in the test's folder.
class ThinningWindowTest : public MainWindowTest {
 protected:
  void BeforeWindow() override { CopyName(gPrefs->scratchFolder, Dir().c_str()); }

  // Writes a one-bit Netpbm image (P4) of `w` x `h` with the rectangles
  // [x0, x1) x [y0, y1) black, and returns its path.
  std::string WriteBitmap(const char* name, int w, int h, std::initializer_list<std::array<int, 4>> boxes) {
    std::string data = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    int rowBytes = (w + 7) / 8;
    std::string rows(static_cast<size_t>(rowBytes) * h, '\0');
    for (const auto& b : boxes)
      for (int y = b[1]; y < b[3]; ++y)
        for (int x = b[0]; x < b[2]; ++x) rows[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    std::string path = PathIn(name);
    WriteFileBytes(path, data + rows);
    return path;
  }
  // A cross of two 8-pixel strokes: a skeleton with a junction.
  void OpenCross() {
    std::string path = WriteBitmap("cross.pbm", 120, 80, {{10, 30, 110, 38}, {55, 5, 63, 75}});
    ASSERT_TRUE(window_->OpenFile(QString::fromStdString(path)));
    original_ = Bits();
  }
  static std::string Bits() {
    return std::string(reinterpret_cast<const char*>(gWorkBits), RowBytes() * static_cast<size_t>(gImage->height));
  }
  QAction* Item(int menu, int command) {
    QMenu* m = window_->menuBar()->findChild<QMenu*>(QStringLiteral("menu%1").arg(menu));
    if (!m) return nullptr;
    UpdateMenus(m);
    for (QAction* a : m->actions())
      if (a->data().toInt() == command) return a;
    return nullptr;
  }
  static QPushButton* Button(const char* name) {
    QDialog* dialog = ThinningDialog();
    return dialog ? dialog->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
  }
  static QString StepsShown() {
    QDialog* dialog = ThinningDialog();
    auto* steps = dialog ? dialog->findChild<QLabel*>(QStringLiteral("steps")) : nullptr;
    return steps ? steps->text() : QString();
  }
  void ConvertToThePause() {
    gConvSettings->methodFlags = Method::centerline;
    gConvSettings->optionFlags = Option::interactiveThinning;
    ASSERT_TRUE(Item(kMenuFile, kCmdConvert)->isEnabled());
    Item(kMenuFile, kCmdConvert)->trigger();
    ASSERT_TRUE(gDocument->Test(Flag::interactiveThinning));
    ASSERT_NE(ThinningDialog(), nullptr);
    ASSERT_TRUE(FileExists(ScratchFile(kStoreMemtemp).c_str()));  // the template waits there
  }

  static ImageWindow* Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }
  std::string original_;
};

TEST_F(ThinningWindowTest, ThinMoreUndoRedoThenDoneMakesTheArt) {
  OpenCross();
  ConvertToThePause();
  QDialog* dialog = ThinningDialog();
  EXPECT_EQ(static_cast<void*>(dialog), gDocument->thinningWindow);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Skeletonizing"));
  EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
  bool prompt = false;
  for (QLabel* l : dialog->findChildren<QLabel*>())
    prompt = prompt || l->text() == QStringLiteral("Edit image skeleton as desired before proceeding:");
  EXPECT_TRUE(prompt);
  EXPECT_EQ(StepsShown(), QStringLiteral("No. of thinning steps = 3"));
  EXPECT_FALSE(Progress().open) << "no progress window while the conversion waits for the user";
  EXPECT_EQ(Button("thinMore")->text(), QStringLiteral("Thin More"));
  EXPECT_EQ(Button("cancel")->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(Button("done")->text(), QStringLiteral("Done"));
  dialog->grab().save(QString::fromStdString(PathIn("skeletonizing.png")));
  // The skeleton is shown; the menus let the touch-up through but not
  // another conversion, the options or an Undo of the conversion itself.
  EXPECT_NE(Bits(), original_);
  EXPECT_EQ(gPathCount, 0);
  EXPECT_FALSE(MenusGreyed());
  EXPECT_FALSE(Item(kMenuFile, kCmdConvert)->isEnabled());
  EXPECT_TRUE(Item(kMenuFile, kCmdClose)->isEnabled());
  EXPECT_FALSE(Item(kMenuOptions, kCmdSettings)->isEnabled());
  EXPECT_FALSE(Item(kMenuEdit, kCmdUndo)->isEnabled());
  // The touch-up tool is chosen and named in the status line.
  EXPECT_EQ(gDocument->currentTool, kToolPencil);
  auto* status = Image()->findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("Pencil - touch-up image"));

  std::string skeleton = Bits();
  QTest::mouseClick(Button("thinMore"), Qt::LeftButton);
  EXPECT_TRUE(gDocument->Test(Flag::interactiveThinning));
  EXPECT_EQ(ThinningDialog(), dialog);  // the same window stays up
  EXPECT_EQ(StepsShown(), QStringLiteral("No. of thinning steps = 4"));
  std::string thinner = Bits();
  EXPECT_NE(thinner, skeleton);

  // Undo and Redo of the Thin More from the Edit menu.
  QAction* undo = Item(kMenuEdit, kCmdUndo);
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Thin More\t")));
  undo->trigger();
  EXPECT_EQ(StepsShown(), QStringLiteral("No. of thinning steps = 3"));
  EXPECT_EQ(Bits(), skeleton);
  undo = Item(kMenuEdit, kCmdUndo);
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Redo Thin More\t")));
  undo->trigger();
  EXPECT_EQ(StepsShown(), QStringLiteral("No. of thinning steps = 4"));
  EXPECT_EQ(Bits(), thinner);

  QTest::mouseClick(Button("done"), Qt::LeftButton);
  EXPECT_EQ(ThinningDialog(), nullptr);
  EXPECT_EQ(gDocument->thinningWindow, nullptr);
  EXPECT_FALSE(gDocument->Test(Flag::interactiveThinning));
  EXPECT_FALSE(gDocument->Test(Flag::busy));
  EXPECT_GT(gPathCount, 0);
  EXPECT_EQ(Bits(), original_);
  EXPECT_FALSE(FileExists(ScratchFile(kStoreMemtemp).c_str()));
  EXPECT_TRUE(Item(kMenuFile, kCmdSaveArtAs)->isEnabled());
  // With the pause over, Undo takes the conversion back, not a Thin More.
  undo = Item(kMenuEdit, kCmdUndo);
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Convert\t"))) << undo->text().toStdString();
  undo->trigger();
  EXPECT_EQ(gPathCount, 0);
}

// During the pause the touch-up tools draw into the skeleton, which the
// window shows in place of the image (for a one-bit image with a selection,
// and for a gray image made black and white, too). Each stroke is one Undo
// step that gives the skeleton back byte for byte, and Redo brings it again;
// the image itself is not touched and counts as unchanged. A stroke kept is
// traced when Done resumes, Undo then takes back the conversion, and the
// image is back as it was.
TEST_F(ThinningWindowTest, StrokesOnTheSkeletonAreUndoneOneByOne) {
  enum Kind { kOneBit, kOneBitSelected, kGray };
  for (Kind kind : {kOneBit, kOneBitSelected, kGray}) {
    SCOPED_TRACE(kind == kOneBit ? "one-bit" : kind == kOneBitSelected ? "one-bit, selected" : "gray");
    if (gDocument->imageWindow) {
      // The last case's art goes unsaved.
      gDocument->Clear(Flag::artModified);
      Item(kMenuFile, kCmdClose)->trigger();
      ASSERT_EQ(gDocument->imageWindow, nullptr);
    }
    if (kind == kGray) {
      // The cross in dark gray on light gray.
      std::string gray = "P5\n120 80\n255\n";
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
          bool ink = (x >= 10 && x < 110 && y >= 30 && y < 38) || (x >= 55 && x < 63 && y >= 5 && y < 75);
          gray += static_cast<char>(ink ? 30 : 220);
        }
      WriteFileBytes(PathIn("cross.pgm"), gray);
      ASSERT_TRUE(window_->OpenFile(QString::fromStdString(PathIn("cross.pgm"))));
    } else {
      OpenCross();
    }
    auto screen = [](int x, int y) {  // the first window pixel that shows image pixel (x, y)
      return QPoint(static_cast<int>((int64_t{x} * gImage->zoomX + 65535) / 65536) - Image()->ScrollX(),
                    static_cast<int>((int64_t{y} * gImage->zoomY + 65535) / 65536) - Image()->ScrollY());
    };
    auto drag = [&](int x0, int x1, int y) {
      QTest::mousePress(Image()->viewport(), Qt::LeftButton, {}, screen(x0, y));
      QTest::mouseMove(Image()->viewport(), screen((x0 + x1) / 2, y));
      QTest::mouseMove(Image()->viewport(), screen(x1, y));
      QTest::mouseRelease(Image()->viewport(), Qt::LeftButton, {}, screen(x1, y));
    };
    auto shownBlack = [&](int x, int y) {
      Image()->FinishRedraw();
      return (Image()->Canvas().pixel(screen(x, y)) & 0xFFFFFF) == 0;
    };
    if (kind == kOneBitSelected) {
      // The Marquee over all but the right end of the bar.
      gDocument->currentTool = kToolMarquee;
      QTest::mousePress(Image()->viewport(), Qt::LeftButton, {}, screen(1, 1));  // (0, 0) would be the middle
      QTest::mouseMove(Image()->viewport(), screen(50, 40));
      QTest::mouseRelease(Image()->viewport(), Qt::LeftButton, {}, screen(100, 79));
      ASSERT_TRUE(gDocument->Test(Flag::pixelSelection));
    }
    const std::string backup = gBackupBits ? std::string(reinterpret_cast<const char*>(gBackupBits), original_.size()) : "";
    std::string samples;
    for (int32_t y = 0; kind == kGray && y < gImage->height; ++y)
      samples.append(reinterpret_cast<const char*>(SampleRow(y)), static_cast<size_t>(storeRowLength));
    ConvertToThePause();
    ASSERT_EQ(gDocument->currentTool, kToolPencil);
    const std::string skeleton = Bits();
    // The window shows the skeleton: the bar's top row (30) is gone from it.
    EXPECT_FALSE(shownBlack(20, 30));
    int middle = 30;
    while (middle < 38 && !(gWorkBits[static_cast<size_t>(middle) * RowBytes() + 20 / 8] & (0x80 >> (20 % 8)))) ++middle;
    ASSERT_LT(middle, 38);
    EXPECT_TRUE(shownBlack(20, middle));

    // The Pencil along row 60, then the Eraser over its middle.
    drag(75, 110, 60);
    const std::string pencil = Bits();
    EXPECT_TRUE(pencil != skeleton);
    EXPECT_TRUE(shownBlack(92, 60));
    EXPECT_EQ(gDocument->undoKind, kUndoPencil);
    EXPECT_FALSE(gDocument->Test(Flag::pixelModified));
    gPrefs->drawThickness = 2;
    gDocument->currentTool = kToolEraser;
    drag(85, 100, 60);
    const std::string erased = Bits();
    EXPECT_TRUE(erased != pencil);
    EXPECT_FALSE(shownBlack(92, 60));
    QAction* undo = Item(kMenuEdit, kCmdUndo);
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Eraser\t"))) << undo->text().toStdString();
    undo->trigger();
    EXPECT_TRUE(Bits() == pencil);
    EXPECT_TRUE(shownBlack(92, 60));
    undo = Item(kMenuEdit, kCmdUndo);
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Redo Eraser\t"))) << undo->text().toStdString();
    undo->trigger();
    EXPECT_TRUE(Bits() == erased);
    undo->trigger();  // the Eraser undone again: the Pencil's stroke stays whole
    EXPECT_TRUE(Bits() == pencil);
    EXPECT_EQ(gDocument->currentTool, kToolEraser);
    const bool backupKept = backup.empty() || std::string(reinterpret_cast<const char*>(gBackupBits), backup.size()) == backup;
    EXPECT_TRUE(backupKept);
    EXPECT_FALSE(gDocument->Test(Flag::pixelModified));
    gPrefs->drawThickness = 0;

    QTest::mouseClick(Button("done"), Qt::LeftButton);
    ASSERT_FALSE(gDocument->Test(Flag::interactiveThinning));
    // A path runs along the stroke.
    bool traced = false;
    for (int32_t i = 0; i < gPathCount; ++i) {
      const int32_t* b = gPaths[i].bounds;
      traced = traced || (b[0] < 80 * gArtScale && b[2] > 105 * gArtScale && b[1] > 50 * gArtScale && b[3] < 70 * gArtScale);
    }
    EXPECT_TRUE(traced);
    undo = Item(kMenuEdit, kCmdUndo);
    EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Convert\t"))) << undo->text().toStdString();
    EXPECT_FALSE(gDocument->Test(Flag::pixelModified));
    EXPECT_TRUE(kind != kOneBit || Bits() == original_);
    EXPECT_EQ(gDocument->Test(Flag::pixelSelection), kind == kOneBitSelected);
    EXPECT_TRUE(backup.empty() || std::string(reinterpret_cast<const char*>(gBackupBits), backup.size()) == backup);
    for (int32_t y = 0; kind == kGray && y < gImage->height; ++y)
      EXPECT_EQ(0, memcmp(SampleRow(y), samples.data() + static_cast<size_t>(y) * storeRowLength,
                          static_cast<size_t>(storeRowLength)));
  }
}

// With positions kept, the place the window had when it closed is where it
// opens at the next pause.
TEST_F(ThinningWindowTest, TheWindowKeepsItsPlace) {
  gPrefs->flags1 |= PrefFlag::savePositions;
  OpenCross();
  ConvertToThePause();
  ThinningDialog()->move(140, 120);
  QPoint moved = ThinningDialog()->pos();
  QTest::mouseClick(Button("cancel"), Qt::LeftButton);
  EXPECT_EQ(gPrefs->dialogPositions[18][0], moved.y());
  EXPECT_EQ(gPrefs->dialogPositions[18][1], moved.x());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ConvertToThePause();
  EXPECT_EQ(ThinningDialog()->pos(), moved);
  QTest::mouseClick(Button("cancel"), Qt::LeftButton);
}

TEST_F(ThinningWindowTest, CancelEndsWithNoArtAndTheBitmapBack) {
  OpenCross();
  ConvertToThePause();
  // A click while the window's conversion is not waiting for it is
  // discarded (it beeps and brings the main window forward).
  gDocument->Clear(Flag::interactiveThinning);
  QTest::mouseClick(Button("done"), Qt::LeftButton);
  EXPECT_NE(ThinningDialog(), nullptr);
  // Activation reaches the window through the platform's queue.
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window_; }));
  gDocument->Set(Flag::interactiveThinning);
  EXPECT_EQ(StepsShown(), QStringLiteral("No. of thinning steps = 3"));

  QTest::mouseClick(Button("cancel"), Qt::LeftButton);
  EXPECT_EQ(ThinningDialog(), nullptr);
  EXPECT_FALSE(gDocument->Test(Flag::interactiveThinning));
  EXPECT_FALSE(gDocument->Test(Flag::busy));
  EXPECT_EQ(gPathCount, 0);
  EXPECT_EQ(Bits(), original_);
  EXPECT_FALSE(FileExists(ScratchFile(kStoreMemtemp).c_str()));
  EXPECT_TRUE(Item(kMenuFile, kCmdConvert)->isEnabled());
}

// Escape in the window answers Cancel; Close during the pause ends the
// conversion first, then closes the document.
TEST_F(ThinningWindowTest, EscapeCancelsAndCloseStopsThePause) {
  OpenCross();
  ConvertToThePause();
  QTest::keyClick(ThinningDialog(), Qt::Key_Escape);
  EXPECT_EQ(ThinningDialog(), nullptr);
  EXPECT_FALSE(gDocument->Test(Flag::interactiveThinning));
  EXPECT_EQ(Bits(), original_);

  ConvertToThePause();
  Item(kMenuFile, kCmdClose)->trigger();
  EXPECT_EQ(ThinningDialog(), nullptr);
  EXPECT_FALSE(gDocument->Test(Flag::interactiveThinning));
  EXPECT_FALSE(gDocument->Test(Flag::busy));
  EXPECT_EQ(gDocument->imageWindow, nullptr);
  EXPECT_FALSE(FileExists(ScratchFile(kStoreMemtemp).c_str()));
  EXPECT_TRUE(Item(kMenuFile, kCmdOpen)->isEnabled());
}

// File > Open: the dialog lists the readers' kinds, starts with the box
// unticked and in the last folder; a gray image chosen with the box ticked
// opens at half its size.
TEST_F(ThinningWindowTest, OpenDialogWithDownsampleOpensAtHalfSize) {
  // A 40 x 30 gray image (P5) of a dark square on light gray.
  std::string gray = "P5\n40 30\n255\n";
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) gray += static_cast<char>(x >= 10 && x < 30 && y >= 8 && y < 22 ? 20 : 200);
  WriteFileBytes(PathIn("gray.pgm"), gray);
  QStringList filters;
  bool tickedAtStart = true;
  QString startFolder;
  auto choose = [&](bool tick) {
    WithModalDialog([this] { Item(kMenuFile, kCmdOpen)->trigger(); },
                    [&, tick](QDialog* d) {
                      auto* dialog = qobject_cast<QFileDialog*>(d);
                      ASSERT_NE(dialog, nullptr);
                      filters = dialog->nameFilters();
                      startFolder = dialog->directory().absolutePath();
                      auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("downsample"));
                      ASSERT_NE(box, nullptr);
                      EXPECT_EQ(box->text(), QStringLiteral("Downsample Color and Grayscale 2:1"));
                      tickedAtStart = box->isChecked();
                      if (tick) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
                      dialog->grab().save(QString::fromStdString(PathIn("open.png")));
                      dialog->selectFile(QString::fromStdString(PathIn("gray.pgm")));
                      QMetaObject::invokeMethod(dialog, "accept");
                    });
  };
  choose(true);
  EXPECT_FALSE(tickedAtStart);
  ASSERT_NE(gDocument->imageWindow, nullptr);
  EXPECT_TRUE(gDocument->Test(Flag::downsample2to1));
  EXPECT_EQ(gImage->width, 20);
  EXPECT_EQ(gImage->height, 15);
  EXPECT_STREQ(gImage->path, PathIn("gray.pgm").c_str());
  ASSERT_GE(filters.size(), 2);
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All Formats (*.TIF")));
  for (const char* kind : {"*.PNG", "*.JPG", "*.GIF", "*.WEBP", "*.BMP", "*.PGM", "*.EPS"})
    EXPECT_TRUE(filters[0].contains(QLatin1String(kind))) << kind;

  // Again after a Close: the box unticked, the last folder, full size.
  Item(kMenuFile, kCmdClose)->trigger();
  choose(false);
  EXPECT_FALSE(tickedAtStart);
  EXPECT_EQ(startFolder.toStdString() + "/", Dir());
  EXPECT_FALSE(gDocument->Test(Flag::downsample2to1));
  EXPECT_EQ(gImage->width, 40);
  EXPECT_EQ(gImage->height, 30);
}

// Edit > Undo and Redo and File > Revert, reached through the menus as a
// user reaches them. The toolbox's window has its title.
using DesktopMenusTest = ThinningWindowTest;

TEST_F(DesktopMenusTest, UndoRedoAndRevertFromTheMenus) {
  CreateToolbox();
  EXPECT_EQ(static_cast<QWidget*>(gDocument->toolboxWindow)->windowTitle(), QStringLiteral("Toolbox"));
  OpenCross();
  EXPECT_FALSE(Item(kMenuEdit, kCmdUndo)->isEnabled());
  EXPECT_TRUE(Item(kMenuEdit, kCmdUndo)->text().startsWith(QStringLiteral("Cannot Undo\t")));
  Item(kMenuFile, kCmdConvert)->trigger();
  int16_t paths = gPathCount;
  ASSERT_GT(paths, 0);
  QAction* undo = Item(kMenuEdit, kCmdUndo);
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Undo Convert\t")));
  undo->trigger();
  EXPECT_EQ(gPathCount, 0);
  undo = Item(kMenuEdit, kCmdUndo);
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("Redo Convert\t")));
  undo->trigger();
  EXPECT_EQ(gPathCount, paths);
  EXPECT_FALSE(Item(kMenuFile, kCmdRevert)->isEnabled());  // art: no Revert
  Item(kMenuEdit, kCmdUndo)->trigger();
  ASSERT_EQ(gPathCount, 0);

  // A pixel edit (as the Pencil records it) makes Revert possible.
  EXPECT_FALSE(Item(kMenuFile, kCmdRevert)->isEnabled());
  RecordUndo(kUndoPencil);
  gWorkBits[0] ^= 0x80;
  RefreshImageWindow();
  QAction* revert = Item(kMenuFile, kCmdRevert);
  ASSERT_TRUE(revert->isEnabled());
  QtAnswerNextMessage(kAnswerNo);
  revert->trigger();
  EXPECT_NE(Bits(), original_);
  EXPECT_TRUE(gDocument->Test(Flag::pixelModified));
  QtAnswerNextMessage(kAnswerYes);
  Item(kMenuFile, kCmdRevert)->trigger();
  ASSERT_NE(gDocument->imageWindow, nullptr);
  EXPECT_EQ(Bits(), original_);
  EXPECT_FALSE(gDocument->Test(Flag::pixelModified));
  EXPECT_FALSE(Item(kMenuFile, kCmdRevert)->isEnabled());
  EXPECT_EQ(gImage->path, PathIn("cross.pbm"));
}

}  // namespace
