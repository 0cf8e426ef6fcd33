// The clipboard of the desktop program, offscreen, through Qt's own
// clipboard: Copy offers the selected art in every format and serves every
// request; each format is read by a program nobody here wrote (Ghostscript
// for the EPS, rsvg-convert for the SVG, emf2svg-conv for the metafile);
// Cut takes the paths and Undo gives them back; Paste as New opens a
// metafile or an image from the clipboard; the Clipboard Save question at
// quit leaves the chosen format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "core/services.h"
#include "gui/app.h"
#include "gui/clipboard.h"
#include "platform/platform.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

// Each test leaves the clipboard empty: a later test's quit would ask the
// Clipboard Save question about our art.
class ClipboardTest : public DesktopTest {
 protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    DesktopTest::TearDown();
  }
};

std::string Bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Opens the sample, converts it and selects the first `selected` paths.
void ArtWithSelection(int selected) {
  DispatchCommand(kCmdConvert);
  ASSERT_GT(gPathCount, selected);
  SetAllPathsSelected(false);
  for (int i = 0; i < selected; ++i) gPaths[i].pathFlags |= PathFlag::selected;
  gDocument->selectedPathCount = selected;
}

// The number of pixels darker than mid-gray in a binary PPM file.
int DarkPixels(const std::string& ppm) {
  std::string b = ReadFileBytes(ppm);
  size_t pos = 2;
  int numbers[3] = {0, 0, 0};
  for (int& n : numbers) {
    while (pos < b.size() && isspace(static_cast<unsigned char>(b[pos]))) ++pos;
    while (pos < b.size() && isdigit(static_cast<unsigned char>(b[pos]))) n = n * 10 + (b[pos++] - '0');
  }
  ++pos;
  int dark = 0;
  for (size_t i = pos; i + 2 < b.size(); i += 3)
    if (static_cast<uint8_t>(b[i]) + static_cast<uint8_t>(b[i + 1]) + static_cast<uint8_t>(b[i + 2]) < 3 * 128)
      ++dark;
  return dark;
}

TEST_F(ClipboardTest, CopyOffersEveryFormatOfTheSelectionOnEveryRequest) {
  ASSERT_TRUE(OpenSample());
  ArtWithSelection(3);
  int32_t paths = gPathCount;
  ASSERT_TRUE(CommandEnabled(kCmdCopy));
  DispatchCommand(kCmdCopy);
  EXPECT_EQ(gPathCount, paths) << "Copy keeps the art";
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("application/x-quenda-qv3"),
                                          QStringLiteral("application/postscript"), QStringLiteral("image/svg+xml"),
                                          QStringLiteral("image/x-emf")}));
  // Each format twice, and the first again after the others: every request
  // is served with the same bytes.
  std::string first[4];
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < 4; ++k) {
      std::string bytes = Bytes(data->data(data->formats()[k]));
      ASSERT_FALSE(bytes.empty()) << data->formats()[k].toStdString() << " round " << round;
      if (round == 0) first[k] = bytes;
      EXPECT_EQ(bytes, first[k]) << data->formats()[k].toStdString();
    }
  // Our own type and PostScript carry the same clipboard art: generation 3
  // with the prolog, the three selected paths only.
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(first[0].compare(0, 24, "%!PS-Quenda-3.0 EPSF-3.0"), 0) << first[0].substr(0, 30);
  EXPECT_NE(first[0].find("%%BeginProlog"), std::string::npos);
  size_t svgPaths = 0;
  for (size_t at = first[2].find("<path"); at != std::string::npos; at = first[2].find("<path", at + 1)) ++svgPaths;
  EXPECT_EQ(svgPaths, 3u) << "the SVG holds the selected paths";

  // Read by programs nobody here wrote: each draws some ink.
  WriteFileBytes(PathIn("copy.eps"), first[1]);
  WriteFileBytes(PathIn("copy.svg"), first[2]);
  WriteFileBytes(PathIn("copy.emf"), first[3]);
  std::string dir = "cd '" + Dir() + "' && ";
  ASSERT_EQ(Shell(dir + "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=ppmraw -r72 -sOutputFile=eps.ppm copy.eps"),
            0);
  EXPECT_GT(DarkPixels(PathIn("eps.ppm")), 50);
  ASSERT_EQ(Shell(dir + "rsvg-convert -b white copy.svg -o svg.png && pngtopnm svg.png > svg.ppm 2>/dev/null"), 0);
  EXPECT_GT(DarkPixels(PathIn("svg.ppm")), 50);
  // The metafile holds art units: drawn 400 pixels wide.
  ASSERT_EQ(Shell(dir + "emf2svg-conv -w 400 -h 250 -i copy.emf -o emf.svg && rsvg-convert -b white emf.svg -o emf.png && "
                      "pngtopnm emf.png > emf.ppm 2>/dev/null"),
            0);
  EXPECT_GT(DarkPixels(PathIn("emf.ppm")), 50);
}

TEST_F(ClipboardTest, CutTakesTheSelectedPathsAndUndoGivesThemBack) {
  ASSERT_TRUE(OpenSample());
  ArtWithSelection(2);
  int32_t paths = gPathCount;
  DispatchCommand(kCmdCut);
  EXPECT_EQ(gPathCount, paths - 2);
  EXPECT_EQ(gDocument->undoKind, kUndoDelete);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The clipboard keeps the cut paths after they left the art.
  std::string svg = Bytes(data->data(QStringLiteral("image/svg+xml")));
  EXPECT_NE(svg.find("<path"), std::string::npos);
  DispatchCommand(kCmdUndo);
  EXPECT_EQ(gPathCount, paths);
  EXPECT_FALSE(CommandEnabled(kCmdPasteAsNew)) << "our own art is not a picture to paste";
}

TEST_F(ClipboardTest, PasteAsNewOpensAMetafileOrAnImage) {
  // A metafile LibreOffice wrote, under the type programs give it.
  auto* emf = new QMimeData;
  emf->setData(QStringLiteral("image/x-emf"),
               QByteArray::fromStdString(ReadFileBytes(SourceDir() + "/tests/fixtures/raster/emf-lo-shapes.emf")));
  QApplication::clipboard()->setMimeData(emf);
  ASSERT_TRUE(CommandEnabled(kCmdPasteAsNew));
  DispatchCommand(kCmdPasteAsNew);
  ASSERT_NE(gDocument->imageWindow, nullptr);
  EXPECT_STREQ(gImage->path, "Untitled");
  EXPECT_TRUE(gDocument->Test(Flag::pixelModified));
  EXPECT_FALSE(gDocument->Test(Flag::imageHasFile));
  EXPECT_EQ(gImage->sourceType, kSourceMetafile);
  EXPECT_EQ(gImage->width, 211);
  EXPECT_EQ(storeSamples, 3);

  // An image (Qt's own image data): after the open document's questions, a
  // new untitled image of its pixels.
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int y = 10; y < 20; ++y)
    for (int x = 5; x < 25; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
  auto* image = new QMimeData;
  image->setImageData(picture);
  QApplication::clipboard()->setMimeData(image);
  gDocument->Clear(Flag::pixelModified);  // no question about the pasted image
  ASSERT_TRUE(CommandEnabled(kCmdPasteAsNew));
  DispatchCommand(kCmdPasteAsNew);
  ASSERT_NE(gDocument->imageWindow, nullptr);
  EXPECT_EQ(gImage->width, 40);
  EXPECT_EQ(gImage->height, 30);
  EXPECT_STREQ(gImage->path, "Untitled");
  EXPECT_FALSE(gDocument->Test(Flag::imageHasFile));
  ASSERT_EQ(storeSamples, 3);
  const uint8_t* row = SampleRow(15);
  EXPECT_EQ(row[3 * 10 + 2], 255) << "blue";
  EXPECT_EQ(row[3 * 10], 0);
  // The scratch file it came through is gone.
  for (const FolderItem& item : ListFolder(ScratchFolder()))
    EXPECT_EQ(item.name.find("clptmp"), std::string::npos) << item.name;
}

TEST_F(ClipboardTest, ClipboardSaveAtQuitLeavesTheChosenFormat) {
  ASSERT_TRUE(OpenSample());
  ArtWithSelection(2);
  struct Case {
    const char* button;
    const char* left;  // the one format left, or nullptr
  } const cases[] = {{"Yes - EPSF", "application/postscript"},
                     {"Yes - QVCB", "application/x-quenda-qv3"},
                     {"No", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    DispatchCommand(kCmdCopy);
    std::string art = Bytes(QApplication::clipboard()->mimeData()->data(QStringLiteral("application/postscript")));
    bool asked = WithModalDialog([&] { AskClipboardSave(window_); },
                                 [&](QDialog* d) {
                                   EXPECT_EQ(d->windowTitle(), QStringLiteral("Clipboard Save"));
                                   auto* box = qobject_cast<QMessageBox*>(d);
                                   ASSERT_NE(box, nullptr);
                                   EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("No"));
                                   for (QAbstractButton* b : box->buttons())
                                     if (b->text() == QLatin1String(c.button)) b->click();
                                 });
    ASSERT_TRUE(asked);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!c.left) {
      EXPECT_TRUE(!data || data->formats().isEmpty());
      continue;
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QLatin1String(c.left)});
    EXPECT_EQ(Bytes(data->data(QLatin1String(c.left))), art);
  }
}

TEST_F(ClipboardTest, DroppedPictureDataOpensAsANewImage) {
  // PNG data (as a program drags a picture), then a metafile LibreOffice
  // wrote; each opens as a new untitled image.
  struct Case {
    const char* type;
    std::string file;
    int width;
  } const cases[] = {{"image/png", SourceDir() + "/tests/fixtures/raster/png-rgb.png", 0},
                     {"image/x-emf", SourceDir() + "/tests/fixtures/raster/emf-lo-ring.emf", 248}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    if (gDocument->imageWindow) {
      gDocument->Clear(Flag::pixelModified);
      CloseDocument();
    }
    QMimeData data;
    data.setData(QLatin1String(c.type), QByteArray::fromStdString(ReadFileBytes(c.file)));
    EXPECT_TRUE(DropOnWindow(&data));
    ASSERT_TRUE(QTest::qWaitFor([] { return gDocument->imageWindow != nullptr; }));
    EXPECT_STREQ(gImage->path, "Untitled");
    EXPECT_FALSE(gDocument->Test(Flag::imageHasFile));
    if (c.width) {
      EXPECT_EQ(gImage->width, c.width);
    }
    EXPECT_GT(gImage->width, 0);
  }
  // Our own art dragged back onto our window brings nothing.
  ArtMimeData own(ClipboardArt{});
  EXPECT_FALSE(DropOffersPicture(&own, true));
}

}  // namespace
