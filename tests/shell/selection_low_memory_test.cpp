// The pixel selection when memory runs short: a one-bit image whose backup
// plane lives on disk (the template store), the Magic Wand that puts the
// previous mask aside in "memtemp", and the failures of the selection's
// allocations, each ending in a clean state.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/selection.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/pixel_writers.h"
#include "raster/sample_store.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/pixel_selection.h"
#include "shell/tools.h"
#include "shell/touchup.h"
#include "tests/raster/raster_helpers.h"
#include "tests/support/support.h"

namespace {

using Rows = std::vector<std::string>;

const Rows kDrawing = {
    "..........................",  //
    ".######.........#####.....",  //
    ".######........#######....",  //
    ".##..##.......###...###...",  //
    ".######........#######....",  //
    ".######.........#####.....",  //
    "..........................",  //
    "...####################...",  //
    "..........................",  //
};

class LowMemorySelection : public TessTest {
 protected:
  void TearDown() override {
    MemResetFailures();
    FileFailWritesAfter(-1);
    SetTickSource(nullptr);
    DiscardUndo();
    CloseDocument();
    TessTest::TearDown();
  }
  // A one-bit document of `art`, its backup plane in memory or, when its
  // allocation fails, spooled to the template store.
  void OneBit(const Rows& art, bool onDisk) {
    MakeBitmapImage(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
    DrawArt(0, 0, art);
    if (onDisk) MemFailNext(1);
    ASSERT_EQ(AllocBackupBits(), !onDisk);
    ASSERT_TRUE(SaveImageBackup().ok());
    ASSERT_EQ(TemplateOnDisk(), onDisk);
    static char window;
    gDocument->imageWindow = &window;
  }
  // An RGB document: 'r' red, 'g' green, anything else white.
  void Rgb(const Rows& art) {
    std::string ppm = "P6 " + std::to_string(art[0].size()) + " " + std::to_string(art.size()) + " 255\n";
    for (const std::string& row : art)
      for (char c : row) ppm.append(c == 'r' ? "\xFF\x00\x00" : c == 'g' ? "\x00\xFF\x00" : "\xFF\xFF\xFF", 3);
    ASSERT_TRUE(OpenAs(Dir(), ppm, "rgb.ppm"));
  }
  static std::string Plane() {
    return std::string(reinterpret_cast<const char*>(gWorkBits), RowBytes() * static_cast<size_t>(gImage->height));
  }
  // The whole image as the backup plane holds it.
  static std::string Backup() {
    std::string all;
    std::vector<uint8_t> row(RowBytes());
    for (int32_t y = 0; y < gImage->height; ++y) {
      EXPECT_TRUE(ReadBackupRow(y, row.data()));
      all.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return all;
  }
  static bool Selected() { return gDocument->Test(Flag::pixelSelection); }
  static bool MemtempExists() { return FileExists(ScratchFile(kStoreMemtemp).c_str()); }
};

// What each step leaves: the working bitmap, whether a selection exists, and
// the whole image in the backup plane.
struct Outcome {
  std::string bits, backup;
  bool selected;
  bool operator==(const Outcome&) const = default;
};

// One step of the desktop. `shift` is held on the template-on-disk run only:
// there the selections of a one-bit image do not combine, so a Shift press
// selects anew, as the in-memory run's plain press does.
struct Step {
  const char* name;
  std::function<void(int16_t shift)> run;
};

const SelectionPoint kTriangle[] = {{0, 0}, {26, 0}, {0, 9}};

std::vector<Step> DesktopSteps() {
  return {
      {"marquee", [](int16_t) { ASSERT_TRUE(MarqueeSelect(0, 0, 9, 6, 0).ok()); }},
      {"marquee with shift", [](int16_t s) { ASSERT_TRUE(MarqueeSelect(12, 1, 24, 8, s).ok()); }},
      {"select none", [](int16_t) { ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok()); }},
      {"select all", [](int16_t) { ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok()); }},
      {"clear", [](int16_t) { ASSERT_TRUE(PixelSelectionCommand(kCmdClear).ok()); }},
      {"undo clear", [](int16_t) { UndoRedo(); }},
      {"redo clear", [](int16_t) { UndoRedo(); }},
      {"undo again", [](int16_t) { UndoRedo(); }},
      {"wand on the ring", [](int16_t) { ASSERT_TRUE(MagicWandSelect(16, 1, 0).ok()); }},
      {"wand with ctrl", [](int16_t s) { ASSERT_TRUE(MagicWandSelect(5, 7, static_cast<int16_t>(s ? 2 : 0)).ok()); }},
      {"clear the bar", [](int16_t) { ASSERT_TRUE(PixelSelectionCommand(kCmdClear).ok()); }},
      {"lasso (commits the clear)", [](int16_t) { ASSERT_TRUE(LassoSelect(kTriangle, 3, 0).ok()); }},
      {"select inverse", [](int16_t) { ASSERT_TRUE(PixelSelectionCommand(kCmdSelectInverse).ok()); }},
      {"undo inverse", [](int16_t) { UndoRedo(); }},
      {"wand on paper", [](int16_t) { ASSERT_TRUE(MagicWandSelect(0, 0, 0).ok()); }},
      {"pencil", [](int16_t) {
         ASSERT_TRUE(ChooseTool(kToolPencil));
         ASSERT_TRUE(BeginStroke(kToolPencil, 3, 3).ok());
         ContinueStroke(kToolPencil, 3, 3, 20, 6);
         EndStroke();
       }},
      {"undo pencil", [](int16_t) { UndoRedo(); }},
      {"redo pencil", [](int16_t) { UndoRedo(); }},
      {"eraser (commits the pencil)", [](int16_t) {
         ASSERT_TRUE(ChooseTool(kToolEraser));
         ASSERT_TRUE(BeginStroke(kToolEraser, 14, 4).ok());
         EndStroke();
       }},
      {"select all (commits the eraser)", [](int16_t) {
         ASSERT_TRUE(ChooseTool(kToolMarquee));
         ASSERT_TRUE(PixelSelectionCommand(kCmdSelectAll).ok());
       }},
      {"marquee click drops", [](int16_t) { ASSERT_TRUE(MarqueeSelect(2, 2, 3, 3, 0).ok()); }},
  };
}

TEST_F(LowMemorySelection, OneBitImageWithItsTemplateOnDiskEndsEveryStepAsInMemory) {
  gPrefs->drawThickness = 0;
  std::vector<Outcome> inMemory;
  OneBit(kDrawing, false);
  for (const Step& step : DesktopSteps()) {
    SCOPED_TRACE(step.name);
    step.run(0);
    inMemory.push_back({Plane(), Backup(), Selected()});
  }
  DiscardUndo();
  CloseDocument();

  OneBit(kDrawing, true);
  std::vector<Step> steps = DesktopSteps();
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].name);
    steps[i].run(1);
    EXPECT_EQ((Outcome{Plane(), Backup(), Selected()}), inMemory[i]);
  }
  // The steps did change the image (a cleared bar, a stroke, an erased dot).
  EXPECT_NE(inMemory.back().backup, inMemory.front().backup);
}

// A plain conversion of a selection on the template store keeps the
// selection and the image; one whose template copy finds no memory ends for
// want of it instead of writing the selected pixels over the image's store.
TEST_F(LowMemorySelection, ConvertingASelectionKeepsTheImageInTheTemplateStore) {
  OneBit(kDrawing, true);
  const std::string image = Plane();
  ASSERT_TRUE(MarqueeSelect(0, 0, 9, 8, 0).ok());
  const std::string selection = Plane();
  for (bool templateInMemory : {true, false}) {
    SCOPED_TRACE(templateInMemory ? "template in memory" : "no memory for the template");
    DiscardUndo();
    DeleteAllPaths();
    if (!templateInMemory) MemFailAbove(BitmapBlockBytes() - 1);
    Status converted = ConvertImage(false);
    MemResetFailures();
    if (templateInMemory) EXPECT_GT(gPathCount, 0);
    else EXPECT_EQ(converted, Failed(kStrInsufficientMemory));
    EXPECT_TRUE(Selected());
    EXPECT_EQ(Plane(), selection);
    EXPECT_EQ(Backup(), image);
  }
  DeleteAllPaths();
  ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
  EXPECT_EQ(Plane(), image);
}

// A combining Magic Wand click on a color image without room for its fill
// mask puts the previous mask in "memtemp" meanwhile: the result is the
// one made in memory, the store is gone and the image's file is back.
TEST_F(LowMemorySelection, SpooledWandCombinesAsInMemory) {
  const Rows art = {"rrrwggg", "rrwwggg", "wwwrrrw", "gggrrrw"};
  gPrefs->wandTolerance = 0;
  gPrefs->flags0 &= static_cast<uint8_t>(~PrefFlag::expandSpread);
  for (int16_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    std::string want;
    for (bool spooled : {false, true}) {
      Rgb(art);
      const int16_t file = gImage->fileHandle;
      ASSERT_TRUE(MarqueeSelect(0, 0, 4, 1, 0).ok());
      gDocument->selectCombine = mode;
      if (spooled) MemFailNext(1);
      EXPECT_EQ(MagicWand(0, 0), Done());
      MemResetFailures();
      gDocument->selectCombine = 0;
      if (!spooled) want = Plane();
      else EXPECT_EQ(Plane(), want);
      EXPECT_EQ(Selected(), want.find_first_not_of('\0') != std::string::npos);
      EXPECT_EQ(gImage->fileHandle, file);
      EXPECT_FALSE(MemtempExists());
      DiscardUndo();
      CloseDocument();
    }
  }
  EXPECT_TRUE(MessageIds().empty());
}

// What the wand does when neither a fill mask nor the spooled store can be
// had: message 237, the selection as it was, no store left behind.
TEST_F(LowMemorySelection, WandWithoutMemoryEndsCleanly) {
  const struct {
    const char* name;
    bool oneBit;
    int16_t mode;
    bool failWrites, missingFolder;
  } cases[] = {
      {"plain click on a color image", false, 0, false, false},
      {"one-bit image with shift", true, 1, false, false},
      {"writing memtemp fails", false, 1, true, false},
      {"memtemp cannot be made", false, 3, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oneBit) OneBit(kDrawing, false);
    else Rgb({"rrrwggg", "rrwwggg", "wwwrrrw", "gggrrrw"});
    const int16_t file = gImage->fileHandle;
    ASSERT_TRUE(MarqueeSelect(0, 0, 4, 3, 0).ok());
    const std::string before = Plane();
    const std::string folder = gPrefs->scratchFolder;
    if (c.missingFolder) CopyName(gPrefs->scratchFolder, (Dir() + "gone/").c_str());
    if (c.failWrites) FileFailWritesAfter(3);
    gDocument->selectCombine = c.mode;
    MemFailNext(1);
    EXPECT_EQ(MagicWand(5, 0), Failed(kStrNotEnoughMemory));
    MemResetFailures();
    FileFailWritesAfter(-1);
    CopyName(gPrefs->scratchFolder, folder.c_str());
    gDocument->selectCombine = 0;
    EXPECT_EQ(Plane(), before);
    EXPECT_TRUE(Selected());
    EXPECT_EQ(gImage->fileHandle, file);
    EXPECT_FALSE(MemtempExists());
    DiscardUndo();
    CloseDocument();
  }
}

enum After { kKept, kDropped, kPartial };

uint32_t gTicks = 0;
uint32_t RunningTicks() { return gTicks += 120; }  // every poll looks for events

// The failures of the selection's other allocations as the desktop meets
// them: the message shown, then the state the operation leaves.
TEST_F(LowMemorySelection, FailuresShowTheirMessageAndLeaveACleanState) {
  SetTickSource(RunningTicks);
  const Rows rgb = {"rrrwggg", "rrwwggg", "wwwrrrw", "gggrrrw"};
  const struct {
    const char* name;
    bool oneBit;
    std::function<void()> act;
    std::vector<int> messages;
    // The selection afterwards: kept as it was, dropped (a one-bit image's
    // whole image back), or a part of the wand's fill.
    After after;
  } cases[] = {
      // The Undo copy and then the new pixels' plane find no memory.
      {"combining marquee", false, [] { MemFailNext(2), MarqueeSelect(2, 0, 6, 3, 1); }, {kStrInsufficientMemory},
       kKept},
      {"combining lasso", true,
       [] {
         MemFailNext(2);
         LassoSelect(kTriangle, 3, 3);
       },
       {kStrInsufficientMemory}, kKept},
      {"conversion area store", true,
       [] {
         MemFailNext(1);
         ConvertImage(false);
         DeleteAllPaths();
       },
       {}, kDropped},
      {"conversion area store, color", false,
       [] {
         MemFailNext(1);
         ConvertImage(false);
         DeleteAllPaths();
       },
       {}, kDropped},
      {"stop during the wand's fill", true,
       [] {
         QueueEscape();
         MagicWandSelect(16, 1, 0);
       },
       {}, kPartial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oneBit) OneBit(kDrawing, false);
    else Rgb(rgb);
    const std::string image = Plane();
    ASSERT_TRUE(MarqueeSelect(0, 0, 5, 5, 0).ok());
    const std::string before = Plane();
    ClearMessageLog();
    c.act();
    MemResetFailures();
    EXPECT_EQ(MessageIds(), c.messages);
    EXPECT_EQ(gUserAbort, 0);
    switch (c.after) {
      case kKept:
        EXPECT_TRUE(Selected());
        EXPECT_EQ(Plane(), before);
        break;
      case kDropped:
        EXPECT_FALSE(Selected());
        if (c.oneBit) {
          EXPECT_EQ(Plane(), image);  // the whole image converted and back
        }
        break;
      case kPartial: {
        // What the fill reached before the stop is the selection: a part
        // of the whole fill, shown like any other.
        EXPECT_TRUE(Selected());
        const std::string partial = Plane();
        ASSERT_TRUE(PixelSelectionCommand(kCmdSelectNone).ok());
        ASSERT_TRUE(MagicWandSelect(16, 1, 0).ok());
        const std::string whole = Plane();
        EXPECT_NE(partial.find_first_not_of('\0'), std::string::npos);
        EXPECT_NE(partial, whole);
        for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(partial[i] & ~whole[i], 0) << i;
        break;
      }
    }
    EXPECT_FALSE(MemtempExists());
    DiscardUndo();
    CloseDocument();
  }
}

// A Fill or Clear of a color image whose samples are not in memory writes
// nothing and says why.
TEST_F(LowMemorySelection, FillWithoutTheSamplesInMemoryWritesNothing) {
  // 200 x 100 gray: the store (20000 bytes) does not fit, the work block
  // does; the uncompressed rows stay in the file.
  MemFailAbove(10000);
  ASSERT_TRUE(OpenAs(Dir(), BuildTiff(Gray8(200, 100), std::string(200 * 100, '\x80')), "big.tif"));
  MemResetFailures();
  ASSERT_TRUE(SampleStoreMade());
  ASSERT_FALSE(SampleStoreInMemory());
  ASSERT_TRUE(MarqueeSelect(10, 10, 50, 50, 0).ok());
  for (int command : {kCmdFill, kCmdClear}) {
    SCOPED_TRACE(command);
    ClearMessageLog();
    EXPECT_EQ(PixelSelectionCommand(command), Failed(kStrNotEnoughMemory));
    EXPECT_EQ(MessageIds(), std::vector<int>{kStrNotEnoughMemory});
    const uint8_t* px = FetchSampleRow(20, 20, 1);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0x80);
    EXPECT_TRUE(Selected());
  }
}

std::string gSavedName;

// Save Pixel Image while a one-bit selection exists writes the whole image,
// also when the image is on disk, and the selection stays.
TEST_F(LowMemorySelection, SavedPixelImageIsTheWholeImage) {
  const ShellHooks hooks = gShellHooks;
  gShellHooks.savePixelImageDialog = [](char* path) { return CopyName(path, gSavedName.c_str()) ? Done() : Cancelled(); };
  gShellHooks.writePixelImage = [](const char* path) { return WritePixelImage(path, 3); };
  std::string saved[2];
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "on disk" : "in memory");
    OneBit(kDrawing, onDisk);
    ASSERT_TRUE(MarqueeSelect(0, 0, 9, 8, 0).ok());
    const std::string selection = Plane();
    gSavedName = PathIn(onDisk ? "disk.tif" : "memory.tif");
    ASSERT_TRUE(SavePixelImageAs().ok());
    saved[onDisk] = ReadFileBytes(gSavedName);
    EXPECT_TRUE(Selected());
    EXPECT_EQ(Plane(), selection);
    // Without memory for the selection's copy nothing is written.
    if (onDisk) {
      gSavedName = PathIn("none.tif");
      MemFailNext(1);
      EXPECT_EQ(SavePixelImageAs(), Failed(kStrNotEnoughMemory));
      EXPECT_FALSE(FileExists(gSavedName.c_str()));
      EXPECT_EQ(Plane(), selection);
    }
    DiscardUndo();
    CloseDocument();
  }
  gShellHooks = hooks;
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_FALSE(saved[0].empty());
}

}  // namespace
