/*
 * Holds the committed settings record and the dialogs' working copy, and the routines around them:
 * built-in defaults set group by group, range checks that bring a preset's numeric fields into the
 * dialogs' limits, slider geometry, the posterization flags, and the parsing and formatting of the
 * dialogs' scaled decimals. ApplySettingRanges reads and writes every field through kSettingRanges
 * by byte offset and size, so each row must match the packed layout that the header's
 * static_asserts fix.
 */
#include "engine/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/records.h"

#include "platform/platform.h"
#include "platform/string_ids.h"

namespace {
ConversionSettings gSettings;
ConversionSettings gSettingsEdit;
}  // namespace

ConversionSettings* gConvSettings = &gSettings;
ConversionSettings* gConvSettingsEdit = &gSettingsEdit;

// Only the outline, uniform-weight, centerline, line-recognition and reverse-image bits change;
// limitedColors, boost and contrast are left to SetColorDefaults.
void SetMethodDefaults(ConversionSettings* s) {
  s->methodFlags = static_cast<uint8_t>((s->methodFlags | Method::outline | Method::uniformWeight) &
                                        ~(Method::centerline | Method::lineRecognition | Method::reverseImage));
  s->optionFlags = static_cast<uint8_t>(
      s->optionFlags & ~(Option::whiteLines | Option::separateShapes | Option::interactiveThinning));
  s->noiseSuppression = 800;
  s->lineThinning = 300;
  s->lineWeight = 100;
}

void SetToleranceDefault(ConversionSettings* s) { s->tolerance = 30; }

void SetCurveDefaults(ConversionSettings* s) {
  s->straightToCurved = 30;
  s->lineType = 0;
  s->fitFlags = static_cast<uint8_t>(s->fitFlags & ~FitOption::refineCurves);
}

void SetColorDefaults(ConversionSettings* s) {
  s->complexity = 10;
  s->noiseReduction = 1;
  s->threshold = 50;
  s->contrast = 10;
  s->maxColors = 16;
  s->boost = 50;
  s->methodFlags = static_cast<uint8_t>(s->methodFlags & ~(Method::limitedColors | Method::boost | Method::contrast));
  // Keeps only White Lines, Separate Shapes and Interactive Thinning, so posterization, Reduce
  // detail, custom colors, new colors and tagged-only all turn off.
  s->optionFlags = static_cast<uint8_t>(s->optionFlags & (Option::whiteLines | Option::separateShapes |
                                                          Option::interactiveThinning));
  s->colorFlags = 0;
}

void SetBuiltInDefaults(ConversionSettings* s) {
  // Zeroing first leaves the reserved bytes and fitFlags at 0, and the name stays terminated
  // because strncpy writes at most 31 bytes into the zeroed 32.
  memset(s, 0, sizeof *s);
  strncpy(s->name, LoadString(kStrDefaults), sizeof s->name - 1);
  SetMethodDefaults(s);
  SetToleranceDefault(s);
  SetCurveDefaults(s);
  SetColorDefaults(s);
}

// lineType and noiseReduction are choices and fall back to their defaults; the rest are quantities
// clamped to the nearer limit.
const SettingRange kSettingRanges[] = {
    {offsetof(ConversionSettings, lineType), 2, kUseDefault, 0, 2},
    {offsetof(ConversionSettings, noiseSuppression), 4, kClampToRange, 100, 8000},
    {offsetof(ConversionSettings, lineThinning), 4, kClampToRange, 0, 2000},
    {offsetof(ConversionSettings, lineWeight), 4, kClampToRange, 0, 1200},
    {offsetof(ConversionSettings, straightToCurved), 2, kClampToRange, 10, 50},
    {offsetof(ConversionSettings, tolerance), 2, kClampToRange, 10, 50},
    {offsetof(ConversionSettings, complexity), 2, kClampToRange, 2, 20},
    {offsetof(ConversionSettings, noiseReduction), 2, kUseDefault, 0, 2},
    {offsetof(ConversionSettings, threshold), 2, kClampToRange, 0, 100},
    {offsetof(ConversionSettings, contrast), 2, kClampToRange, 0, 100},
    {offsetof(ConversionSettings, maxColors), 1, kClampToRange, 2, 255},
    {offsetof(ConversionSettings, boost), 1, kClampToRange, 0, 100},
};
const int kSettingRangeCount = sizeof kSettingRanges / sizeof kSettingRanges[0];

// Linear search over the table; the first row with that offset wins.
const SettingRange* SettingRangeAt(size_t offset) {
  for (const SettingRange& r : kSettingRanges)
    if (r.offset == offset) return &r;
  return nullptr;
}

// One-byte fields are read unsigned (0..255), wider ones signed; memcpy is used because packed
// fields such as noiseSuppression at offset 42 need not be aligned.
int32_t GetSetting(const ConversionSettings* s, const SettingRange& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(s) + r.offset;
  if (r.size == 1) return *p;
  if (r.size == 2) {
    int16_t v;
    memcpy(&v, p, 2);
    return v;
  }
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}

// The value is truncated to the field's size, so a value too large for a one- or two-byte field
// wraps.
void PutSetting(ConversionSettings* s, const SettingRange& r, int32_t value) {
  auto* p = reinterpret_cast<uint8_t*>(s) + r.offset;
  if (r.size == 1) {
    *p = static_cast<uint8_t>(value);
  } else if (r.size == 2) {
    int16_t v = static_cast<int16_t>(value);
    memcpy(p, &v, 2);
  } else {
    memcpy(p, &value, 4);
  }
}

int ApplySettingRanges(ConversionSettings* s) {
  // The defaults are rebuilt on each call and read only for kUseDefault rows: noiseReduction 7
  // becomes 1, threshold 150 becomes 100, and each counts once in the result.
  ConversionSettings defaults;
  SetBuiltInDefaults(&defaults);
  int changed = 0;
  for (const SettingRange& r : kSettingRanges) {
    int32_t v = GetSetting(s, r);
    if (v >= r.lo && v <= r.hi) continue;
    int32_t fixed = r.rule == kUseDefault ? GetSetting(&defaults, r) : NearestInRange(r, v);
    PutSetting(s, r, fixed);
    ++changed;
  }
  // Terminating the name is not counted as a change.
  s->name[sizeof s->name - 1] = 0;
  return changed;
}

int SliderPointerOffset(int value, SliderRange range, int trackWidth) {
  // A range without width puts the pointer at the track's left end instead of dividing by zero.
  if (range.max <= range.min) return 0;
  return (std::clamp(value, range.min, range.max) - range.min) * trackWidth / (range.max - range.min);
}

int SliderValueAt(int x, SliderRange range, int trackWidth) {
  if (trackWidth <= 0) return range.min;
  int span = range.max - range.min;
  // The product truncates: x 150 on a 200-unit track for 0..100 gives 75; x below 0 or past the
  // track gives the range's ends.
  return range.min + std::clamp(x * span / trackWidth, 0, span);
}

int PosterizationModeOf(const ConversionSettings* s, bool grayImage) {
  if (!(s->optionFlags & Option::posterize)) return kPosterBlackWhite;
  // A gray image with Use Custom Colors set falls through to Limited or Unlimited by the
  // limitedColors bit.
  if ((s->optionFlags & Option::useCustomColors) && !grayImage) return kPosterCustom;
  return (s->methodFlags & Method::limitedColors) ? kPosterLimited : kPosterUnlimited;
}

void SetPosterizationMode(ConversionSettings* s, int mode) {
  switch (mode) {
    case kPosterLimited:
      s->optionFlags = static_cast<uint8_t>((s->optionFlags | Option::posterize) & ~Option::useCustomColors);
      s->methodFlags |= Method::limitedColors;
      break;
    case kPosterUnlimited:
      s->optionFlags = static_cast<uint8_t>((s->optionFlags | Option::posterize) & ~Option::useCustomColors);
      s->methodFlags = static_cast<uint8_t>(s->methodFlags & ~Method::limitedColors);
      break;
    case kPosterCustom:
      // limitedColors is left as it was, so a gray image in this mode shows Limited or Unlimited
      // by that bit.
      s->optionFlags |= Option::posterize | Option::useCustomColors;
      break;
    case kPosterBlackWhite:
      s->optionFlags = static_cast<uint8_t>(s->optionFlags & ~Option::posterize);
      break;
    default:
      break;
  }
}

int SubAreaCount(int complexity) {
  static const int16_t kCounts[19] = {2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 32, 40, 48, 64, 128, 256};
  if (complexity < 2) complexity = 2;
  if (complexity > 20) complexity = 20;
  // Complexity 10 reads kCounts[8], giving 12 sub-areas.
  return kCounts[complexity - 2];
}

Decimal ReadDecimal(const char* text, char separator) {
  Decimal d{0, false, false, text};
  if (*text == '-' || *text == '+') d.negative = *text++ == '-';
  while (*text >= '0' && *text <= '9') {
    d.magnitude = d.magnitude * 10 + (*text++ - '0');
    d.digits = true;
  }
  // A separator needs no digits before it: ".5" reads 0.5 with digits set.
  if (*text == separator) {
    ++text;
    double place = 0.1;
    while (*text >= '0' && *text <= '9') {
      d.magnitude += (*text++ - '0') * place;
      place /= 10;
      d.digits = true;
    }
  }
  d.end = text;
  return d;
}

bool ParseScaledDecimal(const char* text, char separator, int scale, int32_t* value) {
  while (*text == ' ') ++text;
  Decimal d = ReadDecimal(text, separator);
  text = d.end;
  while (*text == ' ') ++text;
  // Above 10^9 no value is meant; a scaled value must fit its 32 bits.
  if (!d.digits || *text || d.magnitude > 1e9 || d.magnitude * scale >= 2147483647.0) return false;
  double v = d.magnitude;
  // Positive example: "2,5" with separator ',' and scale 100 gives 250.5, truncated to 250.
  double scaled = v * scale + 0.5;
  *value = static_cast<int32_t>(d.negative ? -(v * scale) + 0.5 : scaled);
  return true;
}

// A separator of 0 in the document record means none was chosen.
char UserDecimalSeparator() { return gDocument->decimalSeparator ? gDocument->decimalSeparator : '.'; }

std::string FormatScaled(int32_t value, int scale, char separator) {
  char text[32];
  // The sign is written once, before the whole part, so that -0.5 reads
  // "-0.50" rather than "0.-50".
  const char* sign = value < 0 ? "-" : "";
  // The magnitude is widened to 64 bits so that negating the lowest int32_t cannot overflow; for
  // scale 100, 250 gives whole 2 and part 50, written "2,50", and 800 gives "8".
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  long whole = static_cast<long>(magnitude / scale), part = static_cast<long>(magnitude % scale);
  if (scale == 10)
    snprintf(text, sizeof text, "%s%ld%c%ld", sign, whole, separator, part);
  else if (part == 0)
    snprintf(text, sizeof text, "%s%ld", sign, whole);
  else
    snprintf(text, sizeof text, "%s%ld%c%02ld", sign, whole, separator, part);
  return text;
}
