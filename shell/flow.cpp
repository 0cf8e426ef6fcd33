/*
 * Carries the document from open through conversion, saving and closing, working on the shared
 * image info, document flags and path counts. OpenImageFile sets the names and source type, then
 * calls OpenDocument, and puts the names back when the open fails. ConvertDocument and
 * ConvertAndSaveArt run the conversion and report its result. AskCloseDocument asks the save
 * questions, and CloseCommand acts on the answer. The selection and deletion helpers keep
 * selectedPathCount in step with the path flags, while PickImageFile only chooses a name and
 * remembers its folder for the next dialog.
 */
#include "shell/flow.h"

#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/thinning_model.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"
#include "shell/document.h"
#include "shell/tools.h"

namespace {

// Empty until a file is picked; afterwards it holds the folder part of the last chosen name,
// separator included.
char gLastOpenFolder[kNameBufferSize];  // the folder of the last file picked

}  // namespace

int (*gOpenImageDialog)(OpenImageRequest* request) = nullptr;

Status OpenImageFile(const char* name, const char* artName) {
  // The whole image info is kept so the names and source type can be put back.
  ImageInfo kept = *gImage;
  if (!artName) artName = name;
  if (!CopyName(gImage->path, name) || !CopyName(gImage->docName, artName)) {
    // Both buffers are restored, because the first copy may have succeeded before the second one
    // failed.
    memcpy(gImage->path, kept.path, sizeof gImage->path);
    memcpy(gImage->docName, kept.docName, sizeof gImage->docName);
    return Failed(kStrNameTooLong);
  }
  gImage->sourceType = static_cast<int16_t>(SourceTypeFromName(name));
  *gPrefsEdit = *gPrefs;
  Status opened = OpenDocument(nullptr);
  if (opened.ok()) return opened;
  if (gDocument->imageWindow) {
    // The file could not be opened: the previous document stays, with its names.
    memcpy(gImage->path, kept.path, sizeof gImage->path);
    memcpy(gImage->docName, kept.docName, sizeof gImage->docName);
    gImage->sourceType = kept.sourceType;
  } else {
    gImage->path[0] = gImage->docName[0] = 0;
  }
  return opened;
}

Status ConvertDocument(bool edgeOnly) {
  if (!gDocument->imageWindow || gDocument->Test(Flag::busy)) return Failed();
  Status converted = ConvertImage(edgeOnly);
  // A batch never waits on a notice ("No paths found", paths dropped); what
  // failed is always told.
  if (converted.kind != kStatusDone || !gDocument->Test(Flag::batchRunning)) ShowStatus(converted);
  PickDefaultTool();
  UpdateWindowTitle();
  RefreshImageWindow();
  return converted;
}

bool DocumentHasArt() { return gPathCount > 0 || gHiddenPathCount > 0; }

int ConvertAndSaveArt(const char* output) {
  // When an abort is already requested, the conversion is skipped and the item counts as stopped.
  Status converted = gUserAbort ? StopStatus() : ConvertDocument(false);
  if (converted.kind == kStatusStopped) return kItemStopped;
  if (!DocumentHasArt()) return kItemNoArt;
  Status saved = SaveArtTo(output);
  // When paths were dropped, the art is still saved but the result is kItemIncomplete.
  if (saved.ok()) return gDocument->droppedPathCount > 0 ? kItemIncomplete : kItemSaved;
  return saved.kind == kStatusStopped ? kItemStopped : kItemSaveFailed;
}

Status AskCloseDocument() {
  // A paused conversion ends first; one that a button of its window resumed
  // only gets the stop request.
  if (!StopThinningPause()) return Cancelled();
  if (Status art = AskSaveArt(1); !art.ok()) return art;
  return AskSavePixelImage();
}

Status CloseCommand() {
  // The flag is cleared before the questions. When the user keeps the document, the window is
  // refreshed instead of closed.
  gDocument->Clear(Flag::redrawPending);
  Status asked = AskCloseDocument();
  if (asked.ok()) CloseDocument();
  else RefreshImageWindow();
  return asked;
}

Status SaveArtCommand() {
  if (gDocument->Test(Flag::artUntitled)) return SaveArtAs();
  return AskSaveArt(0);
}

Status UndoCommand() {
  if (!gDocument->imageWindow) return Failed();
  if (gDocument->undoKind == kUndoNone) {
    ShowWarning(kStrNothingToUndo);
    return Failed(kStrNothingToUndo);
  }
  UndoRedo();
  KeepOrPickTool();
  RefreshImageWindow();
  return Done();
}

void SetAllPathsSelected(bool select) {
  int32_t count = 0;
  for (int32_t i = 0; i < gPathCount; ++i) {
    if (select) gPaths[i].pathFlags |= PathFlag::selected;
    else gPaths[i].pathFlags &= static_cast<uint8_t>(~PathFlag::selected);
    // The count is recomputed from the flags, so it equals gPathCount after select and is 0 after
    // deselect.
    if (gPaths[i].pathFlags & PathFlag::selected) ++count;
  }
  gDocument->selectedPathCount = count;
}

void SelectAllPaths(bool select) {
  SetAllPathsSelected(select);
  gShellHooks.refreshPalettes();
  RefreshImageWindow();
}

void DeleteSelectedPaths() {
  // The undo step is recorded before the flagged paths are removed.
  RecordUndo(kUndoDelete);
  DeleteFlaggedPaths(PathFlag::selected);
  gDocument->selectedPathCount = 0;
  gDocument->Set(Flag::artModified);
  if (gPathCount == 0) PickDefaultTool();
  gShellHooks.refreshPalettes();
  UpdateWindowTitle();
  RefreshImageWindow();
}

Status PickImageFile(char* path) {
  OpenImageRequest request{};
  request.initialFolder = gLastOpenFolder;
  request.downsampleLabel = LoadString(kStrDownsample);
  request.downsample = false;
  int ok = gOpenImageDialog ? gOpenImageDialog(&request) : 0;
  // This ends the string even when the dialog filled the whole buffer.
  request.path[sizeof request.path - 1] = 0;
  // Cancel, or OK with an empty name, also clears the downsample flag.
  if (!ok || !request.path[0]) {
    gDocument->Clear(Flag::downsample2to1);
    return Cancelled();
  }
  gDocument->Put(Flag::downsample2to1, request.downsample);
  const char* slash = strrchr(request.path, kPathSeparator);
  gLastOpenFolder[0] = 0;
  if (slash) {
    // The folder keeps its trailing separator: with '/' as the separator, 'a/b/c.tif' leaves
    // 'a/b/'. A name with no separator leaves the folder empty.
    size_t n = static_cast<size_t>(slash - request.path) + 1;
    memcpy(gLastOpenFolder, request.path, n);
    gLastOpenFolder[n] = 0;
  }
  // The whole buffer is copied, so the caller's `path` must hold kNameBufferSize bytes.
  memcpy(path, request.path, kNameBufferSize);
  return Done();
}
