// The conversion plan: every step a conversion takes, in the order it takes
// them, made by one pure function from the settings, the image kind and the
// edge-only and batch flags. The driver (engine/driver.cpp) runs the steps of
// the plan one after the other and is their only caller; a conversion paused
// for interactive thinning resumes at the step after the pause.
//
//   separate          gray and color images: posterized into areas on the
//                     boundary map (color mode), or made black and white
//   start             the path store for the new art, the bitmap in the
//                     polarity traced, the menus greyed
//   background        White Lines: the black rectangle behind the lines
//   linesFirst        Line recognition without Outline: the lines of the
//                     image, before the driver
//   outputLines       ... and, without Centerline, their paths; the
//                     conversion ends there
//   driver            work memory, mask, template copy of the bitmap
//   thin              pinhole fill and the thinning passes
//   junctions         the skeleton's junction points
//   pause             interactive thinning: the user touches up the skeleton
//   junctionUse       close junctions merged, the junctions' used bits
//   split             thick areas from thin lines (the skeleton of the thin
//                     lines to "dgskel")
//   linesOnThinLines  thick areas found: the lines of the thin strokes
//   linesOnImage      no thick areas: the lines of the whole image
//   outline           the outline loop: trace, polygon, fit, restore
//   centerline        the skeleton back, the stroke of centerlines
//   sharedBoundaries  areas that share their boundaries (color mode, Separate
//                     Shapes)
//   traceCenterlines  the centerline loop
#pragma once

#include <cstdint>

#include "core/status.h"
#include "engine/run_state.h"
#include "engine/settings.h"
#include "platform/platform.h"

enum PlanStep : uint8_t {
  kStepSeparate,
  kStepStart,
  kStepBackground,
  kStepLinesFirst,
  kStepOutputLines,
  kStepDriver,
  kStepThin,
  kStepJunctions,
  kStepPause,
  kStepJunctionUse,
  kStepSplit,
  kStepLinesOnThinLines,
  kStepLinesOnImage,
  kStepOutline,
  kStepCenterline,
  kStepSharedBoundaries,
  kStepTraceCenterlines,
  kStepCount
};

enum PlanImageKind : uint8_t { kPlanOneBit, kPlanGray, kPlanColor };

struct ConversionPlan {
  uint8_t count;             // steps in use
  PlanStep steps[kStepCount];  // each step at most once
  bool colorMode;            // the passes run on the separation's boundary map
};

// The steps for these settings. `edgeOnly`: Convert Selection Edge, which
// outlines the conversion area's edge (it is offered only with an area
// selected, so a gray or color image is never posterized then); `batch`: no
// pause for interactive thinning.
ConversionPlan PlanConversion(const ConversionSettings* s, PlanImageKind kind, bool edgeOnly, bool batch);
// Whether the plan takes `step`.
bool PlanHas(const ConversionPlan& plan, PlanStep step);
// The step's name as the plan above lists it ("separate", ...).
const char* PlanStepName(PlanStep step);

// One conversion as it runs: its plan, the step it takes next, and the
// driver's own state. Reached through gRun; it lives as long as the program
// (a paused conversion keeps it until the pause ends).
struct ConversionRun {
  ConversionPlan plan;
  uint8_t next;         // the index in plan.steps of the step taken next
  bool resumed;         // this Convert resumes a paused conversion
  bool driverStarted;   // the work memory is had: the driver's end puts everything back
  bool thickAreas;      // the split found thick areas
  bool outlined;        // the outline loop ran
  bool inverted;        // the working bitmap was inverted to the polarity traced; put back at the end
  bool noNewColors;     // the user declined automatic colors for this conversion
  int16_t notice;       // the first message of this conversion that did not stop it
  Status ended;         // how the passes ended when not by running out of steps
  MemHandle workBufferHandle;
  uint8_t* maskBlock;          // work.maskBits' block, guard rows included
  uint8_t* templateBlock;      // work.templateBits' block
  int32_t templateDataOffset;  // where the template rows start in fileHandle
  WorkArea work;               // the work area every pass shares
  SavedGeometry imageGeometry;  // the image's own, while the passes run on the boundary map
  TracerState tracer;
  PolygonState polygon;
  FittingParameters fitting;
  FitState fit;
  LineRecognitionState lines;
  JunctionListState junctions;
  CustomColorRun colors;
  ThinningPause pause;
};
extern ConversionRun* gRun;
