// What the benchmarks that draw through Qt share: the image window's two
// views of the page, the redraw of the page's art into a back buffer, as the
// image window draws it, and their main.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>

#include "art/render.h"
#include "bench/bench_art.h"
#include "platform/qt_backend.h"

namespace {

// The art in the image window: with `fit` the whole page in a 900 x 1200
// window (the smaller of the two ratios), else at 100% in a 1400 x 1000
// window onto the page's middle.
ArtView BenchView(const Art& art, int16_t viewMode, bool fit) {
  ArtView view;
  view.viewMode = viewMode;
  view.imageWidth = art.width;
  view.imageHeight = art.height;
  view.resolutionY = 600;
  view.clientWidth = fit ? 900 : 1400;
  view.clientHeight = fit ? 1200 : 1000;
  if (fit) {
    view.zoomX = view.zoomY =
        std::min(view.clientWidth * 65536 / art.width, view.clientHeight * 65536 / art.height);
  } else {
    view.scrollX = (art.width - view.clientWidth) / 2;
    view.scrollY = (art.height - view.clientHeight) / 2;
  }
  return view;
}

// Redraws `area` of the canvas (window pixels) to its end, as the image
// window's back buffer is drawn; false when the redraw stopped early.
bool RedrawInto(QImage* canvas, const DrawRect& area, const ArtView& view) {
  QtDrawContext dc(canvas);
  gDocument->drawDC = &dc;
  CancelArtRedraw();
  bool done = RedrawArt(area, view);
  gDocument->drawDC = nullptr;
  return done;
}

// The main of a benchmark that draws through Qt.
int RunQtBenchmarks(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace
