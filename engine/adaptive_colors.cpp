#include "engine/adaptive_colors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <queue>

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
  std::vector<int> owner(points.size(), 0);
  std::vector<double> rgbSum, weightSum;
  auto settle = [&]() {
    const size_t seedCount = seeds.size();
    rgbSum.assign(seedCount * 3, 0.0);
    weightSum.assign(seedCount, 0.0);
    std::vector<Lab> labSum(seedCount);
    for (int round = 0; round < 16; ++round) {
      bool moved = false;
      for (size_t i = 0; i < points.size(); ++i) {
        int best = 0;
        double bestD = 1e300;
        for (size_t s = 0; s < seedCount; ++s) {
          double d = Distance2(points[i].lab, seeds[s]);
          if (d < bestD) {
            bestD = d;
            best = static_cast<int>(s);
          }
        }
        moved = moved || owner[i] != best || round == 0;
        owner[i] = best;
      }
      std::fill(rgbSum.begin(), rgbSum.end(), 0.0);
      std::fill(weightSum.begin(), weightSum.end(), 0.0);
      std::fill(labSum.begin(), labSum.end(), Lab{0, 0, 0});
      for (size_t i = 0; i < points.size(); ++i) {
        size_t s = static_cast<size_t>(owner[i]);
        double w = points[i].weight;
        weightSum[s] += w;
        for (int c = 0; c < 3; ++c) rgbSum[3 * s + static_cast<size_t>(c)] += w * points[i].rgb[c];
        labSum[s].l += w * points[i].lab.l;
        labSum[s].a += w * points[i].lab.a;
        labSum[s].b += w * points[i].lab.b;
      }
      for (size_t s = 0; s < seedCount; ++s)
        if (weightSum[s] > 0) seeds[s] = {labSum[s].l / weightSum[s], labSum[s].a / weightSum[s], labSum[s].b / weightSum[s]};
      if (!moved) break;
    }
  };
  settle();
  // Design note: k-means weighted by pixel count spends its colors on the
  // large, smooth areas (a blurred background's few heavily counted shades
  // get a color each) and leaves a small area of a color far from all of
  // them (a bird's orange throat, 1 % of a photograph) to the nearest of
  // those colors. So, once settled, the colors lying farther than
  // kFarDistance in CIELAB from every chosen color are gathered in groups:
  // from the farthest-and-most-counted color not yet in a group, the far
  // colors around it (within kFarDistance, centred on their mean), for at
  // most kFarTries groups. Of the groups that cover at least 1/kFarShare of
  // the pixels, the one of the largest error (its pixels times their
  // squared distance to their nearest color) becomes a color of its own,
  // taking a free place or the place of the two nearest colors joined (the
  // pair that costs least to join by Ward's measure, the product of their
  // pixel counts over their sum times their squared distance; never a pair
  // as far apart as kFarDistance), and the rounds settle again. At most
  // kFarRounds colors come in this way. An image whose colors all lie
  // within kFarDistance of the settled palette keeps it unchanged.
  constexpr double kFarDistance = 20;
  constexpr int kFarShare = 500, kFarRounds = 4, kFarTries = 16;
  double total = 0;
  for (const Point& p : points) total += p.weight;
  const double farLimit = kFarDistance * kFarDistance;
  for (int added = 0; added < kFarRounds; ++added) {
    std::vector<double> gap(points.size(), 1e300);
    std::vector<size_t> far;
    for (size_t i = 0; i < points.size(); ++i) {
      for (const Lab& seed : seeds) gap[i] = std::min(gap[i], Distance2(points[i].lab, seed));
      if (gap[i] > farLimit) far.push_back(i);
    }
    std::stable_sort(far.begin(), far.end(), [&](size_t a, size_t b) {
      return points[a].weight * gap[a] > points[b].weight * gap[b];
    });
    std::vector<uint8_t> taken(points.size(), 0);
    bool found = false;
    Lab fresh{0, 0, 0};
    double bestError = 0;
    int tries = 0;
    for (size_t start : far) {
      if (taken[start]) continue;
      if (++tries > kFarTries) break;
      Lab middle = points[start].lab;
      double mass = 0, error = 0;
      std::vector<size_t> group;
      for (int step = 0; step < 3; ++step) {
        group.clear();
        Lab sum{0, 0, 0};
        mass = error = 0;
        for (size_t i : far) {
          if (Distance2(points[i].lab, middle) > farLimit) continue;
          group.push_back(i);
          const double w = points[i].weight;
          mass += w;
          error += w * gap[i];
          sum = {sum.l + w * points[i].lab.l, sum.a + w * points[i].lab.a, sum.b + w * points[i].lab.b};
        }
        if (mass <= 0) break;
        middle = {sum.l / mass, sum.a / mass, sum.b / mass};
      }
      taken[start] = 1;
      for (size_t i : group) taken[i] = 1;
      if (mass * kFarShare >= total && error > bestError) {
        bestError = error;
        fresh = middle;
        found = true;
      }
    }
    if (!found) break;
    if (static_cast<int>(seeds.size()) >= wanted) {
      size_t joinA = 0, joinB = 0;
      double cheapest = 1e300;
      for (size_t a = 0; a < seeds.size(); ++a)
        for (size_t b = a + 1; b < seeds.size(); ++b) {
          const double d = Distance2(seeds[a], seeds[b]), wa = weightSum[a], wb = weightSum[b];
          if (d >= farLimit) continue;
          const double cost = wa + wb > 0 ? wa * wb / (wa + wb) * d : 0;
          if (cost < cheapest) {
            cheapest = cost;
            joinA = a;
            joinB = b;
          }
        }
      if (cheapest >= 1e300) break;
      const double wa = weightSum[joinA], wb = weightSum[joinB], w = wa + wb > 0 ? wa + wb : 1;
      const Lab& p = seeds[joinA];
      const Lab& q = seeds[joinB];
      seeds[joinA] = {(wa * p.l + wb * q.l) / w, (wa * p.a + wb * q.a) / w, (wa * p.b + wb * q.b) / w};
      seeds.erase(seeds.begin() + static_cast<std::ptrdiff_t>(joinB));
    }
    seeds.push_back(fresh);
    settle();
  }
  const int m = static_cast<int>(seeds.size());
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

namespace {

// Labels with `id` the 4-connected cells of the code of cell c0, calling
// visit(cell) for each in the order they are taken; their count.
template <typename Visit>
int32_t LabelArea(const uint8_t* codes, int cellsX, int cellsY, size_t c0, int32_t id, std::vector<int32_t>* label,
                  std::vector<int32_t>* stack, Visit visit) {
  (*label)[c0] = id;
  int32_t n = 0;
  stack->assign(1, static_cast<int32_t>(c0));
  while (!stack->empty()) {
    int32_t c = stack->back();
    stack->pop_back();
    ++n;
    visit(c);
    int x = c % cellsX, y = c / cellsX;
    const int32_t next[4] = {x > 0 ? c - 1 : -1, x + 1 < cellsX ? c + 1 : -1, y > 0 ? c - cellsX : -1,
                             y + 1 < cellsY ? c + cellsX : -1};
    for (int32_t d : next) {
      if (d < 0 || (*label)[static_cast<size_t>(d)] >= 0 || codes[d] != codes[c]) continue;
      (*label)[static_cast<size_t>(d)] = id;
      stack->push_back(d);
    }
  }
  return n;
}

}  // namespace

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
    size.push_back(LabelArea(codes, cellsX, cellsY, c0, id, &label, &stack, [&](int32_t c) { order.push_back(c); }));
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

void MergeNearAreas(uint8_t* codes, int cellsX, int cellsY, const uint8_t centers[][3], double maxDistance,
                    int32_t largeCells, double blendDistance, int keep) {
  if (maxDistance <= 0 && blendDistance <= 0) return;
  const size_t cells = static_cast<size_t>(cellsX) * cellsY;
  // The areas: 4-connected cells of one code, each with its cell count and
  // the sum of its cells' colors in CIELAB.
  std::vector<int32_t> label(cells, -1);
  std::vector<int32_t> parent, size;
  std::vector<Lab> sum;
  std::vector<std::array<double, 3>> rgbSum;
  std::vector<uint8_t> code;
  std::vector<int32_t> stack;
  std::vector<Lab> lab(256);
  for (int c = 0; c < 256; ++c) lab[static_cast<size_t>(c)] = ToLab(centers[c][0], centers[c][1], centers[c][2]);
  for (size_t c0 = 0; c0 < cells; ++c0) {
    if (label[c0] >= 0) continue;
    int32_t id = static_cast<int32_t>(parent.size());
    parent.push_back(id);
    code.push_back(codes[c0]);
    const int32_t n = LabelArea(codes, cellsX, cellsY, c0, id, &label, &stack, [](int32_t) {});
    size.push_back(n);
    const Lab& own = lab[codes[c0]];
    sum.push_back({own.l * n, own.a * n, own.b * n});
    const uint8_t* rgb = centers[codes[c0]];
    rgbSum.push_back({rgb[0] * static_cast<double>(n), rgb[1] * static_cast<double>(n), rgb[2] * static_cast<double>(n)});
  }
  const int32_t areas = static_cast<int32_t>(parent.size());
  // Who touches whom, each pair once.
  std::vector<std::vector<int32_t>> touching(static_cast<size_t>(areas));
  for (size_t c = 0; c < cells; ++c) {
    int x = static_cast<int>(c % static_cast<size_t>(cellsX));
    const size_t right = c + 1, below = c + static_cast<size_t>(cellsX);
    for (size_t d : {x + 1 < cellsX ? right : cells, below < cells ? below : cells}) {
      if (d >= cells) continue;
      int32_t a = label[c], b = label[d];
      if (a == b) continue;
      touching[static_cast<size_t>(a)].push_back(b);
      touching[static_cast<size_t>(b)].push_back(a);
    }
  }
  for (auto& t : touching) {
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
  }
  auto find = [&parent](int32_t a) {
    while (parent[static_cast<size_t>(a)] != a) {
      parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
      a = parent[static_cast<size_t>(a)];
    }
    return a;
  };
  auto meanRgb = [&](int32_t a) {
    double n = size[static_cast<size_t>(a)];
    const std::array<double, 3>& t = rgbSum[static_cast<size_t>(a)];
    return std::array<double, 3>{t[0] / n, t[1] / n, t[2] / n};
  };
  auto mean = [&](int32_t a) {
    double n = size[static_cast<size_t>(a)];
    const Lab& t = sum[static_cast<size_t>(a)];
    return Lab{t.l / n, t.a / n, t.b / n};
  };
  // Area b joins area a: its cells and their colors.
  auto Join = [&](int32_t a, int32_t b) {
    parent[static_cast<size_t>(b)] = a;
    size[static_cast<size_t>(a)] += size[static_cast<size_t>(b)];
    Lab& t = sum[static_cast<size_t>(a)];
    const Lab& u = sum[static_cast<size_t>(b)];
    t = {t.l + u.l, t.a + u.a, t.b + u.b};
    for (int k = 0; k < 3; ++k) rgbSum[static_cast<size_t>(a)][k] += rgbSum[static_cast<size_t>(b)][k];
  };
  // The nearest pair first; a pair whose areas have changed since it was
  // queued is measured again.
  struct Pair {
    double d;
    int32_t a, b;
    int32_t sizeA, sizeB;
    bool operator<(const Pair& o) const { return d > o.d; }
  };
  std::priority_queue<Pair> queue;
  const double limit = maxDistance * maxDistance;
  auto offer = [&](int32_t a, int32_t b) {
    if (code[static_cast<size_t>(a)] == keep || code[static_cast<size_t>(b)] == keep) return;
    double d = Distance2(mean(a), mean(b));
    // Beyond `largeCells`, the smaller area's size shrinks the distance
    // allowed (by the square root of the ratio): two large areas stay apart
    // unless their colors are nearer still.
    double smaller = std::min(size[static_cast<size_t>(a)], size[static_cast<size_t>(b)]);
    double allowed = limit * std::min(1.0, std::max<double>(largeCells, 1) / smaller);
    if (d <= allowed) queue.push({d / allowed, a, b, size[static_cast<size_t>(a)], size[static_cast<size_t>(b)]});
  };
  for (int32_t a = 0; a < areas; ++a)
    for (int32_t b : touching[static_cast<size_t>(a)])
      if (a < b) offer(a, b);
  while (!queue.empty()) {
    Pair p = queue.top();
    queue.pop();
    int32_t a = find(p.a), b = find(p.b);
    if (a == b) continue;
    if (a != p.a || b != p.b || size[static_cast<size_t>(a)] != p.sizeA || size[static_cast<size_t>(b)] != p.sizeB) {
      offer(a, b);
      continue;
    }
    // The larger area takes the smaller one, its code and its neighbours.
    if (size[static_cast<size_t>(b)] > size[static_cast<size_t>(a)]) std::swap(a, b);
    Join(a, b);
    std::vector<int32_t>& mine = touching[static_cast<size_t>(a)];
    for (int32_t n : touching[static_cast<size_t>(b)]) mine.push_back(n);
    touching[static_cast<size_t>(b)].clear();
    for (int32_t& n : mine) n = find(n);
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    mine.erase(std::remove(mine.begin(), mine.end(), a), mine.end());
    for (int32_t n : mine) offer(a, n);
  }
  // Slivers: an area at most two cells across (none of its cells has all
  // four neighbours in it) whose color lies between the colors of two of
  // its neighbours is their edge's blend (anti-aliasing): it joins the
  // neighbour nearest its color.
  if (blendDistance > 0) {
    std::vector<uint8_t> inner(static_cast<size_t>(areas), 0);
    for (size_t c = 0; c < cells; ++c) {
      int x = static_cast<int>(c % static_cast<size_t>(cellsX)), y = static_cast<int>(c / static_cast<size_t>(cellsX));
      int32_t own = find(label[c]);
      bool in = true;
      const int32_t at = static_cast<int32_t>(c);
      const int32_t next[4] = {x > 0 ? at - 1 : -1, x + 1 < cellsX ? at + 1 : -1, y > 0 ? at - cellsX : -1,
                               y + 1 < cellsY ? at + cellsX : -1};
      for (int32_t d : next) in = in && (d < 0 || find(label[static_cast<size_t>(d)]) == own);
      if (in) inner[static_cast<size_t>(own)] = 1;
    }
    std::vector<int32_t> thin;
    for (int32_t a = 0; a < areas; ++a)
      if (find(a) == a && !inner[static_cast<size_t>(a)] && code[static_cast<size_t>(a)] != keep) thin.push_back(a);
    std::stable_sort(thin.begin(), thin.end(),
                     [&size](int32_t a, int32_t b) { return size[static_cast<size_t>(a)] < size[static_cast<size_t>(b)]; });
    const double blendLimit = blendDistance * blendDistance;
    for (int32_t a : thin) {
      if (find(a) != a) continue;
      std::vector<int32_t>& mine = touching[static_cast<size_t>(a)];
      for (int32_t& n : mine) n = find(n);
      std::sort(mine.begin(), mine.end());
      mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
      mine.erase(std::remove(mine.begin(), mine.end(), a), mine.end());
      const Lab own = mean(a);
      const std::array<double, 3> ownRgb = meanRgb(a);
      std::vector<std::array<double, 3>> around;
      int32_t best = -1;
      double bestD = 1e300;
      for (int32_t n : mine) {
        if (code[static_cast<size_t>(n)] == keep) continue;
        around.push_back(meanRgb(n));
        double d = Distance2(own, mean(n));
        if (d < bestD) {
          bestD = d;
          best = n;
        }
      }
      // A blend is a mix of the two colors as the picture's samples hold
      // them (sRGB), which is a straight line there and not in CIELAB.
      bool blend = false;
      for (size_t i = 0; i < around.size() && !blend; ++i)
        for (size_t j = i + 1; j < around.size() && !blend; ++j) {
          const std::array<double, 3>& p = around[i];
          const std::array<double, 3>& q = around[j];
          double len = 0, dot = 0;
          for (int k = 0; k < 3; ++k) {
            len += (q[k] - p[k]) * (q[k] - p[k]);
            dot += (ownRgb[k] - p[k]) * (q[k] - p[k]);
          }
          double t = len > 0 ? std::clamp(dot / len, 0.0, 1.0) : 0, off = 0;
          for (int k = 0; k < 3; ++k) {
            double e = ownRgb[k] - (p[k] + t * (q[k] - p[k]));
            off += e * e;
          }
          blend = off <= blendLimit;
        }
      if (!blend) continue;
      Join(best, a);
      std::vector<int32_t>& theirs = touching[static_cast<size_t>(best)];
      for (int32_t n : mine)
        if (n != best) theirs.push_back(n);
      mine.clear();
    }
  }
  for (size_t c = 0; c < cells; ++c) codes[c] = code[static_cast<size_t>(find(label[c]))];
}
