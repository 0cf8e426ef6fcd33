// The Custom Color window (Options > Custom Color...): the custom color list
// with its names, tags and values, New, Delete, Get Swatch Color, Select All
// Unused, the swatch with the color picker, Import and Export; a view over
// shell/custom_color_dialog.h. True when it was closed with OK.
#pragma once

class QWidget;

bool RunCustomColor(QWidget* parent);
