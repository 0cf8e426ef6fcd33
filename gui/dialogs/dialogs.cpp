// The dispatcher's entry into the dialog windows: which commands open a
// dialog, whether they can run now, and the hooks through which the shell's
// loops (batch, saving) show the windows of this folder.
#include "gui/dialogs/dialogs.h"

#include <QFileDialog>
#include <QWidget>

#include "core/records.h"
#include "gui/dialogs/custom_color_window.h"
#include "gui/dialogs/pref_dialogs.h"
#include "platform/platform.h"
#include "shell/commands.h"

// The menus' own rules (greyed while work runs, the Options menu during
// interactive thinning) come first; this says which commands have a window.
bool DialogCommandEnabled(int command) {
  switch (command) {
    case kCmdGeneralPrefs:
    case kCmdPlugins:
    case kCmdScratchDisk:
    case kCmdSettings:
    case kCmdCustomColor: return true;
    default: return false;
  }
}

bool RunDialogCommand(int command, QWidget* parent) {
  switch (command) {
    case kCmdGeneralPrefs: RunGeneralPrefs(parent); return true;
    case kCmdPlugins: RunPluginFolder(parent); return true;
    case kCmdScratchDisk: RunScratchDisk(parent); return true;
    case kCmdSettings: RunSettings(parent); return true;
    case kCmdCustomColor: RunCustomColor(parent); return true;
    default: return false;
  }
}

bool PickImageFile(QWidget* parent, char* path) {
  QString chosen = QFileDialog::getOpenFileName(parent);
  if (chosen.isEmpty()) return false;
  return CopyName(path, chosen.toUtf8().constData());
}

void InstallDialogHooks() {}
