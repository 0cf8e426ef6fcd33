// The conversion plan: which steps the settings, the image kind and the
// edge-only and batch flags give, in their order. No pixels.
#include <string>

#include "engine/plan.h"
#include "tests/support/support.h"

namespace {

// Joins the plan's step names in order with single spaces and no leading space, so a plan with no
// steps gives an empty string and each row's expectation can be written as one literal.
std::string Steps(const ConversionPlan& plan) {
  std::string text;
  for (int i = 0; i < plan.count; ++i) text += std::string(i ? " " : "") + PlanStepName(plan.steps[i]);
  return text;
}

// Each row gives the method and option flags, the image kind and the edge-only and batch flags,
// and the step names expected in order. For example, the only difference between the third and
// fourth rows is batch, and the batch row has no pause step.
TEST(PlanTest, SettingsGiveTheirSteps) {
  // One-letter aliases keep the table rows short; rows combine them with bitwise OR, as in O | C |
  // L for all three methods.
  constexpr uint8_t O = Method::outline, C = Method::centerline, L = Method::lineRecognition;
  constexpr uint8_t kWhite = Option::whiteLines, kShapes = Option::separateShapes;
  constexpr uint8_t kPause = Option::interactiveThinning, kPoster = Option::posterize;
  struct Case {
    uint8_t methods, options;
    PlanImageKind kind;
    bool edgeOnly, batch;
    const char* steps;
  } cases[] = {
      {O, 0, kPlanOneBit, false, false, "start driver outline"},
      {C, 0, kPlanOneBit, false, false, "start driver thin junctions junctionUse centerline traceCenterlines"},
      {C, kPause, kPlanOneBit, false, false,
       "start driver thin junctions pause junctionUse centerline traceCenterlines"},
      {C, kPause, kPlanOneBit, false, true, "start driver thin junctions junctionUse centerline traceCenterlines"},
      {L, 0, kPlanOneBit, false, false, "start linesFirst outputLines"},
      {L, kWhite, kPlanOneBit, false, false, "start background linesFirst outputLines"},
      {O | C, 0, kPlanOneBit, false, false,
       "start driver thin junctions junctionUse split outline centerline traceCenterlines"},
      {O | L, 0, kPlanOneBit, false, false, "start driver thin split linesOnThinLines linesOnImage outline"},
      {C | L, 0, kPlanOneBit, false, false,
       "start linesFirst driver thin junctions junctionUse centerline traceCenterlines"},
      {O | C | L, kPause, kPlanOneBit, false, false,
       "start driver thin junctions pause junctionUse split linesOnThinLines linesOnImage outline centerline "
       "traceCenterlines"},
      {C, kWhite | kShapes, kPlanOneBit, false, false,
       "start background driver thin junctions junctionUse centerline sharedBoundaries traceCenterlines"},
      {O, kShapes, kPlanOneBit, false, false, "start driver outline"},
      // Convert Selection Edge outlines the area's edge, thinning nothing.
      {O | C | L, kPause, kPlanOneBit, true, false, "start driver outline centerline traceCenterlines"},
      // Gray and color: black and white, or posterized into shared areas.
      {O, 0, kPlanGray, false, false, "separate start driver outline"},
      {O, kPoster, kPlanColor, false, false,
       "separate start driver thin junctions junctionUse centerline sharedBoundaries"},
      {O, kPoster | kPause, kPlanGray, false, false,
       "separate start driver thin junctions junctionUse centerline sharedBoundaries"},
      {O, kPoster, kPlanColor, true, false, "separate start driver outline"},
  };
  for (const Case& c : cases) {
    // Value-initialised settings leave every field but the two flag bytes at zero, so each row
    // depends only on its own flags and arguments.
    ConversionSettings s{};
    s.methodFlags = c.methods;
    s.optionFlags = c.options;
    ConversionPlan plan = PlanConversion(&s, c.kind, c.edgeOnly, c.batch);
    // The failure message prints the row's inputs, cast to int so the uint8_t flags show as
    // numbers rather than characters.
    EXPECT_EQ(Steps(plan), c.steps) << int(c.methods) << " " << int(c.options) << " kind " << int(c.kind)
                                    << (c.edgeOnly ? " edge" : "") << (c.batch ? " batch" : "");
    // colorMode is expected only for a posterized gray or color image that is not edge-only. The
    // row {O, kPoster, kPlanColor, true} therefore expects false and a plain outline plan.
    EXPECT_EQ(plan.colorMode, (c.options & kPoster) && c.kind != kPlanOneBit && !c.edgeOnly);
  }
}

}  // namespace
