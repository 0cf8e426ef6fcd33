/*
 * Edits the preferences through the working copy gPrefsEdit: BeginPrefsEdit copies gPrefs into it,
 * the setters here change it, and CommitPrefsEdit writes it back. Check boxes are described by a
 * table that names a flags byte and a mask. Numeric options are clamped as they are set, and the
 * Magic Wand options commit only a tolerance within range. The plugin folder is stored on the
 * document directly rather than in the working copy.
 */
#include "shell/option_dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/sample_store.h"
#include "shell/document.h"
#include "shell/prefs.h"

void BeginPrefsEdit() { *gPrefsEdit = *gPrefs; }

void CommitPrefsEdit() { *gPrefs = *gPrefsEdit; }

// Each entry gives the label string, the flags byte (0 for flags0, 1 for flags1) and the mask
// within that byte.
const PrefCheckBox kGeneralPrefsBoxes[kGeneralPrefsBoxCount] = {
    {kStrBeepAfterConversions, 0, PrefFlag::beepAfterConvert},
    {kStrRestoreSelectedSettings, 0, PrefFlag::restoreSettings},
    {kStrSavePositions, 1, PrefFlag::savePositions},
    {kStrEliminateHiddenPaths, 1, PrefFlag::eliminateHidden},
    {kStrPrintColors, 1, PrefFlag::printColors},
};

namespace {
uint8_t& FlagsOf(PrefsRecord* r, const PrefCheckBox& box) { return box.flagsByte ? r->flags1 : r->flags0; }
}  // namespace

bool PrefBoxChecked(const PrefCheckBox& box) { return (FlagsOf(gPrefsEdit, box) & box.mask) != 0; }

void SetPrefBox(const PrefCheckBox& box, bool on) {
  // XOR flips the bit, so it is applied only when the state differs; turning savePositions on also
  // asks whether to keep positions.
  if (PrefBoxChecked(box) == on) return;
  FlagsOf(gPrefsEdit, box) ^= box.mask;
  if (on && box.flagsByte == 1 && box.mask == PrefFlag::savePositions) AskKeepPositions();
}

int32_t MaxMegapixelsEdit() {
  int32_t m = gPrefsEdit->maxMegapixels;
  // A stored value of 0, or one above kLargestMaxMegapixels, reads as kDefaultMaxMegapixels.
  return m > 0 && m <= kLargestMaxMegapixels ? m : kDefaultMaxMegapixels;
}

void SetMaxMegapixelsEdit(int32_t megapixels) {
  if (megapixels < 1) megapixels = 1;
  if (megapixels > kLargestMaxMegapixels) megapixels = kLargestMaxMegapixels;
  gPrefsEdit->maxMegapixels = static_cast<uint16_t>(megapixels);
}

ScratchChoices ScratchDiskChoices() {
  // The current index stays 0 when no folder is set.
  ScratchChoices choices{ScratchFolderPlaces(), 0};
  // A folder chosen in an earlier run that is not among the places found now
  // (a folder of its own rather than a disk's root) is still offered.
  std::string current = gPrefsEdit->scratchFolder;
  if (!current.empty()) {
    auto it = std::find(choices.folders.begin(), choices.folders.end(), current);
    // A saved folder that is not among the places found is appended, so it is still offered and
    // selected.
    if (it == choices.folders.end()) it = choices.folders.insert(choices.folders.end(), current);
    choices.current = static_cast<int>(it - choices.folders.begin());
  }
  return choices;
}

Status ChooseScratchFolder(const char* folder) {
  char name[kNameBufferSize];
  // Copying into a local buffer first leaves the stored folder unchanged when the name is too
  // long.
  if (!CopyName(name, folder)) return Failed(kStrNameTooLong);
  // The buffer is zeroed before the copy, so no bytes of a longer earlier name remain.
  memset(gPrefsEdit->scratchFolder, 0, sizeof gPrefsEdit->scratchFolder);
  CopyName(gPrefsEdit->scratchFolder, name);
  return Done();
}

Status SetPluginFolder(const char* folder) {
  char name[kNameBufferSize];
  const char separator[2] = {kPathSeparator, 0};
  size_t n = strlen(folder);
  // A separator is appended when one is missing, so 'plugins' gains a separator at its end, while
  // an empty name stays empty. A name that is too long, either before or after the append, is
  // reported here.
  if (!CopyName(name, folder) || (n > 0 && folder[n - 1] != kPathSeparator && !AppendName(name, separator))) {
    Status tooLong = Failed(kStrNameTooLong);
    ShowStatus(tooLong);
    return tooLong;
  }
  CopyName(gDocument->pluginDirectory, name);
  gDocument->Set(Flag::pluginDirChanged);
  return Done();
}

const char* PluginDialogFolder() {
  // When no plugin folder is set, the dialog starts in the module's folder.
  return gDocument->pluginDirectory[0] ? gDocument->pluginDirectory : ModuleFolder();
}

void SetDrawThickness(int button) {
  // A button number outside 0 to kDrawThicknessCount - 1 is pinned to the nearer end.
  gPrefsEdit->drawThickness = static_cast<int16_t>(std::clamp(button, 0, kDrawThicknessCount - 1));
}

// ---------------------------------------------------------------------------
// Magic Wand Options.

int WandToleranceFromText(const char* text) {
  // Reads leading spaces, an optional minus sign and digits, stopping at the first other
  // character: ' 42x' gives 42, '-5' gives -5, and null or '' gives 0. The value stops growing at
  // 1000000, so a long run of digits cannot overflow.
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), 1000000);
  return static_cast<int>(negative ? -value : value);
}

void SetWandToleranceEdit(int value) {
  gPrefsEdit->wandTolerance = static_cast<uint8_t>(std::clamp(value, 0, kWandToleranceMax));
}

bool ExpandSpreadEdit() { return (gPrefsEdit->flags0 & PrefFlag::expandSpread) != 0; }

void SetExpandSpreadEdit(bool on) {
  if (on) gPrefsEdit->flags0 |= PrefFlag::expandSpread;
  else gPrefsEdit->flags0 &= static_cast<uint8_t>(~PrefFlag::expandSpread);
}

void WandOptionsDefaults() {
  SetWandToleranceEdit(kWandToleranceDefault);
  SetExpandSpreadEdit(true);
}

Status AcceptWandOptions(const char* text, int* shown) {
  int typed = WandToleranceFromText(text);
  int value = std::clamp(typed, 0, kWandToleranceMax);
  SetWandToleranceEdit(value);
  if (shown) *shown = value;
  // An entry out of range is still clamped into the working copy and reported through `shown`, but
  // nothing is committed. A value above kWandToleranceMax stores the maximum and fails; -5 stores
  // 0 and fails.
  if (value != typed) return Failed(kStrWandToleranceRange);
  CommitPrefsEdit();
  return Done();
}
