/*
 * The Color/Grayscale Setup dialog's rules, worked on gConvSettingsEdit: opening copies the
 * committed settings into it and into the typed boxes, each box check clamps its value into range
 * and stores it, and Preview and OK run every check first. The enabled controls follow from the
 * posterization mode and the document's context. OK copies the edit back to gConvSettings unless
 * posterization meets a two-color method; then ColorSetupAnswer adjusts the edit copy and may run
 * the preview again.
 */
#include "shell/color_setup.h"

#include "art/pathstore.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/levels.h"
#include "engine/separation.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "core/host.h"
#include "core/records.h"

namespace {

struct FieldRule {
  int lo, hi, message;
};
// Indexed in ColorField order: complexity 2 to 20, maximum colors 2 to 255, and threshold,
// contrast and boost 0 to 100, each with the message shown when a typed value falls outside.
const FieldRule kFieldRules[kColorFieldCount] = {
    {2, 20, kStrComplexityRange}, {2, 255, kStrMaxColorsRange}, {0, 100, kStrPercentageRange},
    {0, 100, kStrPercentageRange}, {0, 100, kStrPercentageRange},
};

int32_t FieldValue(const ConversionSettings* s, int field) {
  switch (field) {
    case kFieldComplexity: return s->complexity;
    case kFieldMaxColors: return s->maxColors;
    case kFieldThreshold: return s->threshold;
    case kFieldContrast: return s->contrast;
    default: return s->boost;
  }
}

// Narrows to the record's field types (maxColors and boost are uint8_t). CheckColorField clamps
// first, so the values it stores fit these types.
void StoreField(ConversionSettings* s, int field, int32_t v) {
  switch (field) {
    case kFieldComplexity: s->complexity = static_cast<int16_t>(v); break;
    case kFieldMaxColors: s->maxColors = static_cast<uint8_t>(v); break;
    case kFieldThreshold: s->threshold = static_cast<int16_t>(v); break;
    case kFieldContrast: s->contrast = static_cast<int16_t>(v); break;
    default: s->boost = static_cast<uint8_t>(v); break;
  }
}

void ShowFields(ColorSetupState* state) {
  for (int f = 0; f < kColorFieldCount; ++f) state->typed[f] = FieldValue(gConvSettingsEdit, f);
}

// The methods that only a two-color conversion can use.
constexpr uint8_t kTwoColorMethods = Method::centerline | Method::lineRecognition | Method::reverseImage;

}  // namespace

// The slider uses the same limits as the typed-value check.
SliderRange ColorSliderRange(int field) { return SliderRange{kFieldRules[field].lo, kFieldRules[field].hi}; }

ColorSetupContext CurrentColorSetupContext() {
  ColorSetupContext ctx{};
  bool open = gImage->width > 0 && gImage->height > 0;
  ctx.grayImage = open && gImage->samplesPerPixel < 2;
  ctx.multiBit = open && gImage->bitsPerSample > 1;
  ctx.artShown = gPathCount > 0;
  return ctx;
}

// For example, on a gray image customItem, averaging, maxColors and customOptions are all false,
// whatever the mode.
ColorSetupEnabling ColorSetupEnable(const ConversionSettings* s, const ColorSetupContext& ctx) {
  ColorSetupEnabling e{};
  int mode = PosterizationModeOf(s, ctx.grayImage);
  bool posterize = mode != kPosterBlackWhite;
  bool contrast = (s->methodFlags & Method::contrast) != 0;
  e.customItem = !ctx.grayImage;
  e.thresholdChoice = !posterize;
  e.thresholdBox = !posterize && !contrast;
  e.contrastBox = !posterize && contrast;
  // The Boost box needs both the contrast box enabled and the boost method flag set.
  e.boostBox = e.contrastBox && (s->methodFlags & Method::boost);
  e.complexity = posterize;
  // The color-only groups never apply to a gray image.
  e.averaging = !ctx.grayImage && (mode == kPosterLimited || mode == kPosterUnlimited);
  e.maxColors = !ctx.grayImage && mode == kPosterLimited;
  e.adaptive = mode == kPosterUnlimited;
  e.addNewColors = e.maxColors;
  e.customOptions = !ctx.grayImage && mode == kPosterCustom;
  // Preview is offered only for an image of more than one bit per sample, and only while no paths
  // are shown.
  e.preview = ctx.multiBit && !ctx.artShown;
  return e;
}

int MaxColorsShown(const ConversionSettings* s, const ColorSetupContext& ctx) {
  int mode = PosterizationModeOf(s, ctx.grayImage);
  if (mode == kPosterLimited) return s->maxColors;
  if (mode != kPosterCustom) return -1;
  // In custom mode with 12 tagged colors, tagged-only and tints on, the box shows 12 * 10 = 120.
  int n = (s->optionFlags & Option::taggedOnly) ? TaggedCustomColorCount() : CustomColorCount();
  return (s->colorFlags & ColorOption::generateTints) ? n * 10 : n;
}

void OpenColorSetup(ColorSetupState* state) {
  *gConvSettingsEdit = *gConvSettings;
  // A stored maxColors of 0 would fail the 2 to 255 check, so it is shown as 16.
  if (gConvSettingsEdit->maxColors == 0) gConvSettingsEdit->maxColors = 16;
  ShowFields(state);
  state->previewNoteShown = false;
  state->previewShown = false;
}

ColorFieldCheck CheckColorField(ColorSetupState* state, int field) {
  ColorFieldCheck r{0, field};
  if (field < 0 || field >= kColorFieldCount) return r;
  const FieldRule& rule = kFieldRules[field];
  int32_t v = state->typed[field];
  // A typed threshold of 130 becomes 100 in the box and in the edit copy, and kStrPercentageRange
  // is returned. The clamped value is still stored below.
  if (v < rule.lo || v > rule.hi) {
    v = v < rule.lo ? rule.lo : rule.hi;
    state->typed[field] = v;
    r.message = rule.message;
  }
  StoreField(gConvSettingsEdit, field, v);
  return r;
}

ColorFieldCheck CheckColorFields(ColorSetupState* state) {
  for (int f = 0; f < kColorFieldCount; ++f) {
    ColorFieldCheck r = CheckColorField(state, f);
    // Boxes checked before the failing one have already been stored into gConvSettingsEdit.
    if (r.message) return r;
  }
  return ColorFieldCheck{0, 0};
}

void ColorSetupDefaults(ColorSetupState* state) {
  SetColorDefaults(gConvSettingsEdit);
  ShowFields(state);
}

namespace {

ColorSetupResult RangeError(const ColorFieldCheck& check) {
  ColorSetupResult r;
  r.status = Failed(static_cast<int16_t>(check.message));
  r.field = check.field;
  return r;
}

}  // namespace

ColorSetupResult ColorSetupPreview(ColorSetupState* state, const ColorSetupContext& ctx) {
  ColorSetupResult r;
  if (!ColorSetupEnable(gConvSettingsEdit, ctx).preview) {
    r.status = Failed();
    return r;
  }
  ColorFieldCheck check = CheckColorFields(state);
  if (check.message) return RangeError(check);
  // A pending Levels change is committed first, so the separation reads the same samples Convert
  // would.
  CommitPendingLevels();
  r.status = PreviewSeparation(gConvSettingsEdit);
  if (!r.status.ok()) return r;
  state->previewShown = true;
  bool posterize = PosterizationModeOf(gConvSettingsEdit, ctx.grayImage) != kPosterBlackWhite;
  // The note rides on a successful status (Done with a message), and it is given only once per
  // opening.
  if (posterize && !state->previewNoteShown) {
    state->previewNoteShown = true;
    r.status = Done(kStrFalseColorPreview);
  }
  return r;
}

ColorSetupResult ColorSetupOK(ColorSetupState* state, const ColorSetupContext&) {
  ColorFieldCheck check = CheckColorFields(state);
  if (check.message) return RangeError(check);
  ColorSetupResult r;
  ConversionSettings* s = gConvSettingsEdit;
  bool posterize = (s->optionFlags & Option::posterize) != 0;
  // This test reads the posterize option flag directly, not the mode. Cancelled with a question
  // leaves gConvSettings untouched.
  if (posterize && ((s->methodFlags & kTwoColorMethods) || (s->optionFlags & Option::whiteLines))) {
    r.status = Cancelled();
    r.question = kStrChangeMethodToOutline;
    return r;
  }
  // Any separation made with the old settings no longer holds.
  gDocument->Clear(Flag::separationValid);
  gDocument->Set(Flag::settingsChanged);
  *gConvSettings = *gConvSettingsEdit;
  return r;
}

ColorSetupResult ColorSetupAnswer(ColorSetupState* state, const ColorSetupContext& ctx, bool yes) {
  ConversionSettings* s = gConvSettingsEdit;
  if (yes) {
    // Yes clears the two-color methods and White Lines and sets Outline; the dialog stays for
    // another OK.
    s->methodFlags = static_cast<uint8_t>((s->methodFlags & ~kTwoColorMethods) | Method::outline);
    s->optionFlags = static_cast<uint8_t>(s->optionFlags & ~Option::whiteLines);
    return ColorSetupResult{};
  }
  // No turns posterization off; the image is redrawn, and a preview already shown is run again
  // with the new mode.
  SetPosterizationMode(s, kPosterBlackWhite);
  gHost.refreshImageWindow();
  if (state->previewShown) return ColorSetupPreview(state, ctx);
  return ColorSetupResult{};
}

void CloseColorSetup(ColorSetupState* state) {
  state->previewShown = false;
  EndSeparationPreview();
}
