// The acquire plug-in host's shell side: the plug-in list built at start-up
// from the plug-in folder, the Acquire command that runs one entry, and the
// list as File > Acquire and the command line show it. The reader that
// drives the plug-in is raster/acquire.h; the interface a plug-in
// implements is plugins/sdk/acquire_plugin.h (docs/PLUGINS.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"

// One entry of the plug-in list: the module's file name in the plug-in
// folder (at most 31 characters), the number n of its entry ("PiMI<n>",
// "ENTRYPOINT<n>") and the entry's menu text.
#pragma pack(push, 1)
struct AcquireListEntry {
  char file[32];
  uint16_t resource;
  char text[62];
};
#pragma pack(pop)
static_assert(sizeof(AcquireListEntry) == 96);
static_assert(offsetof(AcquireListEntry, resource) == 32);
static_assert(offsetof(AcquireListEntry, text) == 34);

// The most entries the list keeps: one command number each (kCmdAcquireFirst
// onwards).
inline constexpr int kMaxAcquireEntries = 99;

// Puts into `folder` (a kNameBufferSize buffer) the folder the plug-ins of
// this run come from, ending with the separator: the preferences' plug-in
// folder as it was at start-up, else the program's own folder. A folder
// picked in Plug-ins takes effect at the next start.
void AcquirePluginFolder(char* folder);

// Fills the plug-in list (gDocument->acquireList, acquireCount): every
// "*.Q7A" file of the plug-in folder (any case, in name order) that loads as
// a library contributes one entry per description "PiMI1" to "PiMI9" it
// exports; a file that does not load, or exports none, is passed over.
// Unloads each module again. A list that cannot grow shows message 237 and
// keeps the entries it has.
void ScanPlugins();
// Entry `item` (1-based) of the list, or nullptr.
const AcquireListEntry* AcquireEntry(int item);
// Frees the list.
void FreePluginList();

// The Acquire command for list entry `item` (1-based): loads the module
// (message 230 when it does not load as a plug-in, 231 when it lacks the
// entry point; the open document stays as it was), asks the save questions
// of an open document, then opens an untitled document whose image the
// plug-in hands over (AcquireImage), and unloads the module. Done when a
// document was opened; the reader's messages have been shown.
Status RunAcquireItem(int item);

// Asks list entry `item`'s module to name its sources, each through `take`
// (nothing is shown). Failed with message 230 or 231 as RunAcquireItem.
Status ListPluginSources(int item, void (*take)(const char* name));
