/*
 * Backs the Settings dialog with the presets list and the global current settings. Opening copies
 * every preset into the state's saved vector, and Cancel empties the list and re-adds that copy,
 * so Create, Delete and Rename take effect at once and only Cancel undoes them. While the
 * settingsChanged flag is set at opening, the current settings are listed as an extra entry whose
 * index equals PresetCount(), and every function taking an index checks for it first. OK stores
 * that entry as a preset if needed, copies the chosen preset into both gConvSettings and
 * gConvSettingsEdit, and clears the flag.
 */
#include "shell/settings_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/records.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "shell/prefs.h"

void SettingsDialogOpen(SettingsDialogState* d) {
  d->saved.clear();
  for (int i = 0; i < PresetCount(); ++i) d->saved.push_back(*PresetAt(i));
  // At the limit the unsaved settings could not be stored as a preset, so the flag is cleared
  // after the warning and the extra entry is not offered below.
  if (gDocument->Test(Flag::settingsChanged) && PresetCount() >= kMaxPresets) {
    ShowWarning(kStrPresetLimit);
    gDocument->Clear(Flag::settingsChanged);
  }
  d->extra = gDocument->Test(Flag::settingsChanged);
}

// With three presets and unsaved settings this gives 4, and index 3 is the extra entry.
int SettingsEntryCount(const SettingsDialogState& d) { return PresetCount() + (d.extra ? 1 : 0); }

bool SettingsEntryIsExtra(const SettingsDialogState& d, int index) { return d.extra && index == PresetCount(); }

const char* SettingsEntryName(const SettingsDialogState& d, int index) {
  // The extra entry has no name of its own, so "" is returned rather than the current settings'
  // name.
  if (SettingsEntryIsExtra(d, index)) return "";
  const ConversionSettings* p = PresetAt(index);
  // An index that PresetAt does not resolve yields nullptr.
  return p ? p->name : nullptr;
}

const ConversionSettings* SettingsEntrySettings(const SettingsDialogState& d, int index) {
  // The extra entry shows the live global settings, not a stored preset.
  return SettingsEntryIsExtra(d, index) ? gConvSettings : PresetAt(index);
}

int SettingsInitialSelection(const SettingsDialogState& d) {
  if (d.extra) return PresetCount();
  return FindPreset(gConvSettings->name);
}

namespace {

// A preset of the current settings under `name` (its name field cleared
// first), its index in `*index`; Failed when it could not be added (message
// shown).
Status AddCurrentAs(const char* name, int* index) {
  ConversionSettings entry = *gConvSettings;
  // Zeroing the whole field and then copying at most size minus one bytes leaves the name
  // terminated even for a too-long name, with nothing of the old name left behind.
  memset(entry.name, 0, sizeof entry.name);
  strncpy(entry.name, name, sizeof entry.name - 1);
  ConversionSettings* added;
  // The pointer output is not used; the new preset is taken to be the last one, at PresetCount() -
  // 1.
  Status status = AddPreset(&entry, &added);
  *index = status.ok() ? PresetCount() - 1 : -1;
  return status;
}

}  // namespace

Status SettingsCreate(SettingsDialogState* d, const char* name, int* created) {
  *created = -1;
  // -1 because the new preset has no index in the list yet.
  if (Status named = CheckPresetName(name, -1); !named.ok()) return named;
  int index;
  if (Status added = AddCurrentAs(name, &index); !added.ok()) return added;
  // The current settings are now stored, so they are no longer unsaved. When the extra entry was
  // listed, the appended preset lands on the index it had.
  gDocument->Clear(Flag::settingsChanged);
  d->extra = false;
  *created = index;
  return Done();
}

Status SettingsDelete(SettingsDialogState* d, int index) {
  // Deleting the extra entry removes no preset; it only drops the unsaved mark.
  if (SettingsEntryIsExtra(*d, index)) {
    d->extra = false;
    gDocument->Clear(Flag::settingsChanged);
    return Done();
  }
  return DeletePreset(index);
}

Status SettingsRename(SettingsDialogState* d, int index, const char* name) {
  // Returns Done and changes nothing.
  if (SettingsEntryIsExtra(*d, index)) return Done();
  return RenamePreset(index, name);
}

Status SettingsOK(SettingsDialogState* d, int index, const char* name) {
  // With no entry selected (-1) or an index outside the list, nothing is copied, but the dialog
  // still closes below.
  if (index >= 0 && index < SettingsEntryCount(*d)) {
    bool extra = SettingsEntryIsExtra(*d, index);
    // Passes the selected preset's own index for an existing entry and -1 for the extra one, which
    // is not yet in the list.
    if (Status named = CheckPresetName(name, extra ? -1 : index); !named.ok()) return named;
    if (extra) {
      // AddCurrentAs overwrites index with the new preset's index, so PresetAt below reads the
      // stored copy.
      if (Status added = AddCurrentAs(name, &index); !added.ok()) return added;
      d->extra = false;
    }
    *gConvSettings = *PresetAt(index);
    *gConvSettingsEdit = *gConvSettings;
  }
  d->saved.clear();
  // The flag is cleared even when no entry was selected.
  gDocument->Clear(Flag::settingsChanged);
  return Done();
}

void SettingsCancel(SettingsDialogState* d) {
  // The list is emptied and rebuilt in the saved order, which undoes every Create, Delete and
  // Rename made while the dialog was open.
  ClearPresets();
  for (const ConversionSettings& p : d->saved) {
    ConversionSettings* added;
    AddPreset(&p, &added);
  }
  d->saved.clear();
}

namespace {

// A scaled value as the setup dialogs show it.
std::string Scaled(int32_t value, int scale) { return FormatScaled(value, scale, UserDecimalSeparator()); }

// The names of the bits that are set, joined by ", "; "None" for none.
struct NamedBit {
  bool on;
  const char* name;
};
template <size_t N>
std::string Names(const NamedBit (&bits)[N]) {
  std::string text;
  for (const NamedBit& b : bits)
    if (b.on) text += (text.empty() ? "" : ", ") + std::string(b.name);
  return text.empty() ? "None" : text;
}

}  // namespace

std::string SettingsSummary(const ConversionSettings* s) {
  const NamedBit methods[] = {{(s->methodFlags & Method::outline) != 0, "Outline"},
                              {(s->methodFlags & Method::centerline) != 0, "Centerline"},
                              {(s->methodFlags & Method::lineRecognition) != 0, "Line Recognition"}};
  // Reverse Image is read from methodFlags, although it is listed among the options.
  const NamedBit options[] = {
      {(s->optionFlags & Option::whiteLines) != 0, "White Lines"},
      {(s->methodFlags & Method::reverseImage) != 0, "Reverse Image"},
      {(s->optionFlags & Option::separateShapes) != 0, "Separate Shapes"},
      {(s->optionFlags & Option::interactiveThinning) != 0, "Interactive Thinning"},
      {(s->fitFlags & FitOption::refineCurves) != 0, "Refine Curves"},
  };
  static const char* const kLineTypes[] = {"Curved and Straight", "Curved Only", "Straight Only"};
  static const char* const kNoise[] = {"None", "Medium", "Maximum"};
  // An out-of-range lineType leaves nothing after "Lines: "; the noise value is handled the same
  // way.
  const char* lineType = s->lineType >= 0 && s->lineType <= 2 ? kLineTypes[s->lineType] : "";
  const char* noise = s->noiseReduction >= 0 && s->noiseReduction <= 2 ? kNoise[s->noiseReduction] : "";

  std::string text;
  text += "Methods: " + Names(methods) + "\n";
  // Noise suppression, line thinning and line weight are stored at scale 100, while tolerance and
  // straight-to-curved are stored at scale 10.
  text += "Noise Suppression: " + Scaled(s->noiseSuppression, 100) + "\n";
  text += "Line Thinning: " + Scaled(s->lineThinning, 100) + "\n";
  text += "Tolerance: " + Scaled(s->tolerance, 10) + "\n";
  text += "Straight to Curved: " + Scaled(s->straightToCurved, 10) + "\n";
  text += std::string("Lines: ") + lineType + "\n";
  text += "Uniform Line Weight: " +
          ((s->methodFlags & Method::uniformWeight) ? Scaled(s->lineWeight, 100) + " pt." : std::string("Off")) + "\n";
  text += "Options: " + Names(options) + "\n";
  // Without posterize, the black-and-white setup shows Contrast (plus Boost when its bit is set)
  // or Threshold. With posterize, it shows the color mode, where custom colors win over limited
  // colors.
  if (!(s->optionFlags & Option::posterize)) {
    text += "Posterization: Black & White Only\n";
    if (s->methodFlags & Method::contrast)
      text += "Contrast: " + std::to_string(s->contrast) + "%" +
              ((s->methodFlags & Method::boost) ? ", Boost: " + std::to_string(s->boost) + "%"
                                                : std::string()) +
              "\n";
    else
      text += "Threshold: " + std::to_string(s->threshold) + "%\n";
  } else {
    const char* mode = (s->optionFlags & Option::useCustomColors) ? "Use Custom Colors"
                       : (s->methodFlags & Method::limitedColors) ? "Limited Colors"
                                                                   : "Unlimited Colors";
    text += std::string("Posterization: ") + mode + "\n";
    // The color count is shown only for the Limited Colors mode chosen above.
    if ((s->methodFlags & Method::limitedColors) && !(s->optionFlags & Option::useCustomColors))
      text += "Maximum # of Colors: " + std::to_string(s->maxColors) + "\n";
    text += "Complexity: " + std::to_string(s->complexity) + "\n";
  }
  // The last line has no trailing newline.
  text += std::string("Noise Reduction: ") + noise;
  return text;
}
