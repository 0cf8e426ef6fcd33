#include "engine/work_area.h"

#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/custom_colors.h"
#include "engine/plan.h"
#include "engine/settings.h"

uint8_t* workBuffer = nullptr;
int32_t workAreaSize = 0;
uint8_t* rowBuffer = nullptr;
uint8_t* edgeListArea = nullptr;
int32_t edgeListSize = 0;
uint8_t* pointArea = nullptr;
int32_t pointAreaSize = 0;
uint8_t* chainArea = nullptr;
int32_t chainAreaSize = 0;

uint8_t* maskBits = nullptr;
uint8_t* templateBits = nullptr;
int16_t templateCacheRow = -1;
uint8_t* templateCache = nullptr;

PagedArea chainPages;
int16_t chainStartX = 0, chainStartY = 0;
int32_t chainStepCount = 0;
int32_t chainCodes = 0;
int16_t chainOverflowed = 0;

namespace {
uint8_t gDummy[16];  // what a failed page hands out, so that callers need no test
}  // namespace

int32_t WorkAreaSizeFor() {
  int32_t b = 65535 - gImage->rowBytes;
  return b < 0 ? 0 : (b / 256) * 256;
}

void CutWorkBuffer() {
  int32_t b = workAreaSize;
  rowBuffer = workBuffer;
  edgeListArea = rowBuffer + gImage->rowBytes;
  edgeListSize = b / 8;
  pointArea = edgeListArea + edgeListSize;
  pointAreaSize = 7 * (b / 16);
  chainArea = pointArea + pointAreaSize;
  chainAreaSize = b - edgeListSize - pointAreaSize;
}

bool AddingNewColors() { return (gConvSettings->optionFlags & Option::addNewColors) && !gRun->noNewColors; }

void ConversionNotice(int16_t message) {
  if (!gRun->notice) gRun->notice = message;
}

void BeginConversionPath(int16_t mode) {
  PathRecord* r = AppendPath();
  if (!r) return;
  // The paint is decided once room for the record was made: a custom color
  // made for it must not outlive a path that could not begin.
  const ConversionSettings* s = gConvSettings;
  PathPaint paint;
  paint.fillColor = paint.strokeColor = gRun->work.curFillColor;
  paint.fillKind = gRun->work.curFillKind;
  paint.strokeKind = gRun->work.curStrokeKind;
  if (!colorMode) {
    if (gDocument->Test(Flag::convertEdgeOnly) && (s->methodFlags & Method::centerline)) {
      paint.fillKind = kPaintNone;
      paint.strokeKind = kPaintBlack;
      paint.strokeColor = 0xFF000000u;
    }
  } else if (!(s->optionFlags & Option::useCustomColors) || gImage->samplesPerPixel < 2) {
    if (AddingNewColors() && (s->methodFlags & Method::limitedColors) && gImage->samplesPerPixel >= 2) {
      paint.fillKind = kPaintCustom;
      Status made = CustomColorForProcess(gRun->work.curFillColor, &paint.fillCustom);
      if (!made.ok()) ConversionNotice(made.message);
      paint.fillTint = 255;
    }
  } else {
    paint.fillKind = kPaintCustom;
    paint.fillCustom = gRun->work.curCustomColor;
    paint.fillTint = gRun->work.curCustomTint;
  }
  if (mode != 0 && !colorMode) paint.pathFlags |= PathFlag::openPath;
  if (mode == -1) paint.pathFlags |= PathFlag::grouped;
  paint.strokeWidth = gRun->work.curStrokeWidth;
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
  if (gRun->work.templateOnDisk && !imageSpooled && ScratchPath(ScratchName(kStoreMemtemp), path)) FileDelete(path);
}

void ReadTemplateRow(int16_t y, uint8_t* row) {
  if (!gRun->work.templateOnDisk && templateBits) {
    memcpy(row, templateBits + static_cast<size_t>(y) * RowBytes(), RowBytes());
    return;
  }
  if (templateCache && templateCacheRow == y) {
    memcpy(row, templateCache, RowBytes());
    return;
  }
  memset(row, 0, RowBytes());
  if (gImage->fileHandle == kNoFile) return;
  FileSeek(gImage->fileHandle, gRun->templateDataOffset + static_cast<int32_t>(y) * gImage->rowBytes, kSeekSet);
  FileRead(gImage->fileHandle, row, gImage->rowBytes);
  if (templateCache && templateCache != row) {
    memcpy(templateCache, row, RowBytes());
    templateCacheRow = y;
  }
}

void RestoreWorkFromTemplate() {
  if (!gWorkBits) return;
  if (!gRun->work.templateOnDisk && templateBits) {
    memcpy(gWorkBits, templateBits, RowBytes() * static_cast<size_t>(gImage->height));
    return;
  }
  if (gImage->fileHandle == kNoFile) return;  // no template: the bitmap stays as the passes left it
  templateCacheRow = -1;
  for (int16_t y = 0; y < gImage->height; ++y) ReadTemplateRow(y, gWorkBits + static_cast<size_t>(y) * RowBytes());
}


// ---------------------------------------------------------------------------
// Paged work areas.

void PagedReset(PagedArea* p, uint8_t* area, int32_t bytes, int store, int32_t elementBytes) {
  p->area = area;
  p->pageBytes = elementBytes > 0 ? bytes / elementBytes * elementBytes : bytes;
  p->store = store;
  p->page = 0;
  p->dirty = false;
  p->spilled = false;
}

uint8_t* PagedAtSlow(PagedArea* p, int32_t offset, bool write) {
  int32_t page = offset / p->pageBytes;
  if (page != p->page) {
    if (gUserAbort) return gDummy;
    int16_t file = OpenScratchStore(p->store);
    if (file == kNoFile) return gDummy;
    if (p->dirty || !p->spilled) {
      FileSeek(file, p->page * p->pageBytes, kSeekSet);
      if (WriteChecked(file, p->pageBytes, p->area) == 0) return gDummy;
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
  if (chainPages.page == 0 && offset < chainPages.pageBytes) return chainPages.area[offset];
  return *PagedAt(&chainPages, offset, false);
}

void SetChainByte(int32_t offset, uint8_t value) {
  if (chainPages.page == 0 && offset < chainPages.pageBytes) {
    chainPages.area[offset] = value;
    chainPages.dirty = true;
    return;
  }
  *PagedAt(&chainPages, offset, true) = value;
}

int GetPixel(const uint8_t* bits, int x, int y) {
  if (!bits || x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return 0;
  return GetBit(bits + static_cast<size_t>(y) * RowBytes(), x);
}

int TemplatePixel(int x, int y) {
  if (x < 0 || y < 0 || x >= gImage->rowBits || y >= gImage->height) return 0;
  if (!gRun->work.templateOnDisk && templateBits) return GetPixel(templateBits, x, y);
  uint8_t* cache = templateCache ? templateCache : rowBuffer;
  if (!cache) return 0;
  if (templateCacheRow != y) {
    templateCacheRow = -1;  // the read below fills the cache itself
    ReadTemplateRow(static_cast<int16_t>(y), cache);
    templateCacheRow = static_cast<int16_t>(y);
  }
  return GetBit(cache, x);
}

