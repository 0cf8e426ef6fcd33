/*
 * Keeps the one document, image and preferences record and the working and backup bitmaps behind
 * global pointers. Each bitmap is allocated as a block with one guard row above and one below, and
 * callers get a pointer one row into it, so FreeBitmap must always be given the block and not the
 * bits. ResetRecords frees both bitmaps and returns every record and scalar to its start-up
 * values.
 */
#include "core/records.h"

#include <cstring>

namespace {
DocumentRecord gDocumentRecord;
ImageInfo gImageRecord;
PrefsRecord gPrefsRecord;
PrefsRecord gPrefsEditRecord;
uint8_t* gWorkBlock = nullptr;    // the working bitmap's block, guard rows included
uint8_t* gBackupBlock = nullptr;  // the backup plane's block

// Indexed by UndoKind; entry 29 is "" because no kind uses 29.
const char* const kUndoNames[] = {
    "Cannot Undo", "Delete", "Pencil", "Eraser", "Line", "Smoothing", "Swatch", "Paint Style",
    "Zoom", "Delete Anchor", "Levels", "Fill", "Marquee", "Lasso", "Magic Wand", "Select All",
    "Select None", "Select Inverse", "Grow Selection", "Select Similar", "Clear", "Convert",
    "Smooth Direction Points", "Add Anchor Point", "Move Anchor Point", "Adjust Line", "Thin More",
    "Adjust Curve", "Move Paths", "", "Convert to Circle", "Convert to Oval", "Convert to Square",
    "Convert to Rectangle"};
}  // namespace

DocumentRecord* gDocument = &gDocumentRecord;
ImageInfo* gImage = &gImageRecord;
PrefsRecord* gPrefs = &gPrefsRecord;
PrefsRecord* gPrefsEdit = &gPrefsEditRecord;
uint8_t* gWorkBits = nullptr;
uint8_t* gBackupBits = nullptr;
int16_t imageSpooled = 0;

int16_t gUserAbort = 0;
int32_t gPathCount = 0;
int32_t gHiddenPathCount = 0;
double gArtScale = 1.0;
int16_t gArtScaleShift = 0;

const char* UndoKindName(int kind) {
  // A negative kind is the Redo form of the same kind, so -4 also reads "Line"; any kind past the
  // table's 34 entries gives "".
  if (kind < 0) kind = -kind;
  if (kind >= static_cast<int>(sizeof kUndoNames / sizeof kUndoNames[0])) return "";
  return kUndoNames[kind];
}

size_t BitmapBlockBytes() {
  // The two extra rows are the guard rows: rowBytes 10 and height 100 give 10 * 102 = 1020 bytes.
  return static_cast<size_t>(gImage->rowBytes) * (static_cast<size_t>(gImage->height) + 2);
}

uint8_t* AllocBitmap(uint8_t** block) {
  *block = static_cast<uint8_t*>(MemAllocPtr(BitmapBlockBytes()));
  // Skipping one row of the block leaves the top guard row above the first image row.
  return *block ? *block + RowBytes() : nullptr;
}

void FreeBitmap(uint8_t** block, uint8_t** bits) {
  MemFreePtr(*block);
  *block = nullptr;
  *bits = nullptr;
}

bool AllocWorkBits() {
  // Freeing first keeps a repeated call from losing the earlier block; an empty geometry leaves no
  // bitmap and returns false.
  FreeWorkBits();
  if (gImage->rowBytes <= 0 || gImage->height <= 0) return false;
  gWorkBits = AllocBitmap(&gWorkBlock);
  return gWorkBits != nullptr;
}

void FreeWorkBits() { FreeBitmap(&gWorkBlock, &gWorkBits); }

bool AllocBackupBits() {
  FreeBackupBits();
  if (gImage->rowBytes <= 0 || gImage->height <= 0) return false;
  gBackupBits = AllocBitmap(&gBackupBlock);
  return gBackupBits != nullptr;
}

void FreeBackupBits() { FreeBitmap(&gBackupBlock, &gBackupBits); }

const uint8_t* WholeImageBits() {
  bool selection = gImage->bitsPerSample == 1 && gBackupBits && gDocument->Test(Flag::pixelSelection);
  return selection ? gBackupBits : gWorkBits;
}

int WorkPixel(int x, int y) {
  // Points beyond rowBits by height, or a missing bitmap, read as 0, so no read ever leaves the
  // block.
  if (!gWorkBits || x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return 0;
  return GetBit(gWorkBits + static_cast<size_t>(y) * gImage->rowBytes, x);
}

void ComputeArtScale() {
  gArtScale = 1.0;
  gArtScaleShift = 0;
  int32_t side = gImage->rowBits > gImage->height ? gImage->rowBits : gImage->height;
  if (side <= 0) return;
  // Side 3000 doubles to 6000, 12000, then 24000: shift 3, scale 8. A side already at 16000 or
  // more keeps scale 1.
  while (side < 16000) {
    side *= 2;
    ++gArtScaleShift;
    gArtScale *= 2;
  }
}

void ResetRecords() {
  FreeWorkBits();
  FreeBackupBits();
  imageSpooled = 0;
  // The acquire list is freed before the memset, which would otherwise drop its handle.
  MemFree(gDocumentRecord.acquireList);
  memset(&gDocumentRecord, 0, sizeof gDocumentRecord);
  memset(&gImageRecord, 0, sizeof gImageRecord);
  memset(&gPrefsRecord, 0, sizeof gPrefsRecord);
  memset(&gPrefsEditRecord, 0, sizeof gPrefsEditRecord);
  gDocument = &gDocumentRecord;
  gImage = &gImageRecord;
  gPrefs = &gPrefsRecord;
  gPrefsEdit = &gPrefsEditRecord;
  // These start values are not zero, so the memset alone cannot give them.
  gImage->fileHandle = kNoFile;
  gImage->sourceType = kSourceUnknown;
  gDocument->redrawNextPath = -1;
  gDocument->decimalSeparator = '.';
  gDocument->paintColor = 0xFF000000u;
  gUserAbort = 0;
  gPathCount = 0;
  gHiddenPathCount = 0;
  gArtScale = 1.0;
  gArtScaleShift = 0;
}
