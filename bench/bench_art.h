// The art of a page of small type without a conversion: glyph-like closed
// paths of 9 curves and 9 lines each, spread in columns and rows over a
// 600-dpi page (as many segments as about 30,000 paths of traced small type),
// or over a poster of nine such pages; painted black with a few gray fills
// and stroked paths. The rendering and editing benchmarks work on it.
#pragma once

#include <algorithm>
#include <cmath>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/settings.h"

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

}  // namespace
