// Art rendering: a full redraw of a page's art into an offscreen image
// through the Qt drawing context, the way the image window draws its back
// buffer. Two arts: a 600-dpi A4 page of 10000 glyph-like closed paths of 9
// curves and 9 lines each (as many segments as about 30,000 paths of traced
// small type), and a poster of nine such pages (3 x 3) carrying 22,800 of
// them, as many paths as tessary-cli makes of the poster of bench/large.py;
// painted black with a few gray fills and stroked paths. Preview and Artwork
// are timed at fit to window (the page in a 900 x 1200 window) and, for the
// page, at 100% (a 1400 x 1000 window onto the page's middle, where most
// paths lie outside the window).
//
//   QT_QPA_PLATFORM=offscreen render_bench [--benchmark_...]
#include "bench/bench_qt.h"

namespace {

void Redraw(benchmark::State& state, const Art& art, int16_t viewMode, bool fit) {
  MakeArt(art);
  ArtView view = BenchView(art, viewMode, fit);
  QImage canvas(view.clientWidth, view.clientHeight, QImage::Format_RGB32);
  const DrawRect all{0, 0, view.clientWidth, view.clientHeight};
  for (auto _ : state) {
    canvas.fill(Qt::white);
    if (!RedrawInto(&canvas, all, view)) state.SkipWithError("redraw did not finish");
  }
  state.counters["paths"] = gPathCount;
  state.counters["segments"] = static_cast<double>(gPathCount) * 18;
}

void BM_PreviewFit(benchmark::State& s) { Redraw(s, kPage, kViewPreview, true); }
void BM_ArtworkFit(benchmark::State& s) { Redraw(s, kPage, kViewArtwork, true); }
void BM_PreviewActualPixels(benchmark::State& s) { Redraw(s, kPage, kViewPreview, false); }
void BM_ArtworkActualPixels(benchmark::State& s) { Redraw(s, kPage, kViewArtwork, false); }
void BM_PosterPreviewFit(benchmark::State& s) { Redraw(s, kPoster, kViewPreview, true); }
void BM_PosterArtworkFit(benchmark::State& s) { Redraw(s, kPoster, kViewArtwork, true); }

}  // namespace

BENCHMARK(BM_PreviewFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtworkFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtworkActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosterPreviewFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosterArtworkFit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
