#include "shell/acquire.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/records.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "raster/acquire.h"
#include "shell/document.h"
#include "shell/flow.h"

namespace {

// The list grows by this many entries at a time.
constexpr int kListStep = 8;

bool IsPluginName(const std::string& name) {
  return name.size() > 4 && !strcasecmp(name.c_str() + name.size() - 4, ".Q7A");
}

// Appends an entry; false when the list cannot grow.
bool AppendEntry(const char* file, int resource, const char* text) {
  int count = gDocument->acquireCount;
  size_t need = static_cast<size_t>(count + 1) * sizeof(AcquireListEntry);
  if (gDocument->acquireList == kNoMem) {
    gDocument->acquireList = MemAlloc(kListStep * sizeof(AcquireListEntry));
    if (gDocument->acquireList == kNoMem) return false;
  } else if (MemSize(gDocument->acquireList) < need &&
             !MemResize(gDocument->acquireList, MemSize(gDocument->acquireList) + kListStep * sizeof(AcquireListEntry))) {
    return false;
  }
  auto* entries = static_cast<AcquireListEntry*>(MemLock(gDocument->acquireList));
  AcquireListEntry& e = entries[count];
  memset(&e, 0, sizeof e);
  // Both fields stay zero-terminated: a longer text is cut to the field.
  memcpy(e.file, file, strnlen(file, sizeof e.file - 1));
  e.resource = static_cast<uint16_t>(resource);
  memcpy(e.text, text, strnlen(text, sizeof e.text - 1));
  MemUnlock(gDocument->acquireList);
  gDocument->acquireCount = static_cast<int16_t>(count + 1);
  return true;
}

}  // namespace

void AcquirePluginFolder(char* folder) {
  if (!gPrefs->pluginFolder[0] || !CopyName(folder, gPrefs->pluginFolder) || !EndWithSeparator(folder))
    CopyName(folder, ModuleFolder());
}

void FreePluginList() {
  MemFree(gDocument->acquireList);
  gDocument->acquireList = kNoMem;
  gDocument->acquireCount = 0;
}

void ScanPlugins() {
  FreePluginList();
  char folder[kNameBufferSize];
  AcquirePluginFolder(folder);
  std::vector<std::string> names;
  for (const FolderItem& item : ListFolder(folder))
    if (!item.folder && IsPluginName(item.name)) names.push_back(item.name);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The list keeps a module's name in 32 bytes: a longer name could not
    // be loaded again from it, so such a module is passed over.
    if (name.size() >= sizeof(AcquireListEntry::file)) continue;
    char path[kNameBufferSize];
    if (!CopyName(path, folder) || !AppendName(path, name.c_str())) continue;
    LibHandle module = LibLoad(path);
    if (!module) continue;
    bool full = false;
    for (int n = 1; n <= 9 && !full; ++n) {
      const AcquireEntryInfo* info = FindAcquireEntryInfo(module, n);
      if (!info) continue;
      char text[sizeof info->menuText + 1] = {};
      memcpy(text, info->menuText, sizeof info->menuText);
      if (gDocument->acquireCount >= kMaxAcquireEntries) {
        full = true;
      } else if (!AppendEntry(name.c_str(), n, text)) {
        ShowWarning(kStrNotEnoughMemory);
        full = true;
      }
    }
    LibFree(module);
    if (full) break;
  }
}

const AcquireListEntry* AcquireEntry(int item) {
  if (item < 1 || item > gDocument->acquireCount || gDocument->acquireList == kNoMem) return nullptr;
  // The block is never resized after the scan, so its address stays valid.
  auto* entries = static_cast<const AcquireListEntry*>(MemLock(gDocument->acquireList));
  MemUnlock(gDocument->acquireList);
  return entries + (item - 1);
}

Status RunAcquireItem(int item) {
  const AcquireListEntry* entry = AcquireEntry(item);
  if (!entry) return Failed();
  char file[sizeof entry->file + 1] = {};
  memcpy(file, entry->file, sizeof entry->file);
  int resource = entry->resource;
  char path[kNameBufferSize];
  AcquirePluginFolder(path);
  LibHandle module = AppendName(path, file) ? LibLoad(path) : nullptr;
  // A library that is no longer the plug-in the list found (replaced, or
  // without the entry's description) is refused like one that does not load.
  if (!module || !FindAcquireEntryInfo(module, resource)) {
    if (module) LibFree(module);
    ShowWarning(kStrInvalidAcquireResource);
    return Failed(kStrInvalidAcquireResource);
  }
  if (!FindAcquireEntryPoint(module, resource)) {
    LibFree(module);
    ShowWarning(kStrCantOpenResourceFile);
    return Failed(kStrCantOpenResourceFile);
  }
  if (gDocument->imageWindow) {
    Status asked = AskCloseDocument();
    if (!asked.ok()) {
      LibFree(module);
      return asked;
    }
    CloseDocument();
  }
  gDocument->acquireItem = static_cast<int16_t>(resource);
  NewUntitledDocument();
  gImage->sourceType = kSourceAcquire;
  Status opened = OpenDocument(module);
  LibFree(module);
  return opened;
}

Status ListPluginSources(int item, void (*take)(const char* name)) {
  const AcquireListEntry* entry = AcquireEntry(item);
  if (!entry) return Failed();
  char path[kNameBufferSize];
  AcquirePluginFolder(path);
  char file[sizeof entry->file + 1] = {};
  memcpy(file, entry->file, sizeof entry->file);
  LibHandle module = AppendName(path, file) ? LibLoad(path) : nullptr;
  if (!module) return Failed(kStrInvalidAcquireResource);
  Status listed = ListAcquireSources(module, entry->resource, take);
  LibFree(module);
  return listed;
}
