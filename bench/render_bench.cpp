// Art rendering: a full redraw of a 600-dpi A4 page's art into an offscreen
// image through the Qt drawing context, the way the image window draws its
// back buffer. The art is the path store's maximum (10000 paths), each a
// glyph-like closed path of 9 curves and 9 lines, so that it carries as many
// segments as about 30,000 paths of a traced text page; painted black with
// a few gray fills and stroked paths. Preview and Artwork are timed at fit
// to window (the page in a 900 x 1200 window) and at 100% (a 1400 x 1000
// window onto the page's middle, where most paths lie outside the window).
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

constexpr int kPageWidth = 4960, kPageHeight = 7016;  // A4 at 600 dpi

void MakeArt() {
  static bool made = false;
  if (made) return;
  made = true;
  ResetRecords();
  SetBuiltInDefaults(gConvSettings);
  gImage->width = kPageWidth;
  gImage->height = kPageHeight;
  gImage->rowBytes = static_cast<int16_t>(((kPageWidth + 31) / 32) * 4);
  gImage->rowBits = static_cast<int16_t>(gImage->rowBytes * 8);
  gImage->resolutionX = gImage->resolutionY = 600;
  ComputeArtScale();
  ResetPathStore();
  // 100 columns by 100 rows of glyphs, 46 x 66 pixels apart, as on a page of
  // small type.
  for (int i = 0; i < 10000; ++i) {
    double cx = 60 + (i % 100) * 48.0, cy = 80 + (i / 100) * 68.0;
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

void Redraw(benchmark::State& state, int16_t viewMode, bool fit) {
  MakeArt();
  int w = fit ? 900 : 1400, h = fit ? 1200 : 1000;
  ArtView view;
  view.viewMode = viewMode;
  view.imageWidth = kPageWidth;
  view.imageHeight = kPageHeight;
  view.resolutionY = 600;
  view.clientWidth = w;
  view.clientHeight = h;
  if (fit) {
    // The whole page in the window: the smaller of the two ratios.
    view.zoomX = view.zoomY = std::min(w * 65536 / kPageWidth, h * 65536 / kPageHeight);
  } else {
    view.scrollX = (kPageWidth - w) / 2;
    view.scrollY = (kPageHeight - h) / 2;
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

void BM_PreviewFit(benchmark::State& s) { Redraw(s, kViewPreview, true); }
void BM_ArtworkFit(benchmark::State& s) { Redraw(s, kViewArtwork, true); }
void BM_PreviewActualPixels(benchmark::State& s) { Redraw(s, kViewPreview, false); }
void BM_ArtworkActualPixels(benchmark::State& s) { Redraw(s, kViewArtwork, false); }

}  // namespace

BENCHMARK(BM_PreviewFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtworkFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewActualPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtworkActualPixels)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
