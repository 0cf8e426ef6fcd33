// The devices and the interface the manager library drives: SANE's devices
// and the Qt dialogs. (The manager's tests link their own.)
#include "plugins/twain/device.h"
#include "plugins/twain/source_ui.h"

const ScanDevices* gScanDevices = &kSaneDevices;
const SourceUi* gSourceUi = &kQtSourceUi;
