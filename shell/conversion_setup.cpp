/*
 * Applies the Conversion Setup rules to the working record gConvSettingsEdit. Typed text and
 * slider drags become stored values, check boxes become method, option and fit bits, and the
 * enabling and the illustrations follow from those bits. Each field is addressed by its byte
 * offset in ConversionSettings, which locates the value and also finds its range, so kSetupFields
 * must stay in SetupField order. OpenConversionSetup copies the committed settings in first.
 * ConversionSetupOK is the only function that writes gConvSettings back, and it does so only after
 * every field in use passes its range check.
 */
#include "shell/conversion_setup.h"

#include <climits>
#include <cstddef>

#include "core/records.h"
#include "platform/string_ids.h"

// Each row holds offset, scale, slider unit and message. Noise stores 1.5 pixels as 150, and its
// slider moves in units of 100. Tolerance stores 1.5 as 15, and its slider moves in tenths. Line
// Weight has unit 0, so it has no slider.
const SetupFieldInfo kSetupFields[kSetupFieldCount] = {
    {offsetof(ConversionSettings, noiseSuppression), 100, 100, kStrNoiseSuppressionRange},
    {offsetof(ConversionSettings, lineThinning), 100, 100, kStrLineThinningRange},
    {offsetof(ConversionSettings, tolerance), 10, 1, kStrToleranceRange},
    {offsetof(ConversionSettings, straightToCurved), 10, 1, kStrStraightToCurvedRange},
    {offsetof(ConversionSettings, lineWeight), 100, 0, kStrLineWeightRange},
};

namespace {

// The range is found by the field's offset, and the result is dereferenced, so every offset in
// kSetupFields needs an entry in the range table.
const SettingRange& RangeOf(int field) { return *SettingRangeAt(kSetupFields[field].offset); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

struct BoxFlag {
  bool method;  // in methodFlags, else optionFlags (or fitFlags for Refine curves)
  uint8_t mask;
  bool twoColorOnly;  // only a two-color conversion uses it: asks about posterization
};
// The rows follow SetupBox order. A twoColorOnly box turned on while posterization is on raises
// the posterization question. The Refine curves row's mask is unused, because FlagsOf and MaskOf
// send that box to fitFlags and FitOption::refineCurves.
const BoxFlag kBoxFlags[kSetupBoxCount] = {
    {true, Method::outline, false},
    {true, Method::centerline, true},
    {true, Method::lineRecognition, true},
    {false, Option::whiteLines, true},
    {true, Method::uniformWeight, true},
    {true, Method::reverseImage, true},
    {false, Option::separateShapes, true},
    {false, Option::interactiveThinning, false},
    {false, 0, false},  // Refine curves: fitFlags
};

uint8_t* FlagsOf(ConversionSettings* s, int box) {
  if (box == kBoxRefineCurves) return &s->fitFlags;
  return kBoxFlags[box].method ? &s->methodFlags : &s->optionFlags;
}
uint8_t MaskOf(int box) { return box == kBoxRefineCurves ? FitOption::refineCurves : kBoxFlags[box].mask; }

// Only this box's bit is set or cleared; the other bits in the same byte keep their values.
void SetBox(ConversionSettings* s, int box, bool on) {
  uint8_t* flags = FlagsOf(s, box);
  *flags = static_cast<uint8_t>(on ? (*flags | MaskOf(box)) : (*flags & ~MaskOf(box)));
}

bool Has(const ConversionSettings* s, uint8_t method) { return (s->methodFlags & method) != 0; }

// Which fields OK checks for the methods chosen.
bool FieldInUse(const ConversionSettings* s, int field) {
  // The default case is Line Weight, used by centerline or line recognition. Unlike SetupEnable,
  // this test does not also need Uniform Weight.
  bool outline = Has(s, Method::outline), centerline = Has(s, Method::centerline),
       lines = Has(s, Method::lineRecognition);
  switch (field) {
    case kSetupNoise: return outline;
    case kSetupThinning: return centerline || (outline && lines);
    case kSetupTolerance:
    case kSetupStraightToCurved: return outline || centerline;
    default: return centerline || lines;
  }
}

}  // namespace

int32_t SetupFieldValue(const ConversionSettings* s, int field) { return GetSetting(s, RangeOf(field)); }

void SetSetupFieldValue(ConversionSettings* s, int field, int32_t value) {
  const SettingRange& r = RangeOf(field);
  // A size of 2 marks a 16-bit field. Its value is limited first so that storing it cannot wrap:
  // 50000 is stored as 32767.
  if (r.size == 2) value = Clamp(value, SHRT_MIN, SHRT_MAX);
  PutSetting(s, r, value);
}

std::string SetupFieldText(const ConversionSettings* s, int field, char separator) {
  return FormatScaled(SetupFieldValue(s, field), kSetupFields[field].scale, separator);
}

SetupFieldRead ReadSetupField(const char* typed, char separator, int scale) {
  // Trace with separator ',' and scale 100: "1,5x" builds number "1.5", the x sets caret to 3, and
  // text becomes "1,5". The value is 1.5 x 100 + 0.5 = 150.5, truncated to 150. A minus sign is
  // dropped like any other character.
  SetupFieldRead r{0, false, std::string(), -1};
  std::string number;  // the cleaned text with a '.' for the separator
  size_t separatorAt = std::string::npos;
  for (const char* p = typed; *p; ++p) {
    char c = *p;
    // Only the first separator is taken. With ',' as the separator, a second ',' is dropped, while
    // '.' characters are always kept.
    if (c == separator && separatorAt == std::string::npos) {
      separatorAt = number.size();
      number += '.';
    } else if ((c >= '0' && c <= '9') || c == '.') {
      number += c;
    } else if (r.caret < 0) {
      r.caret = static_cast<int>(number.size());
    }
  }
  r.cleaned = r.caret >= 0;
  // The field shows the separator the user typed, not the point it reads as.
  r.text = number;
  if (separatorAt != std::string::npos) r.text[separatorAt] = separator;
  if (!r.cleaned) r.caret = static_cast<int>(r.text.size());
  // What the text starts with is the number (a second point ends it).
  Decimal d = ReadDecimal(number.c_str(), '.');
  double scaled = d.magnitude * scale + 0.5;
  // Values at or above INT_MAX are capped before the cast, because converting a double too large
  // for int32_t would not be defined.
  r.value = scaled >= double{INT_MAX} ? INT_MAX : static_cast<int32_t>(scaled);
  return r;
}

SetupFieldRead TypeSetupField(int field, const char* typed, char separator) {
  SetupFieldRead r = ReadSetupField(typed, separator, kSetupFields[field].scale);
  // The value goes straight into the working copy, limited only by the field's type; its range is
  // checked by OK.
  SetSetupFieldValue(gConvSettingsEdit, field, r.value);
  return r;
}

bool SetupBoxChecked(const ConversionSettings* s, int box) {
  // FlagsOf takes a non-const record, but here the byte is only read.
  return (*FlagsOf(const_cast<ConversionSettings*>(s), box) & MaskOf(box)) != 0;
}

// The enabling uses the same groups as FieldInUse: thinning needs centerline, or outline with line
// recognition; fitting needs outline or centerline; strokes need centerline or line recognition.
// Straight to Curved also needs line type 0, and the weight field also needs Uniform Weight.
SetupEnabling SetupEnable(const ConversionSettings* s) {
  SetupEnabling e{};
  bool outline = Has(s, Method::outline), centerline = Has(s, Method::centerline),
       lines = Has(s, Method::lineRecognition);
  bool thinning = centerline || (outline && lines);
  bool fitting = outline || centerline;
  bool strokes = centerline || lines;
  e.field[kSetupNoise] = outline;
  e.field[kSetupThinning] = thinning;
  e.field[kSetupTolerance] = fitting;
  e.field[kSetupStraightToCurved] = fitting && s->lineType == 0;
  e.field[kSetupWeight] = strokes && Has(s, Method::uniformWeight);
  e.box[kBoxOutline] = e.box[kBoxCenterline] = e.box[kBoxLineRecognition] = true;
  e.box[kBoxWhiteLines] = e.box[kBoxUniformWeight] = strokes;
  e.box[kBoxReverseImage] = true;
  e.box[kBoxSeparateShapes] = centerline;
  e.box[kBoxInteractiveThinning] = thinning;
  e.box[kBoxRefineCurves] = fitting;
  e.lineType = fitting;
  return e;
}

int MethodPicture(const ConversionSettings* s) {
  // Only the three method bits choose the picture, so bits such as Reverse Image do not change it.
  // A record with none of the three gets kNoPicture.
  switch (s->methodFlags & (Method::outline | Method::centerline | Method::lineRecognition)) {
    case Method::outline: return 132;
    case Method::centerline: return 133;
    case Method::lineRecognition: return 134;
    case Method::outline | Method::centerline: return 135;
    case Method::outline | Method::lineRecognition: return 136;
    case Method::centerline | Method::lineRecognition: return 137;
    case Method::outline | Method::centerline | Method::lineRecognition: return 143;
    default: return kNoPicture;
  }
}

// The picture advances one step for every 4 units above 10. Tolerance 30 gives 164 + 5 = 169, 10
// or less gives 164, and 46 or more gives 173.
int TolerancePicture(int tolerance) { return Clamp(164 + (tolerance - 10) / 4, 164, 173); }

int StraightToCurvedPicture(int straightToCurved) { return Clamp(174 + (straightToCurved - 10) / 4, 174, 183); }

int ThinningPicture(int32_t lineThinning) {
  // Far beyond the range the steps no longer matter: limit them so that the
  // sum cannot overflow.
  int32_t steps = (Clamp(lineThinning, -100000, 100000) + 50) / 100;
  // Thinning 350 rounds to 4 steps and gives 152 - 1 = 151. Thinning 2100 rounds to 21 steps,
  // giving 152 - 7 = 145, which is held at 146.
  return Clamp(152 - steps / 3, 146, 152);
}

SliderRange SetupSliderRange(int field) {
  const SettingRange& r = RangeOf(field);
  // A field without a slider divides by 1, so its slider range equals its stored range.
  int unit = kSetupFields[field].sliderUnit ? kSetupFields[field].sliderUnit : 1;
  return SliderRange{r.lo / unit, r.hi / unit};
}

int SetupSliderValue(const ConversionSettings* s, int field) {
  SliderRange range = SetupSliderRange(field);
  int unit = kSetupFields[field].sliderUnit ? kSetupFields[field].sliderUnit : 1;
  return Clamp(SetupFieldValue(s, field) / unit, range.min, range.max);
}

void DragSetupSlider(int field, int sliderValue) {
  int unit = kSetupFields[field].sliderUnit;
  // A field with unit 0 has no slider, so a drag reported for it changes nothing. With Noise,
  // slider value 3 stores 300.
  if (!unit) return;
  SliderRange range = SetupSliderRange(field);
  SetSetupFieldValue(gConvSettingsEdit, field, Clamp(sliderValue, range.min, range.max) * unit);
}

// The whole committed record is copied, which discards any edits left from an earlier opening of
// the dialog.
void OpenConversionSetup() { *gConvSettingsEdit = *gConvSettings; }

int ToggleSetupBox(int box, bool on) {
  if (box < 0 || box >= kSetupBoxCount) return 0;
  ConversionSettings* s = gConvSettingsEdit;
  // The question is asked only when a two-color box goes from off to on while posterization is on.
  // Turning a box off, or on when it is already on, just changes the bit.
  if (on && !SetupBoxChecked(s, box) && kBoxFlags[box].twoColorOnly && (s->optionFlags & Option::posterize))
    return kStrTurnOffPosterization;
  SetBox(s, box, on);
  return 0;
}

void AnswerPosterizationQuestion(int box, bool ok) {
  if (!ok || box < 0 || box >= kSetupBoxCount) return;
  // Cancel, or a box number out of range, changes nothing. On OK the mode becomes
  // kPosterBlackWhite, and then the box is turned on directly without asking again.
  SetPosterizationMode(gConvSettingsEdit, kPosterBlackWhite);
  SetBox(gConvSettingsEdit, box, true);
}

// A value outside 0 to 2 is held at the nearest end.
void SetSetupLineType(int lineType) { gConvSettingsEdit->lineType = static_cast<int16_t>(Clamp(lineType, 0, 2)); }

void ConversionSetupDefaults() {
  SetMethodDefaults(gConvSettingsEdit);
  SetToleranceDefault(gConvSettingsEdit);
  SetCurveDefaults(gConvSettingsEdit);
}

SetupResult ConversionSetupOK() {
  ConversionSettings* s = gConvSettingsEdit;
  // Passing the three bits together makes Has true when any one method is set.
  if (!Has(s, Method::outline | Method::centerline | Method::lineRecognition))
    return SetupResult{Failed(kStrNoMethodSelected), -1};
  // Fields are checked in SetupField order. The loop returns at the first failure after correcting
  // only that field in the working copy, so a later OK is needed to reach the fields after it.
  // gConvSettings is untouched until all of them pass.
  for (int field = 0; field < kSetupFieldCount; ++field) {
    if (!FieldInUse(s, field)) continue;
    int32_t v = SetupFieldValue(s, field);
    int32_t nearest = NearestInRange(RangeOf(field), v);
    if (nearest == v) continue;
    SetSetupFieldValue(s, field, nearest);
    return SetupResult{Failed(static_cast<int16_t>(kSetupFields[field].message)), field};
  }
  // A value the chosen methods do not use is not checked, but the record
  // committed stays within the ranges that every reader of it expects: such
  // a value quietly takes its nearest limit.
  ApplySettingRanges(s);
  // The flag is set and the working copy committed only here, after ApplySettingRanges has run on
  // it.
  gDocument->Set(Flag::settingsChanged);
  *gConvSettings = *s;
  return SetupResult{Done(), -1};
}
