// The Conversion Setup dialog's window (Options > Conversion Setup...), a
// thin view over its model (shell/conversion_setup.h).
#pragma once

class QWidget;

// Shows the dialog; true when it was closed with OK (the settings committed).
bool RunConversionSetup(QWidget* parent);
