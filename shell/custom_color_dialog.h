// The Custom Color dialog as a model. The dialog edits the custom color list
// (engine/custom_colors.h) directly and keeps the list as it was at opening
// for Cancel. The window (gui/dialogs) shows the entries in their sorted
// order and calls these functions; every message and question of the dialog
// is shown here.
//
// Paths refer to custom colors by index. While the dialog is open the paths
// keep the indices of the opening list; `origin` maps each entry of the list
// back to its index at opening (-1 for an entry added in the dialog). OK moves
// the paths over: a path whose color was deleted keeps its process color
// (its paint becomes Process), the others take the new index and the color
// the entry now has.
#pragma once

#include <cstdint>
#include <vector>

#include "core/status.h"
#include "engine/custom_colors.h"

struct CustomColorDialogState {
  std::vector<CustomColorEntry> saved;  // the list at opening (Cancel)
  std::vector<int> origin;              // per entry: its index at opening, -1 when added since
  bool open = false;                    // between opening and OK or Cancel
};

void CustomColorDialogOpen(CustomColorDialogState* d);
// OK: the paths follow the edited list and the art is marked modified.
void CustomColorDialogOK(CustomColorDialogState* d);
// Cancel: the list as it was at opening.
void CustomColorDialogCancel(CustomColorDialogState* d);

// The name typed for entry `index` when the entry is left, on New and on OK:
// an empty name shows message 135, a name of another entry message 136 (the
// result is then Failed and the entry keeps its name); else it is renamed.
Status CommitColorName(int index, const char* name);
// A percent typed into a value box: outside 0..100 message 45 is shown and
// the closest value goes into `*used`; Failed then.
Status CheckColorPercent(int typed, int* used);
// Sets component `component` (0 C, 1 M, 2 Y, 3 K) of entry `index` from a
// percent (0..100).
void SetColorPercent(int index, int component, int percent);
int ColorPercent(int index, int component);

// "New": adds "New Color n", tagged while the Paint Style palette shows
// tagged colors only. Its index in `*index`; a failure is shown.
Status DialogNewColor(CustomColorDialogState* d, int* index);
// "Delete": removes the entries (indices of the list, any order).
void DialogDeleteColors(CustomColorDialogState* d, std::vector<int> indices);
// True when a path's fill or stroke uses entry `index` (an entry added in
// the dialog is used by none).
bool DialogColorInUse(const CustomColorDialogState& d, int index);

// The process color that "Get Swatch Color" takes: the paint of the Paint
// Style palette, which is the fill of the first selected path when it is a
// process (or custom) color. False when there is none.
bool CurrentSwatchColor(uint8_t cmyk[4]);
// "Get Swatch Color" for entry `index`: asks message 1024 first unless the
// entry's name begins with "New Color"; Cancelled on No.
Status DialogSwatchColor(int index, const uint8_t cmyk[4]);
// The color picker's RGB result, stored through RGB to process color.
void SetPickedColor(int index, int r, int g, int b);

// Export to `path` (all entries, or the tagged ones when `taggedOnly`, which
// is kept as the preference); a failure is shown.
Status DialogExportColors(const char* path, bool taggedOnly);
bool ExportTaggedOnly();
// The Selective Color Import dialog: the colors of a file (the source list)
// and those chosen for import, in the order they were chosen. Moving keeps
// each list in its order: colors moved back return to their place among the
// source colors.
struct ColorImportState {
  std::vector<CustomColorEntry> source;
  std::vector<CustomColorEntry> chosen;
  std::vector<int> sourceOrder;  // per source color: its place in the file
  std::vector<int> chosenOrder;  // per chosen color: its place in the file
};
// Reads the file's color block into the source list; a file that cannot be
// opened is shown (message 1019) and the dialog does not open (Failed).
// "Tag imported colors" is edited in gPrefsEdit from here on.
Status OpenColorImport(ColorImportState* s, const char* path);
// ">> Add >>" (`toChosen`) with the selected source colors, "Remove <<" with
// the selected chosen ones; indices into the list they leave, any order.
void MoveImportColors(ColorImportState* s, std::vector<int> indices, bool toChosen);
// ">> Add All >>" and "Clear <<".
void MoveAllImportColors(ColorImportState* s, bool toChosen);
bool TagImportedColors();  // the box, as edited
void SetTagImportedColors(bool on);
// "Import": commits the preferences, then adds the chosen colors by the
// import rule (tagged when the box is set); a full list is shown.
Status FinishColorImport(CustomColorDialogState* d, ColorImportState* s);
