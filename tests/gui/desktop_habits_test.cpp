// What users of desktop programs expect, on the offscreen platform: the
// status line stays in sight when scroll bars show; the start-up splash
// gives way to the first key, which still acts; Ctrl and the wheel zoom
// about the pointer; Ctrl+Shift+S is Save Art As; the Info palette keeps
// its expanded state for the run and the toolbox its shown or hidden state
// across runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"
#include "shell/view.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

using DesktopHabitsTest = DesktopTest;

// Convert stays enabled with art, shown or hidden behind the pixel image
// view, and asks before it replaces the art.
TEST_F(DesktopHabitsTest, ConvertAsksBeforeReplacingArtShownOrHidden) {
  ASSERT_TRUE(OpenSample());
  DispatchCommand(kCmdConvert);
  const int32_t paths = gPathCount;
  ASSERT_GT(paths, 0);
  InstallHeadlessBackend();  // the question is answered by script
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    if (hidden) {
      // The image window's view menu: the pixel image alone.
      QMenu* views = Image()->findChild<QToolButton*>(QStringLiteral("displayMenu"))->menu();
      views->actions().at(0)->trigger();
      ASSERT_EQ(gPathCount, 0);
      ASSERT_EQ(gHiddenPathCount, paths);
    }
    EXPECT_TRUE(CommandEnabled(kCmdConvert));
    ClearMessageLog();
    ScriptAnswers({kAnswerNo});
    DispatchCommand(kCmdConvert);
    EXPECT_EQ(MessageIds(), std::vector<int>{kStrConvertAgain});
    EXPECT_EQ(gPathCount + gHiddenPathCount, paths) << "No keeps the art";
  }
  ClearMessageLog();
  ScriptAnswers({kAnswerYes});
  DispatchCommand(kCmdConvert);
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrConvertAgain});
  EXPECT_EQ(gPathCount, paths) << "Yes converts again";
  EXPECT_EQ(gHiddenPathCount, 0);
}

// Logging out with unsaved art asks to save it; Cancel keeps the session.
TEST_F(DesktopHabitsTest, TheEndOfTheSessionAsksToSaveTheArt) {
  ASSERT_TRUE(OpenSample());
  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  InstallHeadlessBackend();
  ClearMessageLog();
  ScriptAnswers({kAnswerCancel});
  EXPECT_FALSE(window_->MayEndSession());
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrSaveArtChanges});
  EXPECT_EQ(MessageLog()[0].text, "Save changes to the Quenda Tessary document \"Untitled\" before closing?");
  EXPECT_NE(gDocument->imageWindow, nullptr);
  ScriptAnswers({kAnswerNo});
  EXPECT_TRUE(window_->MayEndSession());
}

// A document closed without a command (the batch closes each of its
// documents itself) leaves the program's name in the title.
TEST_F(DesktopHabitsTest, ClosingTheLastDocumentPutsTheProgramsNameBack) {
  ASSERT_TRUE(OpenSample());
  ASSERT_NE(window_->windowTitle(), QStringLiteral("Quenda Tessary"));
  CloseDocument();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Quenda Tessary"));
}

TEST_F(DesktopHabitsTest, TheStatusLineStaysInSightWhenScrollBarsShow) {
  ASSERT_TRUE(OpenSample());
  for (int k = 0; k < 4; ++k) Image()->ZoomAbout(kZoomInFactor, 10, 10);  // the window keeps its size
  QApplication::processEvents();
  QScrollBar* bar = Image()->horizontalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  auto* status = Image()->findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_NE(status, nullptr);
  // The scroll bars sit in containers of their own: their places in the window.
  auto place = [this](QWidget* w) { return QRect(w->mapTo(Image(), QPoint(0, 0)), w->size()); };
  EXPECT_FALSE(status->geometry().intersects(place(bar)));
  EXPECT_FALSE(status->geometry().intersects(place(Image()->verticalScrollBar())));
  EXPECT_FALSE(status->geometry().intersects(Image()->viewport()->geometry()));
  EXPECT_TRUE(Image()->rect().contains(status->geometry()));
}

TEST_F(DesktopHabitsTest, TheFirstKeyEndsTheSplashAndStillActs) {
  ShowAbout(true);
  auto* splash = window_->findChild<QDialog*>(QStringLiteral("about"));
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(splash->isVisible());
  QString opened;
  WithModalDialog([splash] { QTest::keyClick(splash, Qt::Key_O, Qt::ControlModifier); },
                  [&](QDialog* d) {
                    opened = d->objectName();
                    d->reject();
                  });
  EXPECT_FALSE(splash->isVisible());
  EXPECT_EQ(opened, QStringLiteral("openImage")) << "Ctrl+O opened File > Open";
}

TEST_F(DesktopHabitsTest, CtrlWheelZoomsAboutThePointerAndCtrlShiftSSavesAs) {
  ASSERT_TRUE(OpenSample());
  const QPoint at(70, 50);
  auto imageX = [&] { return (at.x() + Image()->ScrollX()) * 65536.0 / gImage->zoomX; };
  auto imageY = [&] { return (at.y() + Image()->ScrollY()) * 65536.0 / gImage->zoomY; };
  for (int turn : {120, 120, -120}) {
    int32_t before = gImage->zoomX;
    double x = imageX(), y = imageY();
    QWheelEvent wheel(QPointF(at), QPointF(Image()->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, turn),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Image()->viewport(), &wheel);
    EXPECT_EQ(gImage->zoomX, static_cast<int32_t>(before * (turn > 0 ? kZoomInFactor : kZoomOutFactor)));
    // Within a screen pixel and a half (the scroll position is whole pixels).
    const double pixel = 1.5 * 65536.0 / gImage->zoomX;
    EXPECT_NEAR(imageX(), x, pixel) << "the image point under the pointer stays there";
    EXPECT_NEAR(imageY(), y, pixel);
  }

  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, 0);
  QString shown;
  WithModalDialog([this] { QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); },
                  [&](QDialog* d) { shown = d->objectName(); });
  EXPECT_EQ(shown, QStringLiteral("saveAs"));
}

TEST_F(DesktopHabitsTest, PalettesKeepTheirStateInfoForTheRunToolboxAcrossRuns) {
  ShowInfoPalette();
  auto* info = static_cast<QWidget*>(gDocument->infoWindow);
  int collapsed = info->sizeHint().height();
  info->findChild<QToolButton*>(QStringLiteral("infoKnob"))->click();
  DispatchCommand(kCmdInfo);  // Hide Info
  ASSERT_EQ(gDocument->infoWindow, nullptr);
  DispatchCommand(kCmdInfo);  // Show Info: expanded as it was left
  info = static_cast<QWidget*>(gDocument->infoWindow);
  ASSERT_NE(info, nullptr);
  EXPECT_GT(info->sizeHint().height(), collapsed + 50);

  DispatchCommand(kCmdToolbox);  // Hide Toolbox
  ASSERT_FALSE(gDocument->Test(Flag::toolboxVisible));
  ASSERT_TRUE(window_->QuitApplication());
  StartProgram();  // the next start
  EXPECT_FALSE(gDocument->Test(Flag::toolboxVisible));
  gDocument->Set(Flag::toolboxVisible);
  gPrefs->flags1 &= static_cast<uint8_t>(~PrefFlag::toolboxHidden);
  ASSERT_TRUE(SavePreferences().ok());
  StartProgram();
  EXPECT_TRUE(gDocument->Test(Flag::toolboxVisible));
}

}  // namespace
