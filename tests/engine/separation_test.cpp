// Color and grayscale separation: the color codes, the palette and its
// sub-area count, the code grid, the boundary map at twice the grid's
// resolution, the area colors, Limited Colors' code reduction, and the
// Color/Grayscale Setup model.
#include "engine/separation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/adaptive_colors.h"
#include "engine/conversion.h"
#include "shell/color_setup.h"
#include "engine/custom_colors.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/sample_store.h"
#include "tests/support/support.h"

namespace {

class SeparationTest : public TessTest {
 protected:
  void TearDown() override {
    EndSeparation();
    FreeSampleStore();
    FreeWorkBits();
    TessTest::TearDown();
  }
  // A sample store of width x height pixels of `spp` samples, each pixel
  // given by `pixel(x, y, out)`.
  void Store(int width, int height, int spp, const std::function<void(int, int, uint8_t*)>& pixel) {
    gImage->width = static_cast<int16_t>(width);
    gImage->height = static_cast<int16_t>(height);
    gImage->samplesPerPixel = static_cast<int16_t>(spp);
    gImage->bitsPerSample = 8;
    gImage->photometric = spp == 1 ? 1 : spp == 3 ? 2 : 5;
    gImage->sourceRowBytes = static_cast<int16_t>(width * spp);
    gImage->resolutionX = gImage->resolutionY = 300;
    ASSERT_TRUE(SetRowGeometry());
    ASSERT_TRUE(AllocWorkBits());
    ASSERT_TRUE(MakeSampleStore().ok());
    std::vector<uint8_t> row(static_cast<size_t>(width) * spp);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<size_t>(x) * spp]);
      PutSampleRow(y, row.data(), 0, width, spp, 0);
    }
  }
  // A 16 x 8 RGB image, red on the left half and blue on the right.
  void StoreRedBlueHalves() {
    Store(16, 8, 3, [](int x, int, uint8_t* p) {
      p[0] = x < 8 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 8 ? 0 : 255;
    });
  }
  ConversionSettings Posterized(int mode, int complexity = 10) {
    ConversionSettings s = *gConvSettings;
    SetPosterizationMode(&s, mode);
    s.complexity = static_cast<int16_t>(complexity);
    s.noiseReduction = 0;
    return s;
  }
  // The boundary map of the store drawn with `s`, as rows of '#' and '.'.
  std::vector<std::string> Map(Separation* sep, const ConversionSettings& s) {
    EXPECT_TRUE(BuildPalette(sep, &s));
    EXPECT_TRUE(BuildCodeGrid(sep, &s));
    const int W = 2 * sep->cellsX + 1, H = 2 * sep->cellsY + 1;
    sep->mapWidth = W;
    sep->mapHeight = H;
    const int32_t rowBytes = (W + 7) / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * H);
    DrawBoundaryMap(sep, &s, bits.data(), rowBytes);
    std::vector<std::string> rows;
    for (int y = 0; y < H; ++y) {
      std::string r;
      for (int x = 0; x < W; ++x) r += GetBit(bits.data() + static_cast<size_t>(y) * rowBytes, x) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
};

TEST_F(SeparationTest, ColorCodesAndProcessColors) {
  struct Level {
    int v, level;
  } levels[] = {{0, 0}, {25, 0}, {26, 1}, {76, 1}, {77, 2}, {127, 2}, {128, 3}, {178, 3}, {179, 4}, {229, 4}, {230, 5},
                {255, 5}};
  for (const Level& l : levels) EXPECT_EQ(CubeLevel(l.v), l.level) << l.v;
  EXPECT_EQ(CubeCode(255, 0, 0), 5);
  EXPECT_EQ(CubeCode(0, 255, 0), 30);
  EXPECT_EQ(CubeCode(0, 0, 255), 180);
  EXPECT_EQ(CubeCode(255, 255, 255), 215);
  // CMYK to the cube's RGB: by default the screen color, which the plain
  // rule of the code colors gives back.
  struct Plain {
    uint8_t in[4];
    uint8_t rgb[3];
  } const plains[] = {{{0, 0, 0, 0}, {255, 255, 255}},
                      {{255, 255, 0, 0}, {0, 0, 255}},
                      {{0, 200, 100, 0}, {255, 55, 155}},
                      {{0, 0, 0, 128}, {127, 127, 127}}};
  for (const Plain& c : plains) {
    uint8_t rgb[3];
    CmykToCubeRgb(c.in, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(c.rgb, c.rgb + 3)) << int(c.in[1]);
  }
  // With print-oriented colors: R = 255 - min(255, C + K), then the hue rules.
  gPrefs->flags1 |= PrefFlag::printColors;
  struct Cmyk {
    uint8_t in[4];
    uint8_t rgb[3];
  } cmyks[] = {
      {{0, 0, 0, 0}, {255, 255, 255}},     // G not above R, B not above G: G - G div 8
      {{0, 0, 0, 255}, {0, 0, 0}},
      {{255, 0, 255, 0}, {0, 255, 0}},     // G above R: as it is
      {{0, 255, 255, 0}, {255, 0, 0}},     // red: B not above G, G stays 0
      {{255, 255, 0, 0}, {0, 0, 127}},     // R below B: B = (B + R) div 2
      {{0, 200, 100, 0}, {255, 55, 105}},  // B above G, R not below B: B = (B + G) div 2 -> 80
  };
  cmyks[0].rgb[1] = 255 - 255 / 8;
  cmyks[5].rgb[2] = (155 + 55) / 2;
  for (const Cmyk& c : cmyks) {
    uint8_t rgb[3];
    CmykToCubeRgb(c.in, rgb);
    EXPECT_EQ(rgb[0], c.rgb[0]) << int(c.in[0]) << " " << int(c.in[1]) << " " << int(c.in[2]) << " " << int(c.in[3]);
    EXPECT_EQ(rgb[1], c.rgb[1]) << int(c.in[0]) << " " << int(c.in[1]) << " " << int(c.in[2]) << " " << int(c.in[3]);
    EXPECT_EQ(rgb[2], c.rgb[2]) << int(c.in[0]) << " " << int(c.in[1]) << " " << int(c.in[2]) << " " << int(c.in[3]);
  }
  // A gray code is its K; a cube cell's color is 51 x its levels in CMYK.
  EXPECT_EQ(CodeColor(64, false), 0xBF000000u);
  EXPECT_EQ(CodeColor(215, true), 0u) << "white";
  EXPECT_EQ(CodeColor(0, true) >> 24, 255u) << "black";
  EXPECT_EQ(CodeDistance(5, 30, true), 10);
  EXPECT_EQ(CodeDistance(64, 192, false), 128);
}

TEST_F(SeparationTest, GrayPaletteHasTheSubAreaCountsBands) {
  Store(256, 2, 1, [](int x, int, uint8_t* p) { *p = static_cast<uint8_t>(x); });
  struct Case {
    int complexity, bands;
  } cases[] = {{2, 2}, {3, 3}, {9, 10}, {16, 40}, {19, 64}, {20, 64}};
  for (const Case& c : cases) {
    Separation sep{};
    ConversionSettings s = Posterized(kPosterUnlimited, c.complexity);
    ASSERT_TRUE(BuildPalette(&sep, &s));
    std::set<int> codes(sep.palette, sep.palette + 256);
    EXPECT_EQ(static_cast<int>(codes.size()), c.bands) << c.complexity;
    if (c.complexity == 2) {
      EXPECT_EQ(codes, (std::set<int>{64, 192}));
    }
    for (int v = 1; v < 256; ++v) ASSERT_GE(sep.palette[v], sep.palette[v - 1]) << v;
  }
}

TEST_F(SeparationTest, PreviewShowsEachCodeInItsSubAreasFalseColor) {
  Store(256, 2, 1, [](int x, int, uint8_t* p) { *p = static_cast<uint8_t>(x); });
  ConversionSettings s = Posterized(kPosterUnlimited, 2);
  EXPECT_EQ(PreviewSeparation(&s), Done());
  EXPECT_TRUE(gDocument->Test(Flag::separationValid));
  EXPECT_EQ(SeparationPreviewShown(), kSepPreviewFalseColor);
  EXPECT_EQ(FalseColor(10), 0x404040u) << "the middle of the dark band";
  EXPECT_EQ(FalseColor(200), 0xC0C0C0u);
  FreeSampleStore();
  FreeWorkBits();
  // Color: a cell's sub-area shows as the centre of its cube cell.
  Store(64, 64, 3, [](int x, int, uint8_t* p) {
    p[0] = x < 32 ? 250 : 0;
    p[1] = 0;
    p[2] = x < 32 ? 0 : 240;
  });
  s = Posterized(kPosterUnlimited, 10);
  EXPECT_EQ(PreviewSeparation(&s), Done());
  EXPECT_EQ(FalseColor(CubeCode(250, 0, 0)), 0xFF0000u);
  EXPECT_EQ(FalseColor(CubeCode(0, 0, 240)), 0x0000FFu);
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(SeparationTest, BoundaryMapLiesOnTheCracksBetweenCodes) {
  // A T of three colors on 4 x 3 pixels: red on top, blue bottom left,
  // yellow bottom right. Cells are the map's odd places; cracks between
  // different codes and their crossings are drawn, and the frame.
  Store(4, 3, 3, [](int x, int y, uint8_t* p) {
    p[0] = y == 0 || x >= 2 ? 255 : 0;
    p[1] = y > 0 && x >= 2 ? 255 : 0;
    p[2] = y > 0 && x < 2 ? 255 : 0;
  });
  Separation sep{};
  std::vector<std::string> map = Map(&sep, Posterized(kPosterUnlimited));
  EXPECT_EQ(sep.cellsX, 4);
  EXPECT_EQ(sep.cellsY, 3);
  const std::vector<std::string> want = {
      "#########",
      "#.......#",
      "#########",
      "#...#...#",
      "#...#...#",
      "#...#...#",
      "#########",
  };
  EXPECT_EQ(map, want);
  EXPECT_NE(sep.codes[0], sep.codes[4]);
  EXPECT_NE(sep.codes[4], sep.codes[6]);
  // Reduce detail: a cell is 2 x 2 pixels.
  ConversionSettings reduced = Posterized(kPosterUnlimited);
  reduced.optionFlags |= Option::reduceDetail;
  Separation half{};
  std::vector<std::string> coarse = Map(&half, reduced);
  EXPECT_EQ(half.cellsX, 2);
  EXPECT_EQ(half.cellsY, 2);
  EXPECT_EQ(coarse.size(), 5u);
  EndSeparation();
  for (Separation* s : {&sep, &half}) {
    if (s->codesHandle != kNoMem) MemFree(s->codesHandle);
    s->codesHandle = kNoMem;
  }
}

TEST_F(SeparationTest, AreaColorsFollowTheirRule) {
  // 3 pixels of (200, 100, 0) and one of (0, 100, 200) in one row.
  Store(4, 1, 3, [](int x, int, uint8_t* p) {
    p[0] = x < 3 ? 200 : 0;
    p[1] = 100;
    p[2] = x < 3 ? 0 : 200;
  });
  Separation sep{};
  ConversionSettings s = Posterized(kPosterUnlimited);
  ASSERT_TRUE(BuildPalette(&sep, &s));
  ASSERT_TRUE(BuildCodeGrid(&sep, &s));
  EXPECT_EQ(AreaRuleFor(&s, &sep), kRuleMean);
  AreaTally t;
  AreaTallyBegin(&t, kRuleMean);
  AreaTallySpan(&t, &sep, 1, 1, 7);  // map row 1: the cells at x = 1, 3, 5, 7
  EXPECT_EQ(t.pixels, 4);
  uint8_t mean[4];
  RgbToCmyk(150, 100, 50, mean);
  uint32_t want = static_cast<uint32_t>(mean[0]) | static_cast<uint32_t>(mean[1]) << 8 |
                  static_cast<uint32_t>(mean[2]) << 16 | static_cast<uint32_t>(mean[3]) << 24;
  EXPECT_EQ(AreaTallyColor(&t, &sep), want);
  // Color averaging off: the most common color; an area of fewer than 6
  // pixels takes the mean (not four bytes of 255, a rich black that a light
  // speck must not print as).
  s.colorFlags |= ColorOption::averagingOff;
  EXPECT_EQ(AreaRuleFor(&s, &sep), kRuleMostCommon);
  AreaTallyBegin(&t, kRuleMostCommon);
  AreaTallySpan(&t, &sep, 1, 1, 7);
  EXPECT_EQ(AreaTallyColor(&t, &sep), want);
  // Limited Colors: the majority code.
  ConversionSettings limited = Posterized(kPosterLimited);
  EXPECT_EQ(AreaRuleFor(&limited, &sep), kRuleCode);
  AreaTallyBegin(&t, kRuleCode);
  AreaTallySpan(&t, &sep, 1, 1, 7);
  EXPECT_EQ(AreaTallyCode(&t), sep.codes[0]);
  // The adaptive palette: the median of every channel, the color of the
  // three pixels, which the fourth does not pull away.
  sep.adaptive = true;
  s.colorFlags = static_cast<uint8_t>(s.colorFlags & ~ColorOption::averagingOff);
  EXPECT_EQ(AreaRuleFor(&s, &sep), kRuleMedian);
  AreaTallyBegin(&t, kRuleMedian);
  AreaTallySpan(&t, &sep, 1, 1, 7);
  uint8_t most[4];
  RgbToCmyk(200, 100, 0, most);
  EXPECT_EQ(AreaTallyColor(&t, &sep), static_cast<uint32_t>(most[0]) | static_cast<uint32_t>(most[1]) << 8 |
                                          static_cast<uint32_t>(most[2]) << 16 | static_cast<uint32_t>(most[3]) << 24);
  if (sep.codesHandle != kNoMem) MemFree(sep.codesHandle);
}

TEST_F(SeparationTest, LimitedColorsKeepTheMostUsedCodes) {
  // Five areas with codes red, red, blue, yellow, dark red; two colors kept:
  // red (most pixels) and blue; yellow goes to the nearest kept code.
  const int red = CubeCode(255, 0, 0), blue = CubeCode(0, 0, 255), yellow = CubeCode(255, 255, 0),
            dark = CubeCode(204, 0, 0);
  int16_t codes[] = {static_cast<int16_t>(red), static_cast<int16_t>(red), static_cast<int16_t>(blue),
                     static_cast<int16_t>(yellow), static_cast<int16_t>(dark)};
  const int32_t weights[] = {100, 100, 80, 10, 5};
  ReduceAreaCodes(codes, weights, 5, 2, true);
  EXPECT_EQ(codes[0], red);
  EXPECT_EQ(codes[2], blue);
  EXPECT_EQ(codes[3], red) << "yellow is 5 levels from red, 10 from blue";
  EXPECT_EQ(codes[4], red);
}

TEST_F(SeparationTest, ColorSetupEnablesByModeAndChecksItsBoxes) {
  const ColorSetupContext color{false, true, false}, gray{true, true, false};
  ConversionSettings s = *gConvSettings;
  struct Case {
    int mode;
    ColorSetupContext ctx;
    bool threshold, complexity, averaging, maxColors, customOptions, customItem;
  } cases[] = {
      {kPosterBlackWhite, color, true, false, false, false, false, true},
      {kPosterLimited, color, false, true, true, true, false, true},
      {kPosterUnlimited, color, false, true, true, false, false, true},
      {kPosterCustom, color, false, true, false, false, true, true},
      {kPosterUnlimited, gray, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SetPosterizationMode(&s, c.mode);
    ColorSetupEnabling e = ColorSetupEnable(&s, c.ctx);
    EXPECT_EQ(e.thresholdChoice, c.threshold) << c.mode;
    EXPECT_EQ(e.complexity, c.complexity) << c.mode;
    EXPECT_EQ(e.averaging, c.averaging) << c.mode;
    EXPECT_EQ(e.maxColors, c.maxColors) << c.mode;
    EXPECT_EQ(e.customOptions, c.customOptions) << c.mode;
    EXPECT_EQ(e.customItem, c.customItem) << c.mode;
  }
  SetPosterizationMode(&s, kPosterLimited);
  s.maxColors = 16;
  EXPECT_EQ(MaxColorsShown(&s, color), 16);
  SetPosterizationMode(&s, kPosterUnlimited);
  EXPECT_EQ(MaxColorsShown(&s, color), -1);

  ColorSetupState state{};
  OpenColorSetup(&state);
  state.typed[kFieldComplexity] = 25;
  ColorFieldCheck check = CheckColorField(&state, kFieldComplexity);
  EXPECT_NE(check.message, 0);
  EXPECT_EQ(check.field, kFieldComplexity);
  EXPECT_EQ(state.typed[kFieldComplexity], 20);
  EXPECT_EQ(gConvSettingsEdit->complexity, 20);
  state.typed[kFieldThreshold] = 40;
  EXPECT_EQ(CheckColorField(&state, kFieldThreshold).message, 0);
  EXPECT_EQ(gConvSettingsEdit->threshold, 40);
  ColorSetupDefaults(&state);
  EXPECT_EQ(gConvSettingsEdit->threshold, 50);
  EXPECT_EQ(gConvSettingsEdit->complexity, 10);
  EXPECT_TRUE(MessageIds().empty()) << "the window shows the messages";
}

// Preview and OK of the Color/Grayscale Setup model return what the window
// is to show or ask, and show nothing themselves: the false-color note once
// per opening, a box out of range with the box to focus, the question about
// methods a color conversion cannot use and its two answers, and a preview
// that runs short of memory.
TEST_F(SeparationTest, ColorSetupPreviewAndOKReturnWhatToShowAndAsk) {
  Store(32, 8, 3, [](int x, int, uint8_t* p) {
    p[0] = x < 16 ? 250 : 0;
    p[1] = 0;
    p[2] = x < 16 ? 0 : 240;
  });
  const ColorSetupContext color{false, true, false};
  ColorSetupState state{};
  OpenColorSetup(&state);
  SetPosterizationMode(gConvSettingsEdit, kPosterUnlimited);
  ColorSetupResult r = ColorSetupPreview(&state, color);
  EXPECT_EQ(r.status, Done(kStrFalseColorPreview));
  EXPECT_EQ(SeparationPreviewShown(), kSepPreviewFalseColor);
  EXPECT_EQ(ColorSetupPreview(&state, color).status, Done()) << "the note comes once per opening";
  state.typed[kFieldBoost] = 101;
  r = ColorSetupPreview(&state, color);
  EXPECT_EQ(r.status, Failed(kStrPercentageRange));
  EXPECT_EQ(r.field, kFieldBoost);
  EXPECT_EQ(state.typed[kFieldBoost], 100);

  // A method only a two-color conversion can use: OK asks and stays.
  gConvSettingsEdit->methodFlags |= Method::centerline;
  r = ColorSetupOK(&state, color);
  EXPECT_EQ(r.question, kStrChangeMethodToOutline);
  EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
  r = ColorSetupAnswer(&state, color, true);
  EXPECT_EQ(r.status, Done());
  EXPECT_EQ(gConvSettingsEdit->methodFlags & (Method::centerline | Method::outline), Method::outline);
  EXPECT_TRUE(gConvSettingsEdit->optionFlags & Option::posterize);
  gConvSettingsEdit->optionFlags |= Option::whiteLines;
  EXPECT_EQ(ColorSetupOK(&state, color).question, kStrChangeMethodToOutline);
  // No: posterization goes off and the shown preview becomes black and white.
  r = ColorSetupAnswer(&state, color, false);
  EXPECT_EQ(r.status, Done());
  EXPECT_FALSE(gConvSettingsEdit->optionFlags & Option::posterize);
  EXPECT_EQ(SeparationPreviewShown(), kSepPreviewBits);
  r = ColorSetupOK(&state, color);
  EXPECT_EQ(r.status, Done());
  EXPECT_EQ(r.question, 0);
  EXPECT_TRUE(gDocument->Test(Flag::settingsChanged));
  EXPECT_EQ(gConvSettings->boost, 100);
  CloseColorSetup(&state);
  EXPECT_EQ(SeparationPreviewShown(), kSepPreviewNone);

  // Short of memory, the preview fails with the message and shows nothing.
  OpenColorSetup(&state);
  MemFailAbove(64);
  r = ColorSetupPreview(&state, color);
  MemResetFailures();
  EXPECT_EQ(r.status, Failed(kStrInsufficientMemory));
  EXPECT_EQ(SeparationPreviewShown(), kSepPreviewNone);
  EXPECT_TRUE(MessageIds().empty());
}

}  // namespace

namespace {

// A whole color conversion in process, and the same with each of its memory
// requests failing in turn: it either makes the art or says why, and always
// leaves the image's own geometry and no block or file behind.
// Limited Colors with Add New Colors adds each area's color to the custom
// list; when the list has no room for the most the conversion could add, the
// program asks first, and a conversion it goes on with adds none (the engine
// itself asks nothing).
TEST_F(SeparationTest, AutomaticColorsThatWouldOverflowTheListAreNotAdded) {
  StoreRedBlueHalves();
  SetPosterizationMode(gConvSettings, kPosterLimited);
  gConvSettings->maxColors = 16;
  gConvSettings->optionFlags |= Option::addNewColors;
  for (int room : {kMaxCustomColors, 10}) {
    SCOPED_TRACE(room);
    ClearCustomColors();
    for (int k = 0; k < kMaxCustomColors - room; ++k) {
      CustomColorEntry* e = nullptr;
      ASSERT_TRUE(AddCustomColor(&e).ok());
      snprintf(e->name, sizeof e->name, "Kept %d", k);
    }
    EXPECT_EQ(AutoColorsExceedList(), room < 16);
    DeleteAllPaths();
    EXPECT_EQ(ConvertImage(false), Done());
    EXPECT_EQ(gPathCount, 2);
    EXPECT_EQ(CustomColorCount(), room < 16 ? kMaxCustomColors - room : 2);
    EXPECT_TRUE(MessageIds().empty());
  }
  DeleteAllPaths();
  ClearCustomColors();
}

// Eliminate Hidden Paths: the White Lines background that the color areas
// cover entirely is dropped when the preference is on, kept when it is off.
TEST_F(SeparationTest, EliminateHiddenPathsDropsWhatTheAreasCover) {
  StoreRedBlueHalves();
  SetPosterizationMode(gConvSettings, kPosterUnlimited);
  gConvSettings->optionFlags |= Option::whiteLines;
  for (bool eliminate : {false, true}) {
    SCOPED_TRACE(eliminate);
    gPrefs->flags1 = static_cast<uint8_t>(eliminate ? gPrefs->flags1 | PrefFlag::eliminateHidden
                                                    : gPrefs->flags1 & ~PrefFlag::eliminateHidden);
    DeleteAllPaths();
    EXPECT_EQ(ConvertImage(false), Done());
    ASSERT_EQ(gPathCount, eliminate ? 2 : 3);
    // The areas keep their fills; the background (a black fill without
    // stroke) is the first path when kept.
    EXPECT_EQ(gPaths[0].fillKind, eliminate ? kPaintProcess : kPaintBlack);
  }
  gPrefs->flags1 = static_cast<uint8_t>(gPrefs->flags1 & ~PrefFlag::eliminateHidden);
  DeleteAllPaths();
}

// The progress window's texts and bars as a conversion shows them.
std::vector<std::pair<std::string, int>> gShown;
void RecordProgress(const ProgressModel& model) {
  if (model.open) gShown.push_back({model.text, model.percent});
}
uint32_t gClock = 0;
uint32_t RunningClock() { return gClock += 100; }

// The last step of a color conversion, which makes the areas' paths and
// their shared boundaries, shows "Matching Paths" with the share of the
// areas done (and the paths made so far), in every posterization mode.
TEST_F(SeparationTest, MatchingPathsShowsItsTitleAndTheShareDone) {
  // Three upright bands: red, green, blue.
  Store(24, 8, 3, [](int x, int, uint8_t* p) {
    p[0] = x < 8 ? 255 : 0;
    p[1] = x >= 8 && x < 16 ? 255 : 0;
    p[2] = x >= 16 ? 255 : 0;
  });
  InstallBackend(PlatformBackend{[](int, int, const char*) { return static_cast<int>(kAnswerOK); }, [] {},
                                 RecordProgress, [] { return PumpResult{}; }});
  SetTickSource(RunningClock);
  const std::string title = LoadString(kStrMatchingPaths);
  for (int mode : {kPosterLimited, kPosterUnlimited}) {
    for (bool adaptive : {false, true}) {
      if (adaptive && mode != kPosterUnlimited) continue;
      SCOPED_TRACE(std::to_string(mode) + (adaptive ? " adaptive" : ""));
      SetPosterizationMode(gConvSettings, mode);
      gConvSettings->colorFlags = static_cast<uint8_t>(adaptive ? gConvSettings->colorFlags | ColorOption::adaptivePalette
                                                                : gConvSettings->colorFlags & ~ColorOption::adaptivePalette);
      DeleteAllPaths();
      gShown.clear();
      EXPECT_EQ(ConvertImage(false), Done());
      ASSERT_EQ(gPathCount, 3);
      // From its first showing with an empty bar (the text changes before
      // the bar, which still shows the step before for that moment), the
      // title stays while the bar climbs a third at a time and the count
      // follows the paths made.
      size_t first = 0;
      while (first < gShown.size() && gShown[first] != std::make_pair(title, 0)) ++first;
      ASSERT_LT(first, gShown.size()) << "the title was never shown";
      std::vector<std::pair<std::string, int>> matching;
      for (size_t i = first; i < gShown.size() && gShown[i].first.compare(0, title.size(), title) == 0; ++i)
        if (matching.empty() || matching.back() != gShown[i]) matching.push_back(gShown[i]);
      const std::vector<std::pair<std::string, int>> want = {
          {title, 0}, {title + " 1 path", 0}, {title + " 1 path", 33}, {title + " 2 paths", 33}, {title + " 2 paths", 66}};
      EXPECT_EQ(matching, want);
    }
  }
  gConvSettings->colorFlags = static_cast<uint8_t>(gConvSettings->colorFlags & ~ColorOption::adaptivePalette);
  SetTickSource(nullptr);
  InstallHeadlessBackend();
  DeleteAllPaths();
}

TEST_F(SeparationTest, ColorConversionEndsCleanWhateverMemoryFails) {
  StoreRedBlueHalves();
  SetPosterizationMode(gConvSettings, kPosterUnlimited);
  const double scale = gArtScale;
  EXPECT_EQ(ConvertImage(false), Done());
  ASSERT_EQ(gPathCount, 2);
  EXPECT_EQ(gImage->width, 16);
  EXPECT_EQ(gImage->height, 8);
  EXPECT_EQ(gArtScale, scale);
  EXPECT_TRUE(MessageIds().empty());
  // Requests above each size fail (the separation's blocks, the map, the
  // area pass's copy, the path store...), or just the next one.
  const size_t limits[] = {64, 256, 1024, 4096, 16384, 65536, 262144, 1048576};
  for (int k = 0; k < 2 * static_cast<int>(std::size(limits)); ++k) {
    SCOPED_TRACE(k);
    DeleteAllPaths();
    gUserAbort = 0;
    if (k < static_cast<int>(std::size(limits)))
      MemFailAbove(limits[k]);
    else
      MemFailNext(k - static_cast<int>(std::size(limits)) + 1);
    Status converted = ConvertImage(false);
    MemResetFailures();
    EXPECT_EQ(gImage->width, 16);
    EXPECT_EQ(gImage->height, 8);
    EXPECT_EQ(gArtScale, scale);
    EXPECT_FALSE(gDocument->Test(Flag::busy));
    EXPECT_TRUE(gPathCount == 2 || converted.message != 0) << gPathCount << " paths and no message";
  }
  DeleteAllPaths();
}

}  // namespace

// --- The adaptive palette ---------------------------------------------------------------

TEST(AdaptivePalette, FindsTheImagesOwnColorsAndJoinsSpecksToTheNearest) {
  // Three colors counted: the palette has exactly those, whatever was asked.
  const uint8_t colors[3][3] = {{204, 114, 38}, {255, 204, 0}, {40, 90, 200}};
  ColorBins bins;
  StartColorBins(&bins, false);
  for (int k = 0; k < 3; ++k)
    for (int n = 0; n < 100 * (k + 1); ++n) CountColor(&bins, colors[k], 3);
  uint8_t centers[256][3] = {};
  std::vector<uint8_t> binCode(kColorBins);
  ASSERT_EQ(ChooseAdaptivePalette(bins, 12, centers, binCode.data()), 3);
  for (const auto& c : colors) {
    const uint8_t* got = centers[binCode[static_cast<size_t>(ColorBinOf(c, 3))]];
    EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(c, c + 3));
  }
  // Codes 0 (orange) left and 2 (blue) right, with one-cell specks: an
  // orange speck in the blue joins the blue around it, a yellow one on the
  // border joins the orange (nearer to it than blue is), and a speck of the
  // kept code (the outside of a conversion area) stays.
  uint8_t palette[256][3] = {};
  for (int k = 0; k < 3; ++k) memcpy(palette[k], colors[k], 3);
  const int W = 8, H = 4;
  std::vector<uint8_t> codes(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) codes[static_cast<size_t>(y * W + x)] = x < 4 ? 0 : 2;
  codes[1 * W + 6] = 0;
  codes[2 * W + 4] = 1;
  codes[3 * W + 1] = 255;
  std::vector<uint8_t> want = codes;
  want[1 * W + 6] = 2;
  want[2 * W + 4] = 0;
  MergeSmallAreas(codes.data(), W, H, palette, 2, 255);
  EXPECT_EQ(codes, want);
}

TEST(AdaptivePalette, ASmallPatchOfAFarColorKeepsAColorOfItsOwn) {
  // A photograph's kind of picture: a large smooth field shaded in 16 steps
  // from one color to another (a blurred background: more heavily counted
  // bins than the palette has colors), a body of a third color, and a small patch, 1 % of the pixels, of a
  // color far from all of them (more than 20 in CIELAB from the nearest),
  // with noise of its own. The patch's pixels take a color near their mean,
  // not the nearest shade of the rest; a gray picture keeps its small far
  // patch alike.
  using Rgb = std::array<int, 3>;
  const struct {
    const char* name;
    bool gray;
    Rgb from, to, body, patch;
  } cases[] = {
      {"orange beside brown on greens", false, {40, 70, 10}, {170, 215, 80}, {126, 115, 98}, {165, 100, 50}},
      {"blue on beiges", false, {230, 210, 170}, {120, 100, 70}, {90, 90, 90}, {60, 80, 170}},
      {"light on grays", true, {20, 20, 20}, {140, 140, 140}, {90, 90, 90}, {215, 215, 215}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorBins bins;
    StartColorBins(&bins, c.gray);
    uint32_t seed = 12345;
    auto noise = [&seed](int spread) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * spread + 1)) - spread;
    };
    const int pixels = 160000, patch = pixels / 100, body = pixels / 10;
    const int spp = c.gray ? 1 : 3;
    std::vector<std::array<uint8_t, 3>> patchPixels;
    double mean[3] = {};
    for (int i = 0; i < pixels; ++i) {
      const double t = (i % 16) / 15.0;
      std::array<uint8_t, 3> p;
      for (size_t k = 0; k < 3; ++k) {
        int v = i < patch  ? c.patch[k] + noise(16)
                : i < patch + body ? c.body[k] + noise(12)
                                   : static_cast<int>(std::lround(c.from[k] + t * (c.to[k] - c.from[k])));
        p[k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
      if (c.gray) p[1] = p[2] = p[0];
      CountColor(&bins, p.data(), spp);
      if (i >= patch) continue;
      patchPixels.push_back(p);
      for (size_t k = 0; k < 3; ++k) mean[k] += p[k] / static_cast<double>(patch);
    }
    uint8_t centers[256][3] = {};
    std::vector<uint8_t> binCode(kColorBins);
    ASSERT_EQ(ChooseAdaptivePalette(bins, 12, centers, binCode.data()), 12);
    // The patch's pixels by the colors their bins take: on average within
    // 20 of the patch's mean in RGB distance.
    double sum = 0;
    for (const auto& p : patchPixels) {
      const uint8_t* got = centers[binCode[static_cast<size_t>(ColorBinOf(p.data(), spp))]];
      double d2 = 0;
      for (int k = 0; k < 3; ++k) d2 += (got[k] - mean[k]) * (got[k] - mean[k]);
      sum += std::sqrt(d2);
    }
    EXPECT_LE(sum / patch, 20.0);
  }
}

TEST(AdaptivePalette, JoinsNearColorsAndBlendedSliversButKeepsWhatStandsOut) {
  // Upright runs of codes, four rows high, left to right (code, cells):
  // - gradient: four grays 9 apart in each channel, then a far blue: the grays become one
  //   area, the blue stays;
  // - edge: orange, a one-cell sliver of 70 % orange and 30 % blue, blue:
  //   the sliver joins the orange, the two sides stay apart;
  // - line: white, a one-cell line of dark red, white: no blend of white
  //   and white, the line stays;
  // - outside: a gray next to the kept code (a conversion area's outside)
  //   of nearly the same gray: never joined;
  // - large: two grays 5.4 apart in CIELAB, of 32 cells each where areas
  //   beyond 8 cells count as large: the distance allowed shrinks to 5
  //   and they stay apart (with no size counting as large they join).
  using Color = std::array<uint8_t, 3>;
  const struct {
    const char* name;
    std::vector<std::pair<Color, int>> codes;  // code k's color
    std::vector<std::pair<int, int>> runs;     // (code, cells)
    std::vector<int> want;                     // each run's code after; -1: one shared code
  } cases[] = {
      {"gradient", {{{200, 200, 200}, 0}, {{209, 209, 209}, 1}, {{218, 218, 218}, 2}, {{227, 227, 227}, 3}, {{30, 60, 200}, 4}},
       {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}, {-1, -1, -1, -1, 4}},
      {"edge", {{{230, 120, 20}, 0}, {{167, 96, 80}, 1}, {{20, 40, 220}, 2}}, {{0, 4}, {1, 1}, {2, 4}}, {0, 0, 2}},
      {"line", {{{255, 255, 255}, 0}, {{120, 20, 20}, 1}}, {{0, 4}, {1, 1}, {0, 4}}, {0, 1, 0}},
      {"outside", {{{128, 128, 128}, 0}, {{130, 130, 130}, 255}}, {{0, 4}, {255, 4}}, {0, 255}},
      {"large", {{{200, 200, 200}, 0}, {{215, 215, 215}, 1}}, {{0, 8}, {1, 8}}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t palette[256][3] = {};
    for (const auto& [color, k] : c.codes) memcpy(palette[k], color.data(), 3);
    int W = 0;
    for (const auto& run : c.runs) W += run.second;
    const int H = 4;
    std::vector<uint8_t> codes(static_cast<size_t>(W) * H);
    for (int y = 0, x = 0; y < H; ++y, x = 0)
      for (const auto& [k, cells] : c.runs)
        for (int i = 0; i < cells; ++i) codes[static_cast<size_t>(y * W + x++)] = static_cast<uint8_t>(k);
    const int32_t large = std::string(c.name) == "large" ? 8 : W * H;
    MergeNearAreas(codes.data(), W, H, palette, 10, large, 16, 255);
    int shared = -1;
    for (int y = 0; y < H; ++y) {
      int x = 0;
      for (size_t r = 0; r < c.runs.size(); ++r)
        for (int i = 0; i < c.runs[r].second; ++i, ++x) {
          int got = codes[static_cast<size_t>(y * W + x)];
          if (c.want[r] < 0 && shared < 0) shared = got;
          EXPECT_EQ(got, c.want[r] < 0 ? shared : c.want[r]) << "run " << r << " row " << y;
        }
    }
    if (shared >= 0) {
      EXPECT_NE(shared, 4) << "the grays took the blue's code";
    }
  }
}
