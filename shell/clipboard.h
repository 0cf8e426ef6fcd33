// The clipboard's model, without windows: Copy and Cut write the selected
// paths in every format the clipboard offers them in; Paste as New opens a
// picture from the clipboard as a new untitled image; the question at quit
// while the clipboard still holds our art. The desktop program hands the
// bytes to the platform's clipboard and drag and drop (gui/clipboard.cpp),
// which give them to a reader only when the reader asks, as often as it
// asks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "platform/platform.h"

// The formats of copied art. Clipboard art (format code 7: generation 3
// with the prolog, the selected paths only) goes out under our own name and
// as Encapsulated PostScript; SVG and the enhanced metafile of the same
// paths are what other programs of today read.
enum ClipFormat : int {
  kClipArt = 0,
  kClipSvg,
  kClipMetafile,
  kClipFormatCount,
};

// The bytes of one Copy or Cut, one block per format (kNoMem when none).
struct ClipboardArt {
  MemHandle bytes[kClipFormatCount];
};

// Copy (cut false) and Cut: with paths selected, writes them in every
// format into `art` through the scratch file "clptmp" (deleted after), and
// for Cut then deletes them (recorded for Undo as Delete). Failed (0) with
// no path selected; a write that fails (disk full: message 13) or is
// stopped, or memory short for the copy (message 237), leaves the art and
// `art` untouched (all kNoMem).
Status CopyArt(bool cut, ClipboardArt* art);
void FreeClipboardArt(ClipboardArt* art);
// One format's bytes, locked for reading until ReleaseClipboardBytes.
const uint8_t* ClipboardBytes(const ClipboardArt& art, int format, size_t* size);
void ReleaseClipboardBytes(const ClipboardArt& art, int format);

// Paste as New: after the save questions of the open document (Cancel
// stops here), opens a picture as a new untitled image: an enhanced
// metafile (source kind 6) from memory, any other image (PNG, TIFF, ...)
// through the scratch file "clptmp", which goes once it is open. The image
// is modified and has no file (Save Pixel Image As names it).
Status PasteAsNew(const uint8_t* data, size_t size);

// The "Clipboard Save" question at quit while the clipboard holds our art:
// the format to leave there, or none.
enum ClipboardSaveChoice : int { kLeaveNothing = 0, kLeaveQv3, kLeaveEps };
// The dialog's text, title and buttons, in the order shown ("No" first, the
// default).
const char* ClipboardSaveText();
const char* ClipboardSaveTitle();
const char* ClipboardSaveButton(int choice);
