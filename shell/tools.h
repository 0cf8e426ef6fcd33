// The toolbox's rules: the fourteen tools, which of them can be chosen in
// which state of the document, the tool that the held keys turn the chosen
// one into, the default tool after an open, a close or a conversion, and the
// texts of the image window's status line. The toolbox window (gui/) draws
// and clicks; this is the logic it asks.
#pragma once

#include <cstdint>

enum ToolNumber : int {
  kToolMarquee = 0,
  kToolArrow = 1,
  kToolMagicWand = 2,
  kToolLasso = 3,
  kToolPencil = 4,
  kToolLine = 5,
  kToolEraser = 6,
  kToolEyedropper = 7,
  kToolAdjustCurve = 8,
  kToolAdjustLine = 9,
  kToolAddAnchor = 10,
  kToolDeleteAnchor = 11,
  kToolPan = 12,
  kToolZoom = 13,
  kToolSwatch = 14,  // the paint swatch below the cells: a position, no tool
  kToolCount = 14,
};

// The cell grid: two columns 27 pixels apart, rows 22 pixels apart, the
// swatch below y 154.
inline constexpr int kToolCellWidth = 27;
inline constexpr int kToolCellHeight = 22;
inline constexpr int kToolSwatchTop = 154;
// The position (tool number, or kToolSwatch) under a point of the toolbox.
int ToolPositionAt(int x, int y);

// Whether `tool` can be chosen now (with art, without art, during
// interactive thinning with or without the Outline method).
bool ToolCanBeChosen(int tool);
// Chooses the tool at `position` as a click on the toolbox does. A tool that
// cannot be chosen now, or the swatch, changes nothing. Returns true when the
// chosen tool changed.
bool ChooseTool(int position);
// The tool after an open, a close or a conversion: the Arrow with art, the
// Marquee without, during interactive thinning the Zoom (Outline method on)
// or the Pencil. Then the palettes are refreshed.
void PickDefaultTool();
// After Undo or Redo: the tool the user chose stays while it can still be
// chosen; an Undo or Redo of a conversion, which takes the art away or
// brings it back, leaves the default tool when the chosen one no longer
// applies. Then the palettes are refreshed.
void KeepOrPickTool();
// The tool in effect for the chosen `tool` under the held Space, Ctrl and
// Alt keys (the key bits of the document record); `tracking` (a press being
// followed in the image window) keeps the chosen tool.
int EffectiveTool(int tool, bool tracking);
// The status text of the tool in effect (`tool` chosen, `effective` under
// the keys): the selection tools' texts follow Shift and Ctrl; the Delete
// Anchor Point tool reached from the Add tool with Alt has a text of its own.
const char* ToolStatusText(int tool, int effective);
// The text of the image window's status line: the busy texts while a batch
// or an open or conversion runs, else the effective tool's text; "" without
// a document or while a press is tracked.
const char* StatusLineText(bool tracking);
