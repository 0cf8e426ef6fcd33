// The clipboard's model without windows: Copy writes every format of the
// selected paths and leaves the art as it was; a Copy that cannot be
// written leaves the art and the clipboard unchanged; Paste as New of a
// metafile and of an image file's bytes.
#include <gtest/gtest.h>

#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"
#include "shell/clipboard.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "tests/support/support.h"

namespace {

// Fixture whose Art() builds one traced document for each test, so Copy's effect on the art and
// its flags can be compared with the state before the call.
class ClipboardModel : public TessTest {
 protected:
  // Two black squares traced into art; the first path selected.
  void Art() {
    MakeBitmapImage(64, 32, 72);
    // The two filled rectangles don't touch (x 4 to 20 and 36 to 60), so tracing gives at least
    // two separate paths.
    FillRect(4, 4, 20, 20);
    FillRect(36, 8, 60, 28);
    ConvertImage(false);
    // Later checks need path 0 selected and at least one other path left unselected, so the test
    // stops here if tracing gave fewer than two paths.
    ASSERT_GE(gPathCount, 2);
    SetAllPathsSelected(false);
    gPaths[0].pathFlags |= PathFlag::selected;
    // The count is set by hand to match the one flag set above, since the flags were changed
    // directly.
    gDocument->selectedPathCount = 1;
    // With the flag cleared, the later checks that Copy leaves artModified clear show that the
    // copy itself did not mark the art changed.
    gDocument->Clear(Flag::artModified);
  }
  // Copies one format's bytes into a std::string before releasing them, so the returned text stays
  // valid after the release.
  std::string Text(const ClipboardArt& art, int format) {
    size_t size = 0;
    const uint8_t* b = ClipboardBytes(art, format, &size);
    std::string s(reinterpret_cast<const char*>(b), size);
    ReleaseClipboardBytes(art, format);
    return s;
  }
};

TEST_F(ClipboardModel, CopyWritesTheSelectionInEveryFormat) {
  Art();
  int32_t paths = gPathCount;
  // A format other than the clipboard's own, so the check below can see whether Copy leaves the
  // document's setting as it was.
  gPrefs->outputFormat = kFormatDxf;
  ClipboardArt art{};
  ASSERT_TRUE(CopyArt(false, &art).ok());
  EXPECT_EQ(Text(art, kClipArt).compare(0, 24, "%!PS-Quenda-3.0 EPSF-3.0"), 0);
  std::string svg = Text(art, kClipSvg);
  // If the first and last "<path" are at the same offset, the SVG holds no more than one path,
  // which is the selected one.
  EXPECT_EQ(svg.find("<path"), svg.rfind("<path")) << "one path";
  // An EMF header carries the signature " EMF" at byte offset 40.
  EXPECT_EQ(Text(art, kClipMetafile).compare(40, 4, " EMF"), 0);
  EXPECT_EQ(gPathCount, paths);
  EXPECT_EQ(gPrefs->outputFormat, kFormatDxf) << "the document's format stays";
  EXPECT_FALSE(gDocument->Test(Flag::artModified));
  EXPECT_FALSE(gDocument->Test(Flag::selectedArtOnly));
  FreeClipboardArt(&art);

  // Nothing selected: nothing to copy.
  SetAllPathsSelected(false);
  EXPECT_FALSE(CopyArt(true, &art).ok());
  EXPECT_EQ(art.bytes[kClipArt], kNoMem);
  EXPECT_EQ(gPathCount, paths);
}

TEST_F(ClipboardModel, ACutThatCannotBeWrittenLeavesTheArt) {
  Art();
  int32_t paths = gPathCount;
  ClipboardArt art{};
  // File writes are made to fail partway through the copy; the call with -1 straight after
  // switches this off before any assertion runs.
  FileFailWritesAfter(100);
  Status s = CopyArt(true, &art);
  FileFailWritesAfter(-1);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message, kStrScratchDiskFull);
  // Every format's handle is still empty, so nothing half-written is left for the clipboard.
  for (MemHandle b : art.bytes) EXPECT_EQ(b, kNoMem);
  EXPECT_EQ(gPathCount, paths);
  EXPECT_FALSE(gDocument->Test(Flag::artModified));
  // The failed copy must not leave its temporary files in the scratch folder.
  for (const FolderItem& item : ListFolder(ScratchFolder()))
    EXPECT_EQ(item.name.find("clptmp"), std::string::npos) << item.name;
}

TEST_F(ClipboardModel, PasteAsNewOpensAMetafileOrAnImageFile) {
  // One metafile and one image file, both pasted as raw bytes.
  for (const char* fixture : {"emf-lo-ring.emf", "png-rgb.png"}) {
    SCOPED_TRACE(fixture);
    std::string bytes = ReadFileBytes(SourceDir() + "/tests/fixtures/raster/" + fixture);
    ASSERT_TRUE(PasteAsNew(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).ok());
    EXPECT_STREQ(gImage->path, "Untitled");
    EXPECT_TRUE(gDocument->Test(Flag::artUntitled));
    EXPECT_TRUE(gDocument->Test(Flag::imageUntitled));
    EXPECT_TRUE(gDocument->Test(Flag::pixelModified));
    EXPECT_FALSE(gDocument->Test(Flag::imageHasFile));
    EXPECT_GT(gImage->width, 0);
    for (const FolderItem& item : ListFolder(ScratchFolder()))
      EXPECT_EQ(item.name.find("clptmp"), std::string::npos) << item.name;
    // Clearing the modified flag before CloseDocument keeps the close from finding an unsaved
    // image.
    gDocument->Clear(Flag::pixelModified);
    CloseDocument();
  }
  std::string junk = "not a picture at all, not even close to one";
  // Bytes that are neither a metafile nor an image must fail and must not leave an image window
  // open.
  EXPECT_FALSE(PasteAsNew(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()).ok());
  EXPECT_EQ(gDocument->imageWindow, nullptr);
}

}  // namespace
