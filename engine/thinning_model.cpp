/*
 * Window presses store the response in the document and rerun ConvertImage to resume the paused
 * conversion, with the resuming flag set around that run.
 */
#include "engine/thinning_model.h"

#include "core/records.h"
#include "engine/conversion.h"
#include "engine/plan.h"

bool ThinningWindowBusy() { return gRun->pause.resuming || !gDocument->Test(Flag::interactiveThinning); }

Status ThinningWindowPress(int16_t response) {
  if (ThinningWindowBusy()) {
    Beep();
    return Failed();
  }
  // While set, ThinningWindowBusy makes any nested press beep and fail.
  gRun->pause.resuming = true;
  gDocument->thinningResponse = response;
  Status result = ConvertImage(false);
  gRun->pause.resuming = false;
  return result;
}

bool StopThinningPause() {
  if (!gDocument->Test(Flag::interactiveThinning)) return true;
  gUserAbort = 1;
  // A running resume only gets gUserAbort.
  if (gRun->pause.resuming) return false;
  ThinningWindowPress(kThinningCancel);
  return !gDocument->Test(Flag::interactiveThinning);
}
