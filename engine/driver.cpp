// The conversion driver: the Convert command, which runs the steps of the
// conversion's plan (engine/plan.h) one after the other; the work memory with
// its four areas, the template copy of the working bitmap and the scratch
// stores.
#include <cstdio>
#include <cstring>

#include "art/pathstore.h"
#include "core/host.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/custom_colors.h"
#include "engine/linerec.h"
#include "engine/plan.h"
#include "engine/separation.h"
#include "engine/settings.h"
#include "engine/thinning.h"
#include "platform/string_ids.h"
#include "raster/open_image.h"

namespace {


void InvertWorkBits() {
  size_t n = RowBytes() * static_cast<size_t>(gImage->height);
  for (size_t i = 0; i < n; ++i) gWorkBits[i] = static_cast<uint8_t>(~gWorkBits[i]);
  // The pad bits between width and rowBits stay white.
  int pad = gImage->rowBits - gImage->width;
  if (pad <= 0) return;
  for (int y = 0; y < gImage->height; ++y) {
    uint8_t* row = gWorkBits + static_cast<size_t>(y) * RowBytes();
    for (int x = gImage->width; x < gImage->rowBits; ++x) ClearBit(row, x);
  }
}

// Whether the image's own input file holds the template rows as they are:
// uncompressed one-bit rows of the bitmap's row length and polarity.
bool InputFileServesAsTemplate() {
  return gImage->fileHandle != kNoFile && !imageSpooled && gImage->sourceType == kSourceSun &&
         gImage->bitsPerSample == 1 && fileRowsAreBitmap && !gRun->inverted;
}

// Writes every row of the working bitmap to "memtemp", which becomes the
// image's file. Returns false when stopped or when the store failed.
bool SpoolTemplate() {
  bool ok = SpoolWorkBits(!colorMode).ok();
  gRun->templateDataOffset = 0;
  gRun->work.templateCacheRow = -1;
  return ok;
}

void FreeWorkMemory() {
  WorkArea& w = gRun->work;
  MemFree(gRun->workBufferHandle);
  gRun->workBufferHandle = kNoMem;
  w.workBuffer = w.rowBuffer = w.edgeListArea = w.pointArea = w.chainArea = nullptr;
  w.workAreaSize = w.edgeListSize = w.pointAreaSize = w.chainAreaSize = 0;
  if (gRun->maskBlock) FreeBitmap(&gRun->maskBlock, &w.maskBits);
  w.maskBits = nullptr;
  w.templateCache = nullptr;
}

void EmitBackgroundPath() {
  gRun->work.curFillColor = 0xFF000000u;
  gRun->work.curFillKind = kPaintBlack;
  gRun->work.curStrokeKind = kPaintNone;
  penX = 0;
  penY = 0;
  BeginConversionPath(0);
  if (!gUserAbort) {
    // The rectangle covers every pixel of the rows, to their outer edges.
    const double corners[4][2] = {{static_cast<double>(gImage->rowBits), 0},
                                  {static_cast<double>(gImage->rowBits), static_cast<double>(gImage->height)},
                                  {0, static_cast<double>(gImage->height)},
                                  {0, 0}};
    for (const auto& c : corners) AddPathLine(c[0], c[1]);
  }
}

// The end of every conversion: frees the line buffers and the redundant
// anchors, clears the busy state, puts the bitmap's polarity back and marks
// the art modified when paths were made. `ended` is the failure that ended the
// conversion without a stop (Done when none); the result tells what the user
// is to hear: the reason of a stop, that failure, a notice of the passes, the
// paths dropped, or that no paths were found.
Status FinishConversion(Status ended) {
  const ConversionSettings* s = gConvSettings;
  if (s->methodFlags & Method::lineRecognition) ReleaseLineBuffers();
  RemoveRedundantAnchors();
  gDocument->Clear(Flag::busy);
  gDocument->Clear(Flag::artOutputRunning);
  gHost.conversionStateChanged();
  ShowProgress(0, "");
  Status result = StopStatus();
  if (result.ok()) result = ended;
  if (result.ok() && !result.message) result = Done(gRun->notice);
  if (result.ok() && !result.message && gDocument->Test(Flag::pathsDroppedMemory))
    result = Done(kStrPathsSkippedMemory);
  if (gImage->bitsPerSample == 1 && gRun->inverted && gWorkBits) InvertWorkBits();
  gRun->inverted = false;

  if (gPathCount > 0) {
    gDocument->viewMode = 0;
    gDocument->Clear(Flag::showTemplate);
    gDocument->Set(Flag::artModified);
  } else if (result.ok() && !result.message && !gRun->resumed) {
    result = Done(kStrNoPathsFound);
  }
  gHost.updateWindowTitle();
  colorMode = 0;
  gRun->noNewColors = false;
  gRun->notice = 0;
  return result;
}

}  // namespace

bool AutoColorsExceedList() {
  const ConversionSettings* s = gConvSettings;
  return gImage->bitsPerSample != 1 && gImage->samplesPerPixel > 1 && (s->optionFlags & Option::addNewColors) &&
         !(s->optionFlags & Option::useCustomColors) && (s->methodFlags & Method::limitedColors) &&
         s->maxColors > kMaxCustomColors - CustomColorCount();
}

void OutlineLoop() {
  gHost.refreshImageWindow();
  progressTitle = kStrOutlining;
  StartObjectSearch();
  int noise = NoiseThreshold(gConvSettings);
  for (;;) {
    int16_t length = TraceNextObject();
    if (length == 0) break;
    if (length > noise + 4) {
      BuildPolygon();
      if (PollUserAbort()) break;
      ComputeCornerAngles();
      FitObject();
      if (PollUserAbort()) break;
    }
    RestoreObjectArea();
  }
}

namespace {

// ---------------------------------------------------------------------------
// The steps. Each returns what the conversion does next.
enum StepOutcome {
  kGoOn,        // the next step of the plan
  kEndPasses,   // the passes are over: the driver's end, then the conversion's
  kPaused,      // interactive thinning: everything stays until a button resumes
  kFailedNow,   // gRun->ended, before anything was changed
  kFinishNow,   // the conversion ends with gRun->ended, without the driver
};

StepOutcome EndWith(Status status, StepOutcome outcome) {
  gRun->ended = status;
  return outcome;
}

StepOutcome Separate() {
  const ConversionSettings* s = gConvSettings;
  bool color = gImage->samplesPerPixel > 1;
  // The caller asked before the conversion whether to go on without new
  // colors; going on means none are added.
  if (AutoColorsExceedList()) gRun->noNewColors = true;
  if ((s->optionFlags & Option::useCustomColors) && color) {
    bool tagged = s->optionFlags & Option::taggedOnly;
    if (tagged ? TaggedCustomColorCount() < 2 : CustomColorCount() < 2) {
      gRun->noNewColors = false;
      return EndWith(Failed(tagged ? kStrNeedTwoTaggedColors : kStrNeedTwoCustomColors), kFailedNow);
    }
  }
  *gConvSettingsEdit = *s;
  RunSeparation(1);
  return kGoOn;
}

StepOutcome Start() {
  const ConversionSettings* s = gConvSettings;
  gDocument->Clear(Flag::separationValid);
  gRun->inverted = false;
  Status reset = gUserAbort ? StopStatus() : ResetPathStore();
  if (!reset.ok()) {
    EndSeparation();
    return EndWith(reset, kFinishNow);
  }
  if (gImage->bitsPerSample == 1 && gWorkBits) {
    int wanted = ((s->optionFlags & Option::whiteLines) ? 1 : 0) ^ ((s->methodFlags & Method::reverseImage) ? 1 : 0);
    if (wanted != gImage->photometric) {
      InvertWorkBits();
      gRun->inverted = true;
    }
  }
  gDocument->Set(Flag::busy);
  gDocument->Set(Flag::artOutputRunning);
  gDocument->viewMode = 1;
  gHost.conversionStateChanged();
  return kGoOn;
}

StepOutcome OutputLinesAndEnd() {
  if (!gUserAbort) OutputLines();
  return EndWith(Done(), kFinishNow);
}

// Work memory, mask and the template copy of the working bitmap.
StepOutcome StartDriver() {
  WorkArea& w = gRun->work;
  bool oneBit = gImage->bitsPerSample == 1;
  if (PollUserAbort()) return EndWith(StopStatus(), kEndPasses);
  w.curFillColor = 0xFF000000u;
  w.curFillKind = kPaintBlack;
  w.curStrokeKind = kPaintNone;
  w.curStrokeWidth = 0;
  for (int16_t& h : scratchHandles) h = kNoFile;
  w.templateOnDisk = 0;
  w.lowMemoryMode = 0;

  w.maskBits = AllocBitmap(&gRun->maskBlock);
  if (!w.maskBits) {
    w.lowMemoryMode = 1;
    w.maskBits = gWorkBits;
  }
  w.workAreaSize = WorkAreaSizeFor();
  if (w.workAreaSize < 1024 && !w.lowMemoryMode) {
    FreeBitmap(&gRun->maskBlock, &w.maskBits);
    w.lowMemoryMode = 1;
    w.maskBits = gWorkBits;
    w.workAreaSize = WorkAreaSizeFor();
  }
  if (w.workAreaSize < 256) {
    if (gRun->maskBlock) FreeBitmap(&gRun->maskBlock, &w.maskBits);
    DeleteScratchStores();
    return EndWith(Failed(kStrInsufficientMemory), kEndPasses);
  }
  gRun->workBufferHandle =
      MemAlloc(static_cast<size_t>(gImage->rowBytes) + static_cast<size_t>(w.workAreaSize));
  if (gRun->workBufferHandle == kNoMem) {
    FreeWorkMemory();
    DeleteScratchStores();
    return EndWith(Failed(kStrInsufficientMemory), kEndPasses);
  }
  w.workBuffer = static_cast<uint8_t*>(MemLock(gRun->workBufferHandle));
  CutWorkBuffer();
  gRun->driverStarted = true;

  bool saved = true;
  w.templateCacheRow = -1;
  // The backup plane holds the image as opened. While the working bitmap
  // is the same (no touch-up since, traced in the polarity it was opened
  // in) and nothing will write the template (no interactive pause), the
  // backup plane is the template: one bitmap of the page less.
  const size_t bytes = RowBytes() * static_cast<size_t>(gImage->height);
  bool shared = !w.templateOnDisk && oneBit && gBackupBits && !gRun->inverted &&
                !(gConvSettings->optionFlags & Option::interactiveThinning) &&
                memcmp(gBackupBits, gWorkBits, bytes) == 0;
  if (shared)
    w.templateBits = gBackupBits;
  else if (!w.templateOnDisk)
    w.templateBits = AllocBitmap(&gRun->templateBlock);
  if (!w.templateBits && imageSpooled && (gDocument->Test(Flag::pixelSelection) || gRun->inverted)) {
    // Design note: the image's spooled store holds the whole image as the
    // document keeps it (its backup plane on disk). A template that differs
    // from it (the selected pixels only, or the polarity turned for this
    // conversion) written there would lose the image, so the conversion
    // ends for want of memory instead, with everything as it was.
    FreeWorkMemory();
    gRun->driverStarted = false;
    return EndWith(Failed(kStrInsufficientMemory), kFinishNow);
  }
  if (!w.templateBits) {
    w.templateOnDisk = 1;
    w.templateCache = w.workBuffer;
    if (InputFileServesAsTemplate()) gRun->templateDataOffset = dataOffset;
    else saved = SpoolTemplate();
  } else if (!shared) {
    memcpy(w.templateBits, gWorkBits, bytes);
  }
  return saved && !gUserAbort ? kGoOn : kEndPasses;
}

// The driver's end: the working bitmap back from the template, the stores
// deleted, the work memory freed. A stopped conversion keeps the image's
// file open: the template may live in it, and the document still reads from
// it.
void EndDriver() {
  WorkArea& w = gRun->work;
  RestoreWorkFromTemplate();
  DeleteScratchStores();
  FreeWorkMemory();
  if (gRun->templateBlock) FreeBitmap(&gRun->templateBlock, &w.templateBits);
  if (w.templateBits == gBackupBits) w.templateBits = nullptr;  // the backup plane stays the document's
  FreeJunctionList();
  lastShownRow = 9999;
  progressTitle = 0;
  gRun->driverStarted = false;
}

StepOutcome Split() {
  int split = ThickThinSplit();
  if (split < 0) return kEndPasses;
  gRun->thickAreas = split > 0;
  return kGoOn;
}

// Line recognition when the split found no thick areas: on the whole image.
// Without Centerline the lines become paths and leave the bitmap, and
// everything else is outlined.
StepOutcome LinesOnImage() {
  if (gRun->thickAreas) return kGoOn;
  bool centerline = (gConvSettings->methodFlags & Method::centerline) != 0;
  if (centerline && gUserAbort) return kGoOn;
  RestoreWorkFromTemplate();
  gHost.refreshImageWindow();
  RecognizeLines();
  if (centerline) return kGoOn;
  if (gUserAbort) return kEndPasses;
  OutputLines();
  EraseRecognizedLines();
  return kGoOn;
}

// The outline loop; after a split that found no thick areas only when
// nothing else takes the strokes (Centerline off).
StepOutcome Outline() {
  if (PlanHas(gRun->plan, kStepSplit) && !gRun->thickAreas && (gConvSettings->methodFlags & Method::centerline))
    return kGoOn;
  OutlineLoop();
  gRun->outlined = true;
  return kGoOn;
}

// The skeleton back into the working bitmap (when the split kept it aside)
// and the stroke of the centerlines.
StepOutcome Centerline() {
  const ConversionSettings* s = gConvSettings;
  if (PollUserAbort()) return kEndPasses;
  gRun->work.inkFlag = 1;
  LoadSkeleton();
  if (!gRun->outlined && !colorMode && !(s->optionFlags & Option::separateShapes)) gHost.refreshImageWindow();
  if (!colorMode) {
    gRun->work.currentLineWeight = s->lineWeight / 100.0;
    gRun->work.curStrokeWidth = gRun->work.currentLineWeight;
    // A path takes both its colors from curFillColor, so the stroke color
    // goes there: the outline pass before may have left a hole's white (or,
    // with White Lines, the background's black) in it.
    if (s->optionFlags & Option::whiteLines) {
      gRun->work.curFillColor = 0;
      gRun->work.curStrokeKind = kPaintWhite;
    } else {
      gRun->work.curFillColor = 0xFF000000u;
      gRun->work.curStrokeKind = kPaintBlack;
    }
    gRun->work.curFillKind = kPaintNone;
  }
  StartObjectSearch();
  return kGoOn;
}

StepOutcome TraceCenterlines() {
  progressTitle = kStrCenterlining;
  StartObjectSearch();
  gRun->work.tracingMode = 1;
  while (!PollUserAbort()) {
    if (TraceNextObject() == 0) break;
    BuildPolygon();
    ComputeCornerAngles();
    FitObject();
    RestoreObjectArea();
  }
  gRun->work.tracingMode = 0;
  return kGoOn;
}

StepOutcome RunStep(PlanStep step) {
  switch (step) {
    case kStepSeparate: return Separate();
    case kStepStart: return Start();
    case kStepBackground: EmitBackgroundPath(); return kGoOn;
    case kStepLinesFirst: RecognizeLines(); return kGoOn;
    case kStepOutputLines: return OutputLinesAndEnd();
    case kStepDriver: return StartDriver();
    case kStepThin: return ThinSkeleton() ? kGoOn : kEndPasses;
    case kStepJunctions:
      return CollectJunctions().ok() ? kGoOn : kEndPasses;
    case kStepPause: PauseForSkeleton(); return kPaused;
    case kStepJunctionUse:
      return UseJunctions().ok() ? kGoOn : kEndPasses;
    case kStepSplit: return Split();
    case kStepLinesOnThinLines:
      return gRun->thickAreas && !RecognizeThinLines() ? kEndPasses : kGoOn;
    case kStepLinesOnImage: return LinesOnImage();
    case kStepOutline: return Outline();
    case kStepCenterline: return Centerline();
    case kStepSharedBoundaries: return SharedBoundaryPass().ok() ? kGoOn : kEndPasses;
    case kStepTraceCenterlines: return TraceCenterlines();
    case kStepCount: break;
  }
  return kEndPasses;
}

// Takes the plan's steps from gRun->next on, until one ends the passes or
// pauses, or none is left.
StepOutcome RunSteps() {
  while (gRun->next < gRun->plan.count) {
    StepOutcome outcome = RunStep(gRun->plan.steps[gRun->next++]);
    if (outcome != kGoOn) return outcome;
  }
  return kEndPasses;
}

}  // namespace

Status ConvertImage(bool edgeOnly) {
  ConversionRun* run = gRun;
  run->resumed = gDocument->Test(Flag::interactiveThinning);
  // Convert Selection Edge holds for the whole conversion, a pause included.
  // The selection's rows are put aside before anything reuses the working
  // bitmap (the separation, the passes) and put back once the image's own
  // geometry is back, on every way out: the selection outlives the
  // conversion. (For a one-bit image the working bitmap holds the selected
  // black pixels, which are what is traced.)
  auto end = [](Status result) {
    gDocument->Clear(Flag::convertEdgeOnly);
    PutSelectionBack();
    return result;
  };
  StepOutcome outcome;
  if (!run->resumed) {
    PutSelectionAside();
    gDocument->Put(Flag::convertEdgeOnly, edgeOnly);
    gHost.recordUndo(kUndoConvert);
    gDocument->Clear(Flag::redrawPending);
    gDocument->redrawNextPath = -1;
    RemoveAutoColors();
    if (gPathCount > 0 || gHiddenPathCount > 0) DeleteAllPaths();
    gUserAbort = 0;
    colorMode = 0;
    run->noNewColors = false;
    run->notice = 0;
    ComputeFittingParameters();
    gRun->work.curFillKind = kPaintBlack;
    gRun->work.curStrokeKind = kPaintNone;
    PlanImageKind kind = gImage->bitsPerSample == 1 ? kPlanOneBit : gImage->samplesPerPixel > 1 ? kPlanColor : kPlanGray;
    run->plan = PlanConversion(gConvSettings, kind, edgeOnly, gDocument->Test(Flag::batchRunning));
    run->next = 0;
    run->driverStarted = run->thickAreas = run->outlined = false;
    run->ended = Done();
    outcome = RunSteps();
  } else {
    // A button of the Skeletonizing window: the pause's step decides whether
    // the conversion pauses again, ends, or goes on with the step after it.
    switch (ResumeAfterPause()) {
      case kPauseAgain: outcome = kPaused; break;
      case kPauseEnds: outcome = kEndPasses; break;
      default: outcome = RunSteps(); break;
    }
  }
  switch (outcome) {
    case kPaused: return Done();  // the Skeletonizing window is up
    case kFailedNow: return end(run->ended);
    case kFinishNow: return end(FinishConversion(run->ended));
    default: break;
  }
  if (run->driverStarted) EndDriver();
  EndSeparation();
  if (gPrefs->flags0 & PrefFlag::beepAfterConvert) Beep();
  Status ran = run->ended;
  run->ended = Done();
  return end(FinishConversion(ran));
}
