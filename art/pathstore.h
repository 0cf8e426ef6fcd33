// The path store: the artwork of the open document as an ordered array of
// path records, each with its own list of 16-bit point words in art
// coordinates. The store holds as many paths, and a path as many words, as
// memory allows: the record array and each point list grow by half of what
// they hold, so that building n paths or n words costs time linear in n.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "platform/platform.h"

struct PathRecord {
  int32_t bounds[4];  // left, top, right, bottom: anchors and control points grown by 5 art units
  int32_t pointCapacity;
  int32_t pointCount;
  MemHandle points;  // the point words; kNoMem while pointCapacity is 0
  uint8_t fillColor[4];    // C, M, Y, K
  uint8_t strokeColor[4];
  uint8_t pathFlags;
  uint8_t reserved1;
  int16_t fillCustom;
  int16_t strokeCustom;
  uint8_t fillTint;
  uint8_t strokeTint;
  uint8_t strokeWeight;  // tenths of a point
  uint8_t fillKind;      // 0 none, 1 white, 2 black, 3 process, 4 custom
  uint8_t strokeKind;
  uint8_t reserved2;
};
// The record lives in memory only (no file holds it); its word counts are
// 32-bit so that a path may hold any number of points.
static_assert(sizeof(PathRecord) == 48);
static_assert(offsetof(PathRecord, pointCapacity) == 16);
static_assert(offsetof(PathRecord, pointCount) == 20);
static_assert(offsetof(PathRecord, points) == 24);
static_assert(offsetof(PathRecord, fillColor) == 28);
static_assert(offsetof(PathRecord, strokeColor) == 32);
static_assert(offsetof(PathRecord, pathFlags) == 36);
static_assert(offsetof(PathRecord, fillCustom) == 38);
static_assert(offsetof(PathRecord, strokeCustom) == 40);
static_assert(offsetof(PathRecord, fillTint) == 42);
static_assert(offsetof(PathRecord, strokeWeight) == 44);
static_assert(offsetof(PathRecord, fillKind) == 45);
static_assert(offsetof(PathRecord, strokeKind) == 46);

namespace PathFlag {
inline constexpr uint8_t openPath = 0x01;
inline constexpr uint8_t grouped = 0x02;
inline constexpr uint8_t selected = 0x04;
}  // namespace PathFlag

// Paint kinds of a fill or stroke.
enum PaintKind : uint8_t { kPaintNone = 0, kPaintWhite = 1, kPaintBlack = 2, kPaintProcess = 3, kPaintCustom = 4 };

// Bit 15 of an anchor word marks a curve (x: leaving, y: arriving).
constexpr uint16_t kCurveBit = 0x8000;

// The segments of a path's point words, in order: the starting anchor is
// words 0 and 1 (AnchorWord strips the flag bit); each segment is a line or a
// curve with its two control points, ending at an anchor given without flag
// bits. The walk stops before a segment whose words are cut short.
struct PathSegment {
  bool curve;
  int16_t c1x, c1y, c2x, c2y;  // control points of a curve
  int16_t x, y;                // the end anchor
};
inline int16_t AnchorWord(int16_t word) { return static_cast<int16_t>(word & 0x7FFF); }
// `at` starts at 0 and is advanced to the segment's end anchor; false when no
// whole segment follows.
bool NextPathSegment(const int16_t* words, int count, int* at, PathSegment* segment);

// Store state.
extern PathRecord* gPaths;      // the record array (nullptr when empty)
extern int32_t gPathCapacity;
extern int16_t gMinPathLength;
extern PathRecord* gCurrentPath;

// Pen inputs of BeginPath and AddPathPoint (pixels).
extern double penX, penY, ctrl1X, ctrl1Y, ctrl2X, ctrl2Y;

// The paint and flags that a new path starts with. The conversion decides
// them from its state (BeginConversionPath, engine/conversion.h); the
// defaults are a black fill without stroke.
struct PathPaint {
  uint32_t fillColor = 0xFF000000u;  // C, M, Y, K bytes, C in the low byte
  uint32_t strokeColor = 0xFF000000u;
  uint8_t fillKind = kPaintBlack;
  uint8_t strokeKind = kPaintNone;
  int16_t fillCustom = 0;  // the custom color of a kPaintCustom fill
  uint8_t fillTint = 0;
  uint8_t pathFlags = 0;   // PathFlag::openPath, PathFlag::grouped
  double strokeWidth = 0;  // points; stored in tenths, at most 25.5
};

// The anchor word of a coordinate in pixels: times gArtScale, rounded to the
// nearest art unit (half pixels are exact while gArtScale is at least 2, that
// is below 16000 pixels), limited to 0..32767.
int16_t ArtCoord(double pixels);

// Empties the store for a new conversion (or brings back the art put aside).
// Failed with message 11 when memory is short.
Status ResetPathStore();
// Starts a path at (penX, penY) painted with `paint`: AppendPath, then
// StartPath. AppendPath first drops the last path when it is shorter than the
// minimum length of a discard round, and makes room (discarding short paths
// when memory is short); it returns the new zeroed
// record, now gCurrentPath, or nullptr when the conversion had to stop.
// StartPath paints the record and places its first anchor.
void BeginPath(const PathPaint& paint);
PathRecord* AppendPath();
void StartPath(PathRecord* record, const PathPaint& paint);
// Appends the anchor (penX, penY), with `curve` as the end of a curve whose
// control points are (ctrl1X, ctrl1Y) and (ctrl2X, ctrl2Y); the bounds grow
// around the anchor and the control points.
void AddPathPoint(int curve);
// Grows the bounds of `record` to hold the point (x, y) (art units) with 5
// units to spare on every side.
void GrowPathBounds(PathRecord* record, int32_t x, int32_t y);
// A line to (x, y), or a curve with the control points (c1x, c1y) and
// (c2x, c2y) to (x, y): the pen inputs set, then AddPathPoint.
void AddPathLine(double x, double y);
void AddPathCurve(double c1x, double c1y, double c2x, double c2y, double x, double y);
void SetLastPoint(int16_t x, int16_t y);
// Replaces the point words of `record` with `count` words (the list grows
// when it must; it never shrinks) and sets its bounds around the anchors and
// the control points, so that a curve bent far out of its anchors' box (an
// edited path) is still redrawn and hit where it lies.
// False, with the path unchanged, when memory is short.
bool SetPathWords(PathRecord* record, const int16_t* words, int32_t count);
void DeletePath(PathRecord* record);
// Deletes every path with `flag` set in its pathFlags, in one pass that
// keeps the order of the others.
void DeleteFlaggedPaths(uint8_t flag);
void DeleteAllPaths();
int16_t PathLength(const PathRecord* record, int16_t limit);
// Makes room when memory runs short: drops an eighth of the store, the
// shortest paths first (of equal lengths the later ones), raises
// gMinPathLength to the shortest length kept, counts the dropped paths in
// `droppedPathCount` and sets `pathsDroppedMemory`. With fewer than 100 paths
// the conversion stops with message 66 (StopWith).
void DiscardShortPaths();
// Removes every anchor that lies on a horizontal or vertical run between its
// neighbours, in one pass over each path.
void RemoveRedundantAnchors();
int32_t CountAnchors(const PathRecord* record);
int32_t CountAllAnchors();
int32_t CountSelectedAnchors();
int16_t CountArtColors();

// Undo snapshots of the store: a copy of every record and its point words.
struct PathStoreCopy {
  PathRecord* records = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t selected = 0;
};
Status CopyPathStore(PathStoreCopy* copy);   // Failed (nothing to show) when memory is short
void SwapPathStore(PathStoreCopy* copy);     // exchanges the store with the copy
void FreePathStoreCopy(PathStoreCopy* copy);
