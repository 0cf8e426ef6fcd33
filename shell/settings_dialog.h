// The Settings dialog as a model: the named presets with, while the current
// settings are unsaved, an extra unnamed last entry for them; Create, Delete,
// renaming as typed, OK and Cancel with the rules of the presets list
// (shell/prefs.h), and the summary of an entry's settings. The window
// (gui/dialogs) shows the entries and calls these functions.
#pragma once

#include <string>
#include <vector>

#include "core/status.h"
#include "engine/settings.h"

struct SettingsDialogState {
  std::vector<ConversionSettings> saved;  // the presets as they were at opening (Cancel)
  bool extra = false;                     // the unsaved current settings are listed last
};

// Opening: keeps the presets for Cancel. Unsaved settings (`settingsChanged`)
// while 500 presets exist show message 305 and are no longer offered.
void SettingsDialogOpen(SettingsDialogState* d);
int SettingsEntryCount(const SettingsDialogState& d);
bool SettingsEntryIsExtra(const SettingsDialogState& d, int index);
// The entry's name ("" for the extra entry) and settings; nullptr outside.
const char* SettingsEntryName(const SettingsDialogState& d, int index);
const ConversionSettings* SettingsEntrySettings(const SettingsDialogState& d, int index);
// The entry to select at opening: the extra entry, else the preset named as
// the current settings, else -1.
int SettingsInitialSelection(const SettingsDialogState& d);

// Create: after the name check, a new preset holding the current settings
// under `name`; the extra entry goes. Its index in `*created` (-1 when
// refused, the message shown).
Status SettingsCreate(SettingsDialogState* d, const char* name, int* created);
// Delete: "Defaults" is refused (message 252); the extra entry is dropped
// (the current settings are then no longer marked unsaved).
Status SettingsDelete(SettingsDialogState* d, int index);
// The name box changed while `index` is selected: a preset is renamed at
// once; "Defaults" is refused (message 254), and the box is to show it
// again. The extra entry has no name to change.
Status SettingsRename(SettingsDialogState* d, int index, const char* name);
// OK with `index` selected (-1: none) and `name` in the name box. Done when
// the dialog closes: the selected preset (the extra entry stored first under
// `name`) becomes the current settings and they are no longer marked
// unsaved. Failed after a name message (the name box is to be selected).
Status SettingsOK(SettingsDialogState* d, int index, const char* name);
// Cancel: the presets as they were at opening.
void SettingsCancel(SettingsDialogState* d);

// The read-only summary of a preset: its conversion settings and its
// color/grayscale setup, one line each, decimals with the system's
// separator.
std::string SettingsSummary(const ConversionSettings* s);
