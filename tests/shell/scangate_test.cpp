// Scangate over a scripted data source manager (tests/plugins/fake_twain.cpp,
// as "TWAIN_32.so" beside a copy of the plug-in): a source that only offers
// native or file transfers is refused, a 4-bit gray scan arrives as 8-bit
// (nibble 15 becoming 255), an image wider than 30000 pixels is passed over
// for the next one, and a black-and-white scan of either pixel flavor
// arrives with 1 = black; every run closes the source and the manager.
#include <cstring>
#include <string>

#include "core/records.h"
#include "platform/platform.h"
#include "plugins/twain/twain.h"
#include "raster/sample_store.h"
#include "shell/acquire.h"
#include "shell/document.h"
#include "tests/plugins/fake_twain_scenario.h"
#include "tests/support/support.h"

namespace {

#ifdef TESS_FAKE_TWAIN_DIR
class ScangateTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    manager_ = LibLoad(TESS_FAKE_TWAIN_DIR "TWAIN_32.so");
    ASSERT_NE(manager_, nullptr);
    fake_ = static_cast<FakeTwainScenario*>(LibSymbol(manager_, "FakeTwain"));
    *fake_ = FakeTwainScenario{0, 0, TWPT_GRAY, TWPF_CHOCOLATE, 4, 20, 5, {}};
    strncpy(gPrefs->pluginFolder, TESS_FAKE_TWAIN_DIR, sizeof gPrefs->pluginFolder - 1);
    ScanPlugins();
    gDocument->acquireQuiet = 1;
  }
  void TearDown() override {
    CloseDocument();
    FreePluginList();
    LibFree(manager_);
    TessTest::TearDown();
  }
  LibHandle manager_ = nullptr;
  FakeTwainScenario* fake_ = nullptr;
};

TEST_F(ScangateTest, ASourceWithoutMemoryTransfersIsRefused) {
  fake_->nativeOnly = 1;
  Status s = RunAcquireItem(1);
  EXPECT_EQ(s.kind, kStatusCancelled);  // Scangate told the user (string 10)
  EXPECT_STREQ(fake_->log, "MSsm");
  EXPECT_EQ(gDocument->imageWindow, nullptr);
}

TEST_F(ScangateTest, FourBitGrayArrivesAsEightBit) {
  ASSERT_TRUE(RunAcquireItem(1).ok());
  EXPECT_STREQ(fake_->log, "MSERBXesm");
  ASSERT_EQ(gImage->width, 20);
  ASSERT_EQ(gImage->samplesPerPixel, 1);
  int wrong = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t byte = FakeTwainByte(y, x / 2);
      int want = x % 2 ? (byte & 15) * 17 : (byte >> 4) * 17;
      wrong += SampleRow(y)[x] != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(SampleRow(0)[1], 255);  // nibble 15
}

TEST_F(ScangateTest, AnImageWiderThanThirtyThousandPixelsWaitsForTheNext) {
  fake_->firstTooWide = 1;
  ASSERT_TRUE(RunAcquireItem(1).ok());
  EXPECT_STREQ(fake_->log, "MSERXRBXesm");
  EXPECT_EQ(gImage->width, 20);
}

TEST_F(ScangateTest, BlackAndWhiteArrivesWithOneBlackInEitherFlavor) {
  for (uint16_t flavor : {TWPF_CHOCOLATE, TWPF_VANILLA}) {
    SCOPED_TRACE(flavor);
    fake_->pixelType = TWPT_BW;
    fake_->bits = 1;
    fake_->width = 16;
    fake_->flavor = flavor;
    memset(fake_->log, 0, sizeof fake_->log);
    ASSERT_TRUE(RunAcquireItem(1).ok());
    int wrong = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 16; ++x) {
        int bit = (FakeTwainByte(y, x / 8) >> (7 - x % 8)) & 1;
        // Chocolate: a zero bit is black.
        wrong += WorkPixel(x, y) != (flavor == TWPF_CHOCOLATE ? !bit : bit);
      }
    EXPECT_EQ(wrong, 0);
    CloseDocument();
  }
}

TEST_F(ScangateTest, SelectSourceNeverOpensADocument) {
  // The manager's selection answers; entry 2 answers 1 all the same, so
  // that the host opens nothing.
  EXPECT_EQ(RunAcquireItem(2).kind, kStatusCancelled);
  EXPECT_EQ(gDocument->imageWindow, nullptr);
  EXPECT_STREQ(fake_->log, "Mm");
}
#endif

}  // namespace
