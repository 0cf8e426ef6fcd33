// The document flow without a window: the Open dialog's model, the open of
// an image file, the unattended convert and save, and what Close, Save Art,
// Undo, Select All and Clear do to the document.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "art/pathstore.h"
#include "core/records.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "tests/support/support.h"

namespace {

class FlowTest : public TessTest {
 protected:
  void TearDown() override {
    CloseDocument();
    InstallHeadlessShellHooks();
    gOpenImageDialog = nullptr;
    TessTest::TearDown();
  }
  std::string Drawing() const { return SourceDir() + "/tests/cli/data/drawing.tif"; }
  // The drawing opened and converted: art that is modified and named.
  void OpenAndConvert() {
    ASSERT_TRUE(OpenImageFile(Drawing().c_str(), PathIn("drawing.eps").c_str()).ok());
    ASSERT_TRUE(ConvertDocument(false).ok());
    ASSERT_GT(gPathCount, 1);
    gDocument->Clear(Flag::artUntitled);
    ClearMessageLog();
  }
};

std::vector<std::string> gDialogFolders;
std::string gDialogAnswer;
int FakeOpenDialog(OpenImageRequest* r) {
  gDialogFolders.push_back(r->initialFolder);
  EXPECT_STREQ(r->downsampleLabel, "Downsample Color and Grayscale 2:1");
  EXPECT_FALSE(r->downsample);  // unticked every time
  if (gDialogAnswer.empty()) return 0;
  strcpy(r->path, gDialogAnswer.c_str());
  r->downsample = true;
  return 1;
}

// Picking a file changes nothing of the open document: its save question
// and its names come before the open (the name picked used to become the
// open art's name before the question, so that "Yes" wrote over the image).
TEST_F(FlowTest, TheOpenDialogOnlyPicksAName) {
  OpenAndConvert();
  gOpenImageDialog = FakeOpenDialog;
  gDialogAnswer = "scans/march/Page.PCX";
  char path[kNameBufferSize] = "";
  EXPECT_TRUE(PickImageFile(path).ok());
  EXPECT_STREQ(path, "scans/march/Page.PCX");
  EXPECT_TRUE(gDocument->Test(Flag::downsample2to1));
  EXPECT_EQ(std::string(gImage->path), Drawing());
  EXPECT_EQ(std::string(gImage->docName), PathIn("drawing.eps"));
  EXPECT_FALSE(gDocument->Test(Flag::artUntitled));

  gDialogAnswer.clear();
  EXPECT_EQ(PickImageFile(path).kind, kStatusCancelled);
  EXPECT_FALSE(gDocument->Test(Flag::downsample2to1));
  ASSERT_EQ(gDialogFolders.size(), 2u);
  EXPECT_EQ(gDialogFolders[1], "scans/march/") << "the folder of the last file picked";

  // Yes to the save question writes the art under its own name.
  ScriptAnswers({kAnswerYes});
  EXPECT_TRUE(AskCloseDocument().ok());
  EXPECT_TRUE(FileExists(PathIn("drawing.eps").c_str()));
  EXPECT_TRUE(MessageIds() == std::vector<int>{kStrSaveArtChanges});
}

TEST_F(FlowTest, OpenImageFileNamesTheDocumentOrKeepsThePreviousNames) {
  gPrefs->wandTolerance = 77;
  ASSERT_TRUE(OpenImageFile(Drawing().c_str(), nullptr).ok());
  EXPECT_EQ(std::string(gImage->docName), Drawing()) << "the art takes the image's name";
  EXPECT_EQ(gImage->sourceType, kSourceTiff);
  EXPECT_TRUE(gDocument->Test(Flag::artUntitled));
  EXPECT_EQ(gPrefsEdit->wandTolerance, 77);

  // A file that cannot be opened leaves the open document and its names.
  EXPECT_FALSE(OpenImageFile(PathIn("missing.pcx").c_str(), nullptr).ok());
  EXPECT_NE(gDocument->imageWindow, nullptr);
  EXPECT_EQ(std::string(gImage->path), Drawing());
  EXPECT_EQ(gImage->sourceType, kSourceTiff);

  // A name too long for its buffer is refused before anything is touched;
  // the caller tells it.
  ClearMessageLog();
  std::string longName(kNameBufferSize, 'x');
  EXPECT_EQ(OpenImageFile(longName.c_str(), nullptr), Failed(kStrNameTooLong));
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_EQ(std::string(gImage->docName), Drawing());

  // A file that opens but cannot be read leaves no document and no names.
  std::string junk = PathIn("junk.tif");
  WriteFileBytes(junk, "not an image");
  EXPECT_FALSE(OpenImageFile(junk.c_str(), nullptr).ok());
  EXPECT_EQ(gDocument->imageWindow, nullptr);
  EXPECT_STREQ(gImage->path, "");
  EXPECT_STREQ(gImage->docName, "");
}

// The unattended convert and save of a batch item and of the command line.
TEST_F(FlowTest, ConvertAndSaveArtTellsWhatBecameOfTheFile) {
  struct Case {
    const char* name;
    bool blank;      // an image with no ink
    bool stop;       // the stop request is pending
    const char* output;
    int status;
  } cases[] = {
      {"saved", false, false, "art.eps", kItemSaved},
      {"no art", true, false, "blank.eps", kItemNoArt},
      {"stopped", false, true, "stopped.eps", kItemStopped},
      {"folder missing", false, false, "no-folder/art.eps", kItemSaveFailed},
  };
  std::string blank = PathIn("blank.pbm");
  WriteFileBytes(blank, "P1\n8 2\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenImageFile(c.blank ? blank.c_str() : Drawing().c_str(), nullptr).ok());
    ClearMessageLog();
    gUserAbort = c.stop ? 1 : 0;
    std::string output = PathIn(c.output);
    EXPECT_EQ(ConvertAndSaveArt(output.c_str()), c.status);
    EXPECT_EQ(FileExists(output.c_str()), c.status == kItemSaved);
    // Outside a batch the notice comes with the result; a failure is told.
    std::vector<int> told;
    if (c.blank) told = {kStrNoPathsFound};
    if (c.status == kItemSaveFailed) told = {kStrOutputFolderMissing};
    EXPECT_EQ(MessageIds(), told);
    CloseDocument();
  }
  // A batch is not held up by the notice.
  gDocument->Set(Flag::batchRunning);
  strcpy(gImage->sourceFolder, Dir().c_str());
  ASSERT_TRUE(OpenImageFile("blank.pbm", nullptr).ok());
  ClearMessageLog();
  EXPECT_EQ(ConvertAndSaveArt(PathIn("blank.eps").c_str()), kItemNoArt);
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(FlowTest, SelectAllAndClearWorkOnTheArtWithUndo) {
  OpenAndConvert();
  int16_t paths = gPathCount;
  SelectAllPaths(true);
  EXPECT_EQ(gDocument->selectedPathCount, paths);
  SelectAllPaths(false);
  EXPECT_EQ(gDocument->selectedPathCount, 0);
  for (int32_t i = 0; i < gPathCount; ++i) EXPECT_FALSE(gPaths[i].pathFlags & PathFlag::selected);

  // Clear takes the selected paths only, and Undo brings them back.
  gPaths[0].pathFlags |= PathFlag::selected;
  gPaths[1].pathFlags |= PathFlag::selected;
  gDocument->selectedPathCount = 2;
  gDocument->Clear(Flag::artModified);
  DeleteSelectedPaths();
  EXPECT_EQ(gPathCount, paths - 2);
  EXPECT_EQ(gDocument->selectedPathCount, 0);
  EXPECT_TRUE(gDocument->Test(Flag::artModified));
  EXPECT_EQ(gDocument->undoKind, kUndoDelete);
  EXPECT_TRUE(UndoCommand().ok());
  EXPECT_EQ(gPathCount, paths);
  EXPECT_TRUE(UndoCommand().ok()) << "Redo";
  EXPECT_EQ(gPathCount, paths - 2);
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(FlowTest, CloseSaveAndUndoCommands) {
  // Undo with nothing to undo says so.
  OpenAndConvert();
  DiscardUndo();
  EXPECT_FALSE(UndoCommand().ok());
  EXPECT_TRUE(MessageIds() == std::vector<int>{kStrNothingToUndo});

  // Close: Cancel keeps the document; No closes it without a file.
  ScriptAnswers({kAnswerCancel});
  EXPECT_EQ(CloseCommand().kind, kStatusCancelled);
  EXPECT_NE(gDocument->imageWindow, nullptr);
  ScriptAnswers({kAnswerNo});
  EXPECT_TRUE(CloseCommand().ok());
  EXPECT_EQ(gDocument->imageWindow, nullptr);
  EXPECT_FALSE(FileExists(PathIn("drawing.eps").c_str()));

  // Save Art: named art is written without a question; untitled art asks
  // for a name first.
  OpenAndConvert();
  EXPECT_TRUE(SaveArtCommand().ok());
  EXPECT_TRUE(FileExists(PathIn("drawing.eps").c_str()));
  EXPECT_TRUE(MessageIds().empty());
  gDocument->Set(Flag::artUntitled);
  gShellHooks.saveArtAsDialog = [] { return Cancelled(); };
  EXPECT_EQ(SaveArtCommand().kind, kStatusCancelled);
}

// The black-and-white TIFF preview of a color image is its two-level
// separation, made in a bitmap of its own: the save used to make it in the
// working bitmap, so that saving changed the document's image.
TEST_F(FlowTest, TheBlackAndWhitePreviewLeavesTheWorkingBitmapAlone) {
  std::string ppm = "P3\n16 8\n255\n";
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ppm += x < 6 ? "200 20 20\n" : x < 11 ? "30 30 30\n" : "240 240 200\n";
  WriteFileBytes(PathIn("stripes.ppm"), ppm);
  ASSERT_TRUE(OpenImageFile(PathIn("stripes.ppm").c_str(), nullptr).ok());
  ASSERT_TRUE(ConvertDocument(false).ok());
  ASSERT_TRUE(DocumentHasArt());
  ASSERT_NE(gWorkBits, nullptr);
  const size_t n = RowBytes() * static_cast<size_t>(gImage->height);
  std::vector<uint8_t> before(gWorkBits, gWorkBits + n);
  gPrefs->outputFormat = kFormatEps5;
  gPrefs->previewKind = kPreviewTiffBw;
  std::string art = PathIn("stripes.eps");
  ASSERT_TRUE(SaveArtTo(art.c_str()).ok());
  EXPECT_EQ(std::vector<uint8_t>(gWorkBits, gWorkBits + n), before);

  // The preview is a one-bit image: black where the dark stripe is.
  std::string bytes = ReadFileBytes(art);
  ASSERT_GT(bytes.size(), 30u);
  auto le32 = [&bytes](size_t at) {
    return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                               static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint8_t>(bytes[at + 3]) << 24);
  };
  WriteFileBytes(PathIn("preview.tif"), bytes.substr(le32(20), le32(24)));
  std::string pbm = PathIn("preview.pbm");
  std::string command = "tifftopnm '" + PathIn("preview.tif") + "' 2>/dev/null | pnmtoplainpnm > '" + pbm + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string plain = ReadFileBytes(pbm);
  ASSERT_EQ(plain.substr(0, 2), "P1");
  std::string row;
  size_t at = plain.find('\n', plain.find('\n') + 1) + 1;  // after the size line
  for (; at < plain.size() && row.size() < 16; ++at)
    if (plain[at] == '0' || plain[at] == '1') row += plain[at];
  EXPECT_EQ(row, "1111111111100000") << "the red and the dark stripes are below 50 %";
}

}  // namespace
