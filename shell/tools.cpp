/*
 * Decides which toolbox tools apply in the document's state and which tool is in effect. Three
 * predicates drive every rule: whether art paths exist, whether the interactive-thinning flag is
 * set, and whether the Outline method is on. ChooseTool, PickDefaultTool and KeepOrPickTool write
 * gDocument->currentTool and then refresh the palettes. EffectiveTool maps that tool through the
 * held keys, and ToolStatusText and StatusLineText turn the result into the image window's status
 * text.
 */
#include "shell/tools.h"

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/selection.h"
#include "engine/settings.h"
#include "engine/thinning_model.h"
#include "platform/platform.h"
#include "platform/string_ids.h"
#include "shell/document.h"

namespace {

bool Art() { return gPathCount != 0; }
bool Thinning() { return gDocument->Test(Flag::interactiveThinning); }
bool OutlineOn() { return (gConvSettings->methodFlags & Method::outline) != 0; }

// Status texts by tool (the selection tools and the Lasso with art aside).
const int kStatusText[kToolCount] = {
    kStrToolMarquee,  kStrToolArrow,      kStrToolMagicWand,       kStrToolLasso,
    kStrToolPencil,   kStrToolLine,       kStrToolEraser,          kStrToolEyedropperImage,
    kStrToolAdjustCurve, kStrToolAdjustLine, kStrToolAddAnchor,    kStrToolDeleteAnchorRect,
    kStrToolPan,      kStrToolZoomIn};

}  // namespace

int ToolPositionAt(int x, int y) {
  if (y > kToolSwatchTop) return kToolSwatch;
  // Example: x 30, y 50 gives row 50 / 22 = 2 and column 1 (30 >= 26), so position 5, the Line.
  int p = (y / kToolCellHeight) * 2 + (x >= kToolCellWidth - 1 ? 1 : 0);
  // Points below the seventh row give 14 or more, which counts as the swatch.
  return p < kToolCount ? p : kToolSwatch;
}

bool ToolCanBeChosen(int tool) {
  switch (tool) {
    case kToolMarquee:
    // The selection tools work only on the bitmap, so they are unavailable with art and during
    // thinning.
    case kToolMagicWand: return !Art() && !Thinning();
    // With art the Lasso stays available; without art it is blocked during thinning.
    case kToolLasso: return Art() || !Thinning();
    case kToolPencil:
    case kToolLine:
    // The touch-up tools need a bitmap without art; during thinning they are offered only when
    // Outline is off.
    case kToolEraser: return !Art() && (!Thinning() || !OutlineOn());
    case kToolArrow:
    case kToolAdjustCurve:
    case kToolAdjustLine:
    case kToolAddAnchor:
    case kToolDeleteAnchor: return Art();
    case kToolEyedropper:
    case kToolPan:
    case kToolZoom: return true;
    // Any other value, including kToolSwatch, cannot be chosen.
    default: return false;
  }
}

bool ChooseTool(int position) {
  if (position == kToolSwatch || position < 0 || position >= kToolCount) return false;
  // Choosing the current tool again returns false without discarding Undo.
  if (!ToolCanBeChosen(position) || position == gDocument->currentTool) return false;
  // Undo is discarded on every actual change of tool, before the selection may be dropped.
  DiscardUndo();
  bool touchUp = position == kToolPencil || position == kToolLine || position == kToolEraser;
  // The touch-up tools paint the image, not the selection: it goes (a
  // one-bit image's working bitmap gets the whole image back).
  if (touchUp && gDocument->Test(Flag::pixelSelection) && !Thinning()) {
    // During thinning the selection is kept, since it is the conversion area.
    DropSelection();
    RefreshImageWindow();
  }
  gDocument->currentTool = static_cast<int16_t>(position);
  gShellHooks.refreshPalettes();
  return true;
}

void PickDefaultTool() {
  // Each default passes ToolCanBeChosen in the state that picks it.
  if (Art())
    gDocument->currentTool = kToolArrow;
  else if (!Thinning())
    gDocument->currentTool = kToolMarquee;
  else
    gDocument->currentTool = OutlineOn() ? kToolZoom : kToolPencil;
  gShellHooks.refreshPalettes();
}

void KeepOrPickTool() {
  if (!ToolCanBeChosen(gDocument->currentTool)) {
    PickDefaultTool();
    return;
  }
  gShellHooks.refreshPalettes();
}

int EffectiveTool(int tool, bool tracking) {
  if (tracking) return tool;
  bool space = gDocument->Test(Flag::spaceDown), ctrl = gDocument->Test(Flag::ctrlDown),
       alt = gDocument->Test(Flag::altDown);
  // With no key held, the chosen tool applies as is.
  if (!space && !alt && !ctrl) return tool;
  bool touchUp = tool == kToolPencil || tool == kToolLine || tool == kToolEraser;
  // Alt alone on a touch-up tool gives the Eyedropper.
  if (touchUp && alt && !space && !ctrl) return kToolEyedropper;
  if (space && !alt && !ctrl) return kToolPan;
  // Space with Alt but without Ctrl falls through to the art rules or to the chosen tool.
  if (space && ctrl && !alt) return kToolZoom;
  if (Art()) {
    // Ctrl without Space gives the Arrow even with Alt held; Alt alone swaps each path tool with
    // its partner, e.g. Add Anchor becomes Delete Anchor.
    if (ctrl && !space) return kToolArrow;
    if (alt) {
      switch (tool) {
        case kToolAdjustCurve: return kToolAdjustLine;
        case kToolAdjustLine: return kToolAdjustCurve;
        case kToolAddAnchor: return kToolDeleteAnchor;
        case kToolDeleteAnchor: return kToolAddAnchor;
        default: break;
      }
    }
  }
  return tool;
}

const char* ToolStatusText(int tool, int effective) {
  // kToolSwatch (14) and negative values give "".
  if (effective < 0 || effective >= kToolCount) return "";
  bool shift = gDocument->Test(Flag::shiftDown), ctrl = gDocument->Test(Flag::ctrlDown);
  if (!Art() && (effective == kToolMarquee || effective == kToolMagicWand || effective == kToolLasso) &&
      (shift || ctrl)) {
    // Shift adds, Ctrl subtracts, both intersect.
    static const int kModified[3][3] = {
        {kStrToolShiftMarquee, kStrToolCommandMarquee, kStrToolBothMarquee},
        {kStrToolShiftLasso, kStrToolCommandLasso, kStrToolBothLasso},
        {kStrToolShiftWand, kStrToolCommandWand, kStrToolBothWand},
    };
    // The rows follow Marquee, Lasso, Wand, not the tool numbers. Example: the Lasso with Ctrl
    // alone picks row 1, column 1, the Command Lasso text.
    int row = effective == kToolMarquee ? 0 : effective == kToolLasso ? 1 : 2;
    return LoadString(kModified[row][shift && ctrl ? 2 : ctrl ? 1 : 0]);
  }
  if (effective == kToolLasso) return LoadString(Art() ? kStrToolLassoPaths : kStrToolLasso);
  if (effective == kToolEyedropper) return LoadString(Art() ? kStrToolEyedropperTemplate : kStrToolEyedropperImage);
  // This case covers the Add tool turned into Delete by Alt; a directly chosen Delete tool falls
  // to the table's rectangle text.
  if (effective == kToolDeleteAnchor && tool == kToolAddAnchor) return LoadString(kStrToolAddDeleteAnchor);
  return LoadString(kStatusText[effective]);
}

const char* StatusLineText(bool tracking) {
  if (!gDocument->imageWindow || tracking) return "";
  // The conversion stays busy through the interactive pause, where the
  // touch-up tools are named as usual.
  bool paused = Thinning() && !ThinningWindowBusy();
  // A batch has its own busy text; otherwise the open or conversion text is used.
  if (gDocument->Test(Flag::busy) && !paused) return LoadString(gDocument->Test(Flag::batchRunning) ? kStrBatchProcessing : kStrProcessingImage);
  int tool = gDocument->currentTool;
  // The key state applies here, since no press is being tracked.
  return ToolStatusText(tool, EffectiveTool(tool, false));
}
