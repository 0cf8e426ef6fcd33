/*
 * Runs the Custom Color dialog's actions on the global custom color list and on the paths' paints.
 * Opening copies the list for Cancel and sets `origin` so each entry maps to its own index. New,
 * Import and Delete keep `origin` in step with the list: TrackAdded pads it with -1 for appended
 * entries, and Delete erases the matching slot. OK remaps every path's fill and stroke through
 * `origin`; Cancel restores the copy, and both reset the state so a later OK or Cancel does
 * nothing. The import functions move colors between a file's list and a chosen list, each with a
 * parallel array of places in the file.
 */
#include "shell/custom_color_dialog.h"

#include <algorithm>
#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/settings.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"

namespace {

// Entries added since the last look (New, Import) come from the dialog.
void TrackAdded(CustomColorDialogState* d) {
  while (static_cast<int>(d->origin.size()) < CustomColorCount()) d->origin.push_back(-1);
}

// A paint of a path that uses the opening list's entry `old`: the entry's
// new index, or the process color it had when the entry is gone.
void MovePaint(const CustomColorDialogState& d, uint8_t* kind, int16_t* custom, uint8_t tint, uint8_t color[4]) {
  if (*kind != kPaintCustom) return;
  // Paths still hold opening indices, so finding the path's index in `origin` gives its new
  // position: with opening list A,B,C (origin 0,1,2), deleting B leaves origin 0,2, and a path on
  // C moves from 2 to 1.
  auto at = std::find(d.origin.begin(), d.origin.end(), static_cast<int>(*custom));
  // Not found means the entry was deleted: the paint becomes Process and keeps its color bytes.
  if (at == d.origin.end()) {
    *kind = kPaintProcess;
    *custom = 0;
    return;
  }
  *custom = static_cast<int16_t>(at - d.origin.begin());
  const CustomColorEntry* e = CustomColorAt(*custom);
  // The entry's current color is scaled by the paint's tint: component 200 at tint 128 gives
  // 200*128/255 = 100.
  for (int k = 0; k < 4; ++k) color[k] = static_cast<uint8_t>(e->color[k] * tint / 255);
}

}  // namespace

void CustomColorDialogOpen(CustomColorDialogState* d) {
  const CustomColorEntry* list = CustomColorList();
  int n = CustomColorCount();
  d->saved.assign(list, list + n);
  d->origin.resize(static_cast<size_t>(n));
  // Every entry starts as its own opening index.
  for (int i = 0; i < n; ++i) d->origin[static_cast<size_t>(i)] = i;
  d->open = true;
}

void CustomColorDialogOK(CustomColorDialogState* d) {
  // A closed dialog has no `origin` to remap by, so a second OK does nothing.
  if (!d->open) return;
  // Entries appended since the last New or Import get -1 before any lookup, so `origin` matches
  // the list's length.
  TrackAdded(d);
  for (int32_t i = 0; i < gPathCount; ++i) {
    PathRecord& r = gPaths[i];
    MovePaint(*d, &r.fillKind, &r.fillCustom, r.fillTint, r.fillColor);
    MovePaint(*d, &r.strokeKind, &r.strokeCustom, r.strokeTint, r.strokeColor);
  }
  // The art is marked modified even when no path changed.
  gDocument->Set(Flag::artModified);
  d->saved.clear();
  d->origin.clear();
  d->open = false;
}

void CustomColorDialogCancel(CustomColorDialogState* d) {
  // Once closed, a further Cancel has no opening list to put back.
  if (!d->open) return;
  // The opening list fitted in memory; putting it back into a block of its
  // size can only fail when memory has run out, and then says so.
  if (!SetCustomColors(d->saved.data(), static_cast<int>(d->saved.size()))) ShowWarning(kStrNotEnoughMemory);
  d->saved.clear();
  d->origin.clear();
  d->open = false;
}

Status CommitColorName(int index, const char* name) {
  Status renamed = RenameCustomColor(index, name);
  ShowStatus(renamed);
  return renamed;
}

Status CheckColorPercent(int typed, int* used) {
  *used = std::clamp(typed, 0, 100);
  // A value in range is used unchanged; 150 becomes 100 and -5 becomes 0, and both return Failed.
  if (*used == typed) return Done();
  ShowWarning(kStrValueRange0To100);
  return Failed(kStrValueRange0To100);
}

void SetColorPercent(int index, int component, int percent) {
  CustomColorEntry* e = CustomColorAt(index);
  if (!e || component < 0 || component > 3) return;
  // The percent is clamped again, so a caller that skips CheckColorPercent still stores a value in
  // range.
  e->color[component] = static_cast<uint8_t>(PercentToByte(std::clamp(percent, 0, 100)));
}

int ColorPercent(int index, int component) {
  const CustomColorEntry* e = CustomColorAt(index);
  // A missing entry or a component outside 0..3 reads as 0.
  return e && component >= 0 && component <= 3 ? ByteToPercent(e->color[component]) : 0;
}

Status DialogNewColor(CustomColorDialogState* d, int* index) {
  Status added = NewCustomColor((gPrefs->flags1 & PrefFlag::paletteTaggedOnly) != 0, index);
  // Padding follows the call even on failure; it adds slots only when the list grew.
  TrackAdded(d);
  ShowStatus(added);
  return added;
}

void DialogDeleteColors(CustomColorDialogState* d, std::vector<int> indices) {
  // From the last entry down, so that the indices still to go stay valid.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // Padding comes first so the positions erased from `origin` line up with the list.
  TrackAdded(d);
  // Duplicates were removed above, so no entry is deleted twice: {3,1,3} becomes {1,3}, and 3 is
  // deleted before 1.
  for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
    if (*i < 0 || *i >= CustomColorCount()) continue;
    DeleteCustomColor(*i);
    d->origin.erase(d->origin.begin() + *i);
  }
}

bool DialogColorInUse(const CustomColorDialogState& d, int index) {
  // An added entry (-1) cannot be in use, since paths only hold opening indices.
  if (index < 0 || index >= static_cast<int>(d.origin.size()) || d.origin[static_cast<size_t>(index)] < 0)
    return false;
  return CustomColorInUse(d.origin[static_cast<size_t>(index)]);
}

bool CurrentSwatchColor(uint8_t cmyk[4]) {
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& r = gPaths[i];
    // Only the first selected path decides: a fill other than process or custom gives false,
    // whatever later paths hold.
    if (!(r.pathFlags & PathFlag::selected)) continue;
    if (r.fillKind != kPaintProcess && r.fillKind != kPaintCustom) return false;
    memcpy(cmyk, r.fillColor, 4);
    return true;
  }
  return false;
}

Status DialogSwatchColor(int index, const uint8_t cmyk[4]) {
  Status set = SetSwatchColor(index, cmyk, false);
  // The first call does not overwrite; only when it asks for confirmation is the question shown
  // and the call repeated with `true`.
  if (set.message != kStrReplaceColorValues) return set;
  if (AskQuestion(kStrReplaceColorValues) != kAnswerYes) return Cancelled();
  return SetSwatchColor(index, cmyk, true);
}

void SetPickedColor(int index, int r, int g, int b) {
  CustomColorEntry* e = CustomColorAt(index);
  if (e) RgbToCmyk(r, g, b, e->color);
}

bool ExportTaggedOnly() { return (gPrefs->flags0 & PrefFlag::exportTaggedOnly) != 0; }

Status DialogExportColors(const char* path, bool taggedOnly) {
  // Both records take the choice, so a later copy of gPrefsEdit into gPrefs keeps it.
  for (PrefsRecord* p : {gPrefs, gPrefsEdit}) {
    if (taggedOnly) p->flags0 |= PrefFlag::exportTaggedOnly;
    else p->flags0 &= static_cast<uint8_t>(~PrefFlag::exportTaggedOnly);
  }
  Status exported = ExportCustomColors(path, taggedOnly);
  ShowStatus(exported);
  return exported;
}

Status OpenColorImport(ColorImportState* s, const char* path) {
  *gPrefsEdit = *gPrefs;
  // Sized for the largest list, then trimmed to the count read.
  std::vector<CustomColorEntry> colors(kMaxCustomColors);
  int count = 0;
  Status read = ReadImportFile(path, colors.data(), &count);
  ShowStatus(read);
  // Only a file that cannot be opened stops here; other read failures are shown and whatever was
  // read is kept.
  if (!read.ok() && read.message == kStrCantOpenColorFile) return read;
  colors.resize(static_cast<size_t>(count));
  s->source = std::move(colors);
  s->chosen.clear();
  s->sourceOrder.clear();
  s->chosenOrder.clear();
  for (int i = 0; i < count; ++i) s->sourceOrder.push_back(i);
  return Done();
}

void MoveImportColors(ColorImportState* s, std::vector<int> indices, bool toChosen) {
  auto& from = toChosen ? s->source : s->chosen;
  auto& fromOrder = toChosen ? s->sourceOrder : s->chosenOrder;
  auto& to = toChosen ? s->chosen : s->source;
  auto& toOrder = toChosen ? s->chosenOrder : s->sourceOrder;
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  // Indices are ascending, so added colors join the chosen list in source order.
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(from.size())) continue;
    if (toChosen) {
      // Chosen colors keep the order they were chosen in.
      to.push_back(from[static_cast<size_t>(i)]);
      toOrder.push_back(fromOrder[static_cast<size_t>(i)]);
    } else {
      // A color moved back returns to its place in the file's order.
      auto at = std::lower_bound(toOrder.begin(), toOrder.end(), fromOrder[static_cast<size_t>(i)]);
      to.insert(to.begin() + (at - toOrder.begin()), from[static_cast<size_t>(i)]);
      toOrder.insert(at, fromOrder[static_cast<size_t>(i)]);
    }
  }
  // Erasing follows copying and runs from the back, so the remaining indices stay valid.
  for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
    if (*i < 0 || *i >= static_cast<int>(from.size())) continue;
    from.erase(from.begin() + *i);
    fromOrder.erase(fromOrder.begin() + *i);
  }
}

void MoveAllImportColors(ColorImportState* s, bool toChosen) {
  std::vector<int> all(toChosen ? s->source.size() : s->chosen.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  MoveImportColors(s, all, toChosen);
}

bool TagImportedColors() { return (gPrefsEdit->flags0 & PrefFlag::tagImportedColors) != 0; }

void SetTagImportedColors(bool on) {
  if (on) gPrefsEdit->flags0 |= PrefFlag::tagImportedColors;
  else gPrefsEdit->flags0 &= static_cast<uint8_t>(~PrefFlag::tagImportedColors);
}

Status FinishColorImport(CustomColorDialogState* d, ColorImportState* s) {
  *gPrefs = *gPrefsEdit;
  Status imported = ImportCustomColors(s->chosen.data(), static_cast<int>(s->chosen.size()), TagImportedColors());
  TrackAdded(d);
  ShowStatus(imported);
  return imported;
}
