// The windows of the Color/Grayscale Setup and Levels dialogs, thin views
// over their models (shell/color_setup.h, engine/levels.h). Each returns
// true when it was closed with OK.
#pragma once

class QWidget;

bool RunColorSetup(QWidget* parent);
bool RunLevels(QWidget* parent);
