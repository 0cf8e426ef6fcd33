// The small preference dialogs as models over the records: General
// Preferences, Scratch Disk, Plug-ins and Draw Options. Each works on the
// working copy gPrefsEdit (copied from gPrefs when it opens) and commits it
// with CommitPrefsEdit on OK; Cancel just drops the working copy. The windows
// (gui/dialogs) only show these values and call these functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/status.h"

// Every dialog that edits the preferences starts from the committed record.
void BeginPrefsEdit();
// OK: the working copy becomes the preferences.
void CommitPrefsEdit();

// ---------------------------------------------------------------------------
// General Preferences: four check boxes over preference flags.
struct PrefCheckBox {
  int label;          // string id; '&' marks the mnemonic
  uint8_t flagsByte;  // 0: flags0, 1: flags1
  uint8_t mask;
};
inline constexpr int kGeneralPrefsBoxCount = 5;
extern const PrefCheckBox kGeneralPrefsBoxes[kGeneralPrefsBoxCount];
bool PrefBoxChecked(const PrefCheckBox& box);  // in gPrefsEdit
// Sets the flag in gPrefsEdit. Turning "Save Dialog Box and Window
// Positions" on asks whether to keep the positions stored so far (No resets
// them, with a message).
void SetPrefBox(const PrefCheckBox& box, bool on);
// The largest gray or color image opened, in megapixels, in gPrefsEdit; a
// value outside 1..1073 is brought into that range.
int32_t MaxMegapixelsEdit();
void SetMaxMegapixelsEdit(int32_t megapixels);

// ---------------------------------------------------------------------------
// Scratch Disk: the places offered (each ends with the separator) with the
// current scratch folder among them, and the choice.
struct ScratchChoices {
  std::vector<std::string> folders;
  int current;  // index of gPrefsEdit's scratch folder
};
ScratchChoices ScratchDiskChoices();
// Stores a folder as the scratch folder of gPrefsEdit; Failed when it does
// not fit the record's field (nothing changes then).
Status ChooseScratchFolder(const char* folder);

// ---------------------------------------------------------------------------
// Plug-ins: the folder picked is kept in the document record and marked
// changed, so that the preferences take it at exit; the Acquire menu of this
// run keeps the folder it was built from. A separator is added when `folder`
// does not end with one. Failed with message 1900 when the name does not fit.
Status SetPluginFolder(const char* folder);
// The folder the Plug-ins dialog opens in: the one picked, else the
// program's own folder.
const char* PluginDialogFolder();

// ---------------------------------------------------------------------------
// Draw Options: the five thickness buttons (0 to 4) of the pencil, eraser
// and line; button k shows a bar 2 (k + 1) pixels thick.
inline constexpr int kDrawThicknessCount = 5;
inline constexpr int kDrawThicknessDefault = 4;
inline int DrawBarPixels(int button) { return 2 * (button + 1); }
void SetDrawThickness(int button);  // in gPrefsEdit, limited to 0..4

// ---------------------------------------------------------------------------
// Magic Wand Options: the wand's tolerance (slider "Tight" 0 to "Loose" 255
// with its edit box) and "Expand Spread", in gPrefsEdit.
inline constexpr int kWandToleranceMax = 255;
inline constexpr int kWandToleranceDefault = 32;
// The value the edit box's text stands for: its digits up to the first other
// character (a leading minus kept), so that the slider follows the typing.
// No digits read as 0; values far out of range saturate.
int WandToleranceFromText(const char* text);
void SetWandToleranceEdit(int value);  // limited to 0..255
bool ExpandSpreadEdit();
void SetExpandSpreadEdit(bool on);
// Defaults: tolerance 32, Expand Spread on.
void WandOptionsDefaults();
// OK: the edit box's text. A value in range is stored and the working copy
// committed (Done). One out of range is brought to the nearest end, stored in
// the working copy and put in `shown`, and nothing is committed: Failed with
// the message that tells so (the dialog stays open).
Status AcceptWandOptions(const char* text, int* shown);
