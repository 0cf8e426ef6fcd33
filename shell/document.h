// The document: opening from a file or a source, closing, the save questions,
// Revert, and the one-level undo snapshot.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "core/status.h"

// The one place where a result becomes a message box: shows the status's
// message, when it has one. Every result the folders below return reaches
// the user through here; the shell's own functions below have shown theirs
// already (a batch leaves out what it must not wait on) and return it so that
// the caller knows what happened.
void ShowStatus(const Status& status);

// Opens a document from a source handle (pasted metafile, acquire module) or,
// with none, from gImage->path. Done on success (with the reader's notice);
// on failure no document is open and nothing is left allocated. The reader's
// messages are not shown during a batch.
Status OpenDocument(void* source);
void CloseDocument();
// Done when the caller may go on (saved, or the user said No); Cancelled
// when the user cancelled; Failed when the save failed. The art is never
// written over the open image's own file (message kStrOutputIsInput).
Status AskSaveArt(int ask);
// Writes the art to `path` without a question (AskSaveArt's save, and a
// batch's into its output folder); the art's title stays docName. Failed,
// with the art still modified, when `path` is the open image's own file or
// the write failed.
Status SaveArtTo(const char* path);
Status AskSavePixelImage();
// The Save Art As command: the Save Art As dialog, then the art is written
// under the chosen name. A name that is the open image's own file is refused
// with message kStrOutputIsInput and the art keeps its previous name.
// Done when the art was saved.
Status SaveArtAs();
// The Save Pixel Image As command: the pixel save dialog, then the image is
// written; refused like SaveArtAs for the image's own file. Done when
// written; on a stop or a failure the image record is as it was.
Status SavePixelImageAs();
// The art formats a person can save, in the order of the type lists of Save
// Art As and of the batch's Format box: the plain Vexmoor document, Vexmoor
// EPS (with a preview), the metafile, DXF, SVG and PDF.
struct ArtSaveType {
  int label;        // string id of the type's text in Save Art As
  const char* ext;  // with its dot
  int16_t format;   // output format
  bool preview;     // EPS with a preview
};
inline constexpr int kArtSaveTypeCount = 6;
extern const ArtSaveType kArtSaveTypes[kArtSaveTypeCount];
// The type that shows a record's format and preview.
int ArtSaveTypeOf(const PrefsRecord& prefs);
// The type whose extension the name's last component ends with (case
// ignored), or -1: a name typed as "x.svg" is SVG whatever type was shown.
int ArtSaveTypeOfName(const char* name);
// Takes a type into a preferences record: its format, and for EPS the
// preview (none for the plain document; header only unless a TIFF preview
// is chosen already). True when the art then carries a preview, which the
// EPS Format dialog is to confirm.
bool TakeArtSaveType(int index, PrefsRecord* prefs);

// True when `path` names the open document's image file (compared by device
// and inode, so a link or another spelling of the name counts too).
bool IsInputFile(const char* path);
// The same, showing message kStrOutputIsInput when it does.
bool RefuseInputAsOutput(const char* path);
// The name Save Pixel Image As proposes for a pixel type (0 Ranvelle, 1
// TIFF): the image's name with the type's extension, or, when that is the
// image's own file, the first "<name>-<n>" with the extension that names no
// file. False when no name fits.
bool ProposePixelImageName(int type, char* name);
// Revert to the image's file; Done when reopened, Cancelled on No.
Status RevertDocument();
// Sets up an untitled document before a paste or an acquire reads its image.
void NewUntitledDocument();

void RecordUndo(int kind);
void UndoRedo();
void DiscardUndo();

void UpdateWindowTitle();
// Redraws the image window (nothing without one).
void RefreshImageWindow();
// The title the image window shows, for the current document: the image's
// name, and with art the art's (ArtTitle), and the magnification.
const char* WindowTitle();
// The name of the art's document: its file's name, "Untitled" until it has
// one.
const char* ArtTitle();

// What the desktop program plugs in: window creation and redraws, and the
// dialogs that the save questions run. Headless defaults make an invisible
// window, draw nothing, and cancel the dialogs.
struct ShellHooks {
  WindowHandle (*createImageWindow)();
  void (*destroyImageWindow)(WindowHandle window);
  void (*setTitle)(const char* title);
  void (*refreshImage)();
  Status (*saveArtAsDialog)();               // Done when a name was chosen (in gImage->docName)
  Status (*savePixelImageDialog)(char* path);  // Done when a name was chosen
  Status (*writePixelImage)(const char* path);  // WritePixelImage with the dialog's kind
  void (*imageOpened)();                        // a document was opened
  // The chosen tool, the document or the art changed: repaint the toolbox,
  // the image window's status line and the Info palette.
  void (*refreshPalettes)();
};
extern ShellHooks gShellHooks;
void InstallHeadlessShellHooks();
