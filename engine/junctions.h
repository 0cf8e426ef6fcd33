// Junction points of the thinned skeleton: the places where three or more
// skeleton branches meet. The thinning sequence fills the list; the polygon
// builder snaps centerline vertices onto its points and marks the ones used.
#pragma once

#include <cstdint>

#include "engine/plan.h"

// First and last entry of the list; the real points lie between them in row
// order and, within a row, in column order.
constexpr int16_t kJunctionTopSentinel = -32767;
constexpr int16_t kJunctionEndSentinel = 32767;

// The list is gRun->junctions (JunctionListState, engine/run_state.h): its
// entries, sentinels included, and one used bit per entry.

inline bool JunctionUsed(int32_t i) {
  const uint16_t* bits = gRun->junctions.usedBits;
  return bits && (bits[i >> 4] & (1u << (i & 15))) != 0;
}
inline void MarkJunctionUsed(int32_t i) {
  uint16_t* bits = gRun->junctions.usedBits;
  if (bits) bits[i >> 4] = static_cast<uint16_t>(bits[i >> 4] | (1u << (i & 15)));
}
