#include "shell/batch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/records.h"
#include "engine/conversion.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "shell/startup.h"

namespace {

MemHandle gListHandle = kNoMem;  // the entries; batchFileCount of them are in use
constexpr int kGrowStep = 16;

BatchEntry* ListBlock() {
  if (gListHandle == kNoMem) return nullptr;
  auto* p = static_cast<BatchEntry*>(MemLock(gListHandle));
  MemUnlock(gListHandle);  // the block only moves when it is resized here
  return p;
}

// Makes room for one more entry; Failed after the memory message.
Status Reserve(int count) {
  size_t need = static_cast<size_t>(count + 1) * sizeof(BatchEntry);
  bool ok;
  if (gListHandle == kNoMem) {
    gListHandle = MemAlloc(kGrowStep * sizeof(BatchEntry));
    ok = gListHandle != kNoMem;
  } else {
    ok = MemSize(gListHandle) >= need || MemResize(gListHandle, need + (kGrowStep - 1) * sizeof(BatchEntry));
  }
  if (ok) return Done();
  ShowStatus(Failed(kStrNotEnoughMemory));
  return Failed(kStrNotEnoughMemory);
}

// Length of a name up to its last dot (the whole name when it has none). The
// name lives in a name buffer, so no more than one buffer is read.
size_t StemLength(const char* name) {
  size_t length = strnlen(name, kNameBufferSize);
  size_t stem = length;
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '.') stem = i;
  return stem;
}

int HeadlessSelect() { return 0; }
int HeadlessDestination() { return 1; }
void HeadlessToolbox(bool) {}
void HeadlessItemDone(const BatchItemReport&) {}

// Processes one taken entry; `inputs` are the images listed when the run
// started. Returns the run result when the loop must end, else -1.
int ProcessItem(const BatchEntry& entry, const std::vector<std::string>& inputs, BatchTally* tally) {
  auto Report = [tally](const char* source, const char* output, int status, int32_t dropped = 0, int message = 0) {
    BatchItemReport report{source, output, status, dropped, message};
    gBatchHooks.itemDone(report);
    if (tally) CountBatchItem(tally, report);
  };
  ImageInfo* im = gImage;
  std::string source = std::string(entry.folder) + entry.name;
  const char* outFolder = (gPrefs->flags0 & PrefFlag::batchToSourceFolder) ? entry.folder : gDocument->batchDestFolder;
  char artName[kNameBufferSize];
  char output[kNameBufferSize];
  if (!CopyName(im->outputFolder, outFolder) || !BatchOutputName(entry.name, artName) ||
      !CopyName(output, outFolder) || !AppendName(output, artName)) {
    Report(source.c_str(), "", kItemBadName);
    return -1;
  }
  // Art written over an image of the list would destroy it (an EPS read
  // through its preview, or a later item of the same name): the item is
  // skipped before anything is asked or opened.
  for (const std::string& input : inputs) {
    if (SameFile(output, input.c_str())) {
      Report(source.c_str(), output, kItemOutputIsInput);
      return -1;
    }
  }

  if (FileExists(output) && !(gPrefs->flags1 & PrefFlag::batchReplaceFiles)) {
    // The Prompt dialog's Overwrite, Skip and Cancel are the Yes, No and
    // Cancel answers of the three-button question.
    int answer;
    if (gBatchHooks.existingFile) {
      answer = gBatchHooks.existingFile(output);
    } else {
      std::string text = std::string(LoadString(kStrFileAlreadyExists)) + "\n" + output;
      answer = AskYesNoCancel(kStrFileAlreadyExists, text.c_str());
    }
    if (answer == kAnswerNo) {
      Report(source.c_str(), output, kItemSkipped);
      return -1;
    }
    if (answer == kAnswerCancel) return kBatchCancelled;  // the item taken is not listed again
  }

  // The open reads sourceFolder + the entry's name while a batch runs; the
  // art is saved as outputFolder + its name, and docName, the art's own name
  // (its title), is the file name alone.
  int status = kItemOpenFailed;
  Status opened = OpenImageFile(entry.name, artName);
  if (opened.ok()) {
    status = ConvertAndSaveArt(output);
    CloseDocument();
  } else if (opened.kind == kStatusStopped) {
    status = kItemStopped;
  }
  Report(source.c_str(), output, status, status == kItemIncomplete ? gDocument->droppedPathCount : 0,
         status == kItemOpenFailed ? opened.message : 0);
  return status == kItemStopped ? kBatchStopped : -1;
}

}  // namespace

BatchHooks gBatchHooks = {HeadlessSelect, HeadlessDestination, HeadlessToolbox, HeadlessItemDone,
                          nullptr,        nullptr,             nullptr};

void InstallHeadlessBatchHooks() {
  gBatchHooks = {HeadlessSelect, HeadlessDestination, HeadlessToolbox, HeadlessItemDone, nullptr, nullptr, nullptr};
}

int BatchCount() { return gListHandle != kNoMem && gDocument->batchFileCount > 0 ? gDocument->batchFileCount : 0; }

const BatchEntry* BatchEntryAt(int index) {
  if (index < 0 || index >= BatchCount()) return nullptr;
  return ListBlock() + index;
}

Status AddBatchEntry(const char* folder, const char* name) {
  BatchEntry entry;
  memset(&entry, 0, sizeof entry);
  if (!CopyName(entry.folder, folder) || !CopyName(entry.name, name) || !name[0]) return Failed();
  size_t n = strlen(entry.folder);
  if (n > 0 && entry.folder[n - 1] != kPathSeparator) {
    const char sep[2] = {kPathSeparator, 0};
    if (!AppendName(entry.folder, sep)) return Failed();
  }
  int count = BatchCount();
  for (int i = 0; i < count; ++i) {
    const BatchEntry* e = BatchEntryAt(i);
    if (!strcmp(e->folder, entry.folder) && !strcmp(e->name, entry.name)) return Failed();
  }
  if (Status reserved = Reserve(count); !reserved.ok()) return reserved;
  ListBlock()[count] = entry;
  gDocument->batchFileCount = static_cast<int16_t>(count + 1);
  return Done();
}

void RemoveBatchEntry(int index) {
  int count = BatchCount();
  if (index < 0 || index >= count) return;
  BatchEntry* list = ListBlock();
  memmove(list + index, list + index + 1, static_cast<size_t>(count - index - 1) * sizeof *list);
  gDocument->batchFileCount = static_cast<int16_t>(count - 1);
}

void ClearBatchList() {
  MemFree(gListHandle);
  gListHandle = kNoMem;
  gDocument->batchFileCount = 0;
}

bool TakeNextBatchItem(char* path, char* sourceFolder) {
  const BatchEntry* first = BatchEntryAt(0);
  if (!first) return false;
  memcpy(path, first->name, kNameBufferSize);
  memcpy(sourceFolder, first->folder, kNameBufferSize);
  gImage->sourceType = static_cast<int16_t>(SourceTypeFromName(path));
  RemoveBatchEntry(0);
  return true;
}

bool BatchOutputName(const char* imageName, char* artName) {
  const char* ext = kArtSaveTypes[ArtSaveTypeOf(*gPrefs)].ext;
  std::string name(imageName, StemLength(imageName));
  return CopyName(artName, (name + ext).c_str());
}

bool BatchDuplicateCheck() {
  int count = BatchCount();
  const BatchEntry* list = ListBlock();
  if (!list) return true;
  for (int i = 0; i < count; ++i) {
    const char* a = list[i].name;
    size_t la = StemLength(a);
    for (int j = i + 1; j < count; ++j) {
      const char* b = list[j].name;
      if (StemLength(b) != la || strncmp(a, b, la) != 0) continue;
      std::string upper(a, la);
      for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      return AskQuestion(kStrBatchDuplicateName, FormatString(kStrBatchDuplicateName, upper.c_str()).c_str()) == kAnswerYes;
    }
  }
  return true;
}

void CountBatchItem(BatchTally* tally, const BatchItemReport& report) {
  if (report.status == kItemSaved || report.status == kItemIncomplete) {
    ++tally->converted;
    return;
  }
  if (report.status == kItemSkipped) {
    ++tally->skipped;
    return;
  }
  ++tally->failed;
  int why;
  switch (report.status) {
    case kItemOpenFailed: why = kStrBatchOpenFailed; break;
    case kItemNoArt: why = kStrBatchNoArt; break;
    case kItemSaveFailed: why = kStrBatchSaveFailed; break;
    case kItemStopped: why = kStrBatchStopped; break;
    case kItemOutputIsInput: why = kStrBatchOutputIsInput; break;
    default: why = kStrBatchNameTooLong; break;
  }
  // The reader's own message says more than "could not be read", when it
  // is a whole sentence (not a form that wants its values).
  std::string reason = LoadString(why);
  if (report.message && report.message != kStrErrorOpeningInput && !strchr(LoadString(report.message), '%'))
    reason = LoadString(report.message);
  const char* name = strrchr(report.source, kPathSeparator);
  tally->failures += std::string(name ? name + 1 : report.source) + ": " + reason + "\n";
}

std::string BatchSummaryText(const BatchTally& tally) {
  std::string text = FormatString(kStrBatchSummary, tally.converted, tally.skipped, tally.failed);
  if (!tally.failures.empty()) text += "\n\n" + tally.failures;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int RunBatchList(BatchTally* tally) {
  gDocument->Set(Flag::batchRunning);
  std::vector<std::string> inputs;
  for (int i = 0; i < BatchCount(); ++i)
    inputs.push_back(std::string(BatchEntryAt(i)->folder) + BatchEntryAt(i)->name);
  int result = kBatchDone;
  while (BatchCount() > 0) {
    if (gBatchHooks.claimItem && !gBatchHooks.claimItem()) {
      RemoveBatchEntry(0);
      continue;
    }
    BatchEntry entry = *BatchEntryAt(0);
    TakeNextBatchItem(gImage->path, gImage->sourceFolder);
    gUserAbort = 0;
    int r = ProcessItem(entry, inputs, tally);
    if (r >= 0) {
      result = r;
      break;
    }
  }
  return result;
}

void RunBatch() {
  bool toolbox = gDocument->Test(Flag::toolboxVisible);
  bool hidden = false;
  for (;;) {
    if (!gBatchHooks.selectDialog()) {
      ClearBatchList();  // Cancel in the selection empties the list
      break;
    }
    if (BatchCount() == 0) break;
    if (!gBatchHooks.destinationDialog()) continue;  // back to the selection, list intact
    if (toolbox && !hidden) {
      gBatchHooks.showToolbox(false);
      gDocument->Clear(Flag::toolboxVisible);
      hidden = true;
    }
    // What the run did is told when it ends, also when a stop or a Cancel
    // goes back to the selection.
    BatchTally tally;
    int result = RunBatchList(&tally);
    if (gBatchHooks.runEnded && tally.converted + tally.skipped + tally.failed > 0) gBatchHooks.runEnded(tally);
    if (result == kBatchDone) break;
  }
  if (hidden) {
    gBatchHooks.showToolbox(true);
    gDocument->Set(Flag::toolboxVisible);
  }
  gDocument->Clear(Flag::batchRunning);
}

// ---------------------------------------------------------------------------
// The Batch Select dialog's model.

namespace {

const char* const kTypePatterns[kBatchTypeCount] = {"*.TIF", "*.RVD", "*.PCX", "*.PNT", "*.*"};
char gSourceFolder[kNameBufferSize] = "";  // empty until first used: the program's folder
int gSourceType = 0;

bool LessNoCase(const std::string& a, const std::string& b) {
  int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Whether a file name matches a pattern "*.EXT" ("*.*": every name).
bool MatchesType(const std::string& name, const char* pattern) {
  const char* ext = pattern + 2;
  if (!strcmp(ext, "*")) return true;
  size_t dot = name.rfind('.');
  return dot != std::string::npos && !strcasecmp(name.c_str() + dot + 1, ext);
}

// The folder above `folder` (which ends with the separator), with its
// separator; the root stays the root.
std::string ParentFolder(const std::string& folder) {
  if (folder.size() <= 1) return folder;
  size_t slash = folder.rfind(kPathSeparator, folder.size() - 2);
  return slash == std::string::npos ? folder : folder.substr(0, slash + 1);
}

}  // namespace

const char* BatchTypePattern(int type) { return type >= 0 && type < kBatchTypeCount ? kTypePatterns[type] : ""; }

int BatchSourceType() { return gSourceType; }

void SetBatchSourceType(int type) {
  if (type >= 0 && type < kBatchTypeCount) gSourceType = type;
}

const char* BatchSourceFolder() {
  if (!gSourceFolder[0]) CopyName(gSourceFolder, ModuleFolder());
  return gSourceFolder;
}

bool SetBatchSourceFolder(const char* folder) {
  char name[kNameBufferSize];
  if (!CopyName(name, folder) || FileKindOf(name) != kFileFolder || !EndWithSeparator(name)) return false;
  memcpy(gSourceFolder, name, sizeof name);
  return true;
}

std::vector<std::string> BatchSourceLines() {
  std::vector<std::string> files, folders;
  for (const FolderItem& item : ListFolder(BatchSourceFolder())) {
    if (item.name.empty() || item.name[0] == '.') continue;
    if (item.folder) folders.push_back("[" + item.name + "]");
    else if (MatchesType(item.name, kTypePatterns[gSourceType])) files.push_back(item.name);
  }
  std::sort(files.begin(), files.end(), LessNoCase);
  std::sort(folders.begin(), folders.end(), LessNoCase);
  if (ParentFolder(BatchSourceFolder()) != BatchSourceFolder()) folders.insert(folders.begin(), "[..]");
  files.insert(files.end(), folders.begin(), folders.end());
  return files;
}

bool IsBatchFolderLine(const std::string& line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool OpenBatchSourceLine(const std::string& line) {
  if (!IsBatchFolderLine(line)) {
    int before = BatchCount();
    CopyBatchLines({line});
    return BatchCount() != before;
  }
  std::string name = line.substr(1, line.size() - 2);
  std::string folder = BatchSourceFolder();
  if (name == "..") return SetBatchSourceFolder(ParentFolder(folder).c_str()) && folder != gSourceFolder;
  return SetBatchSourceFolder((folder + name).c_str());
}

Status CopyBatchLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (IsBatchFolderLine(line)) continue;
    Status added = AddBatchEntry(BatchSourceFolder(), line.c_str());
    // A file listed already (or a name that does not fit) is passed by;
    // short memory ends the copy after its message.
    if (added.kind == kStatusFailed && added.message == kStrNotEnoughMemory) return added;
  }
  return Done();
}

std::string BatchCountCaption() {
  int count = BatchCount();
  char caption[96];
  snprintf(caption, sizeof caption, "%d %s", count, LoadString(count == 1 ? kStrFileToConvert : kStrFilesToConvert));
  return caption;
}

void RemoveBatchEntries(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (auto i = indices.rbegin(); i != indices.rend(); ++i) RemoveBatchEntry(*i);
}

const PrefCheckBox kBatchSelectBoxes[kBatchSelectBoxCount] = {
    {kStrBatchToSourceFolder, 0, PrefFlag::batchToSourceFolder},
    {kStrBatchReplaceFiles, 1, PrefFlag::batchReplaceFiles},
};

bool BeginBatchProcessing() {
  if (!BatchDuplicateCheck()) return false;
  CommitPrefsEdit();
  return true;
}

// ---------------------------------------------------------------------------
// The Format box.

// The box lists the types of Save Art As; only the metafile's text differs.
int BatchFormatLabel(int index) {
  if (index < 0 || index >= kBatchFormatCount) return 0;
  return kArtSaveTypes[index].format == kFormatMetafile ? kStrTypeEnhancedMetafile : kArtSaveTypes[index].label;
}

int BatchFormatIndex() { return ArtSaveTypeOf(*gPrefsEdit); }

bool SetBatchFormat(int index) { return TakeArtSaveType(index, gPrefsEdit); }

const char* BatchDestinationStart() { return gDocument->batchDestFolder; }

Status SetBatchDestination(const char* folder) {
  char name[kNameBufferSize];
  if (!folder[0]) return Failed();
  if (!CopyName(name, folder) || !EndWithSeparator(name)) return Failed(kStrNameTooLong);
  memcpy(gDocument->batchDestFolder, name, sizeof name);
  return Done();
}
