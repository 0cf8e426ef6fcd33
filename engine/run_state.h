// The state of one conversion run, as plain records: the work area that every
// pass shares, and the state each pass keeps between its calls. The run
// record (ConversionRun, engine/plan.h) holds them and gRun reaches them;
// nothing here calls anything, so every file of the engine may read them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "art/pathstore.h"
#include "platform/platform.h"

// A work area that holds one page of a longer byte array; the other pages
// live in a scratch store at page x page-size. Touching an offset outside the
// page in memory writes the page back (when it was changed or the array has
// ever spilled) and loads the wanted one (PagedAt, engine/work_area.h).
struct PagedArea {
  uint8_t* area = nullptr;
  int32_t pageBytes = 0;
  int store = 0;         // ScratchStore index
  int32_t page = 0;      // the page held in memory
  bool dirty = false;    // the page in memory differs from the store
  bool spilled = false;  // some page has gone to the store
};
static_assert(std::is_standard_layout_v<PagedArea>, "a plain record");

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
  int16_t curCustomColor = 0;    // custom fill of the next path, set by the color separation
  double curStrokeWidth = 0;     // points
  double currentLineWeight = 0;  // points: the centerline stroke weight of this conversion

  // The work memory: one block cut into four consecutive areas
  // (CutWorkBuffer).
  uint8_t* workBuffer = nullptr;
  int32_t workAreaSize = 0;         // B
  uint8_t* rowBuffer = nullptr;     // rowBytes bytes
  uint8_t* edgeListArea = nullptr;  // B/8 bytes
  int32_t edgeListSize = 0;
  uint8_t* pointArea = nullptr;  // 7 * (B/16) bytes
  int32_t pointAreaSize = 0;
  uint8_t* chainArea = nullptr;  // the rest
  int32_t chainAreaSize = 0;

  // The mask bitmap (the working bitmap itself in lowMemoryMode) and the
  // template copy of the working bitmap, each pointing at its first row with
  // a guard row above and below.
  uint8_t* maskBits = nullptr;
  uint8_t* templateBits = nullptr;
  uint8_t* templateCache = nullptr;  // one row
  int16_t templateCacheRow = -1;     // -1 none

  // The direction chain of the current object.
  PagedArea chainPages;
  int16_t chainStartX = 0, chainStartY = 0;
  int32_t chainStepCount = 0;   // codes written for the object (0 once the long-chain merge stops)
  int32_t chainCodes = 0;       // codes the chain holds now
  int16_t chainOverflowed = 0;  // the chain continued in "edgearr"

  // What a paged area hands out when its page cannot be had (a stop, a
  // failed store), so that callers need no test.
  uint8_t failedPage[16];
};
static_assert(std::is_standard_layout_v<WorkArea>, "a plain record");

// Extremes of the current object: the first point reached at each side.
struct ObjectExtremes {
  int16_t leftX, leftY, rightX, rightY, topX, topY, bottomX, bottomY;
};

// The outline tracer's state between its calls (engine/tracer.cpp).
struct TracerState {
  ObjectExtremes objectExtremes{};
  int16_t objectWidth = 0, objectHeight = 0;
  // The object's area (bounding box grown by 2, clipped), in pixels.
  int16_t areaLeft = 0, areaTop = 0, areaWidth = 0, areaHeight = 0;
  // The walk's position and last direction.
  int16_t walkX = 0, walkY = 0, walkDir = 7;
  bool walkStarting = false;  // the next step is the first of a walk
  // The search position (row, word) of the object search.
  int16_t searchRow = 0, searchWord = 0;
};
static_assert(std::is_standard_layout_v<TracerState>, "a plain record");

// The image's geometry put aside while a color conversion runs on the
// separation's boundary map (engine/separation.cpp).
struct SavedGeometry {
  int16_t width, height, rowBits, rowBytes, rowWords, padBits;
  int32_t workBitsBytes;
  double artScale;
  int16_t artScaleShift;
};
static_assert(std::is_standard_layout_v<SavedGeometry>, "a plain record");

// The polygon builder's state (engine/polygon.cpp): the current object's
// vertex list and the edge list of the segment being built, both paged
// through the work memory, and where the junction search stands.
struct PolygonState {
  PagedArea vertexPages;            // the point record area, paged to "linarr"
  int32_t vertexCount = 0;          // records before the end record
  PagedArea edges;                  // the edge list: (x, y) pairs, paged to "seglist"
  int32_t junctionSearchIndex = 0;  // the search index into the junction list, kept across objects
};
static_assert(std::is_standard_layout_v<PolygonState>, "a plain record");

// The fitting parameters of a conversion, set from the settings and the
// image's resolution when it starts (ComputeFittingParameters,
// engine/fitter.cpp); the shared-boundary pass scales them for a while.
struct FittingParameters {
  int32_t polygonTolerance = 64;     // P: squared pixels x 64
  double curveTolerance = 81920;     // C
  int32_t junctionSnapLimit = 30;    // J
  int32_t longestCurvedEdge = 2500;  // E: squared pixels
  int16_t erosionCount = 1;
};
static_assert(std::is_standard_layout_v<FittingParameters>, "a plain record");

// A point of the fitter, in pixels.
struct FitPoint {
  double x, y;
};

// The art line of an outline's polygon edge j (from vertex j to j + 1): a
// point on it and its unit direction, pixels.
struct FitEdgeLine {
  bool ok;  // false for an edge of no length
  FitPoint at, dir;
};

struct RunSink;  // engine/fitter.h

// The curve fitter's state while it fits one object (engine/fitter.cpp).
struct FitState {
  int lineType;
  bool rotated;
  int32_t rotK;
  bool emitted;
  bool uniform;
  double weightSum;
  int32_t weightCount;
  // Full chain offsets: a cache for walking forward.
  int32_t cacheIndex;
  int32_t cacheFull;
  std::vector<uint8_t> met;
  // Where the open path has reached, in the fitter's vertex coordinates.
  double penX, penY;
  // A closed outline's vertex list repeats with this period (the last vertex
  // is the first again, and a rotation appends copies); 0 for an open one.
  int32_t period;
  std::vector<FitEdgeLine> lines;  // art lines of the outline's edges
  bool refine;                     // Refine curves
  std::vector<FitPoint> chain;     // the chain pixels of the curve being refined
  std::vector<double> param;       // and their curve parameters
  std::vector<FitPoint> moved;     // work space of the refinement
  // A run of a shared boundary: fitted open, from first vertex to last, into
  // the sink instead of the path store.
  RunSink* sink;
  double centre;  // where an anchor stands on its vertex's pixel
  // The rotation applied to the current polygon (0 none) and the path-open
  // state (0 nothing emitted, 1 open, -1 ended by the self-approach rule).
  int32_t polygonRotation;
  int16_t pathOpenState;
};
static_assert(std::is_standard_layout_v<FitState>, "a plain record");

// A line found by line recognition (engine/linerec.h).
struct LineRecord {
  int16_t pos;    // centre row (horizontal line) or centre column (vertical line)
  int16_t start;  // extent along the line, start <= end
  int16_t end;
  int16_t width;  // thickness in pixels
  uint8_t state;  // 0 free, 1 absorbed by joining, 2 part of a rectangle
};

// The parameters derived from the image resolution for one run.
struct LineParams {
  int16_t maxWidth;       // W
  int16_t endCheckDepth;  // K
  int16_t snapDistance;
  int16_t cornerTolerance;
  int16_t minRun;     // R
  int16_t minLength;  // L
  int16_t joinGap;
  int16_t parallelSpacing;  // P
  int16_t widthTolerance;   // rectangle width tolerance
};

// Line recognition's state (engine/linerec.cpp): the record arrays with
// their blocks, the parameters of the run, the run-top array, a template row
// for the ink tests and the probe memory of the running scan.
struct LineArray {
  MemHandle handle = kNoMem;
  int32_t capacity = 0;
};
struct ProbeMemo {
  int16_t left, right;
  uint8_t top, bottom;
};
struct LineRecognitionState {
  LineRecord* horzLines = nullptr;  // the records of horizontal lines
  int32_t horzLineCount = 0;
  LineRecord* vertLines = nullptr;  // and of vertical lines
  int32_t vertLineCount = 0;
  LineParams params{};
  LineArray horz, vert;            // the blocks of horzLines and vertLines
  uint16_t* tops = nullptr;        // the run-top array
  uint8_t* templateRow = nullptr;  // one template row for the ink tests
  int16_t templateRowY = -1;
  ProbeMemo memo[8];
  int memoCount = 0;
  bool lastValid = false;
  int lastLeft = 0, lastRight = 0, lastBottom = 0;
};
static_assert(std::is_standard_layout_v<LineRecognitionState>, "a plain record");

// A junction point of the thinned skeleton (engine/junctions.h).
struct JunctionPoint {
  int16_t x;
  int16_t y;
};
static_assert(sizeof(JunctionPoint) == 4);

// The junction list (engine/thinning.cpp, engine/junctions.h): the points
// where three or more skeleton branches meet, in row order and within a row
// in column order between two sentinels, grown in blocks of 100 points; the
// polygon builder snaps centerline vertices onto them and marks those used.
struct JunctionListState {
  JunctionPoint* list = nullptr;  // nullptr when there is none
  int32_t count = 0;              // entries, sentinels included
  // One bit per entry (entry i is bit i % 16 of word i / 16), set when a
  // path end has been snapped to that junction; nullptr until the list is
  // final.
  uint16_t* usedBits = nullptr;
  MemHandle listHandle = kNoMem;
  int32_t capacity = 0;
  MemHandle usedBitsHandle = kNoMem;
};
static_assert(std::is_standard_layout_v<JunctionListState>, "a plain record");

// The "Skeletonizing" window's model (engine/thinning.h): whether it is up
// and the step count it displays.
struct ThinningWindowModel {
  bool open = false;
  int16_t steps = 0;  // shown after "No. of thinning steps ="
  int changes = 0;    // how many times the window was opened or its count changed
};
static_assert(std::is_standard_layout_v<ThinningWindowModel>, "a plain record");

// The custom colors' share of a conversion (engine/custom_colors.cpp): the
// vote that picks the best custom color (or tint) of an area, and the
// automatic colors the conversion adds to the list (the list itself is the
// document's).
constexpr int kVoteEntries = 900;                   // as many as the list holds (kMaxCustomColors)
constexpr int kVoteCandidates = kVoteEntries * 10;  // each entry in ten tints
struct CustomColorRun {
  uint8_t candidate[kVoteCandidates][4];  // the colors voted for
  int32_t votes[kVoteCandidates];
  int16_t candidateEntry[kVoteEntries];  // the list entry of each candidate entry
  int candidateCount = 0;
  int samples = 3;     // samples per pixel compared: 3 RGB, 4 CMYK
  bool tints = false;  // ten tints of each entry
  // The last pixel voted and its winner: runs of one color are looked up once.
  bool haveLast = false;
  uint8_t lastSample[4];
  int lastWinner = 0;
  // Automatic colors: the numbering and the first index added during the
  // running conversion.
  int autoCounter = 1;
  int autoFirst = 0;
};
static_assert(std::is_standard_layout_v<CustomColorRun>, "a plain record");

// A conversion paused for interactive thinning (engine/thinning.cpp): what
// the pause keeps until a button of the Skeletonizing window ends it.
struct ThinningPause {
  int16_t thinningStepsRun = 0;  // thinning steps run so far (Thin More and a post-edit step included)
  bool skeletonShown = false;    // the skeleton stands in the template's place
  int32_t pausedPathCount = 0;   // paths made before the pause (the White Lines background)
  uint8_t* skeletonSnapshot = nullptr;  // the skeleton as paused, to notice touch-ups
  uint8_t* thinMoreKept = nullptr;      // the skeleton before the last Thin More, for Undo
  ThinningWindowModel window;           // the Skeletonizing window
  bool resuming = false;                // a button's conversion runs (engine/thinning_model.cpp)
};
static_assert(std::is_standard_layout_v<ThinningPause>, "a plain record");
