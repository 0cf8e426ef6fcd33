// The Selective Color Import dialog: the colors of a color file on the left,
// those chosen for import on the right.
#pragma once

#include "shell/custom_color_dialog.h"

class QWidget;

// Reads `path` and lets the user choose which of its colors join the custom
// color list of the open Custom Color dialog `d`. True when colors were
// imported; false after Cancel or when the file cannot be opened (shown).
bool RunColorImport(QWidget* parent, CustomColorDialogState* d, const char* path);
