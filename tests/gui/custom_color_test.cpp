// The Custom Color window on the offscreen platform, opened through the
// dispatcher's entry and driven with clicks and keys: adding, renaming (with
// the messages for an empty and a taken name), tagging, values, deleting,
// the color picker, exporting to a file and importing it back, and what OK
// commits and Cancel leaves alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "engine/custom_colors.h"
#include "gui/dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/prefs.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// Three custom colors in the list, unchanged.
class CustomColorWindowTest : public RecordsDialogTest {
 protected:
  void SetUp() override {
    RecordsDialogTest::SetUp();
    for (const char* line : {"0 0 0 1 (Ink)", "0 1 1 0 (Red)", "1 0 0 0 (Sea)"}) TakeColorLine(line);
    gDocument->Clear(Flag::artModified);
  }

  // Opens the window through the dispatcher and runs `act` on it once it is
  // up, active (keys move the focus and a box left takes its value). True
  // when the window ran.
  static bool WithWindow(const std::function<void(QDialog*)>& act) {
    return WithModalDialog([] { EXPECT_TRUE(RunDialogCommand(kCmdCustomColor, nullptr)); }, act, true);
  }
  // Runs `act` on the modal dialog that `open` (a click) brings up over the window.
  static void WithInner(const std::function<void()>& open, const std::function<void(QDialog*)>& act) {
    WithModalDialog(open, act);
  }
  template <class W>
  static W* Named(QDialog* d, const char* name) {
    W* w = d->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static QListWidget* List(QDialog* d) { return Named<QListWidget>(d, "colorList"); }
  static QStringList Rows(QDialog* d) {
    QStringList rows;
    for (int i = 0; i < List(d)->count(); ++i) rows << List(d)->item(i)->text();
    return rows;
  }
  static void ClickRow(QDialog* d, const char* name) {
    QListWidget* list = List(d);
    QList<QListWidgetItem*> items = list->findItems(QLatin1String(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
  }
  static void Click(QDialog* d, const char* name) { QTest::mouseClick(Named<QAbstractButton>(d, name), Qt::LeftButton); }
  // Replaces the text of a box as typed and leaves it with Tab (Enter would be OK).
  static void Type(QDialog* d, const char* box, const char* text) {
    QLineEdit* edit = Named<QLineEdit>(d, box);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(text));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  static void Press(QDialog* d, QDialogButtonBox::StandardButton which) {
    d->findChild<QDialogButtonBox*>()->button(which)->click();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < CustomColorCount(); ++i) names.push_back(CustomColorAt(i)->name);
    return names;
  }
  static std::vector<int> Color(const char* name) {
    const uint8_t* c = CustomColorAt(FindCustomColor(name))->color;
    return {c[0], c[1], c[2], c[3]};
  }
};

TEST_F(CustomColorWindowTest, AddRenameTagValuesDeleteAndOK) {
  WithWindow([this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Custom Color"));
    EXPECT_EQ(Rows(d), (QStringList{"Ink", "Red", "Sea"}));
    EXPECT_EQ(Named<QLabel>(d, "counts")->text(), QStringLiteral("0 Tags, 3 Total Colors"));
    EXPECT_EQ(Named<QLineEdit>(d, "name")->text(), QStringLiteral("Ink"));

    Click(d, "new");
    EXPECT_EQ(Rows(d), (QStringList{"Ink", "New Color 1", "Red", "Sea"}));
    EXPECT_EQ(Named<QLineEdit>(d, "name")->text(), QStringLiteral("New Color 1"));
    // An empty name and a taken one keep the entry chosen, each with its message.
    Type(d, "name", "");
    ClickRow(d, "Sea");
    EXPECT_EQ(MessageIds(), std::vector<int>{kStrEnterName});
    EXPECT_EQ(List(d)->currentItem()->text(), QStringLiteral("New Color 1"));
    Type(d, "name", "Red");
    ClickRow(d, "Sea");
    EXPECT_EQ(MessageIds(), (std::vector<int>{kStrEnterName, kStrNameInUse}));
    EXPECT_EQ(List(d)->currentItem()->text(), QStringLiteral("New Color 1"));
    Type(d, "name", "Teal");
    Type(d, "cyan", "120");  // closest value with the message
    EXPECT_EQ(Named<QLineEdit>(d, "cyan")->text(), QStringLiteral("100"));
    Type(d, "yellow", "55");
    ClickRow(d, "Sea");
    EXPECT_EQ(MessageIds(), (std::vector<int>{kStrEnterName, kStrNameInUse, kStrValueRange0To100}));
    EXPECT_EQ(Rows(d), (QStringList{"Ink", "Red", "Sea", "Teal"}));

    // Tagging: Space on the current entry toggles its box.
    ClickRow(d, "Teal");
    QTest::keyClick(List(d), Qt::Key_Space);
    EXPECT_EQ(Named<QLabel>(d, "counts")->text(), QStringLiteral("1 Tag, 4 Total Colors"));

    // The single-value Black model: one Tint box, set to 100.
    ClickRow(d, "Ink");
    Click(d, "modelBlack");
    EXPECT_TRUE(Named<QLineEdit>(d, "cyan")->isHidden());
    EXPECT_EQ(Named<QLineEdit>(d, "tint")->text(), QStringLiteral("100"));
    Type(d, "tint", "40");

    ClickRow(d, "Red");
    Click(d, "delete");
    EXPECT_EQ(Rows(d), (QStringList{"Ink", "Sea", "Teal"}));
    EXPECT_EQ(List(d)->currentItem()->text(), QStringLiteral("Sea"));  // the nearest one left
    Press(d, QDialogButtonBox::Ok);
  });
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ink", "Sea", "Teal"}));
  EXPECT_EQ(Color("Teal"), (std::vector<int>{255, 0, 140, 0}));
  EXPECT_EQ(Color("Ink"), (std::vector<int>{0, 0, 0, 102}));
  EXPECT_EQ(CustomColorAt(FindCustomColor("Teal"))->tagged, 1);
  EXPECT_EQ(TaggedCustomColorCount(), 1);
  EXPECT_TRUE(gDocument->Test(Flag::artModified));
}

TEST_F(CustomColorWindowTest, CancelLeavesTheListAsItWas) {
  std::vector<CustomColorEntry> before(CustomColorList(), CustomColorList() + CustomColorCount());
  WithWindow([](QDialog* d) {
    Click(d, "new");
    Type(d, "name", "Gone");
    Type(d, "black", "30");
    ClickRow(d, "Red");
    QTest::keyClick(List(d), Qt::Key_Space);
    Click(d, "delete");
    // The swatch opens the color picker; its RGB goes through RGB to process color.
    ClickRow(d, "Sea");
    WithInner([d] { Click(d, "swatch"); },
              [](QDialog* picker) {
                static_cast<QColorDialog*>(picker)->setCurrentColor(QColor(255, 0, 0));
                picker->accept();
              });
    uint8_t want[4];
    RgbToCmyk(255, 0, 0, want);
    EXPECT_EQ(Named<QLineEdit>(d, "magenta")->text().toInt(), (want[1] * 100 + 127) / 255);
    EXPECT_EQ(memcmp(CustomColorAt(FindCustomColor("Sea"))->color, want, 4), 0);
    EXPECT_EQ(Rows(d), (QStringList{"Gone", "Ink", "Sea"}));
    Press(d, QDialogButtonBox::Cancel);
  });
  ASSERT_EQ(CustomColorCount(), static_cast<int>(before.size()));
  EXPECT_EQ(memcmp(CustomColorList(), before.data(), before.size() * sizeof(CustomColorEntry)), 0);
  EXPECT_FALSE(gDocument->Test(Flag::artModified));
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(CustomColorWindowTest, ExportWritesTheColorFileAndImportReadsItBack) {
  CustomColorAt(2)->tagged = 1;  // Sea
  const std::string all = PathIn("all colors"), tagged = PathIn("tagged");
  WithWindow([&](QDialog* d) {
    // The default name, then every color.
    WithInner([d] { Click(d, "export"); },
              [&](QDialog* files) {
                EXPECT_EQ(files->windowTitle(), QStringLiteral("Export colors to:"));
                EXPECT_EQ(static_cast<QFileDialog*>(files)->selectedFiles().value(0).section('/', -1),
                          QStringLiteral("Default Custom Colors"));
                static_cast<QFileDialog*>(files)->selectFile(QString::fromStdString(all));
                files->accept();
              });
    WithInner([d] { Click(d, "export"); },
              [&](QDialog* files) {
                Named<QCheckBox>(files, "taggedOnly")->click();
                static_cast<QFileDialog*>(files)->selectFile(QString::fromStdString(tagged));
                files->accept();
              });
    // Import: the file, then Selective Color Import takes Sea and then the
    // rest, tagged.
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* import = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!import || import->objectName() != QStringLiteral("colorImport")) return;
      poll.stop();
      chosen = true;
      EXPECT_EQ(import->windowTitle(), QStringLiteral("Selective Color Import"));
      EXPECT_EQ(Named<QLabel>(import, "sourceFile")->text(), QStringLiteral("Source File: all colors"));
      EXPECT_EQ(Named<QLabel>(import, "sourceCount")->text(), QStringLiteral("3 source colors"));
      Named<QListWidget>(import, "source")->item(2)->setSelected(true);
      Click(import, "add");
      Click(import, "addAll");
      EXPECT_EQ(Named<QLabel>(import, "chosenCount")->text(), QStringLiteral("3 colors to import"));
      if (const char* shot = getenv("TESS_SCREENSHOT_IMPORT")) import->grab().save(QString::fromUtf8(shot));
      Named<QCheckBox>(import, "tagImported")->click();
      Click(import, "import");
    });
    poll.start(10);
    WithInner([d] { Click(d, "import"); },
              [&](QDialog* files) {
                static_cast<QFileDialog*>(files)->selectFile(QString::fromStdString(all));
                files->accept();
              });
    EXPECT_TRUE(chosen) << "Selective Color Import did not show";
    EXPECT_EQ(Rows(d), (QStringList{"Ink", "Ink~", "Red", "Red~", "Sea", "Sea~"}));
    EXPECT_EQ(Named<QLabel>(d, "counts")->text(), QStringLiteral("4 Tags, 6 Total Colors"));
    Press(d, QDialogButtonBox::Ok);
  });
  std::string bytes = ReadFileBytes(all);
  EXPECT_EQ(bytes, ColorFileBytes("%%CMYKCustomColor: 0 0 0 1 (Ink)\r\n%%+ 0 1 1 0 (Red)\r\n%%+ 1 0 0 0 (Sea)\r\n"));
  EXPECT_EQ(ReadFileBytes(tagged), ColorFileBytes("%%CMYKCustomColor: 1 0 0 0 (Sea)\r\n"));
  EXPECT_TRUE(gPrefs->flags0 & PrefFlag::exportTaggedOnly);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ink", "Red", "Sea", "Sea~", "Ink~", "Red~"}));
  EXPECT_EQ(Color("Red~"), (std::vector<int>{0, 255, 255, 0}));
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::tagImportedColors);
}

TEST_F(CustomColorWindowTest, ScreenshotAndHelpPage) {
  WithWindow([](QDialog* d) {
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/%1.html").arg(d->objectName())));
    if (const char* shot = getenv("TESS_SCREENSHOT")) d->grab().save(QString::fromUtf8(shot));
    Press(d, QDialogButtonBox::Cancel);
  });
}

}  // namespace
