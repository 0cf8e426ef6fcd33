// The pixel selection on a 600-dpi A4 page (4960 x 7016 pixels) of
// synthetic type, one-bit: a Magic Wand click on a glyph and on the frame
// around the page (the fill through the whole page's width and height), a
// Marquee over half the page (plain, and adding to a selection), and the
// conversion area put aside and back as a conversion does. Each tool's answer
// should come within one frame (16 ms).
//
//   selection_bench [--benchmark_...]
#include <benchmark/benchmark.h>

#include "bench/bench_page.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/selection.h"

namespace {

constexpr int kWidth = 4960, kHeight = 7016;

// Rows of glyph-sized blocks with a frame around the page.
const BenchPage& ThePage() {
  static BenchPage* page = [] {
    auto* p = new BenchPage(kWidth, kHeight, 600);
    p->Rect(100, 100, kWidth - 100, 112);
    p->Rect(100, kHeight - 112, kWidth - 100, kHeight - 100);
    p->Rect(100, 100, 112, kHeight - 100);
    p->Rect(kWidth - 112, 100, kWidth - 100, kHeight - 100);
    BenchRandom random{7};
    for (int y = 300; y + 60 < kHeight - 300; y += 100)
      for (int x = 300; x + 40 < kWidth - 300; x += 56)
        if (random() % 8) p->Rect(x, y, x + 30 + static_cast<int>(random() % 12), y + 50);
    return p;
  }();
  return *page;
}

// The page opened as a document: the image in the working bitmap and the
// backup plane.
void OpenPage() {
  ResetRecords();
  ThePage().Load();
  if (!AllocBackupBits() || !SaveImageBackup().ok()) abort();
}

void Wand(benchmark::State& state, int x, int y) {
  OpenPage();
  for (auto _ : state) {
    if (!MagicWand(x, y).ok() || !HasPixelSelection()) state.SkipWithError("nothing selected");
    state.PauseTiming();
    DropSelection();
    state.ResumeTiming();
  }
  FreeBackupBits();
}
void BM_MagicWandOnAGlyph(benchmark::State& s) { Wand(s, 310, 320); }
void BM_MagicWandOnThePageFrame(benchmark::State& s) { Wand(s, 105, 2000); }

void BM_MarqueeOverHalfThePage(benchmark::State& state) {
  OpenPage();
  for (auto _ : state) {
    gDocument->selectCombine = 0;
    if (!SelectRectangle(0, 0, kWidth / 2, kHeight).ok()) state.SkipWithError("failed");
  }
  FreeBackupBits();
}

void BM_ShiftMarqueeAddsToASelection(benchmark::State& state) {
  OpenPage();
  SelectRectangle(0, 0, kWidth / 2, kHeight / 2);
  for (auto _ : state) {
    gDocument->selectCombine = 1;
    if (!SelectRectangle(kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4).ok()) state.SkipWithError("failed");
    state.PauseTiming();
    gDocument->selectCombine = 0;
    SelectRectangle(0, 0, kWidth / 2, kHeight / 2);
    state.ResumeTiming();
  }
  FreeBackupBits();
}

void BM_ConversionAreaAsideAndBack(benchmark::State& state) {
  OpenPage();
  SelectRectangle(kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4);
  for (auto _ : state) {
    PutSelectionAside();
    PutSelectionBack();
  }
  FreeBackupBits();
}

BENCHMARK(BM_MagicWandOnAGlyph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicWandOnThePageFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarqueeOverHalfThePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftMarqueeAddsToASelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionAreaAsideAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
