// The document flow: open, convert, save and close, as the three programs
// use it (the command line's ConvertFile, the batch's items, the desktop's
// commands), and what the desktop's Close, Save Art, Undo, Select All and
// Clear mean for the document and its art. Each caller adds only what is its
// own: the command line its options and exit codes, the batch its item codes
// and its prompt, the desktop its dialogs and redraws.
//
//   open     PickImageFile (desktop) -> AskCloseDocument -> OpenImageFile
//   convert  ConvertDocument, or ConvertAndSaveArt unattended
//   save     SaveArtTo (shell/document.h), SaveArtCommand
//   close    AskCloseDocument -> CloseDocument (shell/document.h)
#pragma once

#include "core/status.h"
#include "platform/platform.h"

// Opens the image file `name` as the document. While a batch runs the file
// is read from sourceFolder + `name`, else `name` is the whole name. The art
// is named `artName` (the image's own name when null) and untitled; the
// source kind comes from the name's extension; the preferences' working copy
// starts from the preferences. Failed with kStrNameTooLong (not shown) when
// a name does not fit its buffer. When the open fails the names are those of
// the document that stays open, or empty when none does.
Status OpenImageFile(const char* name, const char* artName);

// Convert (Convert Selection Edge with `edgeOnly`) of the open document.
// The result is shown here, except a success while a batch runs (a batch
// never waits on a notice); a pause for interactive thinning returns Done
// with the conversion paused. Failed when no document is open or one is busy.
Status ConvertDocument(bool edgeOnly);

// Whether the document has art to save (shown or hidden paths).
bool DocumentHasArt();

// What became of an unattended conversion of the open document into `output`
// (a batch item, the command line's file).
enum ItemStatus : int {
  kItemSaved = 0,       // converted and saved
  kItemSkipped = 1,     // an output file existed and the user chose Skip
  kItemOpenFailed = 2,  // the image could not be opened or read
  kItemNoArt = 3,       // the conversion found no paths (nothing saved)
  kItemSaveFailed = 4,  // the art could not be written (no file left behind)
  kItemStopped = 5,     // the user stopped during this item
  kItemBadName = 6,     // the output name does not fit a name buffer
  kItemOutputIsInput = 7,  // the art file would replace one of the listed images (nothing done)
  kItemIncomplete = 8,  // saved, but short paths were dropped because memory ran short
};
// Converts the open document and saves its art to `output`: kItemSaved,
// kItemIncomplete (saved, paths dropped), kItemNoArt, kItemStopped or
// kItemSaveFailed. A failed or stopped save leaves no partial art file, and
// an art file that was there stays as it was. The document stays open.
int ConvertAndSaveArt(const char* output);

// The questions before the document closes (Close, Quit, Open): a paused
// interactive thinning ends first, then the art and the pixel image may be
// saved. Done when the caller may close; Cancelled when the user kept the
// document, or when a running conversion only got the stop request.
Status AskCloseDocument();
// File > Close: the questions, then the document closes. Done when closed.
Status CloseCommand();
// File > Save Art: untitled art goes through Save Art As; named art is
// written under its name without a question. Done when written.
Status SaveArtCommand();
// Edit > Undo (and Redo): message kStrNothingToUndo when there is nothing
// to undo (Failed); otherwise the step is taken and the tool picked again.
Status UndoCommand();
// Select All (`select`) and Select None over the art: the paths' selection
// flags and the document's count of selected paths.
void SelectAllPaths(bool select);
// The same flags and count without a redraw (the callers that mark the
// change themselves).
void SetAllPathsSelected(bool select);
// Clear with paths selected: the selected paths go, recorded for Undo, and
// the art is modified.
void DeleteSelectedPaths();

// The Open dialog. The desktop program installs the dialog itself; it gets
// the readers' filters (OpenImageFilterText), the initial folder and the
// label of the downsampling box (which starts unticked), and on OK fills
// `path` and `downsample`.
struct OpenImageRequest {
  const char* initialFolder;  // "" at start-up
  const char* downsampleLabel;
  char path[kNameBufferSize];
  bool downsample;
};
// Returns 1 on OK. While none is installed the dialog is cancelled.
extern int (*gOpenImageDialog)(OpenImageRequest* request);
// Runs the Open dialog. On OK sets downsample2to1, remembers the folder and
// puts the chosen name into `path` (a name buffer): Done. On Cancel clears
// downsample2to1: Cancelled. Nothing of the open document changes: the
// questions and the open come after (AskCloseDocument, OpenImageFile).
Status PickImageFile(char* path);
