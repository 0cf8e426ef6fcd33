// The dispatcher's entry into the dialog windows: which commands open a
// dialog, whether they can run now, and the hooks through which the shell's
// loops (batch, saving) show the windows of this folder.
#include "gui/dialogs/dialogs.h"

#include <QWidget>

#include "core/host.h"
#include "core/records.h"
#include "gui/dialogs/batch_dialogs.h"
#include "gui/dialogs/color_windows.h"
#include "gui/dialogs/conversion_setup_window.h"
#include "gui/dialogs/custom_color_window.h"
#include "gui/dialogs/open_dialog.h"
#include "gui/dialogs/pref_dialogs.h"
#include "gui/dialogs/thinning_window.h"
#include "platform/platform.h"
#include "shell/flow.h"
#include "shell/commands.h"

// The menus' own rules (greyed while work runs, the Options menu during
// interactive thinning) come first; this says which commands have a window.
bool DialogCommandEnabled(int command) {
  switch (command) {
    case kCmdGeneralPrefs:
    case kCmdPlugins:
    case kCmdScratchDisk:
    case kCmdSettings:
    case kCmdColorSetup:
    case kCmdAdjustLevels:
    case kCmdConversionSetup:
    case kCmdCustomColor: return true;
    case kCmdBatchSelect: return gDocument->imageWindow == nullptr;
    default: return false;
  }
}

bool RunDialogCommand(int command, QWidget* parent) {
  switch (command) {
    case kCmdGeneralPrefs: RunGeneralPrefs(parent); return true;
    case kCmdPlugins: RunPluginFolder(parent); return true;
    case kCmdScratchDisk: RunScratchDisk(parent); return true;
    case kCmdSettings: RunSettings(parent); return true;
    case kCmdColorSetup: RunColorSetup(parent); return true;
    case kCmdAdjustLevels: RunLevels(parent); return true;
    case kCmdConversionSetup: RunConversionSetup(parent); return true;
    case kCmdCustomColor: RunCustomColor(parent); return true;
    case kCmdBatchSelect:
      if (DialogCommandEnabled(kCmdBatchSelect)) RunBatchCommand(parent);
      return true;
    default: return false;
  }
}

void InstallDialogHooks() {
  gHost.thinningWindowChanged = SyncThinningWindow;
  gOpenImageDialog = RunOpenImageDialog;
  InstallBatchDialogHooks();
}
