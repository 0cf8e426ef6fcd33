// A tiny acquire plug-in for the host's tests. It hands over a known pattern
// in the mode, size and block layout that the test sets in its exported
// scenario, logs every call, and can fail, cancel or describe its data
// wrongly on request. Built twice: as "TestAcquire.Q7A" (entry 1 with its
// entry point, entry 2 without one) and, with TEST_SECOND_MODULE, as
// "TestSecond.Q7A" (entry 1 only, which hands over its own image).
#include <cstdlib>
#include <cstring>

#include "plugins/sdk/acquire_plugin.h"
#include "tests/plugins/test_scenario.h"

extern "C" {
__attribute__((visibility("default"))) TestAcquireScenario TestScenario = {};
}

namespace {

uint8_t* gBlock = nullptr;  // the block of the pending transfer
int gNextRow = 0;
int gPlane = 0;

void Log(char c) {
  size_t n = strlen(TestScenario.log);
  if (n + 1 < sizeof TestScenario.log) TestScenario.log[n] = c;
}

int Step() { return TestScenario.depth > 8 ? 2 : 1; }
int RowBytes() {
  const TestAcquireScenario& s = TestScenario;
  if (s.mode == kAcquireModeBitmap) return (s.width + 7) / 8;
  if (s.mode == kAcquireModeIndexed) return s.width;
  return s.width * Step() * (s.planar ? 1 : s.planes);
}

void Fill(int top, int rows) {
  const TestAcquireScenario& s = TestScenario;
  int rowBytes = RowBytes();
  memset(gBlock, 0, static_cast<size_t>(rowBytes) * s.rowsPerBlock);
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = gBlock + r * rowBytes;
    int y = top + r;
    for (int x = 0; x < s.width; ++x) {
      if (s.mode == kAcquireModeBitmap) {
        if (TestBlack(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (s.mode == kAcquireModeIndexed) {
        row[x] = TestIndex(x, y);
      } else if (s.planar) {
        row[x * Step()] = 0x5A;
        row[x * Step() + Step() - 1] = TestSample(x, y, gPlane);
      } else {
        for (int c = 0; c < s.planes; ++c) {
          uint8_t* sample = row + (x * s.planes + c) * Step();
          sample[0] = 0x5A;  // the less significant byte of a 16-bit sample
          sample[Step() - 1] = TestSample(x, y, c);
        }
      }
    }
  }
}

void Entry(int16_t selector, AcquireRecord* record, int32_t* data, int16_t* result) {
  TestAcquireScenario& s = TestScenario;
  Log(static_cast<char>('0' + selector));
  *result = 0;
  if (selector == kAcquirePrepare) {
    // The host's fields and a fresh data word.
    bool host = *data == 0 && record->hostSignature == ACQUIRE_HOST_SIGNATURE && record->hostFlag == 1 &&
                record->hostModes == 31 && record->wideVersion == ACQUIRE_WIDE_VERSION && record->maxData == 1048576 &&
                record->planeMap[15] == 15 && record->abortProc && record->progressProc && record->sizeProc &&
                record->window && record->abortAddress32 == 0;
    if (!host) Log('X');
    *data = 4242;
  } else if (*data != 4242) {
    Log('D');
  }
  if (selector == s.failSelector) {
    *result = s.failResult;
    // A failing finish still gives its memory back (the block stays counted
    // as live, which is what the test looks at); the leak check stays quiet.
    if (selector == kAcquireFinish) {
      free(gBlock);
      gBlock = nullptr;
    }
    return;
  }
  switch (selector) {
    case kAcquirePrepare:
      if (s.maxData) record->maxData = s.maxData;
      break;
    case kAcquireStart: {
      record->imageMode = s.mode;
      record->imageWidth = s.width;
      record->imageHeight = s.height;
      record->depth = s.depth;
      record->planes = s.planes;
      record->resolutionX = record->resolutionY = s.resolution;
      for (int i = 0; i < 256; ++i) {
        record->redTable[i] = TestRed(i);
        record->greenTable[i] = TestGreen(i);
        record->blueTable[i] = TestBlue(i);
      }
      s.imageBytes = record->sizeProc();
      gBlock = static_cast<uint8_t*>(malloc(static_cast<size_t>(RowBytes()) * s.rowsPerBlock));
      gNextRow = 0;
      gPlane = 0;
      s.blocksLive = 1;
      break;
    }
    case kAcquireContinue: {
      ++s.continues;
      if (s.continues == s.stopAtContinue && s.stopAction) s.stopAction();
      bool done = gPlane >= (s.planar ? s.planes : 1);
      if (done || (s.nullFirst && s.continues == 1) || s.continues == s.cancelAtContinue) {
        record->data = nullptr;
        if (s.continues == s.cancelAtContinue) *result = kAcquireCancelled;
        break;
      }
      int rows = s.height - gNextRow < s.rowsPerBlock ? s.height - gNextRow : s.rowsPerBlock;
      Fill(gNextRow, rows);
      record->data = gBlock;
      record->top = static_cast<int16_t>(gNextRow);
      record->bottom = static_cast<int16_t>(gNextRow + rows);
      record->left = 0;
      record->right = s.width;
      record->rowBytes = RowBytes();
      record->firstPlane = record->lastPlane = static_cast<int16_t>(s.planar ? gPlane : 0);
      if (!s.planar) record->lastPlane = static_cast<int16_t>(s.planes - 1);
      record->columnBytes = static_cast<int16_t>(s.planar ? 1 : s.planes * Step());
      record->planeBytes = 1;
      if (s.badBlock == 1) record->bottom = static_cast<int16_t>(s.height + 1);
      if (s.badBlock == 2) record->rowBytes = RowBytes() - 1;
      if (s.badBlock == 3) record->firstPlane = record->lastPlane = static_cast<int16_t>(s.planes + 2);
      record->progressProc(gNextRow + rows, s.height);
      gNextRow += rows;
      if (gNextRow >= s.height) {
        gNextRow = 0;
        ++gPlane;
      }
      break;
    }
    case kAcquireFinish:
      free(gBlock);
      gBlock = nullptr;
      s.blocksLive = 0;
      break;
    default: *result = kAcquireUnsupported;
  }
}

}  // namespace

#ifndef TEST_SECOND_MODULE
ACQUIRE_ENTRY(1, "Test Pattern...")
ACQUIRE_ENTRYPOINT(1) { Entry(selector, record, data, result); }
// Entry 2 is described but has no entry point.
ACQUIRE_ENTRY(2, "Test Without Entry...")
#else
ACQUIRE_ENTRY(1, "Second Pattern...")
ACQUIRE_ENTRYPOINT(1) { Entry(selector, record, data, result); }
#endif
