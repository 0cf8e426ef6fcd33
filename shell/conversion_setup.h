// The Conversion Setup dialog's logic without its window: which controls
// are enabled for the chosen methods, the illustration shown for the methods
// and for each accuracy value, reading and showing the typed values, the
// sliders' ranges, the posterization question, Defaults and OK with its
// range checks. It works on gConvSettingsEdit (copied from gConvSettings when
// the dialog opens) and commits it to gConvSettings only on a successful OK.
// It shows nothing itself: it says which message to show or which question
// to ask, and the window does.
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"
#include "engine/settings.h"

// The typed fields, in the order OK checks them.
enum SetupField : int {
  kSetupNoise = 0,         // Noise Suppression, pixels x 100
  kSetupThinning,          // Line Thinning, steps x 100
  kSetupTolerance,         // Tolerance x 10
  kSetupStraightToCurved,  // Straight to Curved x 10
  kSetupWeight,            // Uniform Line Weight, points x 100
  kSetupFieldCount
};

struct SetupFieldInfo {
  uint16_t offset;     // of the field in ConversionSettings; its range is in kSettingRanges
  int16_t scale;       // 100 or 10: the typed number times this is the stored value
  int16_t sliderUnit;  // slider value = stored value / sliderUnit; 0: the field has no slider
  int message;         // the range message of OK's check
};
extern const SetupFieldInfo kSetupFields[kSetupFieldCount];

int32_t SetupFieldValue(const ConversionSettings* s, int field);
// Stores a value, limited to what the field's type holds (a 16-bit field
// takes at most 32767).
void SetSetupFieldValue(ConversionSettings* s, int field, int32_t value);
// The text a field shows for the value it holds.
std::string SetupFieldText(const ConversionSettings* s, int field, char separator);

// Reading a typed field. The first decimal separator reads as the point;
// every other character that is not a digit or a point is dropped, and so
// are spaces. `value` is the number read (what the text starts with, 0 for
// none) times the field's scale plus 0.5, truncated. When something was
// dropped, `cleaned` is true and the field is to show `text` with the caret
// at `caret`, where the first character was dropped.
struct SetupFieldRead {
  int32_t value;
  bool cleaned;
  std::string text;
  int caret;
};
SetupFieldRead ReadSetupField(const char* typed, char separator, int scale);
// Reads a typed field into gConvSettingsEdit.
SetupFieldRead TypeSetupField(int field, const char* typed, char separator);

// The check boxes.
enum SetupBox : int {
  kBoxOutline = 0,
  kBoxCenterline,
  kBoxLineRecognition,
  kBoxWhiteLines,
  kBoxUniformWeight,
  kBoxReverseImage,
  kBoxSeparateShapes,
  kBoxInteractiveThinning,
  kBoxRefineCurves,
  kSetupBoxCount
};
bool SetupBoxChecked(const ConversionSettings* s, int box);

// What is enabled for the settings as they stand.
struct SetupEnabling {
  bool field[kSetupFieldCount];  // the field with its slider, labels and picture
  bool box[kSetupBoxCount];
  bool lineType;  // the three line-type buttons
};
SetupEnabling SetupEnable(const ConversionSettings* s);

// The illustrations, by picture number: the methods (132 to 137, 143; 0 for
// no method), the tolerance (164 to 173), straight-to-curved (174 to 183) and
// line thinning (146 to 152, fewer steps the higher the number).
inline constexpr int kNoPicture = 0;
int MethodPicture(const ConversionSettings* s);
int TolerancePicture(int tolerance);
int StraightToCurvedPicture(int straightToCurved);
int ThinningPicture(int32_t lineThinning);

// The sliders (their geometry is in engine/settings.h).
// The range of a field's slider (from the field's range in kSettingRanges).
SliderRange SetupSliderRange(int field);
// The slider value a field's value shows: its whole part for noise and
// thinning, tenths for the tolerances; kept on the track.
int SetupSliderValue(const ConversionSettings* s, int field);
// A drag of a field's slider: the field takes the slider's value (a whole
// number for noise and thinning, tenths for the tolerances).
void DragSetupSlider(int field, int sliderValue);

// Opening: the working copy starts as the committed settings.
void OpenConversionSetup();

// Turning a check box on or off. Turning on a box that only a two-color
// conversion uses while posterization is on changes nothing and returns
// kStrTurnOffPosterization: the window asks it (OK/Cancel) and calls
// AnswerPosterizationQuestion. Otherwise the flag changes and 0 is returned.
int ToggleSetupBox(int box, bool on);
// The answer to that question: OK turns posterization off and the box on;
// Cancel leaves both.
void AnswerPosterizationQuestion(int box, bool ok);
// One of the line-type buttons (0 curved and straight, 1 curved only, 2
// straight only).
void SetSetupLineType(int lineType);

// "Defaults": the method group, the tolerance, and straight-to-curved with
// the line type at their defaults.
void ConversionSetupDefaults();

// "OK": Failed with kStrNoMethodSelected when no method is chosen; else the
// values the chosen methods use are checked in order, and the first out of
// range is brought to its nearest limit in gConvSettingsEdit and returned,
// Failed with its message and `field` naming it (the window shows the new
// value and the message and focuses the field). Done when the settings were
// committed (settingsChanged set).
struct SetupResult {
  Status status;
  int field;  // the field to focus; -1 none
};
SetupResult ConversionSetupOK();
