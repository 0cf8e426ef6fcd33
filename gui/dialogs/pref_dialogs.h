// The preference dialogs' windows: General Preferences, Scratch Disk,
// Plug-ins, Draw Options, Magic Wand Options and Settings. Each returns true when it was closed
// with OK (its changes committed).
#pragma once

class QWidget;

bool RunGeneralPrefs(QWidget* parent);
bool RunScratchDisk(QWidget* parent);
bool RunPluginFolder(QWidget* parent);
bool RunDrawOptions(QWidget* parent);
bool RunMagicWandOptions(QWidget* parent);
bool RunSettings(QWidget* parent);
