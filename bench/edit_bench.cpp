// Selecting and editing over the art of a 600-dpi page of small type
// (bench/bench_art.h): an Arrow click (the hit test over every path, in the
// Artwork view at fit to window and at 100%), a marquee over a quarter of
// the page, and an anchor drag's step: the anchor moved, the path's old and
// new places drawn again into the back buffer, as the image window does on
// the release. Each should stay within a frame (16 ms).
//
//   QT_QPA_PLATFORM=offscreen edit_bench [--benchmark_...]
#include "art/edit.h"
#include "bench/bench_qt.h"
#include "shell/editing.h"
#include "shell/flow.h"

namespace {

ArtView PageView(bool fit) { return BenchView(kPage, kViewArtwork, fit); }

// A click on the outline of a glyph in the middle of the window.
void Click(benchmark::State& state, bool fit) {
  MakeArt(kPage);
  ArtView view = PageView(fit);
  PathShape glyph;
  ReadPathShape(&gPaths[gPathCount / 2 + 50], &glyph);
  int32_t x, y;
  ArtToWindow(view, glyph.anchors[0].x, glyph.anchors[0].y, &x, &y);
  for (auto _ : state) {
    if (!ClickSelectPath(view, x, y, false)) state.SkipWithError("the click missed");
  }
  state.counters["paths"] = gPathCount;
}
void BM_ClickFit(benchmark::State& s) { Click(s, true); }
void BM_ClickActualPixels(benchmark::State& s) { Click(s, false); }

void BM_MarqueeQuarterPage(benchmark::State& state) {
  MakeArt(kPage);
  const int32_t rect[4] = {kPage.width / 4, kPage.height / 4, kPage.width * 3 / 4, kPage.height * 3 / 4};
  for (auto _ : state) SelectPathsInRectangle(rect);
  state.counters["selected"] = gDocument->selectedPathCount;
  SetAllPathsSelected(false);
}

void BM_AnchorDragRepaint(benchmark::State& state) {
  MakeArt(kPage);
  ArtView view = PageView(false);
  QImage canvas(view.clientWidth, view.clientHeight, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const int32_t path = gPathCount / 2 + 50;
  PathShape pressed, moved;
  ReadPathShape(&gPaths[path], &pressed);
  int step = 0;
  for (auto _ : state) {
    DrawRect before = PathScreenRect(&gPaths[path], view);
    moved = pressed;
    ShapeMoveAnchor(&moved, 1, pressed.anchors[1].x + (step++ % 20) * 4, pressed.anchors[1].y);
    WritePathShape(&gPaths[path], moved);
    DrawRect after = PathScreenRect(&gPaths[path], view);
    DrawRect area = {std::min(before.left, after.left), std::min(before.top, after.top),
                     std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    if (!RedrawInto(&canvas, area, view)) state.SkipWithError("redraw did not finish");
  }
  WritePathShape(&gPaths[path], pressed);
}

BENCHMARK(BM_ClickFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarqueeQuarterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorDragRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
