// The Conversion Setup dialog's model: reading typed values (separator,
// cleaning, caret), showing them, the enabling rules, the pictures, the
// sliders' geometry, the posterization question, Defaults, and OK's checks in
// their order with the nearest limit put back.
#include <cstring>
#include <string>

#include "core/records.h"
#include "shell/conversion_setup.h"
#include "platform/string_ids.h"
#include "tests/support/support.h"

namespace {

using ConversionSetupTest = TessTest;

// ReadSetupField turns typed text into a scaled integer. For example, "2,5" with separator ',' and
// scale 100 gives 250, and "2.46" at scale 10 gives 24.6 + 0.5 = 25.1, truncated to 25. Text with
// characters it drops is reported as cleaned.
TEST_F(ConversionSetupTest, TypedTextIsCleanedAndScaled) {
  struct Case {
    const char* typed;
    char separator;
    int scale;
    int32_t value;
    bool cleaned;
    const char* shown;  // the field's text after cleaning (when cleaned)
    // Where the caret should sit in the cleaned text. It is compared only for cleaned cases.
    int caret;
  };
  // The cases cover both separators, a sign, letters, repeated separators, empty text, rounding,
  // and a value too large for 32 bits, which reads as INT32_MAX.
  const Case cases[] = {
      {"2,5", ',', 100, 250, false, "", 0},
      {"8 abc", '.', 100, 800, true, "8", 1},
      {"0.5", '.', 10, 5, false, "", 0},
      {"7", '.', 10, 70, false, "", 0},
      {"1,25", ',', 100, 125, false, "", 0},
      {"2.5", ',', 100, 250, false, "", 0},    // a point still reads as one
      {"1,2,5", ',', 100, 125, true, "1,25", 3},  // a second separator is dropped
      {"-3", '.', 100, 300, true, "3", 0},     // no sign: a value is never negative
      {"x12y", '.', 10, 120, true, "12", 0},
      {"2.5.1", '.', 100, 250, false, "", 0},  // a second point ends the number
      {"", '.', 100, 0, false, "", 0},
      {"abc", '.', 100, 0, true, "", 0},
      {"2.46", '.', 10, 25, false, "", 0},  // plus 0.5, truncated
      {"99999999999", '.', 100, 2147483647, false, "", 0},
  };
  for (const Case& c : cases) {
    SetupFieldRead r = ReadSetupField(c.typed, c.separator, c.scale);
    EXPECT_EQ(r.value, c.value) << c.typed;
    EXPECT_EQ(r.cleaned, c.cleaned) << c.typed;
    // For input that needs no cleaning the test sets no expectation for text or caret, so those
    // fields are compared only when cleaned is true.
    if (c.cleaned) {
      EXPECT_EQ(r.text, c.shown) << c.typed;
      EXPECT_EQ(r.caret, c.caret) << c.typed;
    }
  }
}

// The shown text depends on each field's scale. Noise 800 is stored times 100 and shows "8".
// Thinning 250 shows "2,50" and weight 5 shows "0.05", both with two decimals. Tolerance 30 and
// straight-to-curved 15 are stored times 10 and show "3.0" and "1,5".
TEST_F(ConversionSetupTest, FieldsShowTheirValuesWithTheSeparator) {
  ConversionSettings* s = gConvSettingsEdit;
  s->noiseSuppression = 800;
  s->lineThinning = 250;
  s->lineWeight = 5;
  s->tolerance = 30;
  s->straightToCurved = 15;
  EXPECT_EQ(SetupFieldText(s, kSetupNoise, ','), "8");
  EXPECT_EQ(SetupFieldText(s, kSetupThinning, ','), "2,50");
  EXPECT_EQ(SetupFieldText(s, kSetupWeight, '.'), "0.05");
  EXPECT_EQ(SetupFieldText(s, kSetupTolerance, '.'), "3.0");
  EXPECT_EQ(SetupFieldText(s, kSetupStraightToCurved, ','), "1,5");
  // A 16-bit field takes at most 32767 of a huge typed value.
  TypeSetupField(kSetupTolerance, "100000", '.');
  // Unary plus promotes the 16-bit field to int, so the value is compared and printed as a number.
  EXPECT_EQ(+s->tolerance, 32767);
  TypeSetupField(kSetupNoise, "90", '.');
  // Typing does not enforce the range: "90" is stored as 9000 even though the noise slider stops
  // at 80. The range is checked only at OK.
  EXPECT_EQ(+s->noiseSuppression, 9000);
}

TEST_F(ConversionSetupTest, EnablingFollowsTheMethods) {
  ConversionSettings s;
  SetBuiltInDefaults(&s);
  struct Case {
    uint8_t methods;
    int16_t lineType;
    // noise, thinning, tolerance, straight-to-curved, weight field
    bool field[kSetupFieldCount];
    bool whiteLines, separateShapes, interactive, lineTypeButtons;
  };
  // Short names so that each row of the table fits on one line.
  constexpr uint8_t O = Method::outline, C = Method::centerline, L = Method::lineRecognition, W = Method::uniformWeight;
  // For example, line type 1 with Outline disables straight-to-curved. The weight field is on only
  // in the rows with uniformWeight plus Centerline or Line recognition.
  const Case cases[] = {
      {O | W, 0, {true, false, true, true, false}, false, false, false, true},
      {O | W, 1, {true, false, true, false, false}, false, false, false, true},
      {C | W, 0, {false, true, true, true, true}, true, true, true, true},
      {C, 0, {false, true, true, true, false}, true, true, true, true},
      {L | W, 0, {false, false, false, false, true}, true, false, false, false},
      {O | L, 0, {true, true, true, true, false}, true, false, true, true},
      {0, 0, {false, false, false, false, false}, false, false, false, false},
  };
  for (const Case& c : cases) {
    s.methodFlags = c.methods;
    s.lineType = c.lineType;
    SetupEnabling e = SetupEnable(&s);
    for (int f = 0; f < kSetupFieldCount; ++f) EXPECT_EQ(e.field[f], c.field[f]) << int{c.methods} << " field " << f;
    EXPECT_EQ(e.box[kBoxWhiteLines], c.whiteLines) << int{c.methods};
    // The uniform-weight box is expected to follow the whiteLines column in every row.
    EXPECT_EQ(e.box[kBoxUniformWeight], c.whiteLines) << int{c.methods};
    EXPECT_EQ(e.box[kBoxSeparateShapes], c.separateShapes) << int{c.methods};
    EXPECT_EQ(e.box[kBoxInteractiveThinning], c.interactive) << int{c.methods};
    EXPECT_EQ(e.lineType, c.lineTypeButtons) << int{c.methods};
    // The reverse-image box and the three method boxes stay enabled in every row, including the
    // row with no method.
    EXPECT_TRUE(e.box[kBoxReverseImage] && e.box[kBoxOutline] && e.box[kBoxCenterline] && e.box[kBoxLineRecognition]);
  }
}

TEST_F(ConversionSetupTest, PictureNumbers) {
  ConversionSettings s;
  SetBuiltInDefaults(&s);
  constexpr uint8_t O = Method::outline, C = Method::centerline, L = Method::lineRecognition;
  const struct {
    uint8_t methods;
    int picture;
  } methods[] = {{O, 132}, {C, 133}, {L, 134}, {O | C, 135}, {O | L, 136}, {C | L, 137}, {O | C | L, 143}, {0, 0}};
  for (const auto& m : methods) {
    // uniformWeight and reverseImage are added to every row, so the expected numbers show that
    // these two flags do not change the method picture.
    s.methodFlags = static_cast<uint8_t>(m.methods | Method::uniformWeight | Method::reverseImage);
    EXPECT_EQ(MethodPicture(&s), m.picture) << int{m.methods};
  }
  // Values below the tolerance range (5) give the first picture, and values above it (32767) give
  // the last.
  EXPECT_EQ(TolerancePicture(10), 164);
  EXPECT_EQ(TolerancePicture(13), 164);
  EXPECT_EQ(TolerancePicture(14), 165);
  EXPECT_EQ(TolerancePicture(50), 173);
  EXPECT_EQ(TolerancePicture(5), 164);
  EXPECT_EQ(TolerancePicture(32767), 173);
  EXPECT_EQ(StraightToCurvedPicture(30), 179);
  EXPECT_EQ(StraightToCurvedPicture(50), 183);
  EXPECT_EQ(StraightToCurvedPicture(0), 174);
  // Thinning pictures count down as the value grows. INT32_MAX gives the same picture as 2000.
  EXPECT_EQ(ThinningPicture(0), 152);
  EXPECT_EQ(ThinningPicture(300), 151);   // 3 steps
  EXPECT_EQ(ThinningPicture(250), 151);   // 2.5 rounds to 3 steps
  EXPECT_EQ(ThinningPicture(2000), 146);
  EXPECT_EQ(ThinningPicture(2147483647), 146);
}

TEST_F(ConversionSetupTest, SlidersMapValuesToTheTrackAndBack) {
  SliderRange noise = SetupSliderRange(kSetupNoise);
  EXPECT_EQ(noise.min, 1);
  EXPECT_EQ(noise.max, 80);
  SliderRange thinning = SetupSliderRange(kSetupThinning);
  EXPECT_EQ(thinning.min, 0);
  EXPECT_EQ(thinning.max, 20);
  SliderRange tolerance = SetupSliderRange(kSetupTolerance);
  EXPECT_EQ(tolerance.min, 10);
  EXPECT_EQ(tolerance.max, 50);

  // With a 160-pixel track over the tolerance range 10 to 50, each unit is 4 pixels, so 30 sits at
  // (30 - 10) * 4 = 80.
  EXPECT_EQ(SliderPointerOffset(10, tolerance, 160), 0);
  EXPECT_EQ(SliderPointerOffset(30, tolerance, 160), 80);
  EXPECT_EQ(SliderPointerOffset(50, tolerance, 160), 160);
  EXPECT_EQ(SliderPointerOffset(90, tolerance, 160), 160) << "a value beyond the range sits at the end";
  // Positions before or past the track give the range's ends.
  EXPECT_EQ(SliderValueAt(-7, tolerance, 160), 10);
  EXPECT_EQ(SliderValueAt(80, tolerance, 160), 30);
  EXPECT_EQ(SliderValueAt(500, tolerance, 160), 50);
  // For every noise value, on a 158-pixel track that does not divide evenly into the range, the
  // pixel just past the value's pointer still reads back the same value.
  for (int v = noise.min; v <= noise.max; ++v)
    EXPECT_EQ(SliderValueAt(SliderPointerOffset(v, noise, 158) + 1, noise, 158), v) << v;

  // A drag writes whole pixels or steps, and tenths; the slider shows the
  // whole part of a typed value.
  DragSetupSlider(kSetupNoise, 12);
  // A drag to 12 is stored times 100 as 1200.
  EXPECT_EQ(+gConvSettingsEdit->noiseSuppression, 1200);
  DragSetupSlider(kSetupTolerance, 42);
  EXPECT_EQ(+gConvSettingsEdit->tolerance, 42);
  TypeSetupField(kSetupThinning, "2.75", '.');
  // 2.75 is stored as 275, and the slider shows 2 by truncating. ThinningPicture, by contrast,
  // rounds 250 up to 3 steps.
  EXPECT_EQ(SetupSliderValue(gConvSettingsEdit, kSetupThinning), 2);
}

TEST_F(ConversionSetupTest, TurningOnATwoColorOptionWhilePosterizingAsksFirst) {
  OpenConversionSetup();
  gConvSettingsEdit->optionFlags |= Option::posterize;
  // A nonzero return is the id of the question to ask; 0 means the change was made without asking.
  EXPECT_EQ(ToggleSetupBox(kBoxCenterline, true), kStrTurnOffPosterization);
  EXPECT_FALSE(gConvSettingsEdit->methodFlags & Method::centerline) << "nothing changes before the answer";
  // Answering no leaves both the method and posterize as they were.
  AnswerPosterizationQuestion(kBoxCenterline, false);
  EXPECT_FALSE(gConvSettingsEdit->methodFlags & Method::centerline);
  EXPECT_TRUE(gConvSettingsEdit->optionFlags & Option::posterize);
  // Answering yes applies the box and turns posterize off together.
  AnswerPosterizationQuestion(kBoxCenterline, true);
  EXPECT_TRUE(gConvSettingsEdit->methodFlags & Method::centerline);
  EXPECT_FALSE(gConvSettingsEdit->optionFlags & Option::posterize);

  // Outline, Interactive Thinning and turning a box off never ask.
  gConvSettingsEdit->optionFlags |= Option::posterize;
  EXPECT_EQ(ToggleSetupBox(kBoxOutline, false), 0);
  EXPECT_EQ(ToggleSetupBox(kBoxInteractiveThinning, true), 0);
  EXPECT_EQ(ToggleSetupBox(kBoxCenterline, false), 0);
  EXPECT_EQ(ToggleSetupBox(kBoxSeparateShapes, true), kStrTurnOffPosterization);
  EXPECT_EQ(ToggleSetupBox(kBoxWhiteLines, true), kStrTurnOffPosterization);
  // The two boxes that asked were not applied while their question went unanswered, so posterize
  // is still on below.
  EXPECT_EQ(gConvSettingsEdit->methodFlags & (Method::outline | Method::centerline), 0);
  EXPECT_TRUE(gConvSettingsEdit->optionFlags & Option::interactiveThinning);
  EXPECT_TRUE(gConvSettingsEdit->optionFlags & Option::posterize);
}

TEST_F(ConversionSetupTest, DefaultsResetTheDialogsGroupsOnly) {
  OpenConversionSetup();
  ConversionSettings* s = gConvSettingsEdit;
  // Each setting is given a non-default value so the test can see which ones Defaults resets.
  s->methodFlags = Method::centerline | Method::reverseImage | Method::contrast;
  s->optionFlags = Option::whiteLines | Option::posterize;
  s->tolerance = 45;
  s->straightToCurved = 12;
  s->lineType = 2;
  s->noiseSuppression = 100;
  s->complexity = 7;
  ConversionSetupDefaults();
  // Centerline and reverse image are replaced by the default methods, while contrast survives the
  // reset.
  EXPECT_EQ(s->methodFlags, Method::outline | Method::uniformWeight | Method::contrast);
  EXPECT_EQ(s->optionFlags, Option::posterize) << "the color group stays";
  EXPECT_EQ(+s->tolerance, 30);
  EXPECT_EQ(+s->straightToCurved, 30);
  EXPECT_EQ(+s->lineType, 0);
  EXPECT_EQ(+s->noiseSuppression, 800);
  // Complexity keeps its value, so Defaults leaves it alone.
  EXPECT_EQ(+s->complexity, 7);
}

TEST_F(ConversionSetupTest, OKChecksTheUsedValuesInOrder) {
  struct Case {
    uint8_t methods;
    const char* noise;
    const char* thinning;
    const char* tolerance;
    const char* curved;
    const char* weight;
    int message;  // 0: committed
    // The field that was reported and corrected, or -1 when the failure is not about one field.
    int field;
    int32_t fixed;  // the field's value afterwards
  };
  constexpr uint8_t O = Method::outline, C = Method::centerline, L = Method::lineRecognition;
  // The checks run in order and stop at the first failure, which is corrected to its nearest
  // limit. In the first row noise and tolerance are both out of range, and noise is reported.
  // Noise "0" becomes the minimum 1 (stored as 100). Tolerance "7" (70) becomes 50, and weight
  // "12.5" (1250) becomes 1200. A field a method does not use is not checked; for example,
  // thinning "30" passes with Outline alone.
  const Case cases[] = {
      {O, "0", "30", "0.5", "9", "20", kStrNoiseSuppressionRange, kSetupNoise, 100},
      {O, "81", "30", "0.5", "9", "20", kStrNoiseSuppressionRange, kSetupNoise, 8000},
      {O, "8", "30", "0.5", "9", "20", kStrToleranceRange, kSetupTolerance, 10},
      {O, "8", "30", "7", "9", "20", kStrToleranceRange, kSetupTolerance, 50},
      {O, "8", "30", "3", "9", "20", kStrStraightToCurvedRange, kSetupStraightToCurved, 50},
      {O, "8", "30", "3", "3", "20", 0, -1, 0},  // thinning and weight unused
      {O | L, "8", "30", "3", "3", "20", kStrLineThinningRange, kSetupThinning, 2000},
      {C, "0", "2", "3", "3", "12.5", kStrLineWeightRange, kSetupWeight, 1200},
      // Only Line recognition: noise and tolerance are not checked, the weight is.
      {L, "0", "99", "0", "0", "13", kStrLineWeightRange, kSetupWeight, 1200},
      {L, "0", "99", "0", "0", "1", 0, -1, 0},
      {0, "8", "3", "3", "3", "1", kStrNoMethodSelected, -1, 0},
  };
  for (const Case& c : cases) {
    // Both copies start each case from the built-in defaults, so the committed values checked
    // below are known.
    SetBuiltInDefaults(gConvSettings);
    OpenConversionSetup();
    // uniformWeight is added to every case; in the enabling cases the weight field is enabled only
    // with it.
    gConvSettingsEdit->methodFlags = static_cast<uint8_t>(c.methods | Method::uniformWeight);
    const char* typed[kSetupFieldCount] = {c.noise, c.thinning, c.tolerance, c.curved, c.weight};
    for (int f = 0; f < kSetupFieldCount; ++f) TypeSetupField(f, typed[f], '.');
    // With the flag cleared first, the checks below show whether this OK set it.
    gDocument->Clear(Flag::settingsChanged);
    SetupResult r = ConversionSetupOK();
    SCOPED_TRACE(std::string(c.noise) + " " + c.tolerance + " methods " + std::to_string(c.methods));
    if (c.message == 0) {
      EXPECT_TRUE(r.status.ok());
      EXPECT_TRUE(gDocument->Test(Flag::settingsChanged));
      // A successful OK copies the whole working copy into the committed settings, byte for byte.
      EXPECT_EQ(memcmp(gConvSettings, gConvSettingsEdit, sizeof *gConvSettings), 0);
      // Unused values out of range are committed at their nearest limit.
      EXPECT_EQ(ApplySettingRanges(gConvSettings), 0);
      continue;
    }
    EXPECT_EQ(r.status.kind, kStatusFailed);
    EXPECT_EQ(r.status.message, c.message);
    EXPECT_EQ(r.field, c.field);
    if (c.field >= 0) {
      // The working copy already holds the corrected value, ready to be shown in the field.
      EXPECT_EQ(SetupFieldValue(gConvSettingsEdit, c.field), c.fixed);
    }
    EXPECT_FALSE(gDocument->Test(Flag::settingsChanged));
    // A failed OK leaves the committed settings at the defaults set at the top of the loop.
    EXPECT_EQ(gConvSettings->methodFlags, Method::outline | Method::uniformWeight) << "nothing committed";
    EXPECT_EQ(+gConvSettings->noiseSuppression, 800);
  }
}

// Typing, toggling a box and choosing a line type all change only gConvSettingsEdit. gConvSettings
// keeps its values until OK.
TEST_F(ConversionSetupTest, EditsStayInTheWorkingCopyUntilOK) {
  OpenConversionSetup();
  TypeSetupField(kSetupNoise, "12", '.');
  ToggleSetupBox(kBoxCenterline, true);
  SetSetupLineType(2);
  EXPECT_EQ(+gConvSettings->noiseSuppression, 800);
  EXPECT_FALSE(gConvSettings->methodFlags & Method::centerline);
  EXPECT_EQ(+gConvSettings->lineType, 0);
  // Cancel is just not calling OK; opening again starts from the committed.
  OpenConversionSetup();
  // Reopening copies the committed settings over the abandoned edits.
  EXPECT_EQ(+gConvSettingsEdit->noiseSuppression, 800);
  EXPECT_EQ(+gConvSettingsEdit->lineType, 0);
}

}  // namespace
