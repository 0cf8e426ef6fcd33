// The desktop's editing of the art: selecting paths with the Arrow, the
// Marquee drag and the Lasso; the Smooth Paths, Smooth Direction Points and
// Convert To commands; and the path tools' changes (add, delete and move
// anchors, adjust lines and curves, move the selected paths), each recorded
// for Undo first and done only when the snapshot could be taken.
//
// Points are in the image area of the window (pixels below the header band)
// and reach the art through the view. Selection changes repaint nothing:
// the image window redraws what it showed (the anchor marks) itself; edits
// of the art refresh the window.
#pragma once

#include <cstdint>

#include "art/edit.h"
#include "core/status.h"

// An Arrow click: the path hit (with `selectedOnly`, only a selected one) is
// selected; without Shift the others are deselected first, with Shift a hit
// on a selected path deselects it. True when a path was hit.
bool ClickSelectPath(const ArtView& view, int32_t x, int32_t y, bool selectedOnly);
// A Marquee (or Arrow) drag over the art: `rect` in image pixels (left, top,
// right, bottom). The paths whose outline passes through it are selected
// (Shift: toggled); without Shift the others are deselected first.
void SelectPathsInRectangle(const int32_t rect[4]);
// A Lasso drag over the art: the polygon of `points` (x, y) pairs in the
// image area. Paths whose outline passes through its inside, in the visible
// part of the image, are selected as by the Marquee. A lasso smaller than
// 4 pixels both ways selects nothing.
void SelectPathsInLasso(const ArtView& view, const int32_t* xy, int32_t points);

// Edit > Smooth Paths (level 0..2) and Smooth Direction Points, on the
// selected paths or on all paths when none is selected; each tells what it
// did. Edit > Convert To (0 circle, 1 oval, 2 square, 3 rectangle). Failed
// when there is no art or the undo snapshot could not be taken.
Status SmoothPathsCommand(int level);
Status SmoothDirectionPointsCommand(int level);
Status ConvertToCommand(int shape);

// The path tools. Each takes its undo snapshot only when it changes the art.
// Add Anchor Point at a click: true when a segment was hit.
bool AddAnchorAtClick(const ArtView& view, int32_t x, int32_t y);
// Delete Anchor Point at a click (an anchor of a selected path near it);
// with `addElsewhere` (Add/Delete) a click away from anchors adds one. True
// when the art changed. Message kStrAllPathsDeleted when the last path went.
bool DeleteAnchorAtClick(const ArtView& view, int32_t x, int32_t y, bool addElsewhere);
// Delete Anchor Point dragged over a rectangle (image area): every anchor
// of the selected paths inside it goes.
bool DeleteAnchorsInDrag(const ArtView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A dragged anchor, line or curve released: path `path` takes `shape`,
// recorded for Undo as `kind` (move anchor, adjust line, adjust curve).
bool CommitShapeEdit(int kind, int32_t path, const PathShape& shape);
// The Arrow dragging the selected paths by (dx, dy) art units.
bool MoveSelectedPathsBy(int32_t dx, int32_t dy);
