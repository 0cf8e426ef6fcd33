// Centerline thinning: the skeleton of the working bitmap, its junction
// points, the interactive thinning pause, and the split of the image into
// thick areas (outlined) and thin lines (centerlined or line-recognized).
#pragma once

#include <array>
#include <cstdint>

#include "core/status.h"
#include "engine/plan.h"

// Neighbour code of a black pixel: bit 0 south, 1 south-east, 2 east,
// 3 north-east, 4 north, 5 north-west, 6 west, 7 south-west.
// Peel table (even passes) and corner table (odd passes): 0 = delete.
extern const std::array<uint8_t, 256> PeelTable;
extern const std::array<uint8_t, 256> CornerTable;
// 1 = junction pixel.
extern const std::array<uint8_t, 256> JunctionTable;

// The neighbour code of pixel (x, y) of the working bitmap.
uint8_t NeighbourCode(int x, int y);

// Fills every white pixel whose four edge neighbours are black (never the
// first or last pixel of a row). False when memory is short.
bool PinholeFill();
// Runs the thinning passes p = first .. last over the rows that changed in
// the step before (all rows at first), showing "Step i of n" when `progress`
// is set. Stops early when a step changes nothing, or on an abort. The
// number of pixels cleared goes to `cleared` when given. Failed with message
// 11 when memory is short (nothing thinned), or the status of a stop.
Status RunThinningPasses(int first, int last, int steps, bool progress, int32_t* cleared = nullptr);
// Collects the junction points of the working bitmap into gRun->junctions.list.
// The status of the stop when the conversion must stop (memory: message 11,
// too many junctions, or a stop).
Status CollectJunctions();
// Starts a junction list holding only its top sentinel, and appends a point
// to it. When memory is short the conversion stops with message 11 and the
// status of that stop comes back.
Status StartJunctionList();
Status AppendJunction(int x, int y);
// Merges junction points that lie within a pixel or two of each other.
void MergeJunctions();
// Allocates gRun->junctions.usedBits for the final list; Failed with message
// 11 when memory is short.
Status AllocJunctionUsedBits();
// The steps of the skeleton, as the conversion's plan takes them.
// Thin: clears the Skeletonizing window's response, fills pinholes and runs
// the thinning passes (20 steps on a color boundary map). False when the
// conversion must stop (memory: message 11, or a stop).
bool ThinSkeleton();
// Junction use: close junctions merged (not on a boundary map nor for
// Separate Shapes), and the used bits. When memory is short the conversion
// stops with message 11 and the status of that stop comes back.
Status UseJunctions();
// Separate Shapes: the skeleton in the working bitmap to "dgskel", from
// where LoadSkeleton brings it back. False when the store cannot be made or
// written (the conversion stops with the reason).
bool SaveSkeleton();
// The thick/thin split. 1: thick areas are left in the working bitmap and
// "dgskel" holds the thin-line skeleton; 0: there are no thick areas;
// -1: the conversion stopped.
int ThickThinSplit();
// Line recognition on the thin strokes after a split that found thick
// areas: the unthinned image without them; without Centerline the lines
// become paths and the other thin strokes join the thick areas to be
// outlined. False when the conversion must stop.
bool RecognizeThinLines();
// The pause of interactive thinning: the progress window goes, the skeleton
// stands in the template's place, the paths made so far are put aside and
// the Skeletonizing window opens.
void PauseForSkeleton();
// A button of the Skeletonizing window ended the pause (thinningResponse):
// Thin More runs one more step and pauses again; Cancel (or a stop) ends the
// conversion; Done goes on with the step after the pause, after one more
// step when the user touched the skeleton up.
enum PauseOutcome : int { kPauseAgain, kPauseEnds, kPauseGoesOn };
int ResumeAfterPause();

// The "Skeletonizing" window of interactive thinning, as a model that the
// desktop shows through the host interface (core/host.h): whether it is up
// and the step count it displays. Its buttons: engine/thinning_model.h.
enum ThinningResponse : int16_t { kThinningNone = 0, kThinningDone = 1, kThinningCancel = 2, kThinMore = 3 };

// The model is gRun->pause.window (ThinningWindowModel, engine/run_state.h).
const ThinningWindowModel& ThinningWindow();
void ThinningWindowOpen(int16_t steps);
void ThinningWindowSetSteps(int16_t steps);
void ThinningWindowClose();
// Every change is told to the host (gHost.thinningWindowChanged), which
// shows the window.

// The number of thinning steps run so far in this conversion is
// gRun->pause.thinningStepsRun (ThinningPause, engine/run_state.h).

// Undo of Thin More. Keep: before the extra step, keeps the skeleton (the
// working bitmap) and the step count aside; false when memory is short.
// Exchange: the skeleton is exchanged with the kept one, the step count
// goes down by one (undo) or up by one (redo) and the Skeletonizing window
// shows it; the exchanged skeleton counts as unedited; false when nothing is
// kept (the pause has ended since). Discard: forgets the kept skeleton.
bool KeepThinMoreUndo();
bool ExchangeThinMoreUndo(bool undo);
void DiscardThinMoreUndo();
