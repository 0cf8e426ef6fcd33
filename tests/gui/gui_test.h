// What the offscreen window tests share: the one application object of the
// test program, the fixtures for a dialog over the records and for the main
// window of a started program, a way to act on a modal dialog once it shows,
// and a count of pixels on a drawn canvas.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMimeData>

#include <functional>

#include "tests/support/support.h"

class ImageWindow;
class MainWindow;
class QDialog;

inline QApplication* TestApplication() {
  static int argc = 1;
  static char name[] = "tests_gui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// The pixels of `img` of the color `color` (alpha ignored).
int CountColor(const QImage& img, QRgb color);

// Runs `open`, which shows a modal dialog, and `act` on that dialog once it
// is up. With `activate` the dialog is made the active window first, so that
// keys reach its focus and a box left by Tab takes its value. A dialog that
// `act` leaves open is rejected, so that a failed step ends the test instead
// of leaving it waiting. False (and a failure) when no dialog showed.
bool WithModalDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& act,
                     bool activate = false);

// A test with the application object; the windows keep Qt's blocks, so no
// leak check.
class GuiTest : public TessTest {
 protected:
  void SetUp() override;
};

// A dialog over the records at their defaults, with no change flag set and
// no message logged yet; the lists (presets, custom colors) emptied after.
class RecordsDialogTest : public GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The program started in the test's folder with its desktop installed and
// the main window shown (900 x 700). After the test the document is closed
// as File > Close closes it (ending a pause of interactive thinning) with
// its changes dropped, the palettes and the window go, and the headless
// backend, shell hooks and host calls are back.
class MainWindowTest : public GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What a fixture sets after the start, before the window is made.
  virtual void BeforeWindow() {}
  // Drags `data` onto the middle of the main window and drops it there, as
  // a person drops files from a file manager; whether the window took the
  // drag when it entered.
  bool DropOnWindow(QMimeData* data);

  MainWindow* window_ = nullptr;
};

// The main window with its toolbox, for tests that open the bundled sample.
class DesktopTest : public MainWindowTest {
 protected:
  void SetUp() override;
  bool OpenSample();
  static ImageWindow* Image();
};
