// The sources' user interface, as the data source manager uses it: the
// source's own dialog (mode, resolution, area, a preview scan) shown while
// the source is enabled, and the source selection dialog. The Qt dialogs
// (plugins/twain/source_dialog.cpp) are the real table; the manager's tests
// install one that answers as a person would.
#pragma once

#include "plugins/twain/device.h"

enum SourceUiState : int { kUiWaiting = 0, kUiScan = 1, kUiClosed = 2 };

struct SourceUi {
  // Whether dialogs can be shown in this process (a windowing application
  // runs in it).
  bool (*available)();
  // Shows the source's dialog, modeless, over `parent` (a window of the
  // application, or nullptr), starting from `settings`; `modes[m]` tells
  // which scan modes the application accepts.
  bool (*show)(void* parent, const ScanSettings& settings, const ScanLimits& limits, const bool modes[3]);
  // Lets the dialog run for a moment; kUiScan (with the settings chosen)
  // once Scan was pressed, kUiClosed once it was closed or cancelled.
  int (*poll)(ScanSettings* settings);
  void (*hide)();
  // The source selection dialog over `parent`: the index chosen, or -1 when
  // cancelled.
  int (*select)(void* parent, const char* const* names, int count, int current);
};

extern const SourceUi* gSourceUi;  // the Qt dialogs in the manager library
extern const SourceUi kQtSourceUi;
