// The outline tracer: finds the next object of the working bitmap, follows
// its boundary into a direction chain (engine/work_area.h), removes it from
// the bitmap and stamps the traced boundary into the mask bitmap.
#pragma once

#include <cstdint>

#include "engine/work_area.h"

// The tracer's state (the current object's extremes and area, the walk, the
// search position) is gRun->tracer (TracerState, engine/run_state.h).

void ClearPixel(int x, int y);
void ClearSquare(int x, int y);
void StampSquare(int x, int y);
void XorSpan(int x, int y);
int16_t NextBoundaryStep();

// Makes the steps through `count` pixels (x, y pairs, each a neighbour of
// the one before) the current object's chain, as the shared-boundary pass
// hands over one boundary run: start point, codes and end mark, the object's
// extremes and area, and its band stamped into the mask. The working bitmap
// is left alone. False when the chain could not be stored (an abort).
bool LoadRunChain(const int16_t* xy, int32_t count);
