/*
 * Prepares the program's records at launch. StartRecords resets them, installs the host with the
 * shell's three hooks, gives the current and edit settings the built-in defaults, and shows the
 * toolbox. StartProgram then loads the preferences, which may hide the toolbox, and deletes stale
 * scratch files.
 */
#include "shell/startup.h"

#include <cstring>

#include "art/pathstore.h"
#include "core/host.h"
#include "core/records.h"
#include "core/services.h"
#include "engine/conversion.h"
#include "engine/settings.h"
#include "shell/document.h"
#include "shell/prefs.h"

void InstallShellHost() {
  InstallHeadlessHost();
  gHost.recordUndo = RecordUndo;
  gHost.refreshImageWindow = RefreshImageWindow;
  gHost.updateWindowTitle = UpdateWindowTitle;
}

void StartRecords() {
  ResetRecords();
  InstallShellHost();
  SetBuiltInDefaults(gConvSettings);
  *gConvSettingsEdit = *gConvSettings;
  gDocument->Set(Flag::toolboxVisible);
}

void StartProgram() {
  StartRecords();
  LoadPreferences();
  // The toolbox comes back as it was left at the last exit.
  gDocument->Put(Flag::toolboxVisible, !(gPrefs->flags1 & PrefFlag::toolboxHidden));
  DeleteStaleScratchFiles(ScratchFolder());
}
