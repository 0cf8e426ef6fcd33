// The EPS Format dialog: the preview of EPS art, asked by Save Art As and by
// the batch's format dialogs.
#pragma once

#include <cstdint>

class QWidget;

// Chooses the preview kind (1 none, 4 black and white TIFF, 5 color TIFF)
// starting from `*preview`. False when cancelled (`*preview` unchanged).
bool ChooseEpsPreview(QWidget* parent, int16_t* preview);

// Help of a dialog whose Help button asks for its page: the page the F1 key
// opens in that dialog (named by its object name).
void AskHelpOf(QWidget* dialog);
