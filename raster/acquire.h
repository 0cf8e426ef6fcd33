// The acquire host's reader: drives a loaded acquire plug-in module through
// its entry point (prepare, start, continue until no more data, finish) with
// one parameter record, and copies the blocks it hands over into the working
// bitmap or the sample store. The record and the entry point are described in
// plugins/sdk/acquire_plugin.h; the plug-in list and the command are the
// shell's (shell/acquire.h).
#pragma once

#include <cstdint>

#include "core/status.h"
#include "plugins/sdk/acquire_plugin.h"
#include "platform/platform.h"

// Entry `item` (1 to 9) of a loaded module: its exported "ENTRYPOINT<item>",
// or nullptr when the module has none.
AcquireEntryPoint FindAcquireEntryPoint(LibHandle module, int item);
// The description "PiMI<item>" of a loaded module, or nullptr.
const AcquireEntryInfo* FindAcquireEntryInfo(LibHandle module, int item);

// The reader of source kind 7 (called by the open dispatcher with the loaded
// module as its source): runs entry gDocument->acquireItem of the module.
// Done with the image in the working bitmap (one-bit) or the sample store
// (gray and color). Failed with message 231 for a missing entry point, 234
// for an image mode the host does not take, 67 for memory, kStrAcquireBadRecord
// for a record whose image or block description cannot be read; Cancelled
// when the plug-in's result was 1 (cancelled by the user); Failed without a
// message for any other result of the plug-in (it has told the user); the
// status of a stop when the user stopped. Finish is called whenever start
// was called. The record is zeroed before and after. The record asks for
// an acquisition without the plug-in's interface when gDocument->acquireQuiet
// is set, from the source gDocument->acquireSource names when it is not "".
Status AcquireImage(void* module);

// The number of bytes the plug-in's image needs, as the record describes it
// (the record's size callback): width x height / 8 in mode 0, width x height
// in mode 1, x 3 in modes 2 and 3, x 4 in mode 4, -1 otherwise.
int32_t AcquireImageBytes(const AcquireRecord& record);

// Asks entry `item` of a loaded module to name its sources (selector
// kAcquireListSources), each through `take`. Done when the plug-in answered
// 0 (a plug-in without sources names none); Failed (message 231 for a
// missing entry point) otherwise.
Status ListAcquireSources(void* module, int item, void (*take)(const char* name));
