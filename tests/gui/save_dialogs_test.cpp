// The save dialogs of the desktop program on the offscreen platform: Save
// Art As offers every art format and takes a typed extension at its word;
// Save Pixel Image As proposes a name it can write and stays open when the
// image's own file is chosen.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <string>

#include "core/records.h"
#include "gui/app.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

class SaveDialogsTest : public MainWindowTest {
 protected:
  // The sample, copied into the test's folder, opened and converted.
  void OpenCopyOfSample(bool convert) {
    image_ = PathIn("sample.tif");
    WriteFileBytes(image_, ReadFileBytes(SourceDir() + "/samples/sample.tif"));
    ASSERT_TRUE(window_->OpenFile(QString::fromStdString(image_)));
    if (convert) {
      DispatchCommand(kCmdConvert);
      ASSERT_GT(gPathCount, 0);
    }
    InstallHeadlessBackend();  // messages go to the log
    ClearMessageLog();
  }
  static QLineEdit* NameEdit(QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  std::string image_;
};

TEST_F(SaveDialogsTest, SaveArtAsOffersEveryFormatAndATypedExtensionPicksIt) {
  OpenCopyOfSample(true);
  struct Case {
    const char* name;
    int16_t format;
    std::string magic;
  } cases[] = {{"typed.svg", kFormatSvg, "<?xml"}, {"typed.pdf", kFormatPdf, "%PDF-"}, {"typed.dxf", kFormatDxf, "0\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gPrefs->outputFormat = kFormatEps5;  // the list shows Vexmoor EPS
    gPrefs->previewKind = kPreviewHeaderOnly;
    QStringList filters;
    WithModalDialog([] { DispatchCommand(kCmdSaveArtAs); },
                    [&](QDialog* d) {
                      filters = static_cast<QFileDialog*>(d)->nameFilters();
                      EXPECT_EQ(static_cast<QFileDialog*>(d)->selectedNameFilter(), QStringLiteral("Vexmoor EPS (*.eps)"));
                      NameEdit(d)->setText(QString::fromStdString(PathIn(c.name)));
                      d->accept();
                    });
    EXPECT_EQ(filters, (QStringList{"Vexmoor (*.qv)", "Vexmoor EPS (*.eps)", "Metafile (*.emf)", "DXF (*.dxf)",
                                    "SVG (*.svg)", "PDF (*.pdf)"}));
    EXPECT_EQ(gPrefs->outputFormat, c.format);
    EXPECT_EQ(ReadFileBytes(PathIn(c.name)).substr(0, c.magic.size()), c.magic);
    EXPECT_EQ(std::string(gImage->docName), PathIn(c.name));
  }
}

TEST_F(SaveDialogsTest, SavePixelImageAsProposesAWritableNameAndStaysOpenOnTheImagesOwn) {
  OpenCopyOfSample(false);
  std::string proposed;
  bool stayed = false;
  WithModalDialog([] { DispatchCommand(kCmdSavePixelImageAs); },
                  [&](QDialog* d) {
                    auto* files = static_cast<QFileDialog*>(d);
                    proposed = QFileInfo(files->directory(), NameEdit(d)->text()).absoluteFilePath().toStdString();
                    NameEdit(d)->setText(QString::fromStdString(image_));
                    d->accept();
                    stayed = d->isVisible();
                    NameEdit(d)->setText(QString::fromStdString(proposed));
                    d->accept();
                  });
  EXPECT_EQ(proposed, PathIn("sample-1.tif"));
  EXPECT_TRUE(stayed) << "the image's own file is refused in the dialog";
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrOutputIsInput});
  EXPECT_TRUE(FileExists(proposed.c_str()));
  EXPECT_EQ(ReadFileBytes(image_), ReadFileBytes(SourceDir() + "/samples/sample.tif"));
}

}  // namespace
