// The marching ants' cost while the program is idle. The desktop program's
// own windows (offscreen) hold a 600-dpi A4 page (4960 x 7016 pixels) of
// synthetic type with a Marquee over its left half; the selection of a
// one-bit page is its selected black pixels, so the outline runs round
// every glyph of that half that shows, the heaviest outline a selection
// makes. The program is then left alone for a few seconds while the outline
// crawls, and the process's CPU time over that wall time is the share of
// one core the crawl costs (the goal: under 2 %). The same wait without a
// selection gives the idle program's own share. The page is shown fitted in
// the window, and at 100 % onto the middle of the selection's edge.
//
// Only this process is measured: the X server's work to show the repainted
// blocks is not in the figure (offscreen there is none).
//
//   ants_bench [--benchmark_...]   (QT_QPA_PLATFORM defaults to offscreen)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/bench_page.h"
#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "platform/platform.h"
#include "shell/commands.h"
#include "shell/pixel_selection.h"
#include "shell/startup.h"

namespace {

constexpr int kWidth = 4960, kHeight = 7016;
constexpr int kWaitMs = 4000;  // the idle time measured in each repetition

// Rows of glyph-sized blocks, as the selection benchmark's page.
void WriteThePage(const char* path) {
  BenchPage page(kWidth, kHeight, 600);
  page.Rect(100, 100, kWidth - 100, 112);
  page.Rect(100, kHeight - 112, kWidth - 100, kHeight - 100);
  page.Rect(100, 100, 112, kHeight - 100);
  page.Rect(kWidth - 112, 100, kWidth - 100, kHeight - 100);
  BenchRandom random{7};
  for (int y = 300; y + 60 < kHeight - 300; y += 100)
    for (int x = 300; x + 40 < kWidth - 300; x += 56)
      if (random() % 8) page.Rect(x, y, x + 30 + static_cast<int>(random() % 12), y + 50);
  page.WritePbm(path);
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The program started once, with the page open in a 1200 x 900 main window.
MainWindow* Program() {
  static MainWindow* window = [] {
    static std::string folder = [] {
      char pattern[] = "/tmp/ants_bench.XXXXXX";
      const char* made = mkdtemp(pattern);
      if (!made) abort();
      return std::string(made) + "/";
    }();
    SetModuleFolder(folder.c_str());
    StartProgram();
    InstallDesktop();
    auto* w = new MainWindow;
    w->resize(1200, 900);
    w->show();
    w->activateWindow();
    const std::string page = folder + "page.pbm";
    WriteThePage(page.c_str());
    if (!w->OpenFile(QString::fromStdString(page))) abort();
    return w;
  }();
  return window;
}

ImageWindow* Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Shows the page fitted or at 100 % with the Marquee's edge in the middle,
// with or without the selection, and measures the idle wait.
void Idle(benchmark::State& state, bool selection, bool fit) {
  Program();
  DispatchCommand(fit ? kCmdFitInWindow : kCmdActualSize);
  if (!fit) {
    gImage->zoomX = gImage->zoomY = 65536;
    Image()->UpdateScrollBars();
    Image()->SetScroll(kWidth / 2 - Image()->ClientWidth() / 2, kHeight / 2 - Image()->ClientHeight() / 2);
  }
  if (selection) MarqueeSelect(0, 0, kWidth / 2 - 1, kHeight - 1, 0);
  else DispatchCommand(kCmdSelectNone);
  Image()->FinishRedraw();
  Wait(300);  // the redraws after the change have settled
  if (selection && !Image()->SelectionAnimating()) state.SkipWithError("the outline does not crawl");
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = ProcessSeconds();
    QElapsedTimer clock;
    clock.start();
    Wait(kWaitMs);
    cpu += ProcessSeconds() - c0;
    wall += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
  }
  state.counters["core_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["outline_px"] = static_cast<double>(Image()->SelectionOutline().size());
}

void BM_IdleNoSelectionFit(benchmark::State& s) { Idle(s, false, true); }
void BM_AntsHalfPageFit(benchmark::State& s) { Idle(s, true, true); }
void BM_AntsHalfPageActualPixels(benchmark::State& s) { Idle(s, true, false); }

BENCHMARK(BM_IdleNoSelectionFit)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntsHalfPageFit)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AntsHalfPageActualPixels)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
