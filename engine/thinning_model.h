// The buttons of the "Skeletonizing" window of interactive thinning: they
// store the response in the document record and resume the paused
// conversion. What the window shows (ThinningWindow) is the pause's own
// state (engine/thinning.h).
#pragma once

#include <cstdint>

#include "core/status.h"
#include "engine/thinning.h"

// The window's title, prompt and step label are the strings kStrSkeletonizing,
// kStrEditSkeleton and kStrThinningSteps; its buttons:
inline constexpr char kThinMoreButton[] = "Thin More";
inline constexpr char kThinningCancelButton[] = "Cancel";
inline constexpr char kThinningDoneButton[] = "Done";

// A button of the window: stores `response` in thinningResponse and resumes
// the conversion: the result is the conversion's (ConvertImage), for the
// shell to show. A press while the conversion is already running beeps and
// is discarded (Failed, nothing to show).
Status ThinningWindowPress(int16_t response);
// True while the window cannot take a press: the conversion it belongs to
// runs (a press resumed it) or is not paused. A click on the window then
// beeps and brings the main window forward.
bool ThinningWindowBusy();
// Close and Quit during the pause: sets the stop request and ends the paused
// conversion as Cancel does (the window closes, the image comes back from the
// template, the scratch stores go). True when the caller may go on (no pause
// any more); false while a press's conversion runs, which only gets the stop
// request and ends at its next poll.
bool StopThinningPause();
