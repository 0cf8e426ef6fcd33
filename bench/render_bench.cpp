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
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cmath>

#include "art/pathstore.h"
#include "art/render.h"
#include "core/records.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/qt_backend.h"

namespace {

// The art drawn: its page in pixels at 600 dpi and its grid of glyphs.
struct Art {
  int width, height;
  int columns, rows;
};
constexpr Art kPage{4960, 7016, 100, 100};       // A4
constexpr Art kPoster{14880, 21048, 150, 152};   // 3 x 3 A4

void MakeArt(const Art& art) {
  static const Art* made = nullptr;
  if (made == &art) return;
  made = &art;
  ResetRecords();
  SetBuiltInDefaults(gConvSettings);
  gImage->width = static_cast<int16_t>(art.width);
  gImage->height = static_cast<int16_t>(art.height);
  gImage->rowBytes = static_cast<int16_t>(((art.width + 31) / 32) * 4);
  gImage->rowBits = static_cast<int16_t>(gImage->rowBytes * 8);
  gImage->resolutionX = gImage->resolutionY = 600;
  ComputeArtScale();
  DeleteAllPaths();
  ResetPathStore();
  // Glyphs in columns and rows spread over the page, as on a page of type.
  const double dx = (art.width - 120.0) / art.columns, dy = (art.height - 160.0) / art.rows;
  for (int i = 0; i < art.columns * art.rows; ++i) {
    double cx = 60 + (i % art.columns) * dx, cy = 80 + (i / art.columns) * dy;
    const int kSides = 18;
    auto at = [&](int k, double* x, double* y) {
      double a = 2 * M_PI * k / kSides;
      double r = (k % 2) ? 14 : 20;
      *x = cx + r * std::cos(a);
      *y = cy + r * std::sin(a);
    };
    at(0, &penX, &penY);
    PathPaint paint{};
    BeginPath(paint);
    for (int k = 1; k <= kSides; ++k) {
      double x, y;
      at(k % kSides, &x, &y);
      if (k % 2) {
        double px, py;
        at(k - 1, &px, &py);
        ctrl1X = px + (x - px) / 3 + 3;
        ctrl1Y = py + (y - py) / 3 - 3;
        ctrl2X = px + 2 * (x - px) / 3 + 3;
        ctrl2Y = py + 2 * (y - py) / 3 - 3;
        penX = x;
        penY = y;
        AddPathPoint(1);
      } else {
        penX = x;
        penY = y;
        AddPathPoint(0);
      }
    }
    PathRecord* r = &gPaths[gPathCount - 1];
    r->fillKind = kPaintBlack;
    r->fillColor[3] = 255;
    if (i % 7 == 0) {
      r->fillKind = kPaintProcess;
      r->fillColor[3] = 96;
    }
    if (i % 11 == 0) {
      r->strokeKind = kPaintBlack;
      r->strokeColor[3] = 255;
      r->strokeWeight = 10;
    }
  }
}

void Redraw(benchmark::State& state, const Art& art, int16_t viewMode, bool fit) {
  MakeArt(art);
  int w = fit ? 900 : 1400, h = fit ? 1200 : 1000;
  ArtView view;
  view.viewMode = viewMode;
  view.imageWidth = art.width;
  view.imageHeight = art.height;
  view.resolutionY = 600;
  view.clientWidth = w;
  view.clientHeight = h;
  if (fit) {
    // The whole page in the window: the smaller of the two ratios.
    view.zoomX = view.zoomY = std::min(w * 65536 / art.width, h * 65536 / art.height);
  } else {
    view.scrollX = (art.width - w) / 2;
    view.scrollY = (art.height - h) / 2;
  }
  QImage canvas(w, h, QImage::Format_RGB32);
  DrawRect all{0, 0, w, h};
  for (auto _ : state) {
    canvas.fill(Qt::white);
    QtDrawContext dc(&canvas);
    gDocument->drawDC = &dc;
    CancelArtRedraw();
    if (!RedrawArt(all, view)) state.SkipWithError("redraw did not finish");
    gDocument->drawDC = nullptr;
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

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
