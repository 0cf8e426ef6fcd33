// The desktop program's windows on the offscreen platform: the sample
// opened, converted and drawn; menus, accelerators and toolbox clicks
// dispatched; the background redraw; quit writes the preferences that a new
// start reads back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include "art/pathstore.h"
#include "core/host.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "engine/settings.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/qt_backend.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"
#include "shell/tools.h"
#include "platform/string_ids.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {


TEST_F(DesktopTest, OpenConvertAndTheViewsDrawWhereTheImageIs) {
  ASSERT_TRUE(OpenSample());
  ASSERT_NE(Image(), nullptr);
  Image()->FinishRedraw();
  int black = CountColor(Image()->Canvas(), qRgb(0, 0, 0));
  EXPECT_GT(black, 3000);
  EXPECT_EQ(gDocument->currentTool, kToolMarquee);

  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  EXPECT_EQ(gDocument->currentTool, kToolArrow);
  Image()->FinishRedraw();
  // Preview: the art filled where the image was.
  int preview = CountColor(Image()->Canvas(), qRgb(0, 0, 0));
  EXPECT_GT(preview, black * 8 / 10);
  // Artwork, by its accelerator: outlines only, lines green, curves red.
  QTest::keyClick(window_, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(gDocument->viewMode, kViewArtwork);
  Image()->FinishRedraw();
  const QImage& art = Image()->Canvas();
  EXPECT_GT(CountColor(art, qRgb(32, 255, 96)), 200);
  EXPECT_GT(CountColor(art, qRgb(255, 0, 0)), 200);
  EXPECT_LT(CountColor(art, qRgb(0, 0, 0)), preview / 10);
  // Select All marks the anchors (inverted squares) in Preview Selection.
  DispatchCommand(kCmdSelectAll);
  EXPECT_EQ(gDocument->selectedPathCount, gPathCount);
  // Undo takes the conversion back; the same command redoes it.
  int16_t paths = gPathCount;
  QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(gPathCount, 0);
  QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(gPathCount, paths);
}

// Files dragged from the desktop: the first one opens as File > Open would
// open it, once the drop has finished; the others are ignored.
// While a conversion runs the image window shows what it finds: each
// polygon's edges drawn in a color over the image, and for Centerline the
// skeleton's junctions as inverted squares.
void (*gDesktopPolygonBuilt)() = nullptr;
void (*gDesktopJunctionsCollected)() = nullptr;
int gPolygonsSeen = 0, gFeedbackPixels = 0, gJunctionPixels = 0;
const QImage* gFeedbackCanvas = nullptr;
int ColoredPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = img.pixel(x, y);
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++n;
    }
  return n;
}

TEST_F(DesktopTest, AConversionShowsItsPolygonsAndJunctionsAsItGoes) {
  ASSERT_TRUE(OpenSample());
  Image()->FinishRedraw();
  gFeedbackCanvas = &Image()->Canvas();
  ASSERT_EQ(ColoredPixels(*gFeedbackCanvas), 0) << "the one-bit image shows in black and white";
  gDesktopPolygonBuilt = gHost.polygonBuilt;
  gDesktopJunctionsCollected = gHost.junctionsCollected;
  gPolygonsSeen = gFeedbackPixels = gJunctionPixels = 0;
  gHost.polygonBuilt = [] {
    gDesktopPolygonBuilt();
    ++gPolygonsSeen;
    gFeedbackPixels = std::max(gFeedbackPixels, ColoredPixels(*gFeedbackCanvas));
  };
  gHost.junctionsCollected = [] {
    QImage before = gFeedbackCanvas->copy();
    gDesktopJunctionsCollected();
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x)
        if (before.pixel(x, y) != gFeedbackCanvas->pixel(x, y)) ++gJunctionPixels;
  };
  DispatchCommand(kCmdConvert);
  EXPECT_GT(gPolygonsSeen, 5);
  EXPECT_GT(gFeedbackPixels, 200) << "polygon edges drawn in color";

  DispatchCommand(kCmdUndo);
  ASSERT_EQ(gPathCount, 0);
  gConvSettings->methodFlags = Method::centerline;
  DispatchCommand(kCmdConvert);
  EXPECT_GT(gPathCount, 0);
  EXPECT_GT(gJunctionPixels, 20) << "junction squares inverted";
  gHost.polygonBuilt = gDesktopPolygonBuilt;
  gHost.junctionsCollected = gDesktopJunctionsCollected;
}

// Save Art As writes into an existing folder: a name in a folder that is not
// there is refused in the dialog, which stays open for another name.
TEST_F(DesktopTest, SaveArtAsWantsAnExistingFolder) {
  ASSERT_TRUE(OpenSample());
  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  InstallHeadlessBackend();  // the warning goes to the log
  ClearMessageLog();
  gPrefs->outputFormat = kFormatDxf;  // no EPS Format question after the name
  const std::string missing = PathIn("no-folder/art.dxf"), art = PathIn("art.dxf");
  bool stayed = false;
  WithModalDialog([] { DispatchCommand(kCmdSaveArtAs); },
                  [&](QDialog* d) {
                    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(edit, nullptr);
                    edit->setText(QString::fromStdString(missing));
                    d->accept();
                    stayed = d->isVisible();
                    edit->setText(QString::fromStdString(art));
                    d->accept();
                  });
  EXPECT_TRUE(stayed);
  // The second message is the DXF save's notice that curves were flattened.
  ASSERT_EQ(MessageIds(), (std::vector<int>{kStrNoSuchFolder, kStrCurvesInStraightFormat}));
  EXPECT_EQ(MessageLog()[0].text, "The folder \"" + PathIn("no-folder") + "\" does not exist. Choose an existing folder.");
  EXPECT_TRUE(FileExists(art.c_str()));
  EXPECT_STREQ(gImage->docName, art.c_str());
}

TEST_F(DesktopTest, ADroppedFileOpensTheFirstOfThem) {
  std::string sample = SourceDir() + "/samples/sample.tif";
  ClearMessageLog();  // the start-up's question about the default colors file
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromUtf8(sample.c_str())),
                QUrl::fromLocalFile(QString::fromUtf8((Dir() + "/other.tif").c_str()))});
  EXPECT_TRUE(DropOnWindow(&data));
  ASSERT_TRUE(QTest::qWaitFor([] { return gDocument->imageWindow != nullptr; }));
  EXPECT_STREQ(gImage->docName, sample.c_str());
  EXPECT_TRUE(gDocument->Test(Flag::artUntitled));
  EXPECT_GT(gImage->width, 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{}) << "no message while opening";
}

TEST_F(DesktopTest, ZoomCommandsAndTheirAcceleratorsAndTheToolbox) {
  ASSERT_TRUE(OpenSample());
  int32_t start = gImage->zoomX;
  QTest::keyClick(window_, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(gImage->zoomX, static_cast<int32_t>(start * 1.5));
  QTest::keyClick(window_, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_LT(gImage->zoomX, start * 1.5);
  // Enter is Ctrl+M: Fit In Window.
  gImage->zoomX = gImage->zoomY = 20000;
  QTest::keyClick(window_, Qt::Key_Return);
  EXPECT_NE(gImage->zoomX, 20000);
  // A click on the Zoom cell chooses it; the status line names it.
  auto* box = static_cast<QWidget*>(gDocument->toolboxWindow);
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 6 * 22 + 10));
  EXPECT_EQ(gDocument->currentTool, kToolZoom);
  EXPECT_STREQ(StatusLineText(false), "Zoom In - enlarge view (1.5x)");
  // Without art the Arrow cannot be chosen.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(gDocument->currentTool, kToolZoom);
  // The Zoom tool zooms at the point clicked.
  int32_t before = gImage->zoomX;
  QTest::mouseClick(Image()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_GT(gImage->zoomX, before);
}

// A modifier released while a menu had the keyboard (Alt of Alt+V) never
// reaches the key filter: the next command, or the menu closing, shows the
// chosen tool again in the toolbox and the status line.
TEST_F(DesktopTest, AModifierReleasedElsewhereDoesNotStick) {
  ASSERT_TRUE(OpenSample());
  auto* box = static_cast<QWidget*>(gDocument->toolboxWindow);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 6 * 22 + 10));  // Zoom
  ASSERT_EQ(gDocument->currentTool, kToolZoom);
  auto* status = Image()->findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_NE(status, nullptr);
  const QString zoomIn = QString::fromUtf8(StatusLineText(false));
  for (int way = 0; way < 2; ++way) {
    gDocument->Set(Flag::spaceDown);  // held: the Pan tool is in effect
    RefreshToolbox();
    ASSERT_NE(status->text(), zoomIn);
    if (way == 0) {
      DispatchCommand(kCmdActualSize);
    } else {
      QMenu* view = window_->menuBar()->findChild<QMenu*>(QStringLiteral("menu131"));
      QMetaObject::invokeMethod(view, "aboutToHide");
    }
    EXPECT_FALSE(gDocument->Test(Flag::spaceDown)) << way;
    EXPECT_EQ(status->text(), zoomIn) << way;
  }
}

TEST_F(DesktopTest, MenusFollowTheRulesWhenTheyOpen) {
  QMenu* file = window_->menuBar()->findChild<QMenu*>(QStringLiteral("menu129"));
  ASSERT_NE(file, nullptr);
  UpdateMenus(file);
  auto item = [&](QMenu* m, int command) -> QAction* {
    for (QAction* a : m->actions())
      if (a->data().toInt() == command) return a;
    return nullptr;
  };
  EXPECT_TRUE(item(file, kCmdOpen)->isEnabled());
  EXPECT_FALSE(item(file, kCmdClose)->isEnabled());
  ASSERT_TRUE(OpenSample());
  UpdateMenus(file);
  EXPECT_FALSE(item(file, kCmdOpen)->isEnabled());
  EXPECT_TRUE(item(file, kCmdConvert)->isEnabled());
  QMenu* view = window_->menuBar()->findChild<QMenu*>(QStringLiteral("menu131"));
  DispatchCommand(kCmdConvert);
  UpdateMenus(view);
  EXPECT_TRUE(item(view, kCmdPreview)->isChecked());
  EXPECT_TRUE(item(view, kCmdToolbox)->text().startsWith(QStringLiteral("Hide Toolbox")));
  QMenu* edit = window_->menuBar()->findChild<QMenu*>(QStringLiteral("menu130"));
  UpdateMenus(edit);
  EXPECT_TRUE(item(edit, kCmdUndo)->text().startsWith(QStringLiteral("Undo Convert")));
  // Show Info opens the palette with the art's figures.
  DispatchCommand(kCmdInfo);
  EXPECT_NE(gDocument->infoWindow, nullptr);
  // Without stored places the two palettes open on their own sides.
  auto* info = static_cast<QWidget*>(gDocument->infoWindow);
  auto* box = static_cast<QWidget*>(gDocument->toolboxWindow);
  EXPECT_FALSE(info->frameGeometry().intersects(box->frameGeometry()))
      << info->frameGeometry().x() << " " << box->frameGeometry().x();
  DispatchCommand(kCmdInfo);
  EXPECT_EQ(gDocument->infoWindow, nullptr);
}

TEST_F(DesktopTest, QuitKeepsPresetColorsAndWindowPlaceForTheNextStart) {
  window_->showNormal();
  window_->setGeometry(70, 80, 640, 480);
  QTest::qWait(20);
  // A preset chosen to be restored, a custom color, the Info palette open.
  gPrefs->flags0 |= PrefFlag::restoreSettings;
  ConversionSettings logo = *gConvSettings;
  memset(logo.name, 0, sizeof logo.name);
  strncpy(logo.name, "Logo", sizeof logo.name - 1);
  ConversionSettings* added_preset = nullptr;
  ASSERT_TRUE(AddPreset(&logo, &added_preset).ok());
  *gConvSettings = logo;  // the preset in use is the one restored
  int colors = CustomColorCount();
  int added = -1;
  ASSERT_TRUE(NewCustomColor(false, &added).ok());
  RenameCustomColor(added, "Sea Blue");
  ShowInfoPalette();
  QRect place = window_->geometry();
  ASSERT_TRUE(window_->QuitApplication());

  // The next start reads them back.
  ResetRecords();
  ClearCustomColors();
  ClearPresets();
  LoadPreferences();
  EXPECT_STREQ(gPrefs->selectedPreset, "Logo");
  EXPECT_GE(FindPreset("Logo"), 0);
  EXPECT_EQ(CustomColorCount(), colors + 1);
  EXPECT_GE(FindCustomColor("Sea Blue"), 0);
  EXPECT_EQ(gPrefs->mainWindow[0], place.left());
  EXPECT_EQ(gPrefs->mainWindow[1], place.top());
  EXPECT_EQ(gPrefs->mainWindow[2], place.width());
  EXPECT_EQ(gPrefs->mainWindow[3], place.height());
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::infoPaletteOpen);
}

TEST_F(DesktopTest, StoredWindowPlaceIsUsedOnlyWhereTheWindowCanBeSeen) {
  QRect screen = window_->screen()->availableGeometry();
  struct Case {
    const char* what;
    QRect place;
    bool positionsKept;
    bool used;  // else the default: maximised
  } cases[] = {
      {"on the screen", QRect(screen.left() + 30, screen.top() + 40, 500, 400), true, true},
      {"positions not kept", QRect(screen.left() + 30, screen.top() + 40, 500, 400), false, false},
      {"off every screen", QRect(screen.right() + 500, screen.bottom() + 500, 500, 400), true, false},
      {"of no size", QRect(screen.left() + 30, screen.top() + 40, 0, 0), true, false},
      {"absurdly large", QRect(screen.left(), screen.top(), 100000, 400), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_->showNormal();
    gPrefs->flags1 = c.positionsKept ? PrefFlag::savePositions : 0;
    gPrefs->mainWindow[0] = c.place.left();
    gPrefs->mainWindow[1] = c.place.top();
    gPrefs->mainWindow[2] = c.place.width();
    gPrefs->mainWindow[3] = c.place.height();
    gPrefs->mainShowState = 1;
    window_->PlaceFromPreferences();
    QTest::qWait(10);
    EXPECT_EQ(window_->isMaximized(), !c.used);
    if (c.used) {
      EXPECT_EQ(window_->geometry(), c.place);
    }
  }
}

}  // namespace
