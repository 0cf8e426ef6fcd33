// The Color/Grayscale Setup and Levels windows on the offscreen platform,
// over a small gray or color image opened in the main window, driven as a
// user drives them through the dispatcher: the choices and their enabling,
// values typed out of range coming back as the nearest value with their
// message, the sliders and markers, Defaults and Reset, Preview in the
// image window, OK and Cancel, and a conversion after OK that uses the
// settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "gui/app.h"
#include "gui/dialogs/setup_slider.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/startup.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// The main window, over a small gray or color image each test opens.
// Messages go to the log and questions take scripted answers.
class ColorWindowsTest : public MainWindowTest {
 protected:
  void BeforeWindow() override { InstallHeadlessBackend(); }
  void SetUp() override {
    MainWindowTest::SetUp();
    ClearMessageLog();
  }

  // Writes a Netpbm image (P5 gray or P6 RGB) of width x height pixels,
  // each given by `pixel`, and opens it.
  void OpenImage(int width, int height, int spp, const std::function<void(int, int, uint8_t*)>& pixel) {
    std::string path = Dir() + (spp == 1 ? "gray.pgm" : "color.ppm");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fprintf(f, "P%d\n%d %d\n255\n", spp == 1 ? 5 : 6, width, height);
    std::vector<uint8_t> p(static_cast<size_t>(spp));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        pixel(x, y, p.data());
        fwrite(p.data(), 1, p.size(), f);
      }
    fclose(f);
    ASSERT_TRUE(window_->OpenFile(QString::fromStdString(path)));
    ASSERT_EQ(gImage->samplesPerPixel, spp);
    ASSERT_TRUE(SampleStoreInMemory());
  }
  // Two colors side by side: red on the left, blue on the right.
  void OpenRedBlue() {
    OpenImage(32, 16, 3, [](int x, int, uint8_t* p) {
      p[0] = x < 16 ? 250 : 0;
      p[1] = 0;
      p[2] = x < 16 ? 0 : 240;
    });
  }
  // A gray ramp: level x in column x.
  void OpenRamp() {
    OpenImage(256, 8, 1, [](int x, int, uint8_t* p) { *p = static_cast<uint8_t>(x); });
  }

  const QImage& Canvas() {
    auto* image = static_cast<ImageWindow*>(gDocument->imageWindow);
    image->RefreshAll();
    image->FinishRedraw();
    return image->Canvas();
  }

  // Runs a menu command that shows a modal dialog and `act` on the dialog,
  // made active, once it is up; `*topic` gets its help topic.
  static void WithDialog(int command, const std::function<void(QDialog*)>& act, QString* topic = nullptr) {
    WithModalDialog([command] { DispatchCommand(command); },
                    [&](QDialog* dialog) {
                      if (topic) *topic = dialog->objectName();
                      act(dialog);
                    },
                    true);
  }

  template <class T>
  static T* Child(QDialog* d, const char* name) {
    T* w = d->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static QPushButton* Button(QDialog* d, QDialogButtonBox::StandardButton which) {
    return d->findChild<QDialogButtonBox*>()->button(which);
  }
  // Types `text` over what a box holds and leaves the box with Tab.
  static void TypeAndLeave(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
  }
  // Chooses an item of a list by the keyboard, as a user does.
  static void Choose(QComboBox* list, const QString& item) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < list->count() && list->currentText() != item; ++i) QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), item);
  }
  static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // A press at `from`, a drag to `to` and the release there.
  static void Drag(QWidget* w, QPoint from, QPoint to) {
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
};

TEST_F(ColorWindowsTest, ColorSetupModesRangesPreviewAndOKThenAConversionUsesThem) {
  OpenRedBlue();
  gConvSettings->methodFlags |= Method::centerline;  // a method a color conversion cannot use
  QString topic;
  WithDialog(kCmdColorSetup, [this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Color/Grayscale Setup"));
    auto* mode = Child<QComboBox>(d, "posterization");
    ASSERT_EQ(mode->count(), 4);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Black & White Only"));
    auto* maxColors = Child<QLineEdit>(d, "maxColors");
    auto* complexity = Child<QLineEdit>(d, "complexity");
    auto* threshold = Child<QLineEdit>(d, "threshold");
    auto* contrast = Child<QLineEdit>(d, "contrast");
    EXPECT_TRUE(threshold->isEnabled());
    EXPECT_FALSE(contrast->isEnabled());
    EXPECT_FALSE(complexity->isEnabled());
    EXPECT_EQ(maxColors->text(), QString()) << "empty outside Limited and Custom Colors";

    // Contrast mode enables its box and Boost; Boost its percentage.
    Child<QRadioButton>(d, "contrastMode")->click();
    EXPECT_TRUE(contrast->isEnabled());
    EXPECT_FALSE(threshold->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(d, "boostPercent")->isEnabled());
    Child<QCheckBox>(d, "boost")->click();
    EXPECT_TRUE(Child<QLineEdit>(d, "boostPercent")->isEnabled());
    TypeAndLeave(contrast, QStringLiteral("140"));
    EXPECT_EQ(contrast->text(), QStringLiteral("100"));
    EXPECT_TRUE(contrast->hasFocus()) << "the box in error keeps the focus";

    Choose(mode, QStringLiteral("Limited Colors"));
    EXPECT_FALSE(contrast->isEnabled());
    EXPECT_TRUE(complexity->isEnabled());
    EXPECT_TRUE(maxColors->isEnabled());
    EXPECT_EQ(maxColors->text(), QStringLiteral("16"));
    EXPECT_TRUE(Child<QCheckBox>(d, "addNewColors")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(d, "taggedOnly")->isEnabled());
    TypeAndLeave(maxColors, QStringLiteral("300"));
    EXPECT_EQ(maxColors->text(), QStringLiteral("255"));
    TypeAndLeave(maxColors, QStringLiteral("3"));

    // The slider and the box follow each other.
    auto* slider = Child<SetupSlider>(d, "complexitySlider");
    Drag(slider, QPoint(slider->pointerX(), 2), QPoint(slider->width() - 1, 3));
    EXPECT_EQ(complexity->text(), QStringLiteral("20"));
    EXPECT_TRUE(complexity->hasFocus()) << "released, the slider's box gets the focus";
    complexity->selectAll();
    QTest::keyClicks(complexity, QStringLiteral("25"));
    Button(d, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d->isVisible()) << "OK checks the boxes and stays";
    EXPECT_EQ(complexity->text(), QStringLiteral("20"));
    TypeAndLeave(complexity, QStringLiteral("10"));

    // Preview shows the sub-areas in the false colors of their cells (pure
    // red and blue), with the note once.
    ASSERT_TRUE(Child<QPushButton>(d, "preview")->isEnabled());
    Child<QPushButton>(d, "preview")->click();
    Child<QPushButton>(d, "preview")->click();
    EXPECT_GT(CountColor(Canvas(), qRgb(0, 0, 255)), 100);
    EXPECT_GT(CountColor(Canvas(), qRgb(255, 0, 0)), 100);

    // OK asks about Centerline; Yes changes the method and the dialog stays.
    ScriptAnswers({kAnswerYes});
    Button(d, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d->isVisible());
    Button(d, QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d->isVisible());
  }, &topic);
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrPercentageRange, kStrMaxColorsRange, kStrComplexityRange,
                                            kStrFalseColorPreview, kStrChangeMethodToOutline}));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
  ConversionSettings* s = gConvSettings;
  EXPECT_EQ(PosterizationModeOf(s, false), kPosterLimited);
  EXPECT_EQ(int{s->maxColors}, 3);
  EXPECT_EQ(int{s->complexity}, 10);
  EXPECT_EQ(int{s->contrast}, 100);
  EXPECT_TRUE(s->methodFlags & Method::contrast);
  EXPECT_EQ(s->methodFlags & (Method::centerline | Method::outline), Method::outline);
  EXPECT_TRUE(gDocument->Test(Flag::settingsChanged));
  EXPECT_EQ(CountColor(Canvas(), qRgb(0, 0, 255)), 0) << "the preview went with the dialog";

  // The conversion divides the image into its two colors.
  ClearMessageLog();
  DispatchCommand(kCmdConvert);
  ASSERT_EQ(gPathCount, 2);
  for (int i = 0; i < gPathCount; ++i) EXPECT_EQ(int{gPaths[i].fillKind}, kPaintProcess) << i;
  EXPECT_NE(memcmp(gPaths[0].fillColor, gPaths[1].fillColor, 4), 0);
}

TEST_F(ColorWindowsTest, ColorSetupDefaultsNoAndCancel) {
  OpenRedBlue();
  SetPosterizationMode(gConvSettings, kPosterUnlimited);
  gConvSettings->threshold = 30;
  gConvSettings->optionFlags |= Option::whiteLines;
  WithDialog(kCmdColorSetup, [this](QDialog* d) {
    auto* mode = Child<QComboBox>(d, "posterization");
    EXPECT_EQ(mode->currentText(), QStringLiteral("Unlimited Colors"));
    EXPECT_TRUE(Child<QCheckBox>(d, "colorAveraging")->isEnabled());
    Choose(mode, QStringLiteral("Use Custom Colors"));
    EXPECT_TRUE(Child<QCheckBox>(d, "taggedOnly")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(d, "colorAveraging")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(d, "maxColors")->isEnabled());
    Child<QPushButton>(d, "defaults")->click();
    EXPECT_EQ(mode->currentText(), QStringLiteral("Black & White Only"));
    EXPECT_EQ(Child<QLineEdit>(d, "threshold")->text(), QStringLiteral("50"));
    EXPECT_EQ(Child<QLineEdit>(d, "complexity")->text(), QStringLiteral("10"));
    Choose(mode, QStringLiteral("Unlimited Colors"));
    // White Lines is on: No turns posterization off, and the dialog stays.
    ScriptAnswers({kAnswerNo});
    Button(d, QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(mode->currentText(), QStringLiteral("Black & White Only"));
    EXPECT_TRUE(Child<QLineEdit>(d, "threshold")->isEnabled());
    Button(d, QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrChangeMethodToOutline});
  EXPECT_EQ(PosterizationModeOf(gConvSettings, false), kPosterUnlimited) << "Cancel keeps the settings";
  EXPECT_EQ(int{gConvSettings->threshold}, 30);
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
}

TEST_F(ColorWindowsTest, ColorSetupOnAGrayImageOffersNoCustomColorsAndPreviewsBlackAndWhite) {
  OpenRamp();
  WithDialog(kCmdColorSetup, [this](QDialog* d) {
    auto* mode = Child<QComboBox>(d, "posterization");
    EXPECT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->findText(QStringLiteral("Use Custom Colors")), -1);
    Choose(mode, QStringLiteral("Limited Colors"));
    EXPECT_FALSE(Child<QLineEdit>(d, "maxColors")->isEnabled()) << "never for a gray image";
    EXPECT_FALSE(Child<QCheckBox>(d, "colorAveraging")->isEnabled());
    Choose(mode, QStringLiteral("Black & White Only"));
    TypeAndLeave(Child<QLineEdit>(d, "threshold"), QStringLiteral("-5"));
    EXPECT_EQ(Child<QLineEdit>(d, "threshold")->text(), QStringLiteral("0"));
    TypeAndLeave(Child<QLineEdit>(d, "threshold"), QStringLiteral("50"));
    // The preview is the black and white bitmap: no gray left in the ramp.
    Child<QPushButton>(d, "preview")->click();
    const QImage& shown = Canvas();
    EXPECT_GT(CountColor(shown, qRgb(0, 0, 0)), 500);
    EXPECT_EQ(CountColor(shown, qRgb(100, 100, 100)), 0);
    Button(d, QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrPercentageRange});
  EXPECT_GT(CountColor(Canvas(), qRgb(100, 100, 100)), 0) << "the ramp is shown again";
  EXPECT_EQ(int{gConvSettings->threshold}, 50);
}

TEST_F(ColorWindowsTest, LevelsBoxesMarkersPreviewOKAndUndo) {
  OpenRamp();
  QString topic;
  WithDialog(kCmdAdjustLevels, [this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Levels"));
    auto* black = Child<QLineEdit>(d, "blackPoint");
    auto* gamma = Child<QLineEdit>(d, "gamma");
    auto* white = Child<QLineEdit>(d, "whitePoint");
    EXPECT_EQ(gamma->text(), QStringLiteral("1.00"));
    TypeAndLeave(black, QStringLiteral("300"));
    EXPECT_EQ(black->text(), QStringLiteral("253"));
    EXPECT_TRUE(black->hasFocus());
    TypeAndLeave(gamma, QStringLiteral("12"));
    EXPECT_EQ(gamma->text(), QStringLiteral("9.99"));
    // The white point at its least, 2: the black point makes way.
    TypeAndLeave(white, QStringLiteral("1"));
    EXPECT_EQ(white->text(), QStringLiteral("2"));
    EXPECT_EQ(black->text(), QStringLiteral("0"));
    Child<QPushButton>(d, "reset")->click();
    EXPECT_EQ(black->text(), QStringLiteral("0"));
    EXPECT_EQ(gamma->text(), QStringLiteral("1.00"));
    EXPECT_EQ(white->text(), QStringLiteral("255"));

    // The black marker dragged to level 100; the gamma marker dragged three
    // quarters of the way from black to white; then typed back.
    QWidget* graph = Child<QWidget>(d, "levelsGraph");
    auto at = [](int level) { return QPoint(6 + MarkerX(level, 256), 106 + 3); };
    Drag(graph, at(0), at(100));
    EXPECT_EQ(black->text(), QStringLiteral("100"));
    EXPECT_TRUE(black->hasFocus());
    Drag(graph, at(178), at(216));
    EXPECT_EQ(gamma->text(), QStringLiteral("0.31"));
    TypeAndLeave(gamma, QStringLiteral("1.00"));
    TypeAndLeave(white, QStringLiteral("200"));

    // Preview maps the ramp through the table: level 150 shows as 127, and
    // no level shows as 1 (0 up to 100, then 2, 5, ...).
    EXPECT_GT(CountColor(Canvas(), qRgb(1, 1, 1)), 0);
    Child<QPushButton>(d, "preview")->click();
    EXPECT_TRUE(gDocument->Test(Flag::levelsPending));
    EXPECT_GT(CountColor(Canvas(), qRgb(127, 127, 127)), 0);
    EXPECT_EQ(CountColor(Canvas(), qRgb(1, 1, 1)), 0);
    Button(d, QDialogButtonBox::Ok)->click();
  }, &topic);
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrBlackPointRange, kStrGammaRange, kStrWhitePointRange}));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
  // Pending: the samples wait; Undo shows the image without the change and
  // Redo with it.
  EXPECT_TRUE(gDocument->Test(Flag::levelsPending));
  EXPECT_EQ(gDocument->undoKind, kUndoLevels);
  EXPECT_EQ(SampleRow(0)[150], 150);
  DispatchCommand(kCmdUndo);
  EXPECT_GT(CountColor(Canvas(), qRgb(1, 1, 1)), 0);
  DispatchCommand(kCmdUndo);
  EXPECT_EQ(CountColor(Canvas(), qRgb(1, 1, 1)), 0);
  // A conversion commits the change into the samples first.
  DispatchCommand(kCmdConvert);
  EXPECT_FALSE(gDocument->Test(Flag::levelsPending));
  EXPECT_EQ(SampleRow(0)[99], 0);
  EXPECT_EQ(SampleRow(0)[150], 127);
  EXPECT_EQ(SampleRow(0)[200], 255);
}

TEST_F(ColorWindowsTest, LevelsCancelTakesThePreviewAway) {
  OpenRamp();
  WithDialog(kCmdAdjustLevels, [this](QDialog* d) {
    TypeAndLeave(Child<QLineEdit>(d, "blackPoint"), QStringLiteral("50"));
    Child<QPushButton>(d, "preview")->click();
    EXPECT_EQ(CountColor(Canvas(), qRgb(40, 40, 40)), 0);
    Button(d, QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(gDocument->Test(Flag::levelsPending));
  EXPECT_NE(gDocument->undoKind, kUndoLevels);
  EXPECT_GT(CountColor(Canvas(), qRgb(40, 40, 40)), 0);
  EXPECT_EQ(SampleRow(0)[40], 40);
  EXPECT_TRUE(MessageIds().empty());
}

}  // namespace
