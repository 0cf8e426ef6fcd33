// The clipboard's model: the selected paths written once per format at Copy
// or Cut, kept as blocks the desktop program hands out on request; Paste as
// New; the Clipboard Save question's texts.
#include "shell/clipboard.h"

#include "art/pathstore.h"
#include "core/records.h"
#include "core/services.h"
#include "output/art_writer.h"
#include "platform/string_ids.h"
#include "raster/readers.h"
#include "shell/document.h"
#include "shell/flow.h"

namespace {

const char kClipboardScratch[] = "clptmp";

// The whole file as a block; kNoMem when memory is short or the file
// cannot be read whole.
MemHandle ReadWhole(const char* path) {
  int16_t file = FileOpen(path, kFileRead);
  if (file == kNoFile) return kNoMem;
  int32_t length = FileLength(file);
  MemHandle block = length > 0 ? MemAlloc(static_cast<size_t>(length)) : kNoMem;
  if (block != kNoMem) {
    bool whole = FileRead(file, MemLock(block), length) == length;
    MemUnlock(block);
    if (!whole) {
      MemFree(block);
      block = kNoMem;
    }
  }
  FileClose(file);
  return block;
}

}  // namespace

Status CopyArt(bool cut, ClipboardArt* art) {
  for (MemHandle& b : art->bytes) b = kNoMem;
  if (gPathCount == 0 || gDocument->selectedPathCount == 0) return Failed();
  char path[kNameBufferSize];
  if (!ScratchPath(kClipboardScratch, path)) return Failed(kStrNameTooLong);
  // Every format of the clipboard from the same selected paths; the
  // document's format and its modified art stay as they were.
  const int16_t codes[kClipFormatCount] = {kFormatClipboard, kFormatSvg, kFormatMetafile};
  int16_t format = gPrefs->outputFormat;
  bool modified = gDocument->Test(Flag::artModified);
  ClipboardArt made{};
  Status status = Done();
  gDocument->Set(Flag::selectedArtOnly);
  for (int f = 0; f < kClipFormatCount && status.ok(); ++f) {
    gPrefs->outputFormat = codes[f];
    status = SaveArt(path, 1);
    if (status.ok()) {
      made.bytes[f] = ReadWhole(path);
      if (made.bytes[f] == kNoMem) status = Failed(kStrNotEnoughMemory);
    }
  }
  gDocument->Clear(Flag::selectedArtOnly);
  gPrefs->outputFormat = format;
  gDocument->Put(Flag::artModified, modified);
  FileDelete(path);
  if (!status.ok()) {
    FreeClipboardArt(&made);
    return status;
  }
  *art = made;
  if (cut) DeleteSelectedPaths();
  return Done();
}

void FreeClipboardArt(ClipboardArt* art) {
  for (MemHandle& b : art->bytes) {
    MemFree(b);
    b = kNoMem;
  }
}

const uint8_t* ClipboardBytes(const ClipboardArt& art, int format, size_t* size) {
  *size = 0;
  if (format < 0 || format >= kClipFormatCount || art.bytes[format] == kNoMem) return nullptr;
  *size = MemSize(art.bytes[format]);
  return static_cast<const uint8_t*>(MemLock(art.bytes[format]));
}

void ReleaseClipboardBytes(const ClipboardArt& art, int format) {
  if (format >= 0 && format < kClipFormatCount && art.bytes[format] != kNoMem) MemUnlock(art.bytes[format]);
}

Status PasteAsNew(const uint8_t* data, size_t size) {
  if (!data || size == 0) return Failed();
  if (Status asked = AskCloseDocument(); !asked.ok()) return asked;
  if (IsMetafile(data, size)) {
    NewUntitledDocument();
    gImage->sourceType = kSourceMetafile;
    gImage->fileHandle = kNoFile;
    MetafileBytes source{data, size};
    return OpenDocument(&source);
  }
  // Any other picture is read as a file would be: from the scratch file,
  // which is deleted as soon as it is open (the open handle still reads it).
  char path[kNameBufferSize];
  if (!ScratchPath(kClipboardScratch, path)) return Failed(kStrNameTooLong);
  int16_t file = CreateScratch(path);
  bool written = file != kNoFile && size <= INT32_MAX &&
                 FileWrite(file, data, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
  if (file != kNoFile) FileClose(file);
  if (!written) {
    FileDelete(path);
    Status full = Failed(kStrScratchDiskFull);
    ShowStatus(full);
    return full;
  }
  CopyName(gImage->path, path);
  CopyName(gImage->docName, path);
  gImage->sourceType = kSourceUnknown;
  Status opened = OpenDocument(nullptr);
  FileDelete(path);
  if (opened.ok()) {
    NewUntitledDocument();
    gDocument->Set(Flag::pixelModified);
    gDocument->Clear(Flag::imageHasFile);
    UpdateWindowTitle();
  }
  return opened;
}

const char* ClipboardSaveText() { return LoadString(kStrLeaveDataOnClipboard); }
const char* ClipboardSaveTitle() { return LoadString(kStrClipboardSaveTitle); }
const char* ClipboardSaveButton(int choice) {
  switch (choice) {
    case kLeaveQv3: return LoadString(kStrClipboardSaveQv3);
    case kLeaveEps: return LoadString(kStrClipboardSaveEps);
    default: return LoadString(kStrClipboardSaveNo);
  }
}
