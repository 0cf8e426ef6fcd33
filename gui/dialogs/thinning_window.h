// The Skeletonizing window of interactive thinning: a modeless window over
// its model (engine/thinning_model.h), shown, updated and closed as the model
// tells through the host (gHost.thinningWindowChanged).
#pragma once

class QDialog;

// Brings the window in line with the model: opens it (at its stored place),
// shows the step count, or closes it. The host's thinningWindowChanged.
void SyncThinningWindow();
// The window while it is up, else nullptr (gDocument->thinningWindow).
QDialog* ThinningDialog();
