/*
 * Shared helpers for the conversion passes, all working on gRun->work. It sizes and cuts the work
 * buffer, chooses a new path's paint and closes the scratch stores. It reads the template copy
 * back by row or by pixel, from memory when the template is held there, otherwise from the image
 * file. ReadTemplateRow, RestoreWorkFromTemplate and TemplatePixel share one cached row through
 * templateCacheRow. Paged areas keep one page resident and write it to their store before loading
 * another, and the direction chain is read and written through them.
 */
#include "engine/work_area.h"

#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "engine/plan.h"
#include "engine/settings.h"

// With 8 bytes per row: 65535 - 8 = 65527, rounded down to 65280. A row of 65535 bytes or more
// gives 0, so one row plus B always fits in 65535 bytes.
int32_t WorkAreaSizeFor() {
  int32_t b = 65535 - gImage->rowBytes;
  return b < 0 ? 0 : (b / 256) * 256;
}

// For B = 65280: the row buffer comes first, then 8160 bytes of edge list, 28560 of points and the
// remaining 28560 of chain. The three areas after the row buffer add up to exactly B, so
// workBuffer spans rowBytes + B bytes.
void CutWorkBuffer() {
  WorkArea& w = gRun->work;
  int32_t b = w.workAreaSize;
  w.rowBuffer = w.workBuffer;
  w.edgeListArea = w.rowBuffer + gImage->rowBytes;
  w.edgeListSize = b / 8;
  w.pointArea = w.edgeListArea + w.edgeListSize;
  w.pointAreaSize = 7 * (b / 16);
  w.chainArea = w.pointArea + w.pointAreaSize;
  w.chainAreaSize = b - w.edgeListSize - w.pointAreaSize;
}

bool AddingNewColors() { return (gConvSettings->optionFlags & Option::addNewColors) && !gRun->noNewColors; }

// Only the first nonzero message is kept; a zero message leaves the slot free for a later one.
void ConversionNotice(int16_t message) {
  if (!gRun->notice) gRun->notice = message;
}

void BeginConversionPath(int16_t mode) {
  const WorkArea& w = gRun->work;
  PathRecord* r = AppendPath();
  if (!r) return;
  // The paint is decided once room for the record was made: a custom color
  // made for it must not outlive a path that could not begin.
  const ConversionSettings* s = gConvSettings;
  PathPaint paint;
  paint.fillColor = paint.strokeColor = w.curFillColor;
  paint.fillKind = w.curFillKind;
  paint.strokeKind = w.curStrokeKind;
  if (!colorMode) {
    if (gDocument->Test(Flag::convertEdgeOnly) && (s->methodFlags & Method::centerline)) {
      paint.fillKind = kPaintNone;
      paint.strokeKind = kPaintBlack;
      paint.strokeColor = 0xFF000000u;
    }
  } else if (!(s->optionFlags & Option::useCustomColors) || gImage->samplesPerPixel < 2) {
    if (AddingNewColors() && (s->methodFlags & Method::limitedColors) && gImage->samplesPerPixel >= 2) {
      paint.fillKind = kPaintCustom;
      Status made = CustomColorForProcess(w.curFillColor, &paint.fillCustom);
      if (!made.ok()) ConversionNotice(made.message);
      paint.fillTint = 255;
    }
  } else {
    paint.fillKind = kPaintCustom;
    paint.fillCustom = w.curCustomColor;
    paint.fillTint = w.curCustomTint;
  }
  if (mode != 0 && !colorMode) paint.pathFlags |= PathFlag::openPath;
  if (mode == -1) paint.pathFlags |= PathFlag::grouped;
  paint.strokeWidth = w.curStrokeWidth;
  StartPath(r, paint);
}

void DeleteScratchStores() {
  char path[kNameBufferSize];
  for (int store = kStoreDgtemp; store < kStoreCount; ++store) {
    if (scratchHandles[store] == kNoFile) continue;
    FileClose(scratchHandles[store]);
    scratchHandles[store] = kNoFile;
    if (ScratchPath(ScratchName(store), path)) FileDelete(path);
  }
  // "memtemp" is deleted by name when the template was on disk, unless it is
  // the image's file, which the document keeps until it closes.
  if (scratchHandles[kStoreMemtemp] != kNoFile) {
    FileClose(scratchHandles[kStoreMemtemp]);
    scratchHandles[kStoreMemtemp] = kNoFile;
  }
  if (gRun->work.templateOnDisk && !imageSpooled && ScratchPath(ScratchName(kStoreMemtemp), path))
    FileDelete(path);
}

void ReadTemplateRow(int16_t y, uint8_t* row) {
  WorkArea& w = gRun->work;
  if (!w.templateOnDisk && w.templateBits) {
    memcpy(row, w.templateBits + static_cast<size_t>(y) * RowBytes(), RowBytes());
    return;
  }
  if (w.templateCache && w.templateCacheRow == y) {
    memcpy(row, w.templateCache, RowBytes());
    return;
  }
  // Zeroed first, so a missing file or a short read leaves the rest of the row blank.
  memset(row, 0, RowBytes());
  if (gImage->fileHandle == kNoFile) return;
  FileSeek(gImage->fileHandle, gRun->templateDataOffset + static_cast<int32_t>(y) * gImage->rowBytes, kSeekSet);
  FileRead(gImage->fileHandle, row, gImage->rowBytes);
  if (w.templateCache && w.templateCache != row) {
    memcpy(w.templateCache, row, RowBytes());
    w.templateCacheRow = y;
  }
}

void RestoreWorkFromTemplate() {
  WorkArea& w = gRun->work;
  if (!gWorkBits) return;
  if (!w.templateOnDisk && w.templateBits) {
    memcpy(gWorkBits, w.templateBits, RowBytes() * static_cast<size_t>(gImage->height));
    return;
  }
  if (gImage->fileHandle == kNoFile) return;  // no template: the bitmap stays as the passes left it
  // Every row then comes from the file, and each read refreshes the cache, which ends holding the
  // last row.
  w.templateCacheRow = -1;
  for (int16_t y = 0; y < gImage->height; ++y) ReadTemplateRow(y, gWorkBits + static_cast<size_t>(y) * RowBytes());
}


// ---------------------------------------------------------------------------
// Paged work areas.

void PagedReset(PagedArea* p, uint8_t* area, int32_t bytes, int store, int32_t elementBytes) {
  p->area = area;
  // Pages hold whole elements only: 1000 bytes of 12-byte elements give 996-byte pages, so no
  // element straddles two pages.
  p->pageBytes = elementBytes > 0 ? bytes / elementBytes * elementBytes : bytes;
  p->store = store;
  p->page = 0;
  p->dirty = false;
  p->spilled = false;
}

uint8_t* PagedAtSlow(PagedArea* p, int32_t offset, bool write) {
  int32_t page = offset / p->pageBytes;
  if (page != p->page) {
    // Each failure below returns failedPage before the resident page or its number changes, so the
    // next access tries the switch again.
    if (gUserAbort) return gRun->work.failedPage;
    int16_t file = OpenScratchStore(p->store);
    if (file == kNoFile) return gRun->work.failedPage;
    // The resident page is written when it changed. Before the store holds anything it is written
    // even when clean, so page 0, the first page ever resident, always reaches the file.
    if (p->dirty || !p->spilled) {
      FileSeek(file, p->page * p->pageBytes, kSeekSet);
      if (WriteChecked(file, p->pageBytes, p->area) == 0) return gRun->work.failedPage;
      p->spilled = true;
    }
    memset(p->area, 0, static_cast<size_t>(p->pageBytes));
    int32_t at = page * p->pageBytes;
    if (FileLength(file) > at) {
      FileSeek(file, at, kSeekSet);
      FileRead(file, p->area, p->pageBytes);
    }
    p->page = page;
    p->dirty = false;
  }
  if (write) p->dirty = true;
  return p->area + (offset - page * p->pageBytes);
}

uint8_t ChainByte(int32_t offset) {
  PagedArea& chain = gRun->work.chainPages;
  if (chain.page == 0 && offset < chain.pageBytes) return chain.area[offset];
  return *PagedAt(&chain, offset, false);
}

void SetChainByte(int32_t offset, uint8_t value) {
  PagedArea& chain = gRun->work.chainPages;
  if (chain.page == 0 && offset < chain.pageBytes) {
    chain.area[offset] = value;
    chain.dirty = true;
    return;
  }
  *PagedAt(&chain, offset, true) = value;
}

int GetPixel(const uint8_t* bits, int x, int y) {
  if (!bits || x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return 0;
  return GetBit(bits + static_cast<size_t>(y) * RowBytes(), x);
}

int TemplatePixel(int x, int y) {
  WorkArea& w = gRun->work;
  if (x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return 0;
  if (!w.templateOnDisk && w.templateBits) return GetPixel(w.templateBits, x, y);
  // Without a template cache, the row buffer at the front of the work buffer holds the cached row,
  // tracked by the same templateCacheRow.
  uint8_t* cache = w.templateCache ? w.templateCache : w.rowBuffer;
  if (!cache) return 0;
  if (w.templateCacheRow != y) {
    w.templateCacheRow = -1;  // the read below fills the cache itself
    ReadTemplateRow(static_cast<int16_t>(y), cache);
    w.templateCacheRow = static_cast<int16_t>(y);
  }
  return GetBit(cache, x);
}

