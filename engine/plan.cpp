/*
 * Builds the ordered step list for one conversion from the settings, image kind and edge-only and
 * batch flags, answers whether a plan takes a step, and names steps. It also holds the single run
 * record that gRun points at. PlanConversion appends steps through Add in running order and reads
 * no run state.
 */
#include "engine/plan.h"

namespace {
ConversionRun gRunRecord{};
}  // namespace
ConversionRun* gRun = &gRunRecord;

namespace {

// Each path through PlanConversion adds any step at most once, so count stays within kStepCount,
// the size of steps.
void Add(ConversionPlan* plan, PlanStep step) { plan->steps[plan->count++] = step; }

}  // namespace

ConversionPlan PlanConversion(const ConversionSettings* s, PlanImageKind kind, bool edgeOnly, bool batch) {
  const bool outline = (s->methodFlags & Method::outline) != 0;
  const bool centerline = (s->methodFlags & Method::centerline) != 0;
  const bool lines = (s->methodFlags & Method::lineRecognition) != 0;
  const bool samples = kind != kPlanOneBit;
  ConversionPlan plan{};
  // Posterizing needs samples: a one-bit image or an edge-only conversion never enters color mode,
  // even with the option set.
  plan.colorMode = samples && !edgeOnly && (s->optionFlags & Option::posterize);

  if (samples) Add(&plan, kStepSeparate);
  Add(&plan, kStepStart);
  if (s->optionFlags & Option::whiteLines) Add(&plan, kStepBackground);
  // For example, Line recognition alone on a one-bit image without White Lines gives start,
  // linesFirst, outputLines: three steps, and no driver.
  if (lines && !outline && !plan.colorMode) {
    Add(&plan, kStepLinesFirst);
    if (!centerline) {
      Add(&plan, kStepOutputLines);
      return plan;  // the driver does not run
    }
  }
  Add(&plan, kStepDriver);

  // The skeleton: for Centerline and Line recognition, and the boundary map.
  const bool thin = !edgeOnly && (plan.colorMode || centerline || lines);
  // Line recognition without Centerline thins but takes no junction steps.
  const bool junctions = thin && (centerline || plan.colorMode);
  const bool split = thin && outline && !plan.colorMode;
  if (thin) Add(&plan, kStepThin);
  if (junctions) {
    Add(&plan, kStepJunctions);
    if (centerline && !plan.colorMode && (s->optionFlags & Option::interactiveThinning) && !batch)
      Add(&plan, kStepPause);
    Add(&plan, kStepJunctionUse);
  }
  if (split) {
    Add(&plan, kStepSplit);
    if (lines) {
      Add(&plan, kStepLinesOnThinLines);
      Add(&plan, kStepLinesOnImage);
    }
  }
  // Without a skeleton everything is outlined; after the split the thick
  // areas are.
  if (!thin || split) Add(&plan, kStepOutline);
  if (centerline || plan.colorMode) {
    Add(&plan, kStepCenterline);
    // Color mode always shares boundaries; otherwise only Separate Shapes does.
    if (plan.colorMode || (s->optionFlags & Option::separateShapes)) Add(&plan, kStepSharedBoundaries);
    // In color mode the plan ends at the centerline step, without the centerline loop.
    if (!plan.colorMode) Add(&plan, kStepTraceCenterlines);
  }
  return plan;
}

bool PlanHas(const ConversionPlan& plan, PlanStep step) {
  for (int i = 0; i < plan.count; ++i)
    if (plan.steps[i] == step) return true;
  return false;
}

const char* PlanStepName(PlanStep step) {
  static const char* const kNames[kStepCount] = {
      "separate", "start", "background", "linesFirst", "outputLines",      "driver",    "thin",
      "junctions", "pause",     "junctionUse", "split",           "linesOnThinLines", "linesOnImage",
      "outline",  "centerline", "sharedBoundaries", "traceCenterlines"};
  // A value at or past kStepCount gets an empty name instead of reading past the table.
  return step < kStepCount ? kNames[step] : "";
}
