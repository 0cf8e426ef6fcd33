/*
 * Shared helpers and fixtures for the GUI tests. CountColor counts the pixels of one color, and
 * WithModalDialog acts on a modal dialog while it runs. The fixtures build on each other: GuiTest
 * brings up the test application before the base setup, and RecordsDialogTest resets settings,
 * flags and the message log around each test. MainWindowTest starts the program, installs the
 * desktop and shows a 900 x 700 main window; its teardown closes the document, the palettes and
 * the window, then puts the headless backend, hooks and host back. DesktopTest adds the toolbox
 * and opens the sample.
 */
#include "tests/gui/gui_test.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDropEvent>
#include <QTest>
#include <QTimer>

#include "core/host.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/prefs.h"
#include "shell/startup.h"

// LeakSanitizer reads this hook and ignores leaks it traces to libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int CountColor(const QImage& img, QRgb color) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

bool WithModalDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& act, bool activate) {
  bool acted = false;
  // A zero-delay timer fires once the event loop turns, which is inside the modal loop that open()
  // starts. If no modal dialog is up at that moment, nothing acts and the test fails.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    acted = true;
    if (activate) {
      dialog->activateWindow();
      QApplication::setActiveWindow(dialog);
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
    act(dialog);
    // A dialog still open after act is rejected so that open() can return.
    if (dialog->isVisible()) dialog->reject();
  });
  open();
  EXPECT_TRUE(acted) << "no dialog showed";
  return acted;
}

void GuiTest::SetUp() {
  TestApplication();
  TessTest::SetUp();
  checkLeaks_ = false;
}

void RecordsDialogTest::SetUp() {
  GuiTest::SetUp();
  SetDefaults();
  gDocument->Clear(Flag::settingsChanged);
  gDocument->Clear(Flag::artModified);
  ClearMessageLog();
}

void RecordsDialogTest::TearDown() {
  ClearPresets();
  ClearCustomColors();
  gDocument->Clear(Flag::settingsChanged);
  gDocument->Clear(Flag::pluginDirChanged);
  gDocument->Clear(Flag::artModified);
  GuiTest::TearDown();
}

void MainWindowTest::SetUp() {
  GuiTest::SetUp();
  SetModuleFolder(Dir().c_str());
  StartProgram();
  InstallDesktop();
  BeforeWindow();
  window_ = new MainWindow;
  window_->resize(900, 700);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
}

bool MainWindowTest::DropOnWindow(QMimeData* data) {
  QPoint at = window_->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_, &drop);
  // The drop is sent even when the enter is refused; only the enter's answer is returned.
  return enter.isAccepted();
}

void MainWindowTest::TearDown() {
  // The platform keeps the keys of the last input event as held: a click
  // with Alt or Ctrl would reach the next test's window, which reads them
  // when it activates. A button let go with no key held clears them.
  QTest::mouseRelease(window_, Qt::LeftButton, {}, QPoint(1, 1));
  if (gDocument->imageWindow) {
    gDocument->Clear(Flag::artModified);
    gDocument->Clear(Flag::pixelModified);
    DispatchCommand(kCmdClose);
  }
  // Objects queued with deleteLater, for example by Close, are deleted here, before the palettes
  // and window they may refer to.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseInfoPalette();
  // Set to null after deletion so that nothing later sees a deleted toolbox.
  delete static_cast<QWidget*>(gDocument->toolboxWindow);
  gDocument->toolboxWindow = nullptr;
  delete window_;
  // The desktop's host calls would reach the deleted window from a later
  // test: the headless ones come back with the rest.
  InstallHeadlessBackend();
  InstallHeadlessShellHooks();
  InstallHeadlessHost();
  GuiTest::TearDown();
}

void DesktopTest::SetUp() {
  MainWindowTest::SetUp();
  CreateToolbox();
}

bool DesktopTest::OpenSample() {
  return window_->OpenFile(QString::fromUtf8((SourceDir() + "/samples/sample.tif").c_str()));
}

ImageWindow* DesktopTest::Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }
