// The state of one conversion run, as plain records: the work area that every
// pass shares. The run record (ConversionRun, engine/plan.h) holds them and
// gRun reaches them; nothing here calls anything, so every file of the engine
// may read them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "art/pathstore.h"

// The work area of a conversion (engine/work_area.h has its vocabulary).
struct WorkArea {
  // Conversion state.
  int16_t tracingMode = 0;  // 0 outlining, 1 centerlining, -1 shared-boundary tracing
  int16_t templateOnDisk = 0;
  int16_t lowMemoryMode = 0;  // the working bitmap is its own mask
  int16_t inkFlag = 0;        // 1 while the traced object is ink

  // Defaults for the next path, read by BeginConversionPath. curFillColor is
  // the color of both the fill and the stroke of the next path (the kinds
  // say which of them is painted).
  uint32_t curFillColor = 0xFF000000u;  // C, M, Y, K bytes (C in the low byte); 0xFF000000 black
  uint8_t curFillKind = kPaintBlack;    // PaintKind
  uint8_t curStrokeKind = kPaintNone;
  uint8_t curCustomTint = 255;
  int16_t curCustomColor = 0;     // custom fill of the next path, set by the color separation
  double curStrokeWidth = 0;      // points
  double currentLineWeight = 0;   // points: the centerline stroke weight of this conversion

  // The work memory: one block cut into four consecutive areas
  // (CutWorkBuffer).
  uint8_t* workBuffer = nullptr;
  int32_t workAreaSize = 0;         // B
  uint8_t* rowBuffer = nullptr;     // rowBytes bytes
  uint8_t* edgeListArea = nullptr;  // B/8 bytes
  int32_t edgeListSize = 0;
  uint8_t* pointArea = nullptr;     // 7 * (B/16) bytes
  int32_t pointAreaSize = 0;
  uint8_t* chainArea = nullptr;     // the rest
  int32_t chainAreaSize = 0;

  // The mask bitmap (the working bitmap itself in lowMemoryMode) and the
  // template copy of the working bitmap, each pointing at its first row with
  // a guard row above and below.
  uint8_t* maskBits = nullptr;
  uint8_t* templateBits = nullptr;
  uint8_t* templateCache = nullptr;  // one row
  int16_t templateCacheRow = -1;     // -1 none
};
static_assert(std::is_standard_layout_v<WorkArea>, "a plain record");
