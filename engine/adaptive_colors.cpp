#include "engine/adaptive_colors.h"

#include <algorithm>
#include <cmath>

namespace {

struct Lab {
  double l, a, b;
};

double Linear(double v) {
  v /= 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }

// CIELAB (D65 white) of an sRGB color.
Lab ToLab(double r, double g, double b) {
  double lr = Linear(r), lg = Linear(g), lb = Linear(b);
  double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
  double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
  double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
  double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Distance2(const Lab& p, const Lab& q) {
  double dl = p.l - q.l, da = p.a - q.a, db = p.b - q.b;
  return dl * dl + da * da + db * db;
}

// The middle color of an empty bin.
void BinMiddle(int bin, bool gray, double rgb[3]) {
  if (gray) {
    rgb[0] = rgb[1] = rgb[2] = bin;
    return;
  }
  rgb[0] = ((bin >> 10) & 31) * 8 + 4;
  rgb[1] = ((bin >> 5) & 31) * 8 + 4;
  rgb[2] = (bin & 31) * 8 + 4;
}

}  // namespace

void StartColorBins(ColorBins* bins, bool gray) {
  bins->gray = gray;
  bins->count.assign(kColorBins, 0);
  bins->sum.assign(static_cast<size_t>(kColorBins) * 3, 0);
}

int ColorBinOf(const uint8_t* p, int samples) {
  if (samples == 1) return p[0];
  int r, g, b;
  if (samples == 4) {
    r = (255 - p[0]) * (255 - p[3]) / 255;
    g = (255 - p[1]) * (255 - p[3]) / 255;
    b = (255 - p[2]) * (255 - p[3]) / 255;
  } else {
    r = p[0], g = p[1], b = p[2];
  }
  return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

int ChooseAdaptivePalette(const ColorBins& bins, int wanted, uint8_t centers[][3], uint8_t* binCode) {
  wanted = std::clamp(wanted, 2, 64);
  const int n = bins.gray ? 256 : kColorBins;
  // The counted bins as weighted points: their mean color in CIELAB.
  struct Point {
    int bin;
    double weight;
    double rgb[3];
    Lab lab;
  };
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    int32_t c = bins.count[static_cast<size_t>(i)];
    if (c <= 0) continue;
    Point p{i, static_cast<double>(c), {}, {}};
    for (int k = 0; k < 3; ++k) p.rgb[k] = static_cast<double>(bins.sum[3 * static_cast<size_t>(i) + (bins.gray ? 0 : k)]) / c;
    p.lab = ToLab(p.rgb[0], p.rgb[1], p.rgb[2]);
    points.push_back(p);
  }
  if (points.empty()) {
    // Nothing counted: one white color.
    centers[0][0] = centers[0][1] = centers[0][2] = 255;
    std::fill(binCode, binCode + kColorBins, 0);
    return 1;
  }
  const int k = std::min<int>(wanted, static_cast<int>(points.size()));
  // Seeds: the most counted bin, then each time the bin that weighs most
  // times its squared distance to the seeds so far (far and common colors
  // first), so that the choice is the same on every run.
  std::vector<Lab> seeds;
  std::vector<double> nearest(points.size(), 1e300);
  size_t first = 0;
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].weight > points[first].weight) first = i;
  seeds.push_back(points[first].lab);
  while (static_cast<int>(seeds.size()) < k) {
    size_t best = 0;
    double bestScore = -1;
    for (size_t i = 0; i < points.size(); ++i) {
      nearest[i] = std::min(nearest[i], Distance2(points[i].lab, seeds.back()));
      double score = points[i].weight * nearest[i];
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    if (bestScore <= 0) break;
    seeds.push_back(points[best].lab);
  }
  // Lloyd's rounds: each point to its nearest seed, each seed to the
  // weighted mean of its points.
  const int m = static_cast<int>(seeds.size());
  std::vector<int> owner(points.size(), 0);
  std::vector<double> rgbSum(static_cast<size_t>(m) * 3), weightSum(static_cast<size_t>(m));
  for (int round = 0; round < 16; ++round) {
    bool moved = false;
    for (size_t i = 0; i < points.size(); ++i) {
      int best = 0;
      double bestD = 1e300;
      for (int s = 0; s < m; ++s) {
        double d = Distance2(points[i].lab, seeds[static_cast<size_t>(s)]);
        if (d < bestD) {
          bestD = d;
          best = s;
        }
      }
      moved = moved || owner[i] != best || round == 0;
      owner[i] = best;
    }
    std::fill(rgbSum.begin(), rgbSum.end(), 0.0);
    std::fill(weightSum.begin(), weightSum.end(), 0.0);
    std::vector<Lab> labSum(static_cast<size_t>(m), Lab{0, 0, 0});
    for (size_t i = 0; i < points.size(); ++i) {
      size_t s = static_cast<size_t>(owner[i]);
      double w = points[i].weight;
      weightSum[s] += w;
      for (int c = 0; c < 3; ++c) rgbSum[3 * s + static_cast<size_t>(c)] += w * points[i].rgb[c];
      labSum[s].l += w * points[i].lab.l;
      labSum[s].a += w * points[i].lab.a;
      labSum[s].b += w * points[i].lab.b;
    }
    for (size_t s = 0; s < static_cast<size_t>(m); ++s)
      if (weightSum[s] > 0) seeds[s] = {labSum[s].l / weightSum[s], labSum[s].a / weightSum[s], labSum[s].b / weightSum[s]};
    if (!moved) break;
  }
  for (size_t s = 0; s < static_cast<size_t>(m); ++s)
    for (int c = 0; c < 3; ++c)
      centers[s][c] = static_cast<uint8_t>(weightSum[s] > 0 ? std::lround(rgbSum[3 * s + static_cast<size_t>(c)] / weightSum[s]) : 0);
  // Every bin, counted or not (noise reduction and the 2 x 2 reduction make
  // colors the count did not see), to its nearest color.
  std::vector<Lab> centerLab(static_cast<size_t>(m));
  for (size_t s = 0; s < static_cast<size_t>(m); ++s) centerLab[s] = ToLab(centers[s][0], centers[s][1], centers[s][2]);
  std::vector<const Point*> byBin(static_cast<size_t>(n), nullptr);
  for (const Point& p : points) byBin[static_cast<size_t>(p.bin)] = &p;
  for (int i = 0; i < kColorBins; ++i) {
    if (i >= n) {
      binCode[i] = 0;
      continue;
    }
    Lab lab;
    if (const Point* p = byBin[static_cast<size_t>(i)]) {
      lab = p->lab;
    } else {
      double rgb[3];
      BinMiddle(i, bins.gray, rgb);
      lab = ToLab(rgb[0], rgb[1], rgb[2]);
    }
    int best = 0;
    double bestD = 1e300;
    for (int s = 0; s < m; ++s) {
      double d = Distance2(lab, centerLab[static_cast<size_t>(s)]);
      if (d < bestD) {
        bestD = d;
        best = s;
      }
    }
    binCode[i] = static_cast<uint8_t>(best);
  }
  return m;
}

void MergeSmallAreas(uint8_t* codes, int cellsX, int cellsY, const uint8_t centers[][3], int minCells, int keep) {
  if (minCells <= 1) return;
  const size_t cells = static_cast<size_t>(cellsX) * cellsY;
  std::vector<int32_t> label(cells, -1);
  std::vector<int32_t> parent, size, start;
  std::vector<uint8_t> code;
  std::vector<int32_t> order;  // the cells, area by area
  order.reserve(cells);
  std::vector<int32_t> stack;
  // The areas: 4-connected cells of one code.
  for (size_t c0 = 0; c0 < cells; ++c0) {
    if (label[c0] >= 0) continue;
    int32_t id = static_cast<int32_t>(parent.size());
    parent.push_back(id);
    code.push_back(codes[c0]);
    start.push_back(static_cast<int32_t>(order.size()));
    label[c0] = id;
    stack.assign(1, static_cast<int32_t>(c0));
    while (!stack.empty()) {
      int32_t c = stack.back();
      stack.pop_back();
      order.push_back(c);
      int x = c % cellsX, y = c / cellsX;
      const int32_t next[4] = {x > 0 ? c - 1 : -1, x + 1 < cellsX ? c + 1 : -1, y > 0 ? c - cellsX : -1,
                               y + 1 < cellsY ? c + cellsX : -1};
      for (int32_t d : next) {
        if (d < 0 || label[static_cast<size_t>(d)] >= 0 || codes[d] != codes[c]) continue;
        label[static_cast<size_t>(d)] = id;
        stack.push_back(d);
      }
    }
    size.push_back(static_cast<int32_t>(order.size()) - start.back());
  }
  const int32_t areas = static_cast<int32_t>(parent.size());
  start.push_back(static_cast<int32_t>(order.size()));
  auto find = [&parent](int32_t a) {
    while (parent[static_cast<size_t>(a)] != a) {
      parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
      a = parent[static_cast<size_t>(a)];
    }
    return a;
  };
  std::vector<Lab> lab(256);
  for (int c = 0; c < 256; ++c) lab[static_cast<size_t>(c)] = ToLab(centers[c][0], centers[c][1], centers[c][2]);
  std::vector<int32_t> small;
  for (int32_t a = 0; a < areas; ++a)
    if (size[static_cast<size_t>(a)] < minCells && code[static_cast<size_t>(a)] != keep) small.push_back(a);
  std::stable_sort(small.begin(), small.end(),
                   [&size](int32_t a, int32_t b) { return size[static_cast<size_t>(a)] < size[static_cast<size_t>(b)]; });
  for (int32_t a : small) {
    int32_t root = find(a);
    if (size[static_cast<size_t>(root)] >= minCells) continue;
    // The neighbouring area of the nearest color (the larger on a tie).
    int32_t best = -1;
    double bestD = 1e300;
    const Lab& own = lab[code[static_cast<size_t>(root)]];
    for (int32_t i = start[static_cast<size_t>(a)]; i < start[static_cast<size_t>(a) + 1]; ++i) {
      int32_t c = order[static_cast<size_t>(i)];
      int x = c % cellsX, y = c / cellsX;
      const int32_t next[4] = {x > 0 ? c - 1 : -1, x + 1 < cellsX ? c + 1 : -1, y > 0 ? c - cellsX : -1,
                               y + 1 < cellsY ? c + cellsX : -1};
      for (int32_t d : next) {
        if (d < 0) continue;
        int32_t other = find(label[static_cast<size_t>(d)]);
        if (other == root || code[static_cast<size_t>(other)] == keep) continue;
        double dist = Distance2(own, lab[code[static_cast<size_t>(other)]]);
        if (best < 0 || dist < bestD || (dist == bestD && size[static_cast<size_t>(other)] > size[static_cast<size_t>(best)])) {
          best = other;
          bestD = dist;
        }
      }
    }
    if (best < 0) continue;  // alone in the image
    parent[static_cast<size_t>(root)] = best;
    size[static_cast<size_t>(best)] += size[static_cast<size_t>(root)];
  }
  for (size_t c = 0; c < cells; ++c) codes[c] = code[static_cast<size_t>(find(label[c]))];
}
