// The batch windows on the offscreen platform, driven through File > Batch
// Select as a user drives them: files browsed, copied, removed; the format
// and destination chosen; the run over small images and the art files it
// leaves; the Prompt for an art file that exists with each of its buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "gui/dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/batch.h"
#include "shell/commands.h"
#include "shell/prefs.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// One step of a user's session: what to do in the window of that name
// (its object name, which is also its help topic) once it is the modal one.
struct Step {
  // Matched exactly against the objectName() of the active modal widget. The same name may appear
  // in several steps when a window comes back.
  const char* window;
  // Receives the modal widget itself and is expected to close it or open the next window. Poll
  // moves on to the following step as soon as this returns.
  std::function<void(QWidget*)> act;
};

// Each test copies a few .tif files and a text file into in/ and gives out/ as a destination. The
// driver then answers the batch windows one step at a time from a polling timer while the command
// blocks in its modal loops.
class BatchDialogsTest : public GuiTest {
 protected:
  // Order matters: the base set-up comes first, and the scratch folder points at the test's own
  // Dir() before the dialog hooks go in. Source type 0 opens the selection on in/ with the *.TIF
  // filter, which leaves notes.txt out of the list.
  void SetUp() override {
    GuiTest::SetUp();
    DefaultPrefsRecord(gPrefs);
    CopyName(gPrefs->scratchFolder, Dir().c_str());
    InstallDialogHooks();
    MakeFolder(In().c_str());
    MakeFolder((In() + "more/").c_str());
    MakeFolder(Out().c_str());
    std::string data = SourceDir() + "/tests/cli/data/";
    WriteFileBytes(In() + "one.tif", ReadFileBytes(data + "drawing.tif"));
    WriteFileBytes(In() + "two.tif", ReadFileBytes(SourceDir() + "/samples/sample.tif"));
    WriteFileBytes(In() + "notes.txt", "not an image");
    WriteFileBytes(In() + "more/three.tif", ReadFileBytes(data + "drawing.tif"));
    WriteFileBytes(In() + "four.tif", ReadFileBytes(data + "drawing.tif"));
    SetBatchSourceFolder(In().c_str());  // where the last selection left it
    SetBatchSourceType(0);
  }
  // Empties the batch list and puts the headless hooks back in place of the dialog hooks SetUp
  // installed, before the base tear-down runs.
  void TearDown() override {
    ClearBatchList();
    InstallHeadlessBatchHooks();
    GuiTest::TearDown();
  }
  // Both end in a slash, because tests compare them byte for byte with tooltips and
  // batchDestFolder and append file names to them directly.
  std::string In() const { return Dir() + "in/"; }
  std::string Out() const { return Dir() + "out/"; }

  // Runs File > Batch Select while the steps act, in order, on the windows
  // as they come up. A window that is not expected is closed (Escape), which
  // fails the test.
  void Drive(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    seen_.clear();
    idle_ = 0;
    // Queued before RunDialogCommand blocks, so the zero-delay poll fires inside the first modal
    // loop. With polls_ as context, a poll still pending when the fixture goes is dropped.
    QTimer::singleShot(0, &polls_, [this] { Poll(); });
    EXPECT_TRUE(RunDialogCommand(kCmdBatchSelect, nullptr));
    // next_ reaches steps_.size() only if every window came up in the listed order.
    EXPECT_EQ(next_, steps_.size()) << "steps left undone";
    // seen_ gets one entry per step run, so a window met twice is checked twice.
    for (const QString& topic : seen_)
      EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(topic))) << topic.toStdString();
  }

  // Looks the button up by object name. On a miss it records the failure with the name and returns
  // null.
  static QAbstractButton* Button(QWidget* w, const char* name) {
    auto* b = w->findChild<QAbstractButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // Matches the visible text exactly and returns the first such button, passing over hidden
  // buttons with the same text. Buttons without a useful object name, such as Continue and OK, are
  // found this way.
  static QAbstractButton* ButtonText(QWidget* w, const QString& text) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isVisible()) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // Unlike Button, records no failure when the name is missing.
  static QListWidget* List(QWidget* w, const char* name) { return w->findChild<QListWidget*>(QLatin1String(name)); }
  static QStringList Lines(QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  // The single click selects the item first, then the double click on the same centre opens a
  // folder or lists a file. A failed ASSERT returns only from this helper.
  static void DoubleClick(QListWidget* list, const QString& text) {
    QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QRect r = list->visualItemRect(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  // With Qt::ControlModifier the click adds to the selection instead of replacing it.
  static void Click(QListWidget* list, const QString& text, Qt::KeyboardModifiers mods = {}) {
    QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(found.first()).center());
  }
  // Sets the index directly rather than by keyboard, so the label must equal the item text,
  // including the pattern in parentheses.
  static void ChooseFormat(QWidget* w, const char* label) {
    auto* box = w->findChild<QComboBox*>(QStringLiteral("batchFormat"));
    ASSERT_NE(box, nullptr);
    int index = box->findText(QString::fromUtf8(label));
    ASSERT_GE(index, 0) << label;
    box->setCurrentIndex(index);
  }
  // Runs only when TESS_SCREENSHOTS is set. Pictures are named by object name, so a window that
  // comes up twice overwrites its first picture.
  static void Screenshot(QWidget* w) {
    if (const char* folder = getenv("TESS_SCREENSHOTS"))
      w->grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
  }

 private:
  // Stops rescheduling only once every step has run and no modal window is left; until then it
  // keeps polling, including while waiting for the first window.
  void Poll() {
    if (next_ >= steps_.size() && !QApplication::activeModalWidget()) return;
    // The next poll is set before a step acts: a step's click may open a
    // window of its own and wait in it.
    QTimer::singleShot(10, &polls_, [this] { Poll(); });
    QWidget* modal = QApplication::activeModalWidget();
    // A widget that is still modal but already hidden is passed over until the next poll.
    if (!modal || !modal->isVisible()) return;
    // Steps match strictly in order: a window that fits a later step but not the next one counts
    // as unexpected.
    if (next_ < steps_.size() && modal->objectName() == QLatin1String(steps_[next_].window)) {
      idle_ = 0;
      seen_ << modal->objectName();
      Screenshot(modal);
      steps_[next_++].act(modal);
    } else if (++idle_ > 300) {
      ADD_FAILURE() << "unexpected window " << modal->objectName().toStdString() << " at step " << next_;
      idle_ = 0;
      // Treats every modal window as a QDialog. reject() returns control to whatever opened the
      // window.
      static_cast<QDialog*>(modal)->reject();
    }
  }

  QObject polls_;  // the pending polls end with the test
  std::vector<Step> steps_;
  // Index of the next step to run.
  size_t next_ = 0;
  int idle_ = 0;
  // Object names of the windows that steps acted on, in order, for the help-page check in Drive.
  QStringList seen_;
};

// The source list puts files before [..] and the folders. Select All takes the three .tif files,
// three.tif from more/ is added by double click, and four.tif and two.tif are removed. That leaves
// one.tif and three.tif to convert to DXF in out/.
TEST_F(BatchDialogsTest, FilesChosenAndRunIntoTheDestinationInTheFormatChosen) {
  auto select = [this](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Batch Select"));
    auto* source = List(w, "sourceList");
    auto* batch = List(w, "batchList");
    auto* caption = w->findChild<QLabel*>(QStringLiteral("batchCaption"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("batchTypes"))->currentText(), QStringLiteral("*.TIF"));
    EXPECT_EQ(Lines(source), (QStringList{"four.tif", "one.tif", "two.tif", "[..]", "[more]"}));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("sourcePath"))->toolTip().toStdString(), In());
    EXPECT_EQ(caption->text(), QStringLiteral("0 Files to Convert"));
    QAbstractButton* copy = Button(w, "copyButton");
    EXPECT_FALSE(copy->isEnabled());

    // Select All takes the files, not the folders; Copy >> lists them.
    Button(w, "selectAllFiles")->click();
    // Three, not five: [..] and [more] stay unselected.
    EXPECT_EQ(source->selectedItems().size(), 3);
    EXPECT_TRUE(copy->isEnabled());
    copy->click();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(source->selectedItems().isEmpty());
    EXPECT_EQ(Lines(batch), (QStringList{"four.tif", "one.tif", "two.tif"}));
    EXPECT_EQ(caption->text(), QStringLiteral("3 Files to Convert"));

    // Into a folder by a double click; a double-clicked file is listed.
    DoubleClick(source, QStringLiteral("[more]"));
    EXPECT_EQ(Lines(source), (QStringList{"three.tif", "[..]"}));
    DoubleClick(source, QStringLiteral("three.tif"));
    EXPECT_EQ(Lines(batch), (QStringList{"four.tif", "one.tif", "two.tif", "three.tif"}));
    Click(batch, QStringLiteral("three.tif"));
    // itemPath shows the folder of the chosen batch entry, here the subfolder three.tif came from.
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("itemPath"))->toolTip().toStdString(), In() + "more/");

    // Remove two of them, chosen with Ctrl.
    Click(batch, QStringLiteral("four.tif"));
    Click(batch, QStringLiteral("two.tif"), Qt::ControlModifier);
    Button(w, "removeButton")->click();
    EXPECT_EQ(Lines(batch), (QStringList{"one.tif", "three.tif"}));
    EXPECT_EQ(caption->text(), QStringLiteral("2 Files to Convert"));
    Button(w, "beginButton")->click();
  };
  Drive({
      {"batchSelect", select},
      // Cancel in the destination goes back to the selection, list intact.
      {"batchDestination", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }},
      {"batchSelect",
       [](QWidget* w) {
         EXPECT_EQ(Lines(List(w, "batchList")), (QStringList{"one.tif", "three.tif"}));
         Button(w, "beginButton")->click();
       }},
      {"batchDestination",
       [this](QWidget* w) {
         EXPECT_EQ(w->windowTitle(), QStringLiteral("Where would you like to save batch output?"));
         auto* files = static_cast<QFileDialog*>(w);
         // The destination is chosen by setting the file dialog's directory, not by typing a path.
         files->setDirectory(QString::fromStdString(Out()));
         ChooseFormat(w, "DXF (*.dxf)");
         ButtonText(w, QStringLiteral("Continue"))->click();
       }},
  });
  // Read after Drive returns, when the whole run is over.
  EXPECT_EQ(std::string(gDocument->batchDestFolder), Out());
  EXPECT_EQ(gPrefs->outputFormat, kFormatDxf);
  // The run leaves the batch list empty.
  EXPECT_EQ(BatchCount(), 0);
  EXPECT_FALSE(gDocument->Test(Flag::batchRunning));
  for (const char* art : {"one.dxf", "three.dxf"})
    EXPECT_EQ(ReadFileBytes(Out() + art).substr(0, 11), "0\r\nSECTION\r") << art;
  EXPECT_FALSE(FileExists((Out() + "two.dxf").c_str()));
  EXPECT_FALSE(FileExists((Out() + "four.dxf").c_str()));
  EXPECT_TRUE(MessageLog().empty());
}

// With output to the source folder checked, Begin skips the destination and asks for the format
// instead. Choosing EPS opens EPS Format, whose Cancel returns to the format dialog, and preview5
// followed by accept sets the color TIFF preview.
TEST_F(BatchDialogsTest, ArtBesideTheImagesAsEpsWithThePreviewOfEpsFormat) {
  // The format dialog is expected to open on this pref.
  gPrefs->outputFormat = kFormatDxf;
  Drive({
      {"batchSelect",
       [](QWidget* w) {
         DoubleClick(List(w, "sourceList"), QStringLiteral("one.tif"));
         // The check box is matched by its text, mnemonic ampersand included.
         for (QCheckBox* box : w->findChildren<QCheckBox*>())
           if (box->text() == QStringLiteral("&Batch Output To Source Folder")) box->click();
         Button(w, "beginButton")->click();
       }},
      {"saveBatchFormat",
       [](QWidget* w) {
         EXPECT_EQ(w->windowTitle(), QStringLiteral("Save Batch Format"));
         EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("batchFormat"))->currentText(),
                   QStringLiteral("DXF (*.dxf)"));
         ChooseFormat(w, "Vexmoor EPS (*.eps)");
         ButtonText(w, QStringLiteral("OK"))->click();  // EPS Format comes up
       }},
      // Cancel in EPS Format keeps the format dialog open.
      {"epsFormat", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }},
      {"saveBatchFormat",
       [](QWidget* w) {
         EXPECT_TRUE(w->isVisible());
         ButtonText(w, QStringLiteral("OK"))->click();
       }},
      {"epsFormat",
       [](QWidget* w) {
         Button(w, "preview5")->click();
         static_cast<QDialog*>(w)->accept();
       }},
  });
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::batchToSourceFolder);
  EXPECT_EQ(gPrefs->outputFormat, kFormatEps5);
  EXPECT_EQ(gPrefs->previewKind, kPreviewTiffColor);
  // The art lands beside one.tif in in/, not in out/.
  std::string art = ReadFileBytes(In() + "one.eps");
  // Keeps the substr checks below from running on a short file.
  ASSERT_GT(art.size(), 30u);
  EXPECT_EQ(art.substr(0, 4), "\xC5\xD0\xD3\xC6") << "the binary header of a TIFF preview";
  EXPECT_NE(art.find("%!PS-Quenda-"), std::string::npos);
}

// one, two and four already have art in out/, so all three files in the list meet the prompt, in
// list order: four.qv, one.qv, then two.qv.
TEST_F(BatchDialogsTest, PromptForAnExistingArtFileOverwritesSkipsOrCancels) {
  CopyName(gDocument->batchDestFolder, Out().c_str());
  gPrefs->outputFormat = kFormatEps5;
  gPrefs->previewKind = kPreviewNone;
  // With kFormatEps5 the destination offers Vexmoor (*.qv), so the art names end in .qv.
  for (const char* art : {"one.qv", "two.qv", "four.qv"}) WriteFileBytes(Out() + art, "old art");
  // Builds one prompt step. It checks the full path shown and the button order, then clicks the
  // named button by its lower-case object name rather than its text.
  auto prompt = [this](const char* art, const char* button) {
    return Step{"batchPrompt", [this, art, button](QWidget* w) {
                  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("existingName"))->text().toStdString(), Out() + art);
                  std::vector<QString> order;
                  for (QPushButton* b : w->findChildren<QPushButton*>()) order.push_back(b->text());
                  EXPECT_EQ(order, (std::vector<QString>{"Overwrite", "Cancel", "Skip"}));
                  Button(w, button)->click();
                }};
  };
  Drive({
      {"batchSelect",
       [](QWidget* w) {
         // Index 1 is the second check box. It is left off so that existing files lead to the
         // prompt instead of being replaced.
         EXPECT_FALSE(w->findChildren<QCheckBox*>()[1]->isChecked());  // Replace Files With Same Name
         Button(w, "selectAllFiles")->click();
         Button(w, "copyButton")->click();
         Button(w, "beginButton")->click();
       }},
      {"batchDestination",
       [](QWidget* w) {
         EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("batchFormat"))->currentText(),
                   QStringLiteral("Vexmoor (*.qv)"));
         ButtonText(w, QStringLiteral("Continue"))->click();
       }},
      prompt("four.qv", "overwrite"),
      // one.qv: Cancel goes back to the selection with the rest of the list.
      prompt("one.qv", "cancel"),
      {"batchSelect",
       [](QWidget* w) {
         // After Overwrite on four and Cancel on one, only two.tif is left in the list.
         EXPECT_EQ(Lines(List(w, "batchList")), QStringList{"two.tif"});
         Button(w, "beginButton")->click();
       }},
      {"batchDestination", [](QWidget* w) { ButtonText(w, QStringLiteral("Continue"))->click(); }},
      prompt("two.qv", "skip"),
  });
  // Only four.qv got new art; Cancel and Skip left the other two as they were.
  EXPECT_EQ(ReadFileBytes(Out() + "four.qv").substr(0, 12), "%!PS-Quenda-");
  EXPECT_EQ(ReadFileBytes(Out() + "one.qv"), "old art");
  EXPECT_EQ(ReadFileBytes(Out() + "two.qv"), "old art");
  EXPECT_EQ(BatchCount(), 0);
  EXPECT_FALSE(gDocument->Test(Flag::batchRunning));
}

}  // namespace
