// The driver and the entry points of the passes. The driver (engine/driver.cpp)
// takes the steps of the conversion's plan (engine/plan.h); the passes
// (tracer, polygon builder, curve fitter, thinning, line recognition,
// separation, shared-boundary areas) work on the state of the work area
// (engine/work_area.h) and take no arguments.
#pragma once

#include <cstdint>

#include "core/services.h"
#include "engine/work_area.h"
#include "platform/platform.h"

// The outline loop: every object of the working bitmap (with the work areas
// cut) is traced, and those whose chain is longer than the noise threshold
// become paths.
void OutlineLoop();

// ---------------------------------------------------------------------------
// The driver.
// Convert (and Convert Selection Edge with `edgeOnly`): plans the conversion
// (PlanConversion, engine/plan.h) and takes its steps; also resumes a
// conversion paused for interactive thinning at the step after the pause.
// The result is for the shell to
// show: Cancelled when the user declined question 203; Failed for too few
// custom colors, for memory (the work memory, the path store) or with the
// reason of a stop; Stopped when the user stopped it; otherwise Done, with
// the notice of a pass that had to give something up, or message 58 or 150
// when paths were dropped, or 131 when no paths were found. A pause returns
// Done with `interactiveThinning` set.
Status ConvertImage(bool edgeOnly);
// True when a conversion of the open image would add more automatic custom
// colors (Limited Colors with Add New Colors) than the list has room for.
// The program asks message kStrAutoColorsExceedList before it converts: OK
// converts without adding new colors, Cancel does not convert. A conversion
// that finds this true adds no colors.
bool AutoColorsExceedList();

// ---------------------------------------------------------------------------
// Pass entry points, filled by their own modules.
// Outline tracer.
void StartObjectSearch();
int16_t TraceNextObject();
void RestoreObjectArea();
// Polygon builder.
void BuildPolygon();
// Curve fitter.
void ComputeFittingParameters();
void ComputeCornerAngles();
void FitObject();
// Thinning (the other steps: engine/thinning.h).
void LoadSkeleton();          // "dgskel" into the working bitmap
void FreeJunctionList();
// Line recognition.
void RecognizeLines();
void OutputLines();           // the second stage, when Centerline is off
void ReleaseLineBuffers();
// Shared-boundary areas: every area between the lines of the working bitmap
// (the boundary map in color mode, the skeleton with Separate Shapes) filled
// and traced. Done, or the status of a stop (message 11, or the Separate
// Shapes memory message, when memory is short).
Status SharedBoundaryPass();
// Conversion area.
void PutSelectionAside();
void PutSelectionBack();
// Whether image pixel (x, y) lies inside the conversion area (every pixel
// does while no area is selected).
int ConversionAreaContains(int16_t x, int16_t y);
// Custom colors made automatically by the previous conversion.
void RemoveAutoColors();
int CustomColorCount();
int TaggedCustomColorCount();
