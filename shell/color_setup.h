// The Color/Grayscale Setup dialog's logic without its window: which
// controls are enabled in each posterization mode, what the "Maximum # of
// colors:" box shows, the range checks of the typed values with their
// messages, Defaults, Preview and OK. A window keeps a ColorSetupState for as
// long as it is open, shows gConvSettingsEdit through it and calls these
// functions; they work on gConvSettingsEdit and commit it to gConvSettings
// only on a successful OK.
#pragma once

#include <cstdint>

#include "core/status.h"
#include "engine/settings.h"

// What the dialog needs to know about the open document.
struct ColorSetupContext {
  bool grayImage;  // the open image has one sample per pixel
  bool multiBit;   // an image of more than one bit per sample is open
  bool artShown;   // there are paths
};
// The context of the document that is open now.
ColorSetupContext CurrentColorSetupContext();

// The boxes whose typed value is range-checked, in the order OK checks them.
enum ColorField : int {
  kFieldComplexity = 0,
  kFieldMaxColors,
  kFieldThreshold,
  kFieldContrast,
  kFieldBoost,
  kColorFieldCount
};

// The range of a box's slider (Complexity, Threshold and Contrast have one):
// the range its typed value is checked against.
SliderRange ColorSliderRange(int field);

// The state of one opening of the dialog.
struct ColorSetupState {
  int32_t typed[kColorFieldCount];  // what each box holds
  bool previewNoteShown;            // the false-color note is shown once per opening
  bool previewShown;                // the image shows a preview of the separation
};

// Which controls are enabled (and whether "Use Custom Colors" is one of the
// list's items).
struct ColorSetupEnabling {
  bool customItem;         // "Use Custom Colors" is offered
  bool thresholdChoice;    // the "Threshold"/"Contrast" choice
  bool thresholdBox;       // Threshold percent box and slider
  bool contrastBox;        // Contrast percent box and slider, and "Boost"
  bool boostBox;           // Boost percent box
  bool complexity;         // Complexity box and slider, "Reduce detail"
  bool averaging;          // "Color averaging"
  bool adaptive;           // "Adaptive palette"
  bool maxColors;          // "Maximum # of colors:" box
  bool addNewColors;       // "Add new colors to custom color list"
  bool customOptions;      // "Tagged colors only", "Generate tints"
  bool preview;            // "Preview"
};
ColorSetupEnabling ColorSetupEnable(const ConversionSettings* s, const ColorSetupContext& ctx);

// What the "Maximum # of colors:" box shows: maxColors in Limited Colors;
// in Use Custom Colors the number of colors a conversion can use (tagged
// or all custom colors, times 10 with tints); -1 (empty) otherwise.
int MaxColorsShown(const ConversionSettings* s, const ColorSetupContext& ctx);

// Opening: gConvSettingsEdit becomes the committed settings and the boxes
// show it (a maxColors of 0 reads as 16).
void OpenColorSetup(ColorSetupState* state);

// The result of a range check: 0, or the message for the window to show;
// the field to focus.
struct ColorFieldCheck {
  int message;
  int field;
};
// Checks one box (on leaving it): a value out of range is replaced by the
// nearest limit, in the box and in gConvSettingsEdit, and its message is
// returned. A value in range is stored.
ColorFieldCheck CheckColorField(ColorSetupState* state, int field);
// Checks every box in order; stops at the first one out of range.
ColorFieldCheck CheckColorFields(ColorSetupState* state);

// "Defaults": the color group at its built-in defaults; the boxes follow.
void ColorSetupDefaults(ColorSetupState* state);

// What a button of the dialog leads to. Nothing here shows a message: the
// window shows `status` (a range message, with `field` the box to focus; a
// memory failure; or the false-color note as the notice of a success) and,
// when `question` is set, asks it (Yes/No) and gives the answer to
// ColorSetupAnswer.
struct ColorSetupResult {
  Status status;
  int field = -1;    // the box in error, -1 none
  int question = 0;  // the message to ask, 0 none
};

// "Preview": checks the boxes, commits a pending Levels change (the
// separation reads the samples as Convert will), then separates the image
// with the edited settings for display (the black-and-white bitmap, or the
// false-color palette); with posterization on the result carries the note
// 1007 once per opening. Failed when a box was out of range, memory was
// short or the preview is not available.
ColorSetupResult ColorSetupPreview(ColorSetupState* state, const ColorSetupContext& ctx);

// "OK": checks the boxes; with posterization on and a method that only a
// two-color conversion can use (Centerline, Line recognition, Reverse Image,
// White Lines), the result asks message 1011 and the dialog stays.
// Otherwise the settings are committed (settingsChanged is set) and the
// result is Done: the dialog closes.
ColorSetupResult ColorSetupOK(ColorSetupState* state, const ColorSetupContext& ctx);
// The answer to message 1011: Yes turns those methods off and Outline on;
// No turns posterization off, refreshes the image and runs the preview
// again when one is shown. Either way the dialog stays; the result is that
// of the preview run again (Done when none was).
ColorSetupResult ColorSetupAnswer(ColorSetupState* state, const ColorSetupContext& ctx, bool yes);

// The dialog closes (OK or Cancel): a preview it showed is taken away.
void CloseColorSetup(ColorSetupState* state);
