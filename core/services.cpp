// The cancel poll, the progress window and row progress, the checked write
// and the line reader, and the scratch stores.
#include "core/services.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/records.h"
#include "platform/string_ids.h"

// Holds the shared state of long work and the services around it: a throttled cancel poll that
// pumps events, a progress window fed directly or from row counters, a checked write that stops
// the work on a short write, a buffered byte and line reader, and scratch files named per process.
// Row loops set currentRow, progressTitle and the posterize counters before calling
// ShowRowProgress, which reads them with lastShownRow. SpoolWorkBits ties these together: it opens
// the memtemp store, hands its handle to the image, writes each row checked, then shows row
// progress and polls.
int16_t currentRow = 0;
// 9999 keeps ShowRowProgress silent; -9999 makes the next call skip the 30-tick wait.
int16_t lastShownRow = 9999;
int16_t progressTitle = 0;
int16_t posterizeLayer = 0;
int16_t posterizeLayers = 0;
int16_t colorMode = 0;

// Indexed by ScratchStore; a slot holds kNoFile until OpenScratchStore creates its file.
int16_t scratchHandles[kStoreCount] = {kNoFile, kNoFile, kNoFile, kNoFile, kNoFile, kNoFile};

namespace {

const char* const kStoreNames[kStoreCount] = {"memtemp", "dgtemp", "edgearr", "seglist", "linarr", "dgskel"};

uint32_t gLastPollTick = 0;
// Until the first pump there is no saved tick, so the first PollUserAbort always pumps.
bool gPollStarted = false;
// -1 lets any valid first percent through the equality check in ShowProgress.
int16_t gLastPercent = -1;
uint32_t gLastRowTick = 0;

uint8_t gInBuffer[2048];
// gInCount bytes of gInBuffer are valid and gInPos is the next one; the buffer is not tied to a
// file, so call InReset before reading another.
int16_t gInCount = 0;
int16_t gInPos = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Cancel poll and progress.

int16_t PollUserAbort() {
  if (gUserAbort) return gUserAbort;
  // The unsigned tick difference stays right when TickCount wraps.
  if (gPollStarted && TickCount() - gLastPollTick < 60) return gUserAbort;
  return PollUserAbortNow();
}

int16_t PollUserAbortNow() {
  if (gUserAbort) return gUserAbort;
  gPollStarted = true;
  gLastPollTick = TickCount();
  PumpResult r = PumpEvents();
  if (r.escape || r.closeRequest || ProgressStopPressed()) RequestStop();
  return gUserAbort;
}

void ShowProgress(int16_t percent, const char* text) {
  if (percent == 0 && (!text || !*text)) {
    if (Progress().open) ProgressClose();
    gLastPercent = -1;
    return;
  }
  if (!Progress().open) {
    bool batch = gDocument->Test(Flag::batchRunning);
    ProgressOpen(LoadString(kStrProgress), batch);
    if (batch) {
      char line[128];
      snprintf(line, sizeof line, "%s %d", LoadString(kStrFilesToGo), gDocument->batchFileCount);
      ProgressSetBatchText(line);
    }
    // A reopened window must show the first percent even if it equals the last one shown before
    // closing.
    gLastPercent = -1;
  }
  if (percent == gLastPercent || percent < 0 || percent > 100) return;
  if (text && Progress().text != text) ProgressSetText(text);
  ProgressSetPercent(percent);
  gLastPercent = percent;
}

void ShowRowProgress() {
  if (lastShownRow == 9999 || gImage->height <= 0) return;
  uint32_t now = TickCount();
  if (lastShownRow != -9999 && now - gLastRowTick < 30) return;
  // While recognizing lines the work spans rowBits plus height steps: with height 1000 and rowBits
  // 800, row 450 shows 450*100/1800 = 25%.
  int32_t divisor = progressTitle == kStrLineRecognizing ? gImage->rowBits + gImage->height : gImage->height;
  int32_t percent = static_cast<int32_t>(currentRow) * 100 / divisor;
  int32_t lastPercent = static_cast<int32_t>(lastShownRow) * 100 / divisor;
  // With no title the text may still change through the path count, so only the 30-tick wait
  // limits updates.
  if (progressTitle && percent == lastPercent) return;
  gLastRowTick = now;
  std::string text = progressTitle ? LoadString(progressTitle) : "";
  if (colorMode && progressTitle == kStrPosterizing)
    text += FormatString(kStrPassOfPasses, posterizeLayer < 1 ? 1 : posterizeLayer, static_cast<int>(posterizeLayers));
  if (gPathCount > 0) {
    char count[64];
    snprintf(count, sizeof count, " %d %s", gPathCount, LoadString(gPathCount == 1 ? kStrPath : kStrPaths));
    text += count;
  }
  // A row past the divisor would give more than 100, which ShowProgress ignores, so it is clamped.
  ShowProgress(static_cast<int16_t>(percent > 100 ? 100 : percent), text.c_str());
  lastShownRow = currentRow;
}

// ---------------------------------------------------------------------------
// Checked writes and the line reader.

int16_t DiskMessage() { return gDocument->Test(Flag::writingClipboard) ? kStrScratchDiskFull : kStrDiskFull; }

int16_t CreateFailedMessage() {
  if (FileFolderMissing()) return kStrOutputFolderMissing;
  return FilePermissionDenied() ? kStrOutputDenied : DiskMessage();
}

int32_t WriteChecked(int16_t file, int32_t count, const void* bytes) {
  if (gUserAbort) return 0;
  int32_t written = FileWrite(file, bytes, count);
  // StopWith sets gUserAbort, so the return below becomes 0.
  if (written != count) StopWith(DiskMessage());
  return gUserAbort ? 0 : count;
}

void InReset() {
  gInCount = 0;
  gInPos = 0;
}

uint16_t InChar(int16_t file) {
  // A refill returns the first byte and leaves gInPos at 1.
  if (gInPos < gInCount) return gInBuffer[gInPos++];
  int32_t got = FileRead(file, gInBuffer, sizeof gInBuffer);
  if (got <= 0) {
    gInCount = 0;
    gInPos = 0;
    return 0xFFFF;
  }
  gInCount = static_cast<int16_t>(got);
  gInPos = 1;
  return gInBuffer[0];
}

int16_t InLine(char* buffer, int16_t max, int16_t file) {
  if (max <= 0) return -1;
  int16_t stored = 0;
  for (;;) {
    uint16_t c = InChar(file);
    // CR, LF and end of file end a line; with nothing stored they are skipped, so blank lines
    // never come back: "ab\r\n\r\ncd" reads as "ab" then "cd".
    if (c != 0xFFFF && c != 10 && c != 13) {
      buffer[stored++] = static_cast<char>(c);
      // A line of max characters stops here and the rest comes as the next line; buffer must hold
      // max+1 bytes for the terminator.
      if (stored == max) break;
      continue;
    }
    if (stored > 0) break;
    if (c == 0xFFFF) return -1;
  }
  buffer[stored] = 0;
  return stored;
}

// ---------------------------------------------------------------------------
// Scratch stores.

const char* ScratchName(int store) { return store >= 0 && store < kStoreCount ? kStoreNames[store] : ""; }

const char* ScratchFolder() { return gPrefs->scratchFolder[0] ? gPrefs->scratchFolder : TempFolder(); }

namespace {
constexpr const char kScratchTag[] = ".tessary-";
}  // namespace

bool ScratchPath(const char* name, char* path) {
  char pid[24];
  ProcessTag(pid, sizeof pid);
  return CopyName(path, ScratchFolder()) && AppendName(path, name) && AppendName(path, kScratchTag) &&
         AppendName(path, pid);
}

int16_t CreateScratch(const char* path) {
  // A leftover file of the same name would otherwise keep its old contents.
  FileDelete(path);
  return FileCreate(path);
}

int16_t OpenScratchStore(int store) {
  if (scratchHandles[store] != kNoFile) return scratchHandles[store];
  char path[kNameBufferSize];
  int16_t file = ScratchPath(kStoreNames[store], path) ? CreateScratch(path) : kNoFile;
  if (file == kNoFile) {
    StopWith(kStrCantOpenScratch);
    return kNoFile;
  }
  scratchHandles[store] = file;
  return file;
}

void DeleteStaleScratchFiles(const char* folder) {
  char prefix[kNameBufferSize];
  // Each store's prefix is its name plus the tag, such as "memtemp.tessary-".
  for (const char* name : kStoreNames)
    if (CopyName(prefix, name) && AppendName(prefix, kScratchTag)) RemoveFilesOfEndedProcesses(folder, prefix);
}

Status SpoolWorkBits(bool rowProgress) {
  if (gImage->fileHandle != kNoFile) FileClose(gImage->fileHandle);
  gImage->fileHandle = kNoFile;
  int16_t file = OpenScratchStore(kStoreMemtemp);
  if (file == kNoFile) return StopStatus();
  // A later OpenScratchStore must create a new memtemp, not return the image's handle.
  scratchHandles[kStoreMemtemp] = kNoFile;  // owned by the image record from now on
  gImage->fileHandle = file;
  imageSpooled = 1;
  int16_t savedTitle = progressTitle;
  progressTitle = kStrProcessing;
  // The first row shows at once instead of waiting 30 ticks.
  lastShownRow = -9999;
  for (int16_t y = 0; y < gImage->height && !gUserAbort; ++y) {
    // Writes gImage->rowBytes bytes from each row, where rows lie RowBytes() apart in gWorkBits.
    WriteChecked(file, gImage->rowBytes, gWorkBits + static_cast<size_t>(y) * RowBytes());
    currentRow = y;
    if (rowProgress) ShowRowProgress();
    PollUserAbort();
  }
  if (rowProgress) ShowProgress(0, "");
  progressTitle = savedTitle;
  return StopStatus();
}

Status SaveImageBackup() {
  if (gBackupBits) {
    memcpy(gBackupBits, gWorkBits, RowBytes() * static_cast<size_t>(gImage->height));
    return Done();
  }
  // Every store counts as unopened, so each is created again on next use.
  for (int16_t& h : scratchHandles) h = kNoFile;
  return SpoolWorkBits(true);
}
