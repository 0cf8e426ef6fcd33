// The acquire plug-in host against the test plug-ins (tests/plugins): the
// plug-in list, every selector in order with one record and one data word,
// the hand-over of every image mode and block layout, cancel, the plug-in's
// own failures, records the host cannot read, a missing entry point and a
// library that is not a plug-in.
#include <cstring>
#include <string>

#include "core/records.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/acquire.h"
#include "raster/sample_store.h"
#include "shell/acquire.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "tests/plugins/test_scenario.h"
#include "tests/support/support.h"

namespace {

const std::string kPlugins = TESS_TEST_PLUGIN_DIR;

class AcquireTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    first_ = Open("TestAcquire.Q7A");
    second_ = Open("TestSecond.Q7A");
    UsePluginFolder(kPlugins);
    scenario_ = Scenario(first_);
    // A gray image of 10 x 7 pixels in blocks of 3 rows.
    *scenario_ = TestAcquireScenario{};
    scenario_->mode = kAcquireModeGray;
    scenario_->width = 10;
    scenario_->height = 7;
    scenario_->depth = 8;
    scenario_->planes = 1;
    scenario_->rowsPerBlock = 3;
    scenario_->failSelector = -1;
    scenario_->resolution = 200 << 16;
  }
  void TearDown() override {
    CloseDocument();
    FreePluginList();
    LibFree(first_);
    LibFree(second_);
    TessTest::TearDown();
  }
  static LibHandle Open(const std::string& name) {
    LibHandle h = LibLoad((kPlugins + name).c_str());
    EXPECT_NE(h, nullptr) << name;
    return h;
  }
  static TestAcquireScenario* Scenario(LibHandle module) {
    return static_cast<TestAcquireScenario*>(LibSymbol(module, "TestScenario"));
  }
  static void UsePluginFolder(const std::string& folder) {
    memset(gPrefs->pluginFolder, 0, sizeof gPrefs->pluginFolder);
    strncpy(gPrefs->pluginFolder, folder.c_str(), sizeof gPrefs->pluginFolder - 1);
    ScanPlugins();
  }
  // Runs the first entry of TestAcquire.Q7A.
  Status Acquire() { return RunAcquireItem(1); }
  bool DocumentOpen() const { return gDocument->imageWindow != nullptr; }

  LibHandle first_ = nullptr;
  LibHandle second_ = nullptr;
  TestAcquireScenario* scenario_ = nullptr;
};

TEST_F(AcquireTest, TheListHoldsEveryEntryOfEveryModuleInNameOrder) {
  // NotAPlugin.Q7A loads but describes no entry: passed over.
  ASSERT_EQ(gDocument->acquireCount, 3);
  struct Want {
    const char* file;
    int resource;
    const char* text;
  } want[] = {{"TestAcquire.Q7A", 1, "Test Pattern..."},
              {"TestAcquire.Q7A", 2, "Test Without Entry..."},
              {"TestSecond.Q7A", 1, "Second Pattern..."}};
  for (int i = 0; i < 3; ++i) {
    const AcquireListEntry* e = AcquireEntry(i + 1);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->file, want[i].file);
    EXPECT_EQ(e->resource, want[i].resource);
    EXPECT_STREQ(e->text, want[i].text);
  }
  EXPECT_EQ(AcquireEntry(0), nullptr);
  EXPECT_EQ(AcquireEntry(4), nullptr);
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_TRUE(CommandState(kCmdAcquireFirst, MenuContext{}).enabled);
}

TEST_F(AcquireTest, AFolderWithoutPluginsGivesNoEntries) {
  // A text file and a library without descriptions, both named like plug-ins.
  WriteFileBytes(PathIn("Broken.Q7A"), "not a library\n");
  WriteFileBytes(PathIn("Empty.q7a"), ReadFileBytes(kPlugins + "NotAPlugin.Q7A"));
  UsePluginFolder(Dir());
  EXPECT_EQ(gDocument->acquireCount, 0);
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_FALSE(CommandState(kCmdAcquireFirst, MenuContext{}).enabled);
}

TEST_F(AcquireTest, EverySelectorInOrderWithOneDataWord) {
  ASSERT_TRUE(Acquire().ok());
  // Prepare, start, three blocks and the end of the data, finish; the host's
  // fields were as documented and the data word stayed the plug-in's.
  EXPECT_STREQ(scenario_->log, "4122223");
  EXPECT_EQ(scenario_->imageBytes, 70);
  EXPECT_EQ(scenario_->blocksLive, 0);
  EXPECT_TRUE(DocumentOpen());
  EXPECT_EQ(gImage->sourceType, kSourceAcquire);
  EXPECT_STREQ(gImage->docName, "Untitled");
  EXPECT_TRUE(gDocument->Test(Flag::pixelModified));
  EXPECT_FALSE(gDocument->Test(Flag::imageHasFile));
  EXPECT_EQ(gImage->resolutionX, 200.0);
  EXPECT_EQ(gDocument->acquireRecord, nullptr);
  EXPECT_TRUE(MessageIds().empty());
}

// Each image mode and block layout lands as the pattern says: one-bit in the
// working bitmap, the others in the sample store (CMYK with 255 full ink).
TEST_F(AcquireTest, EveryModeAndLayoutLandsThePattern) {
  struct Case {
    const char* name;
    int16_t mode, depth, planes, planar;
    int samples;
  } cases[] = {
      {"bitmap", kAcquireModeBitmap, 1, 1, 0, 1},     {"gray", kAcquireModeGray, 8, 1, 0, 1},
      {"gray 16", kAcquireModeGray16, 16, 1, 0, 1},   {"gray as 16", kAcquireModeGray, 16, 1, 1, 1},
      {"indexed", kAcquireModeIndexed, 8, 1, 0, 3},   {"rgb", kAcquireModeRGB, 8, 3, 0, 3},
      {"rgb planar", kAcquireModeRGB, 8, 3, 1, 3},    {"rgb 16", kAcquireModeRGB16, 16, 3, 0, 3},
      {"rgb + alpha", kAcquireModeRGB, 8, 4, 0, 3},   {"cmyk", kAcquireModeCMYK, 8, 4, 0, 4},
      {"cmyk planar", kAcquireModeCMYK, 8, 4, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenario_->mode = c.mode;
    scenario_->depth = c.depth;
    scenario_->planes = c.planes;
    scenario_->planar = c.planar;
    memset(scenario_->log, 0, sizeof scenario_->log);
    scenario_->continues = 0;
    ASSERT_TRUE(Acquire().ok());
    EXPECT_EQ(scenario_->log[0], '4');
    EXPECT_EQ(gImage->width, 10);
    EXPECT_EQ(gImage->height, 7);
    EXPECT_EQ(gImage->samplesPerPixel, c.samples);
    int wrong = 0;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 10; ++x) {
        if (c.mode == kAcquireModeBitmap) {
          wrong += WorkPixel(x, y) != (TestBlack(x, y) ? 1 : 0);
          continue;
        }
        const uint8_t* px = SampleRow(y) + x * c.samples;
        for (int s = 0; s < c.samples; ++s) {
          int want = TestSample(x, y, s);
          if (c.mode == kAcquireModeIndexed) {
            int i = TestIndex(x, y);
            want = s == 0 ? TestRed(i) : s == 1 ? TestGreen(i) : TestBlue(i);
          }
          if (c.mode == kAcquireModeCMYK) want = 255 - want;
          wrong += px[s] != want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    CloseDocument();
  }
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(AcquireTest, NoDataAtTheFirstContinueLeavesAWhiteImage) {
  scenario_->nullFirst = 1;
  ASSERT_TRUE(Acquire().ok());
  EXPECT_STREQ(scenario_->log, "4123");
  int notWhite = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 10; ++x) notWhite += SampleRow(y)[x] != 255;
  EXPECT_EQ(notWhite, 0);
}

// A stop (Escape, Ctrl+C) that comes while the plug-in is in a call ends the
// acquisition with no image, whichever call it comes in: the first block,
// the last block (a poll right after the previous one), or the call that
// says no more data. The plug-in is still finished.
TEST_F(AcquireTest, AStopDuringAnyContinueEndsWithNoImage) {
  scenario_->stopAction = QueueEscape;
  for (int16_t at : {1, 2, 3, 4}) {
    SCOPED_TRACE(at);
    scenario_->stopAtContinue = at;
    memset(scenario_->log, 0, sizeof scenario_->log);
    scenario_->continues = 0;
    Status s = Acquire();
    EXPECT_EQ(s.kind, kStatusStopped);
    EXPECT_FALSE(DocumentOpen());
    EXPECT_EQ(scenario_->log[strlen(scenario_->log) - 1], '3');
    EXPECT_EQ(scenario_->blocksLive, 0);
  }
  EXPECT_TRUE(MessageIds().empty());
}

// The plug-in's own failures and the user's cancel: no document, no message
// from the host (the plug-in has told the user), finish only after a start
// that succeeded, the plug-in's block freed.
TEST_F(AcquireTest, ThePluginsFailuresAndCancelOpenNothing) {
  struct Case {
    int16_t failSelector, failResult, cancelAt;
    const char* log;
    StatusKind kind;
  } cases[] = {
      {kAcquirePrepare, kAcquireUnsupported, 0, "4", kStatusFailed},
      {kAcquirePrepare, kAcquireCancelled, 0, "4", kStatusCancelled},
      {kAcquireStart, kAcquireDeviceFailed, 0, "41", kStatusFailed},
      {-1, 0, 2, "41223", kStatusCancelled},
      {kAcquireContinue, kAcquireDeviceFailed, 0, "4123", kStatusFailed},
      {kAcquireFinish, kAcquireDeviceFailed, 0, "4122223", kStatusFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    scenario_->failSelector = c.failSelector;
    scenario_->failResult = c.failResult;
    scenario_->cancelAtContinue = c.cancelAt;
    memset(scenario_->log, 0, sizeof scenario_->log);
    scenario_->continues = 0;
    Status s = Acquire();
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.message, 0);
    EXPECT_STREQ(scenario_->log, c.log);
    EXPECT_FALSE(DocumentOpen());
    if (c.failSelector != kAcquireFinish) {
      EXPECT_EQ(scenario_->blocksLive, 0);
    }
  }
  EXPECT_TRUE(MessageIds().empty());
}

// Images and blocks the host cannot read are refused with a message, after
// which finish is still called and nothing stays open.
TEST_F(AcquireTest, RecordsTheHostCannotReadAreRefused) {
  struct Case {
    const char* name;
    int16_t mode, width, depth, planes, badBlock;
    int32_t maxData;
    int message;
  } cases[] = {
      {"no width", kAcquireModeGray, 0, 8, 1, 0, 0, kStrAcquireBadRecord},
      {"bitmap of 8 bits", kAcquireModeBitmap, 10, 8, 1, 0, 0, kStrAcquireBadRecord},
      {"rows below the image", kAcquireModeGray, 10, 8, 1, 1, 0, kStrAcquireBadRecord},
      {"rows too short", kAcquireModeRGB, 10, 8, 3, 2, 0, kStrAcquireBadRecord},
      {"plane out of range", kAcquireModeGray, 10, 8, 1, 3, 0, kStrAcquireBadRecord},
      {"block above the maximum data", kAcquireModeGray, 10, 8, 1, 0, 20, kStrAcquireBadRecord},
      {"HSL", 5, 10, 8, 3, 0, 0, kStrUnsupportedMode},
      {"RGB of two planes", kAcquireModeRGB, 10, 8, 2, 0, 0, kStrUnsupportedMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessageLog();
    scenario_->mode = c.mode;
    scenario_->width = c.width;
    scenario_->depth = c.depth;
    scenario_->planes = c.planes;
    scenario_->badBlock = c.badBlock;
    scenario_->maxData = c.maxData;
    memset(scenario_->log, 0, sizeof scenario_->log);
    scenario_->continues = 0;
    Status s = Acquire();
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(MessageIds(), std::vector<int>{c.message});
    EXPECT_EQ(scenario_->log[strlen(scenario_->log) - 1], '3');
    EXPECT_EQ(scenario_->blocksLive, 0);
    EXPECT_FALSE(DocumentOpen());
  }
}

TEST_F(AcquireTest, MemoryShortForTheImageIsToldAndFinishes) {
  scenario_->width = 200;
  scenario_->height = 100;
  MemFailAbove(10000);
  Status s = Acquire();
  MemResetFailures();
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrAcquireNoMemory});
  EXPECT_STREQ(scenario_->log, "413");
  EXPECT_FALSE(DocumentOpen());
}

TEST_F(AcquireTest, EachModulesEntryCallsItsOwnEntryPoint) {
  TestAcquireScenario* second = Scenario(second_);
  *second = *scenario_;
  second->width = 4;
  second->height = 2;
  memset(second->log, 0, sizeof second->log);
  memset(scenario_->log, 0, sizeof scenario_->log);
  ASSERT_TRUE(RunAcquireItem(3).ok());
  EXPECT_STREQ(second->log, "41223");
  EXPECT_STREQ(scenario_->log, "");
  EXPECT_EQ(gImage->width, 4);
}

// A missing entry point, and a library that is not (or no longer) the
// plug-in the list found, are refused before anything happens to the open
// document.
TEST_F(AcquireTest, AMissingEntryPointOrANonPluginLeavesTheDocument) {
  ASSERT_TRUE(Acquire().ok());
  ASSERT_TRUE(DocumentOpen());
  memset(scenario_->log, 0, sizeof scenario_->log);
  EXPECT_EQ(RunAcquireItem(2).message, kStrCantOpenResourceFile);
  EXPECT_STREQ(scenario_->log, "");

  // The plug-in folder at start held a copy of the test plug-in; since then
  // one file became a library without descriptions, another text.
  WriteFileBytes(PathIn("A.Q7A"), ReadFileBytes(kPlugins + "TestSecond.Q7A"));
  WriteFileBytes(PathIn("B.Q7A"), ReadFileBytes(kPlugins + "TestSecond.Q7A"));
  UsePluginFolder(Dir());
  ASSERT_EQ(gDocument->acquireCount, 2);
  WriteFileBytes(PathIn("A.Q7A"), ReadFileBytes(kPlugins + "NotAPlugin.Q7A"));
  WriteFileBytes(PathIn("B.Q7A"), "text\n");
  EXPECT_EQ(RunAcquireItem(1).message, kStrInvalidAcquireResource);
  EXPECT_EQ(RunAcquireItem(2).message, kStrInvalidAcquireResource);
  EXPECT_EQ(MessageIds(),
            (std::vector<int>{kStrCantOpenResourceFile, kStrInvalidAcquireResource, kStrInvalidAcquireResource}));
  EXPECT_TRUE(DocumentOpen());
  EXPECT_EQ(gImage->width, 10);
  EXPECT_EQ(gImage->sourceType, kSourceAcquire);
}

}  // namespace
