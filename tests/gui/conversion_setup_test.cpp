// The Conversion Setup window on the offscreen platform, opened through the
// dispatcher's entry and driven with clicks, drags and keys: what lands in
// the committed settings after OK, what stays after Cancel, the range checks
// that keep the dialog open, and the posterization question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/records.h"
#include "shell/conversion_setup.h"
#include "engine/custom_colors.h"
#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/setup_pictures.h"
#include "gui/dialogs/setup_slider.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/prefs.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// Fixture helpers that open the Conversion Setup dialog through the dispatcher and drive its
// widgets with real key and mouse events. Each helper looks widgets up by object name.
class ConversionSetupWindowTest : public RecordsDialogTest {
 protected:
  // Opens the dialog through the dispatcher and runs `act` on it once it
  // shows; returns whether OK closed it.
  static bool WithSetup(const std::function<void(QDialog*)>& act) {
    // Stays false unless the dialog emits accepted, so Cancel, or OK refused by a range check,
    // yields false.
    bool accepted = false;
    // The first lambda opens the dialog through the command dispatcher; the second runs once the
    // modal dialog is showing.
    WithModalDialog([] { EXPECT_TRUE(RunDialogCommand(kCmdConversionSetup, nullptr)); },
                    [&](QDialog* dialog) {
                      // The dialog is the context object, so Qt drops this connection when the
                      // dialog is destroyed.
                      QObject::connect(dialog, &QDialog::accepted, dialog, [&accepted] { accepted = true; });
                      act(dialog);
                    });
    return accepted;
  }

  static QLineEdit* Field(QDialog* d, const char* name) {
    // Line edits are named with a "Field" suffix, so "noise" finds "noiseField"; check boxes below
    // use the bare name.
    auto* f = d->findChild<QLineEdit*>(QStringLiteral("%1Field").arg(QLatin1String(name)));
    // The check is non-fatal and streams the name, so a failure says which widget was missing.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  static QCheckBox* Box(QDialog* d, const char* name) {
    auto* b = d->findChild<QCheckBox*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // Replaces a field's text by typing, as a user does after selecting it.
  static void Retype(QLineEdit* field, const QString& text) {
    // Selecting all and pressing Backspace clears the old text first. The new text then arrives as
    // separate key events, so input filtering applies as it does for a user; for example, "8 abc"
    // leaves only "8".
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  static void Press(QDialog* d, QDialogButtonBox::StandardButton which) {
    // Takes the dialog's first button box and clicks the requested standard button, which emits
    // the usual accepted or rejected path.
    d->findChild<QDialogButtonBox*>()->button(which)->click();
  }
  // Drags a slider's pointer from where it is to `x` in the slider.
  static void Drag(SetupSlider* slider, int x) {
    // The press starts at the pointer's current x, so the slider treats it as grabbing the pointer
    // rather than clicking the track.
    QPoint from(slider->pointerX(), 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    // An intermediate move at the midpoint makes the drag arrive as more than one move event; for
    // example, from 10 to 120 it passes through 65.
    QTest::mouseMove(slider, QPoint((from.x() + x) / 2, 3));
    QTest::mouseMove(slider, QPoint(x, 3));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 3));
  }
};

TEST_F(ConversionSetupWindowTest, TypingDraggingAndClickingLandOnOK) {
  // With a comma separator the dialog shows and parses values such as "3,0" and "2,5".
  gDocument->decimalSeparator = ',';
  QString topic;
  EXPECT_TRUE(WithSetup([&topic](QDialog* d) {
    // The object name doubles as the help topic, which is checked after the dialog closes.
    topic = d->objectName();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Conversion Setup"));
    QLineEdit* noise = Field(d, "noise");
    EXPECT_EQ(noise->text(), QStringLiteral("8"));
    EXPECT_EQ(Field(d, "tolerance")->text(), QStringLiteral("3,0"));
    EXPECT_EQ(d->focusWidget(), noise) << "the noise field has the focus";

    // A comma is the decimal separator here.
    Retype(noise, QStringLiteral("2,5"));
    EXPECT_EQ(noise->text(), QStringLiteral("2,5"));
    EXPECT_EQ(d->findChild<SetupSlider*>(QStringLiteral("noiseSlider"))->value(), 2);

    // Centerline turns the thinning controls and the weight field on.
    QLineEdit* thinning = Field(d, "thinning");
    EXPECT_FALSE(thinning->isEnabled());
    Box(d, "centerline")->click();
    EXPECT_TRUE(thinning->isEnabled());
    EXPECT_TRUE(Field(d, "weight")->isEnabled());

    // Dragging the tolerance pointer to the right end writes 5,0.
    auto* tolerance = d->findChild<SetupSlider*>(QStringLiteral("toleranceSlider"));
    auto* picture = d->findChild<SetupPicture*>(QStringLiteral("tolerancePicture"));
    EXPECT_EQ(picture->picture(), 169);
    // Dragging 20 pixels past the right edge checks that the pointer stops at the slider's upper
    // limit.
    Drag(tolerance, tolerance->width() + 20);
    EXPECT_EQ(Field(d, "tolerance")->text(), QStringLiteral("5,0"));
    EXPECT_EQ(picture->picture(), 173);
    EXPECT_EQ(d->focusWidget(), Field(d, "tolerance")) << "the field takes the focus after the drag";

    // Straight lines only: straight-to-curved has nothing to do.
    d->findChild<QRadioButton*>(QStringLiteral("lineType2"))->click();
    EXPECT_FALSE(Field(d, "curved")->isEnabled());
    EXPECT_EQ(d->findChild<SetupPicture*>(QStringLiteral("methodPicture"))->picture(), 135);
    // Moved to x 40, y 30 so the stored position can be checked after OK.
    d->move(40, 30);  // where the user left it
    Press(d, QDialogButtonBox::Ok);
  }));
  // The saved pair is stored y first: the move to (40, 30) appears as [30, 40].
  EXPECT_EQ(gPrefs->dialogPositions[7][0], 30) << "the position is kept under its index";
  EXPECT_EQ(gPrefs->dialogPositions[7][1], 40);
  // Unary plus promotes the field to int, so gtest compares and prints numbers. Noise 2,5 is
  // stored as 250 and tolerance 5,0 as 50.
  EXPECT_EQ(+gConvSettings->noiseSuppression, 250);
  EXPECT_EQ(+gConvSettings->tolerance, 50);
  EXPECT_EQ(+gConvSettings->lineType, 2);
  EXPECT_EQ(gConvSettings->methodFlags, Method::outline | Method::centerline | Method::uniformWeight);
  EXPECT_TRUE(gDocument->Test(Flag::settingsChanged));
  // A valid OK shows no message at all.
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
}

TEST_F(ConversionSetupWindowTest, OutOfRangeValuesKeepTheDialogOpenAndCancelKeepsTheSettings) {
  // A full copy, compared byte for byte after Cancel.
  ConversionSettings before = *gConvSettings;
  EXPECT_FALSE(WithSetup([this](QDialog* d) {
    QLineEdit* noise = Field(d, "noise");
    Retype(noise, QStringLiteral("8 abc"));
    EXPECT_EQ(noise->text(), QStringLiteral("8"));
    // The rejected characters never entered the field, so the cursor stays just after the "8".
    EXPECT_EQ(noise->cursorPosition(), 1);

    QLineEdit* tolerance = Field(d, "tolerance");
    // Below the range, OK shows a message and keeps the dialog open. It resets the field to the
    // lower limit 1.0, moves the slider to match, and returns the focus to the field.
    Retype(tolerance, QStringLiteral("0.5"));
    Press(d, QDialogButtonBox::Ok);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(tolerance->text(), QStringLiteral("1.0"));
    EXPECT_EQ(d->focusWidget(), tolerance);
    EXPECT_EQ(d->findChild<SetupSlider*>(QStringLiteral("toleranceSlider"))->value(), 10);

    // Above the range, the field is set to the upper limit 5.0 instead.
    Retype(tolerance, QStringLiteral("7"));
    Press(d, QDialogButtonBox::Ok);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(tolerance->text(), QStringLiteral("5.0"));

    // No method at all.
    Box(d, "outline")->click();
    Press(d, QDialogButtonBox::Ok);
    EXPECT_TRUE(d->isVisible());
    // Messages are recorded in the order shown: one per refused OK.
    EXPECT_EQ(MessageIds(), (std::vector<int>{kStrToleranceRange, kStrToleranceRange, kStrNoMethodSelected}));
    Press(d, QDialogButtonBox::Cancel);
  }));
  // Compares raw bytes, so even fields the dialog never shows must be unchanged.
  EXPECT_EQ(memcmp(gConvSettings, &before, sizeof before), 0) << "Cancel commits nothing";
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
}

// With line recognition as the only method, the noise and tolerance values are out of range but
// not checked. Only the weight is validated.
TEST_F(ConversionSetupWindowTest, OnlyLineRecognitionChecksOnlyTheWeight) {
  EXPECT_TRUE(WithSetup([](QDialog* d) {
    Retype(Field(d, "noise"), QStringLiteral("0"));
    Retype(Field(d, "tolerance"), QStringLiteral("9"));
    Box(d, "outline")->click();
    Box(d, "lineRecognition")->click();
    // Noise suppression has no effect on line recognition alone, so its field is disabled.
    EXPECT_FALSE(Field(d, "noise")->isEnabled());
    EXPECT_EQ(d->findChild<SetupPicture*>(QStringLiteral("methodPicture"))->picture(), 134);
    Retype(Field(d, "weight"), QStringLiteral("13"));
    Press(d, QDialogButtonBox::Ok);
    EXPECT_TRUE(d->isVisible());
    // 13 is above the weight range, so the field is set to its upper limit, 12.
    EXPECT_EQ(Field(d, "weight")->text(), QStringLiteral("12"));
    Retype(Field(d, "weight"), QStringLiteral("0.5"));
    Press(d, QDialogButtonBox::Ok);
  }));
  // A single message, for the weight 13; the 0.5 that followed passed, and is stored as 50.
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrLineWeightRange}));
  EXPECT_EQ(gConvSettings->methodFlags, Method::lineRecognition | Method::uniformWeight);
  EXPECT_EQ(+gConvSettings->lineWeight, 50);
  // The unchecked values were committed at their nearest limits.
  EXPECT_EQ(+gConvSettings->noiseSuppression, 100);
  EXPECT_EQ(+gConvSettings->tolerance, 50);
}

TEST_F(ConversionSetupWindowTest, PosterizationIsTurnedOffOnlyWhenTheUserSaysOK) {
  // With posterization on, checking centerline asks whether to turn it off.
  gConvSettings->optionFlags |= Option::posterize;
  // Answers are used in order: the first question gets Cancel, the second OK.
  ScriptAnswers({kAnswerCancel, kAnswerOK});
  EXPECT_TRUE(WithSetup([](QDialog* d) {
    QCheckBox* centerline = Box(d, "centerline");
    centerline->click();
    EXPECT_FALSE(centerline->isChecked()) << "Cancel leaves the box off";
    centerline->click();
    EXPECT_TRUE(centerline->isChecked());
    // Outline asks nothing.
    Box(d, "outline")->click();
    Press(d, QDialogButtonBox::Ok);
  }));
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrTurnOffPosterization, kStrTurnOffPosterization}));
  EXPECT_EQ(gConvSettings->methodFlags, Method::centerline | Method::uniformWeight);
  // Posterization is cleared because the second question was answered OK.
  EXPECT_FALSE(gConvSettings->optionFlags & Option::posterize);
}

TEST_F(ConversionSetupWindowTest, DefaultsPutTheDialogsGroupsBack) {
  // Non-default values in the method, tolerance and line-type groups, and in complexity.
  gConvSettings->methodFlags = Method::centerline | Method::reverseImage;
  gConvSettings->tolerance = 45;
  gConvSettings->lineType = 1;
  gConvSettings->complexity = 7;
  EXPECT_TRUE(WithSetup([](QDialog* d) {
    EXPECT_TRUE(Box(d, "reverseImage")->isChecked());
    EXPECT_EQ(Field(d, "tolerance")->text(), QStringLiteral("4.5"));
    // Defaults resets the method, tolerance and line-type controls but leaves complexity, as the
    // checks after OK show.
    d->findChild<QPushButton*>(QStringLiteral("defaults"))->click();
    EXPECT_FALSE(Box(d, "reverseImage")->isChecked());
    EXPECT_TRUE(Box(d, "outline")->isChecked());
    EXPECT_EQ(Field(d, "tolerance")->text(), QStringLiteral("3.0"));
    EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("lineType0"))->isChecked());
    // A picture of the window to look at, when asked for.
    if (const char* dir = std::getenv("TESS_SCREENSHOT_DIR"))
      d->grab().save(QStringLiteral("%1/conversion_setup.png").arg(QString::fromUtf8(dir)));
    Press(d, QDialogButtonBox::Ok);
  }));
  // Defaults brought outline back and dropped both centerline and reverse image.
  EXPECT_EQ(gConvSettings->methodFlags, Method::outline | Method::uniformWeight);
  EXPECT_EQ(+gConvSettings->tolerance, 30);
  EXPECT_EQ(+gConvSettings->complexity, 7) << "the color group stays";
}

}  // namespace
