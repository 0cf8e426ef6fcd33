// The adaptive palette of a color conversion: instead of the fixed cube of
// 216 cells, the image's own colors are clustered (k-means in CIELAB, the
// space where distances follow what the eye sees) into at most 64 colors,
// every pixel takes the code of its nearest color, and areas smaller than a
// given number of cells join the neighbour whose color is nearest to theirs.
// Each area is filled with the median of each channel of its pixels
// (engine/separation.cpp), and its boundaries are fitted with the fitter's
// tolerances in image pixels (engine/shared_areas.cpp).
#pragma once

#include <cstdint>
#include <vector>

// The colors of an image counted in bins: 32 levels of each of R, G, B (a
// gray image uses the first 256 bins, one per sample value).
constexpr int kColorBins = 32768;
struct ColorBins {
  bool gray = false;
  std::vector<int32_t> count;  // kColorBins
  std::vector<int64_t> sum;    // kColorBins x 3: the channel sums of the bin's pixels
};
void StartColorBins(ColorBins* bins, bool gray);
// The bin of one pixel of the sample store (1 gray, 3 RGB, 4 CMYK samples;
// CMYK through its plain screen color).
int ColorBinOf(const uint8_t* p, int samples);
inline void CountColor(ColorBins* bins, const uint8_t* p, int samples) {
  int bin = ColorBinOf(p, samples);
  ++bins->count[bin];
  if (samples == 1) {
    bins->sum[3 * bin] += p[0];
    return;
  }
  uint8_t rgb[3];
  if (samples == 4) {
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(((255 - p[k]) * (255 - p[3]) + 127) / 255);
  } else {
    rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
  }
  for (int k = 0; k < 3; ++k) bins->sum[3 * bin + k] += rgb[k];
}

// Chooses at most `wanted` (2 to 64) colors for the counted image: `centers`
// receives their RGB (gray: three equal values), `binCode` (kColorBins
// entries) the code of every bin, the index of its nearest color. Returns
// the number of colors (fewer when the image has fewer distinct bins).
int ChooseAdaptivePalette(const ColorBins& bins, int wanted, uint8_t centers[][3], uint8_t* binCode);

// Joins every 4-connected area of equal codes smaller than `minCells` cells
// to the neighbouring area whose color (`centers` of the codes) is nearest,
// the smallest areas first. `keep` is a code that never joins nor is joined
// (the outside of a conversion area), or -1.
void MergeSmallAreas(uint8_t* codes, int cellsX, int cellsY, const uint8_t centers[][3], int minCells, int keep);

// Joins neighbouring areas whose colors lie within `maxDistance` of each
// other in CIELAB (the bands of a gradient, the faint rims of a shape): the
// nearest pair first (nearest for the distance allowed), each joined area
// measured by the mean color of its cells, so that a chain of bands stops
// joining once the colors it has taken in are far enough from the next one.
// When the smaller of two areas has more than `largeCells` cells, the
// distance allowed shrinks by the square root of the ratio, so that large
// shapes of nearly the same color (a light rim on white paper) stay apart.
// The larger area gives the joined one its code. Then an area at most two
// cells across whose color lies within `blendDistance` (RGB, 0 to 255 a
// channel) of a blend of two of its neighbours' colors joins the neighbour
// nearest its color. `keep` as for MergeSmallAreas.
void MergeNearAreas(uint8_t* codes, int cellsX, int cellsY, const uint8_t centers[][3], double maxDistance,
                    int32_t largeCells, double blendDistance, int keep);
