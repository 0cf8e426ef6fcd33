// The preference dialogs' windows on the offscreen platform, driven as a
// user drives them (clicks and keys), opened through the dispatcher's entry:
// what each writes into the records on OK and leaves alone on Cancel, and
// that F1 finds each one's help page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "engine/custom_colors.h"
#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/pref_dialogs.h"
#include "gui/dialogs/setup_slider.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/prefs.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// Each test opens a dialog through the dispatcher's entry or its own Run function and drives it by
// its parts: buttons by object name or standard role, boxes by their label from the string table,
// lists row by row.
class PrefDialogsTest : public RecordsDialogTest {
 protected:
  // Runs `open` (which shows a modal dialog) and, once the dialog is up,
  // `act` on it. Returns what `open` returned; `*topic` gets the dialog's
  // help topic.
  static bool WithDialog(const std::function<bool()>& open, const std::function<void(QDialog*)>& act,
                         QString* topic = nullptr) {
    bool result = false;
    // The lambda hands `open`'s return out through `result`; WithModalDialog's own return only
    // says whether a dialog showed, and this helper ignores it.
    WithModalDialog([&] { result = open(); },
                    [&](QDialog* dialog) {
                      // The topic is read before `act` runs, so it is captured even though `act`
                      // closes the dialog. The tests then check that ":/help/<topic>.html" exists
                      // in the resources.
                      if (topic) *topic = dialog->objectName();
                      act(dialog);
                    });
    return result;
  }
  static void Press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    // This takes the first QDialogButtonBox among the children, so the dialog must hold a button
    // box with that standard button.
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
  }
  static QAbstractButton* ButtonNamed(QDialog* dialog, const char* name) {
    return dialog->findChild<QAbstractButton*>(QLatin1String(name));
  }
  static QCheckBox* Box(QDialog* dialog, int label) {
    // The box is found by its shown text, matched against the loaded string. A failed match
    // records a non-fatal failure and yields null rather than ending the test.
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
      if (box->text() == QString::fromUtf8(LoadString(label))) return box;
    ADD_FAILURE() << "no box " << LoadString(label);
    return nullptr;
  }
  static QStringList ListTexts(QListWidget* list) {
    // The texts come in row order, so comparisons against a QStringList check both the names and
    // their order.
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }
};

TEST_F(PrefDialogsTest, GeneralPreferencesCommitOnOKOnly) {
  // Both asserts check the fixture's defaults, restore off and beep on, so that the clicks below
  // flip each flag to a known value.
  ASSERT_FALSE(gPrefs->flags0 & PrefFlag::restoreSettings);
  ASSERT_TRUE(gPrefs->flags0 & PrefFlag::beepAfterConvert);
  QString topic;
  // The first opening goes through the dispatcher with kCmdGeneralPrefs, and the second calls
  // RunGeneralPrefs directly. Both show the same boxes.
  EXPECT_TRUE(WithDialog([] { return RunDialogCommand(kCmdGeneralPrefs, nullptr); },
                         [](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), QStringLiteral("General Preferences"));
                           Box(d, kStrRestoreSelectedSettings)->click();
                           Box(d, kStrBeepAfterConversions)->click();
                           Press(d, QDialogButtonBox::Cancel);
                         },
                         &topic));
  EXPECT_FALSE(gPrefs->flags0 & PrefFlag::restoreSettings);
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::beepAfterConvert);

  WithDialog([] { return RunGeneralPrefs(nullptr); },
             [](QDialog* d) {
               // Unchecked again after the reopening: Cancel wrote nothing, and the dialog fills
               // its boxes from the records.
               EXPECT_FALSE(Box(d, kStrRestoreSelectedSettings)->isChecked());
               Box(d, kStrRestoreSelectedSettings)->click();
               Box(d, kStrBeepAfterConversions)->click();
               Press(d, QDialogButtonBox::Ok);
             });
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::restoreSettings);
  EXPECT_FALSE(gPrefs->flags0 & PrefFlag::beepAfterConvert);
  // `topic` was taken from the first opening, the dispatcher's.
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
}

TEST_F(PrefDialogsTest, TurningPositionsBackOnCanForgetThem) {
  // Slot 4 gets a stored position and saving positions is turned off. Ticking the box then asks
  // whether to reuse the old positions.
  RecordDialogPosition(4, 300, 200);
  gPrefs->flags1 &= static_cast<uint8_t>(~PrefFlag::savePositions);
  // The queued No answers that question. The log then holds the question and the notice that
  // positions were reset, in that order.
  ScriptAnswers({kAnswerNo});
  WithDialog([] { return RunGeneralPrefs(nullptr); },
             [](QDialog* d) {
               Box(d, kStrSavePositions)->click();
               Press(d, QDialogButtonBox::Ok);
             });
  EXPECT_EQ(MessageIds(), (std::vector<int>{kStrUsePreviousPositions, kStrPositionsReset}));
  EXPECT_TRUE(gPrefs->flags1 & PrefFlag::savePositions);
  // Entry [1] of slot 4, set to 200 by RecordDialogPosition above, reads 0, so the position is
  // forgotten while the preference itself is now on.
  EXPECT_EQ(int{gPrefs->dialogPositions[4][1]}, 0);
}

TEST_F(PrefDialogsTest, DrawOptionsThicknessButtonsAndDefaults) {
  QString topic;
  WithDialog([] { return RunDrawOptions(nullptr); },
             [](QDialog* d) {
               // The thickness bars are named thickness1 to thickness4 and act as one exclusive
               // group: checking 1 unchecks 4.
               EXPECT_TRUE(ButtonNamed(d, "thickness4")->isChecked());
               QTest::mouseClick(ButtonNamed(d, "thickness1"), Qt::LeftButton);
               EXPECT_TRUE(ButtonNamed(d, "thickness1")->isChecked());
               EXPECT_FALSE(ButtonNamed(d, "thickness4")->isChecked());
               Press(d, QDialogButtonBox::Ok);
             },
             &topic);
  EXPECT_EQ(int{gPrefs->drawThickness}, 1);
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();

  // Defaults marks the thickest bar; Cancel keeps what OK stored.
  WithDialog([] { return RunDrawOptions(nullptr); },
             [](QDialog* d) {
               EXPECT_TRUE(ButtonNamed(d, "thickness1")->isChecked());
               // The Defaults button has no object name here, so it is found by its text.
               for (QPushButton* b : d->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("Defaults")) b->click();
               EXPECT_TRUE(ButtonNamed(d, "thickness4")->isChecked());
               Press(d, QDialogButtonBox::Cancel);
             });
  // Defaults only changed the shown bar. Cancel discarded it, leaving the 1 that the first OK
  // stored.
  EXPECT_EQ(int{gPrefs->drawThickness}, 1);
}

TEST_F(PrefDialogsTest, MagicWandOptionsSliderFollowsTheBoxAndOKKeepsTheToleranceInRange) {
  QString topic;
  EXPECT_TRUE(WithDialog([] { return RunMagicWandOptions(nullptr); },
                         [this](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), QStringLiteral("Magic Wand Options"));
                           auto* edit = d->findChild<QLineEdit*>(QStringLiteral("wandTolerance"));
                           auto* slider = d->findChild<SetupSlider*>(QStringLiteral("wandSlider"));
                           auto* spread = d->findChild<QCheckBox*>(QStringLiteral("expandSpread"));
                           ASSERT_TRUE(edit && slider && spread);
                           EXPECT_EQ(edit->text(), QStringLiteral("32"));
                           EXPECT_TRUE(spread->isChecked());
                           edit->selectAll();
                           // selectAll makes the typing replace "32". The slider follows the box
                           // at once but stops at its top, 255.
                           QTest::keyClicks(edit, QStringLiteral("300"));
                           EXPECT_EQ(slider->value(), 255);
                           // The click lands 8 pixels in from the left at mid-height, on the box's
                           // indicator. It unchecks spreading, which OK later stores as
                           // expandSpread off.
                           QTest::mouseClick(spread, Qt::LeftButton, {}, QPoint(8, spread->height() / 2));
                           // Out of range: the message, the nearest end in the box, still open.
                           Press(d, QDialogButtonBox::Ok);
                           EXPECT_EQ(MessageIds(), (std::vector<int>{kStrWandToleranceRange}));
                           // The rejected 300 is replaced by the nearest end of the range, and the
                           // dialog stays open for another try.
                           EXPECT_EQ(edit->text(), QStringLiteral("255"));
                           EXPECT_TRUE(d->isVisible());
                           edit->selectAll();
                           // The slider reads 7 from "7q", and OK stores 7.
                           QTest::keyClicks(edit, QStringLiteral("7q"));
                           EXPECT_EQ(slider->value(), 7);
                           Press(d, QDialogButtonBox::Ok);
                         },
                         &topic));
  EXPECT_EQ(int{gPrefs->wandTolerance}, 7);
  EXPECT_FALSE(gPrefs->flags0 & PrefFlag::expandSpread);
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();

  // Defaults, then Cancel: the preferences stay as OK left them.
  WithDialog([] { return RunMagicWandOptions(nullptr); },
             [](QDialog* d) {
               for (QPushButton* b : d->findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("Defaults")) b->click();
               EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("wandTolerance"))->text(), QStringLiteral("32"));
               EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("expandSpread"))->isChecked());
               Press(d, QDialogButtonBox::Cancel);
             });
  // Cancel after Defaults keeps the 7 and the spread setting that the earlier OK stored.
  EXPECT_EQ(int{gPrefs->wandTolerance}, 7);
}

TEST_F(PrefDialogsTest, ScratchDiskChoiceTakesEffectOnOK) {
  // The whole buffer is zeroed first, so no bytes of an earlier name remain past the copied one.
  memset(gPrefs->scratchFolder, 0, sizeof gPrefs->scratchFolder);
  CopyName(gPrefs->scratchFolder, Dir().c_str());
  QString topic;
  EXPECT_TRUE(WithDialog([] { return RunDialogCommand(kCmdScratchDisk, nullptr); },
                         [this](QDialog* d) {
                           auto* places = d->findChild<QComboBox*>(QStringLiteral("scratchPlaces"));
                           // The combo opens on the folder held in the preferences.
                           EXPECT_EQ(places->currentText().toStdString(), Dir());
                           // The temporary folder is one of the offered places, picked by its
                           // shown text.
                           places->setCurrentIndex(places->findText(QString::fromUtf8(TempFolder())));
                           Press(d, QDialogButtonBox::Ok);
                         },
                         &topic));
  EXPECT_STREQ(gPrefs->scratchFolder, TempFolder());
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
}

TEST_F(PrefDialogsTest, PluginFolderIsTheFolderShownWhenOKIsClicked) {
  std::string folder = Dir() + "acquire";
  ASSERT_TRUE(MakeFolder(folder.c_str()));
  QString topic;
  EXPECT_TRUE(WithDialog([] { return RunDialogCommand(kCmdPlugins, nullptr); },
                         [&folder](QDialog* d) {
                           // The plugin command's dialog is a QFileDialog itself, so the cast
                           // reaches its directory and filter calls.
                           auto* files = static_cast<QFileDialog*>(d);
                           EXPECT_EQ(files->windowTitle(), QStringLiteral("Select Plugin Directory"));
                           EXPECT_EQ(files->nameFilters(), QStringList{QStringLiteral("Acquire (*.Q7A)")});
                           files->setDirectory(QString::fromStdString(folder));
                           // A file is chosen inside the folder, yet the stored value is that
                           // folder, with a slash appended.
                           files->selectFile(QStringLiteral("foo.Q7A"));
                           d->accept();  // OK, through the dialog's own check
                         },
                         &topic));
  EXPECT_EQ(std::string(gDocument->pluginDirectory), folder + "/");
  // The change is only flagged on the document here.
  EXPECT_TRUE(gDocument->Test(Flag::pluginDirChanged));
  EXPECT_STREQ(gPrefs->pluginFolder, "") << "the preferences take it at exit";
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
}

TEST_F(PrefDialogsTest, SettingsNamesTheUnsavedSettingsAndGuardsDefaults) {
  // A tolerance differing from Defaults, with the change flag set, makes the list show a second,
  // unnamed row for the unsaved settings, selected, next to Defaults.
  gConvSettings->tolerance = 42;
  gDocument->Set(Flag::settingsChanged);
  QString topic;
  EXPECT_TRUE(WithDialog([] { return RunDialogCommand(kCmdSettings, nullptr); },
                         [this](QDialog* d) {
                           auto* list = d->findChild<QListWidget*>(QStringLiteral("presetList"));
                           auto* name = d->findChild<QLineEdit*>(QStringLiteral("presetName"));
                           EXPECT_EQ(ListTexts(list).size(), 2);
                           EXPECT_EQ(list->currentRow(), 1) << "the unsaved settings are selected";
                           EXPECT_EQ(name->text(), QString());
                           QTest::keyClicks(name, QStringLiteral("Logo"));
                           // Create gives the unsaved row the typed name and keeps it selected.
                           ButtonNamed(d, "create")->click();
                           EXPECT_EQ(ListTexts(list), (QStringList{"Defaults", "Logo"}));
                           EXPECT_EQ(list->currentRow(), 1);

                           // Defaults keeps its name and stays.
                           list->setCurrentRow(0);
                           // Selecting a row puts its name in the box.
                           EXPECT_EQ(name->text(), QStringLiteral("Defaults"));
                           // Backspace is refused for Defaults and the name stays, and Delete
                           // leaves two rows. Each refusal logs its own message, in that order.
                           QTest::keyClick(name, Qt::Key_Backspace);
                           EXPECT_EQ(name->text(), QStringLiteral("Defaults"));
                           ButtonNamed(d, "delete")->click();
                           EXPECT_EQ(ListTexts(list).size(), 2);
                           EXPECT_EQ(MessageIds(), (std::vector<int>{kStrCantRenameDefaults, kStrCantDeleteDefaults}));

                           // Typing renames the selected preset at once.
                           list->setCurrentRow(1);
                           // Typing goes straight into the selected row: "s" after "Logo" renames
                           // it "Logos".
                           QTest::keyClicks(name, QStringLiteral("s"));
                           EXPECT_EQ(ListTexts(list), (QStringList{"Defaults", "Logos"}));
                           Press(d, QDialogButtonBox::Ok);
                         },
                         &topic));
  // On OK the named preset holds row 1 and becomes the current settings, still with tolerance 42,
  // and the unsaved flag is cleared.
  EXPECT_EQ(FindPreset("Logos"), 1);
  EXPECT_STREQ(gConvSettings->name, "Logos");
  EXPECT_EQ(int{gConvSettings->tolerance}, 42);
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
}

TEST_F(PrefDialogsTest, SettingsOKRefusesANameInUseAndCancelUndoesEverything) {
  gDocument->Set(Flag::settingsChanged);
  WithDialog([] { return RunSettings(nullptr); },
             [this](QDialog* d) {
               auto* name = d->findChild<QLineEdit*>(QStringLiteral("presetName"));
               QTest::keyClicks(name, QStringLiteral("Defaults"));
               // "Defaults" is taken. OK keeps the dialog open, logs the message and selects the
               // typed name so that it can be retyped.
               Press(d, QDialogButtonBox::Ok);
               EXPECT_TRUE(d->isVisible()) << "the name is in use: the dialog stays";
               EXPECT_EQ(MessageIds(), (std::vector<int>{kStrNameInUse}));
               EXPECT_EQ(name->selectedText(), QStringLiteral("Defaults"));
               name->clear();
               QTest::keyClicks(name, QStringLiteral("Scans"));
               Press(d, QDialogButtonBox::Ok);
             });
  // The second try, "Scans", is accepted and stored as row 1.
  EXPECT_EQ(FindPreset("Scans"), 1);

  // Cancel puts the list back as it was when the dialog opened.
  WithDialog([] { return RunSettings(nullptr); },
             [](QDialog* d) {
               auto* list = d->findChild<QListWidget*>(QStringLiteral("presetList"));
               // The preset just stored is the one in use, so it opens selected. Delete removes it
               // from the shown list only.
               EXPECT_EQ(list->currentRow(), 1) << "the preset in use is selected";
               ButtonNamed(d, "delete")->click();
               EXPECT_EQ(list->count(), 1);
               Press(d, QDialogButtonBox::Cancel);
             });
  // Cancel put the list back as it was when the dialog opened, so both presets remain.
  EXPECT_EQ(PresetCount(), 2);
  EXPECT_EQ(FindPreset("Scans"), 1);
}

}  // namespace
