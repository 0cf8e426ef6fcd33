// The work area of a conversion: the vocabulary every pass shares and that
// calls no pass. The work memory and its four areas, the mask and the
// template copy of the working bitmap, the scratch stores, paged areas that
// overflow into a store, pixels, the direction chain of the current object,
// and the paint of the next path. The driver (engine/driver.cpp) sets it up
// and takes it down; the passes read and write it.
#pragma once

#include <cstdint>

#include "core/services.h"
#include "engine/plan.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// The conversion state, the paint of the next path, the work memory and its
// areas, the mask and the template copy, and the direction chain of the
// current object are fields of the work area record (WorkArea,
// engine/run_state.h): gRun->work.

// Starts a path of the conversion at (penX, penY) (BeginPath, art/pathstore.h)
// with the paint that the conversion state gives it: outside colorMode the
// default kinds (a centerline drawn by Convert Selection Edge is stroked
// black, unfilled); in colorMode an automatic custom color for the fill when
// new colors are added, or the separation's custom color and tint. `mode` is
// the tracing mode the path is made in (0 closed, 1 open, -1 shared boundary,
// which groups it); an open path outside colorMode is marked open.
void BeginConversionPath(int16_t mode);

// B for the current geometry: the 64 KB block less one row, a multiple of 256.
int32_t WorkAreaSizeFor();
// Cuts gRun->work.workBuffer (workAreaSize = B set) into its four areas.
void CutWorkBuffer();

// Closes and deletes the stores of the conversion; "memtemp" only when the
// template was on disk and it is not the image's file.
void DeleteScratchStores();
// Reads template row y into `row` (rowBytes bytes), from memory or from disk.
void ReadTemplateRow(int16_t y, uint8_t* row);
// The working bitmap back from the template copy.
void RestoreWorkFromTemplate();

// Whether this conversion adds automatic custom colors: the Add New Colors
// option, unless the user declined them for this conversion (question 203).
// The option itself is never changed.
bool AddingNewColors();
// A pass had to give something up but the conversion goes on (memory for
// line recognition, a full custom color list): the first such message comes
// with the conversion's result.
void ConversionNotice(int16_t message);
// ---------------------------------------------------------------------------
// A work area that holds one page of a longer byte array (PagedArea,
// engine/run_state.h).
// Points the array at its area; the array is empty and holds page 0.
void PagedReset(PagedArea* p, uint8_t* area, int32_t bytes, int store, int32_t elementBytes);
// The address of the byte at `offset`, loading its page first. On a failed
// store (message shown, gUserAbort set) a harmless dummy is returned.
uint8_t* PagedAtSlow(PagedArea* p, int32_t offset, bool write);
inline uint8_t* PagedAt(PagedArea* p, int32_t offset, bool write) {
  int32_t rel = offset - p->page * p->pageBytes;
  if (rel >= 0 && rel < p->pageBytes) {
    if (write) p->dirty = true;
    return p->area + rel;
  }
  return PagedAtSlow(p, offset, write);
}

// ---------------------------------------------------------------------------
// Direction codes: x to the right, y downward; d + 4 (mod 8) reverses d.
constexpr int8_t kStepX[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int8_t kStepY[8] = {1, 0, -1, -1, -1, 0, 1, 1};
constexpr uint8_t kChainEnd = 0xFF;
constexpr int32_t kChainHeader = 4;  // start x and y, two i16 values

// The direction chain of the current object is in gRun->work (chainPages,
// chainStartX, ...). The chain byte at `offset` (from the chain's start,
// header included).
uint8_t ChainByte(int32_t offset);
void SetChainByte(int32_t offset, uint8_t value);

// Pixels: of a bitmap (0 outside the image), and of the template copy
// (through its row cache when it is on disk).
int GetPixel(const uint8_t* bits, int x, int y);
int TemplatePixel(int x, int y);
