#include "engine/thinning_model.h"

#include "core/records.h"
#include "engine/conversion.h"

namespace {
bool gResuming = false;  // a press's conversion runs
}  // namespace

bool ThinningWindowBusy() { return gResuming || !gDocument->Test(Flag::interactiveThinning); }

Status ThinningWindowPress(int16_t response) {
  if (ThinningWindowBusy()) {
    Beep();
    return Failed();
  }
  gResuming = true;
  gDocument->thinningResponse = response;
  Status result = ConvertImage(false);
  gResuming = false;
  return result;
}

bool StopThinningPause() {
  if (!gDocument->Test(Flag::interactiveThinning)) return true;
  gUserAbort = 1;
  if (gResuming) return false;
  ThinningWindowPress(kThinningCancel);
  return !gDocument->Test(Flag::interactiveThinning);
}
