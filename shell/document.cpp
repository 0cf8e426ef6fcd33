#include "shell/document.h"

#include "engine/selection.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "art/pathstore.h"
#include "engine/conversion.h"
#include "engine/levels.h"
#include "engine/thinning.h"
#include "engine/touchup.h"
#include "output/art_writer.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "raster/pixel_writers.h"
#include "raster/sample_store.h"
#include "shell/pixel_selection.h"
#include "shell/tools.h"
#include "shell/view.h"

namespace {

char gHeadlessWindow;  // the invisible image window of the headless program
char gTitle[3 * kNameBufferSize];

WindowHandle HeadlessCreateWindow() { return &gHeadlessWindow; }
void HeadlessDestroyWindow(WindowHandle) {}
void HeadlessSetTitle(const char*) {}
void HeadlessRefresh() {}
Status HeadlessCancel() { return Cancelled(); }
Status HeadlessCancelPath(char*) { return Cancelled(); }
Status HeadlessNoWriter(const char*) { return Failed(); }

// The undo snapshot.
PathStoreCopy gUndoPaths;
int16_t gUndoViewMode = 0;

const char* LastComponent(const char* path) {
  const char* slash = strrchr(path, kPathSeparator);
  return slash ? slash + 1 : path;
}

void DeleteSpooledImage() {
  if (!imageSpooled) return;
  char path[kNameBufferSize];
  if (ScratchPath(ScratchName(kStoreMemtemp), path)) FileDelete(path);
  imageSpooled = 0;
}

void FreeDocumentStores() {
  if (gImage->fileHandle != kNoFile) FileClose(gImage->fileHandle);
  gImage->fileHandle = kNoFile;
  DeleteSpooledImage();
  FreeImageStores();
}

}  // namespace

ShellHooks gShellHooks = {HeadlessCreateWindow, HeadlessDestroyWindow, HeadlessSetTitle, HeadlessRefresh,
                          HeadlessCancel,       HeadlessCancelPath,    HeadlessNoWriter, HeadlessRefresh,
                          HeadlessRefresh};

void InstallHeadlessShellHooks() {
  gShellHooks = {HeadlessCreateWindow, HeadlessDestroyWindow, HeadlessSetTitle, HeadlessRefresh,
                 HeadlessCancel,       HeadlessCancelPath,    HeadlessNoWriter, HeadlessRefresh,
                 HeadlessRefresh};
}

void RefreshImageWindow() {
  if (gDocument->imageWindow) gShellHooks.refreshImage();
}

void ShowStatus(const Status& status) {
  if (!status.message) return;
  // Reading 16-bit layers as 8 is news about the image, not a fault: it is
  // told in an information box.
  if (status.message == kStrSixteenBits) ShowInformation(status.message);
  else if (status.valueCount)
    ShowWarning(status.message,
                FormatString(status.message, status.values[0], status.values[1], status.values[2]).c_str());
  else ShowWarning(status.message);
}

Status OpenDocument(void* source) {
  gDocument->Set(Flag::artUntitled);
  gUserAbort = 0;
  if (source) {
    CloseDocument();
  } else {
    // A batch item is its folder followed by its name; a batch runs
    // unattended, so a file it cannot open (or whose full name does not fit
    // its buffer) is skipped without a message.
    char full[kNameBufferSize];
    bool batch = gDocument->Test(Flag::batchRunning);
    bool fits = batch ? CopyName(full, gImage->sourceFolder) && AppendName(full, gImage->path)
                      : CopyName(full, gImage->path);
    int16_t file = fits ? FileOpen(full, kFileReadWrite) : kNoFile;
    if (file == kNoFile) {
      Status failed = FilePermissionDenied() ? Failed(kStrInputDenied)
                                             : FailedWith(kStrErrorOpeningInput, FileLastError(), 0);
      if (!batch) ShowStatus(failed);
      return failed;
    }
    // Keep the names of the file just opened: closing the previous document
    // must not disturb them.
    ImageInfo names = *gImage;
    CloseDocument();
    memcpy(gImage->path, names.path, sizeof gImage->path);
    memcpy(gImage->docName, names.docName, sizeof gImage->docName);
    memcpy(gImage->sourceFolder, names.sourceFolder, sizeof gImage->sourceFolder);
    gImage->sourceType = names.sourceType;
    gImage->fileHandle = file;
  }
  gHiddenPathCount = 0;
  gDocument->Set(Flag::busy);

  // During a batch, open and reader messages are not shown.
  Status read = OpenImage(source);
  if (!gDocument->Test(Flag::batchRunning)) ShowStatus(read);
  WindowHandle window = read.ok() ? gShellHooks.createImageWindow() : nullptr;
  if (read.ok() && window) {
    gDocument->imageWindow = window;
    // An acquired or pasted image has no file of its own until it is saved.
    if (gImage->sourceType == kSourceAcquire || gImage->sourceType == kSourceMetafile) {
      gDocument->Set(Flag::pixelModified);
      gDocument->Clear(Flag::imageHasFile);
    } else {
      gDocument->Clear(Flag::pixelModified);
      gDocument->Set(Flag::imageHasFile);
    }
    UpdateWindowTitle();
    gShellHooks.imageOpened();
  } else {
    if (read.ok()) read = Failed();
    FreeDocumentStores();
  }
  gDocument->Clear(Flag::busy);
  PickDefaultTool();
  return read;
}

void CloseDocument() {
  if (!gDocument->imageWindow) return;
  if (gDocument->Test(Flag::pixelSelection) && !gDocument->Test(Flag::interactiveThinning))
    gDocument->Clear(Flag::pixelSelection);
  if (gImage->fileHandle != kNoFile) FileClose(gImage->fileHandle);
  gImage->fileHandle = kNoFile;
  DiscardUndo();
  gShellHooks.destroyImageWindow(gDocument->imageWindow);
  gDocument->imageWindow = nullptr;
  gDocument->selectedPathCount = 0;
  gDocument->Clear(Flag::redrawPending);
  FreeDocumentStores();
  DeleteAllPaths();
  PickDefaultTool();
  gDocument->Clear(Flag::pixelModified);
  gDocument->Clear(Flag::artModified);
}

bool IsInputFile(const char* path) {
  // The image's own file: the open handle (unless the image was spooled to a
  // scratch file) and the name it was opened by (a batch item's name is
  // relative to its source folder). A pasted or acquired image has none.
  char input[kNameBufferSize];
  bool named = gDocument->Test(Flag::imageHasFile) &&
               (gDocument->Test(Flag::batchRunning)
                    ? CopyName(input, gImage->sourceFolder) && AppendName(input, gImage->path)
                    : CopyName(input, gImage->path));
  return (named && SameFile(path, input)) ||
         (!imageSpooled && gImage->fileHandle != kNoFile && SameFileAsOpen(gImage->fileHandle, path));
}

bool RefuseInputAsOutput(const char* path) {
  bool same = IsInputFile(path);
  if (same) ShowWarning(kStrOutputIsInput, FormatString(kStrOutputIsInput, path).c_str());
  return same;
}

bool ProposePixelImageName(int type, char* name) {
  char first[kNameBufferSize];
  if (!CopyName(first, gImage->path) || !SetPixelExtension(first, type)) return false;
  if (!IsInputFile(first)) return CopyName(name, first);
  // The image's own file cannot be replaced: the first numbered name beside
  // it that holds no file yet.
  const char* ext = PixelTypeExtension(type);
  std::string stem(first, strlen(first) - strlen(ext));
  for (int n = 1; n < 1000; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!FileExists(candidate.c_str()) && !IsInputFile(candidate.c_str())) return CopyName(name, candidate.c_str());
  }
  return false;
}

Status AskSaveArt(int ask) {
  if (!gDocument->imageWindow) return Done();
  if (!gDocument->Test(Flag::artModified) && !gDocument->Test(Flag::saveAsRequested)) return Done();
  if (gPathCount == 0 && gHiddenPathCount == 0) return Done();
  if (!gDocument->Test(Flag::batchRunning) && ask) {
    int answer = AskYesNoCancel(kStrSaveArtChanges, FormatString(kStrSaveArtChanges, ArtTitle()).c_str());
    if (answer == kAnswerNo) return Done();
    if (answer == kAnswerCancel) return Cancelled();
    if (gDocument->Test(Flag::artUntitled) && !gShellHooks.saveArtAsDialog().ok()) return Cancelled();
  }
  return SaveArtTo(gImage->docName);
}

Status SaveArtTo(const char* path) {
  if (RefuseInputAsOutput(path)) {
    gDocument->Set(Flag::artModified);
    return Failed(kStrOutputIsInput);
  }
  bool hidden = gPathCount == 0;
  if (hidden) gPathCount = gHiddenPathCount;
  uint8_t* selection = nullptr;
  Status saved = BringWholeImageIn(&selection);  // for the image preview
  if (saved.ok()) saved = SaveArt(path, 0);
  PutSelectionBackIn(selection);
  if (hidden) gPathCount = 0;
  // A batch never waits on a notice; a failure is always told.
  if (!saved.ok() || !gDocument->Test(Flag::batchRunning)) ShowStatus(saved);
  if (!saved.ok()) gDocument->Set(Flag::artModified);
  return saved;
}

Status AskSavePixelImage() {
  if (!gDocument->imageWindow || !gDocument->Test(Flag::pixelModified)) return Done();
  const char* name = LastComponent(gImage->path);
  int answer = AskYesNoCancel(kStrSavePixelChanges, FormatString(kStrSavePixelChanges, name).c_str());
  if (answer == kAnswerNo) return Done();
  if (answer == kAnswerCancel) return Cancelled();
  return SavePixelImageAs();
}

const ArtSaveType kArtSaveTypes[kArtSaveTypeCount] = {
    {kStrTypeVexmoor, ".qv", kFormatEps5, false},  {kStrTypeVexmoorEps, ".eps", kFormatEps5, true},
    {kStrTypeMetafile, ".emf", kFormatMetafile, false}, {kStrTypeDxf, ".dxf", kFormatDxf, false},
    {kStrTypeSvg, ".svg", kFormatSvg, false},      {kStrTypePdf, ".pdf", kFormatPdf, false},
};

int ArtSaveTypeOf(const PrefsRecord& prefs) {
  for (int k = 2; k < kArtSaveTypeCount; ++k)
    if (kArtSaveTypes[k].format == prefs.outputFormat) return k;
  // Every EPS generation, and a format no list shows, is a Vexmoor document.
  return prefs.previewKind != kPreviewNone ? 1 : 0;
}

int ArtSaveTypeOfName(const char* name) {
  const char* dot = strrchr(LastComponent(name), '.');
  if (!dot) return -1;
  for (int k = 0; k < kArtSaveTypeCount; ++k)
    if (!strcasecmp(dot, kArtSaveTypes[k].ext)) return k;
  return -1;
}

bool TakeArtSaveType(int index, PrefsRecord* prefs) {
  if (index < 0 || index >= kArtSaveTypeCount) return false;
  const ArtSaveType& t = kArtSaveTypes[index];
  prefs->outputFormat = t.format;
  if (t.format != kFormatEps5) return false;
  if (!t.preview) prefs->previewKind = kPreviewNone;
  else if (!IsTiffPreview(prefs->previewKind)) prefs->previewKind = kPreviewHeaderOnly;
  return t.preview;
}

Status SaveArtAs() {
  if (!gDocument->imageWindow) return Failed();
  // The dialog commits the name, the format and the preview it chose; a
  // save that does not happen puts all three back, so that the next Save
  // writes what the art's file already holds.
  char kept[kNameBufferSize];
  memcpy(kept, gImage->docName, sizeof kept);
  const int16_t keptFormat = gPrefs->outputFormat, keptPreview = gPrefs->previewKind;
  auto restore = [&] {
    memcpy(gImage->docName, kept, sizeof kept);
    gPrefs->outputFormat = gPrefsEdit->outputFormat = keptFormat;
    gPrefs->previewKind = gPrefsEdit->previewKind = keptPreview;
  };
  if (!gShellHooks.saveArtAsDialog().ok()) return Cancelled();
  if (RefuseInputAsOutput(gImage->docName)) {
    restore();
    return Failed(kStrOutputIsInput);
  }
  gDocument->Set(Flag::saveAsRequested);
  Status saved = AskSaveArt(0);
  gDocument->Clear(Flag::saveAsRequested);
  if (!saved.ok()) {
    // Nothing was written under the new name: the title never names a file
    // that does not hold the art.
    restore();
    UpdateWindowTitle();
  }
  return saved;
}

Status SavePixelImageAs() {
  if (!gDocument->imageWindow) return Failed();
  ImageInfo kept = *gImage;
  char path[kNameBufferSize] = "";
  if (!gShellHooks.savePixelImageDialog(path).ok()) return Cancelled();
  path[kNameBufferSize - 1] = 0;
  if (RefuseInputAsOutput(path)) return Failed(kStrOutputIsInput);
  DiscardUndo();
  uint8_t* selection = nullptr;
  Status written = BringWholeImageIn(&selection);
  if (written.ok()) written = gShellHooks.writePixelImage(path);
  PutSelectionBackIn(selection);
  ShowStatus(written);
  if (written.ok()) {
    gDocument->Clear(Flag::pixelModified);
    UpdateWindowTitle();
    return written;
  }
  *gImage = kept;
  return written;
}

Status RevertDocument() {
  if (!gDocument->Test(Flag::imageHasFile)) return Failed();
  if (AskQuestion(kStrRevertImage) != kAnswerYes) return Cancelled();
  return OpenDocument(nullptr);
}

void NewUntitledDocument() {
  gDocument->Set(Flag::artUntitled);
  gDocument->Set(Flag::imageUntitled);
  CopyName(gImage->path, LoadString(kStrUntitled));
  CopyName(gImage->docName, LoadString(kStrUntitled));
  *gPrefsEdit = *gPrefs;
  ResetLevels();
}

void RecordUndo(int kind) {
  if (!gDocument->imageWindow) return;
  gDocument->Set(Flag::artModified);
  DiscardUndo();
  gDocument->undoKind = static_cast<int16_t>(kind);
  gUndoViewMode = gDocument->viewMode;
  bool art = gPathCount > 0 || gHiddenPathCount > 0;
  switch (kind) {
    case kUndoThinMore:
      if (!KeepThinMoreUndo()) gDocument->undoKind = kUndoNone;
      break;
    case kUndoConvert:
      break;  // the store itself is moved aside on Undo
    case kUndoPencil:
    case kUndoEraser:
    case kUndoLine:
      gDocument->Set(Flag::pixelUndoPending);
      gDocument->Clear(Flag::pixelEdit);
      // A stroke on the skeleton of the thinning pause leaves the image as
      // it was.
      if (!gDocument->Test(Flag::interactiveThinning)) gDocument->Set(Flag::pixelModified);
      break;
    case kUndoFill:
    case kUndoClear:
      gDocument->Set(Flag::fillUndoPending);
      gDocument->Set(Flag::pixelModified);
      break;
    case kUndoLevels:
      gDocument->Set(Flag::levelsPending);
      gDocument->Set(Flag::pixelModified);
      break;
    default:
      if (kind >= kUndoMarquee && kind <= kUndoSelectSimilar) {
        // A pixel selection's change keeps the selection as it was; a
        // selection of paths is not undoable.
        if (art || !KeepSelectionForUndo().ok()) gDocument->undoKind = kUndoNone;
        break;
      }
      if (!art || !CopyPathStore(&gUndoPaths).ok()) gDocument->undoKind = kUndoNone;
      break;
  }
}

void UndoRedo() {
  int kind = gDocument->undoKind < 0 ? -gDocument->undoKind : gDocument->undoKind;
  if (kind == kUndoNone) return;
  bool undo = gDocument->undoKind > 0;
  // Steps that find nothing to exchange leave nothing to undo.
  bool stepped = true;
  if (kind == kUndoConvert) {
    stepped = !(undo && gPathCount == 0);
    if (stepped) SwapPathStore(&gUndoPaths);
  } else if (kind >= kUndoMarquee && kind <= kUndoSelectSimilar) {
    stepped = ExchangeSelectionUndo();
  } else if (kind >= kUndoPencil && kind <= kUndoLine) {
    // The stroke's rows are exchanged with what they held before, while
    // the stroke is not yet committed.
    stepped = gDocument->Test(Flag::pixelUndoPending) && ExchangePixelUndo();
  } else if (kind == kUndoLevels) {
    stepped = UndoLevels();
  } else if (kind == kUndoFill || kind == kUndoClear) {
    stepped = gDocument->Test(Flag::fillUndoPending) && ExchangePixelUndo();
  } else if (kind == kUndoThinMore) {
    stepped = ExchangeThinMoreUndo(undo);
  } else {
    SwapPathStore(&gUndoPaths);
  }
  if (!stepped) {
    gDocument->undoKind = kUndoNone;
    return;
  }
  int16_t view = gDocument->viewMode;
  gDocument->viewMode = gUndoViewMode;
  gUndoViewMode = view;
  gDocument->Set(Flag::artModified);
  gDocument->undoKind = static_cast<int16_t>(-gDocument->undoKind);
}

void DiscardUndo() {
  // The image window's pending work is committed first: a pending levels
  // change becomes part of the image (the samples it replaced are no longer
  // needed), a stroke or a fill stays as drawn.
  CommitPendingLevels();
  DiscardLevelsUndo();
  CommitPixelEdit();
  gDocument->Clear(Flag::pixelUndoPending);
  gDocument->Clear(Flag::fillUndoPending);
  if (gDocument->undoKind == kUndoThinMore || gDocument->undoKind == -kUndoThinMore) DiscardThinMoreUndo();
  FreePathStoreCopy(&gUndoPaths);
  DiscardSelectionUndo();
  gDocument->undoKind = kUndoNone;
}

const char* ArtTitle() {
  // Until the art has a file of its own, docName still holds the image's
  // name (or a batch's output name): the art is not that file.
  return gDocument->Test(Flag::artUntitled) ? LoadString(kStrUntitled) : LastComponent(gImage->docName);
}

const char* WindowTitle() {
  const char* image = LastComponent(gImage->path);
  int percent = 0;
  if (gImage->resolutionX > 0) {
    double actual = Screen().dpiX * 65536.0 / gImage->resolutionX;  // actual size at the screen's resolution
    // The magnification is rounded as a ratio (half a percent) before the
    // whole percent is taken: Zoom In then Zoom Out, whose factors are not
    // exact inverses, lands a few units of the scale below actual size and
    // must still read 100%.
    percent = static_cast<int>((gImage->zoomX / actual + 0.005) * 100.0);
  }
  char zoom[32] = "";
  if (percent >= 1 && percent < 20000) snprintf(zoom, sizeof zoom, "<%d%%>", percent);
  if (gPathCount > 0 || gHiddenPathCount > 0)
    snprintf(gTitle, sizeof gTitle, "%s - %s  %s", image, ArtTitle(), zoom);
  else
    snprintf(gTitle, sizeof gTitle, "%s  %s", image, zoom);
  return gTitle;
}

void UpdateWindowTitle() {
  if (gDocument->imageWindow) gShellHooks.setTitle(WindowTitle());
}
