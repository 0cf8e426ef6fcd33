/*
 * Turns the desktop's selection gestures and edit commands into changes of the shared path records
 * gPaths and gPathCount and of the document's selection count. The selection functions convert
 * window points to art units, hit-test or mask the paths, and call SelectPath with the Shift state
 * as the toggle. Each edit first calls Snapshot to record the undo state, and does nothing when
 * that fails. After the change, Edited repaints and handles the case where no path is left. Checks
 * that can reject an edit (range, hit, read, zero move) run before Snapshot, so a rejected edit
 * records no undo.
 */
#include "shell/editing.h"

#include <algorithm>
#include <cmath>

#include "art/pathstore.h"
#include "core/records.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "shell/tools.h"

namespace {

bool Shift() { return gDocument->Test(Flag::shiftDown); }

// The snapshot of an edit of the art; false when it could not be taken
// (then the edit is not made).
bool Snapshot(int kind) {
  if (!gDocument->imageWindow || gPathCount == 0) return false;
  RecordUndo(kind);
  // RecordUndo's result is read back from the document: the snapshot counts as taken only when the
  // undo kind is now `kind`.
  return gDocument->undoKind == kind;
}

// After an edit: the art is modified (the snapshot said so), the window and
// the palettes show it; with the last path gone the user is told, and the
// tool follows.
void Edited() {
  // With the last path gone, the selection count is set to zero, since no path can stay selected,
  // and the tool changes to the default one.
  if (gPathCount == 0) {
    gDocument->selectedPathCount = 0;
    ShowWarning(kStrAllPathsDeleted);
    PickDefaultTool();
    UpdateWindowTitle();
  }
  gShellHooks.refreshPalettes();
  RefreshImageWindow();
}

}  // namespace

bool ClickSelectPath(const ArtView& view, int32_t x, int32_t y, bool selectedOnly) {
  int32_t ax, ay;
  WindowToArt(view, x, y, &ax, &ay);
  int32_t hit = HitPath(view, ax, ay, selectedOnly, nullptr);
  // With `selectedOnly` the selection is left as it is, and only the hit test's result is
  // returned.
  if (!selectedOnly) {
    if (!Shift()) SetAllPathsSelected(false);
    if (hit >= 0) SelectPath(hit, Shift());
    gShellHooks.refreshPalettes();
  }
  return hit >= 0;
}

void SelectPathsInRectangle(const int32_t rect[4]) {
  int32_t art[4];
  // Image pixels become art units through gArtScale, truncated toward zero.
  for (int k = 0; k < 4; ++k) art[k] = static_cast<int32_t>(rect[k] * gArtScale);
  if (!Shift()) SetAllPathsSelected(false);
  for (int32_t i = 0; i < gPathCount; ++i)
    if (PathTouchesRectangle(&gPaths[i], art)) SelectPath(i, Shift());
  gShellHooks.refreshPalettes();
}

void SelectPathsInLasso(const ArtView& view, const int32_t* xy, int32_t points) {
  if (points < 1) return;
  int32_t left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
  for (int32_t i = 1; i < points; ++i) {
    left = std::min(left, xy[2 * i]);
    right = std::max(right, xy[2 * i]);
    top = std::min(top, xy[2 * i + 1]);
    bottom = std::max(bottom, xy[2 * i + 1]);
  }
  // The lasso is rejected only when its bounding box is under 4 pixels both ways, so a 3 by 10
  // lasso still selects.
  if (right - left < 4 && bottom - top < 4) return;
  // The mask covers the visible part of the image only: paths outside it
  // are never taken by a lasso.
  LassoMask mask;
  // Zoom is a 16.16 factor: width 1000 at zoomX 131072 shows 2000 pixels, and with scrollX 500
  // that leaves 1500. The line below then limits it to clientWidth (say 800) and to no less than
  // 0.
  int64_t shownW = static_cast<int64_t>(view.imageWidth) * view.zoomX / 65536 - view.scrollX;
  int64_t shownH = static_cast<int64_t>(view.imageHeight) * view.zoomY / 65536 - view.scrollY;
  mask.width = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(view.clientWidth, shownW)));
  mask.height = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(view.clientHeight, shownH)));
  FillLassoMask(xy, points, &mask);
  int32_t target[4];
  // The art rectangle under the mask lets the bounds test below skip paths wholly outside it
  // before the lasso test.
  WindowToArt(view, 0, 0, &target[0], &target[1]);
  WindowToArt(view, mask.width, mask.height, &target[2], &target[3]);
  if (!Shift()) SetAllPathsSelected(false);
  for (int32_t i = 0; i < gPathCount; ++i) {
    const PathRecord& r = gPaths[i];
    if (r.bounds[2] < target[0] || r.bounds[0] > target[2] || r.bounds[3] < target[1] || r.bounds[1] > target[3])
      continue;
    if (PathTouchesLasso(&r, mask, view)) SelectPath(i, Shift());
  }
  gShellHooks.refreshPalettes();
}

Status SmoothPathsCommand(int level) {
  if (!Snapshot(kUndoSmoothing)) return Failed();
  int32_t removed = SmoothPaths(level);
  if (removed == 0) ShowWarning(kStrMaxSmoothing);
  else {
    // A count of 1 picks the singular message, and any other count the plural.
    int id = removed == 1 ? kStrPointEliminated : kStrPointsEliminated;
    ShowWarning(id, FormatString(id, static_cast<int>(removed)).c_str());
  }
  Edited();
  return Done();
}

Status SmoothDirectionPointsCommand(int level) {
  if (!Snapshot(kUndoSmoothDirectionPoints)) return Failed();
  int32_t changed = 0, total = 0;
  SmoothDirectionPoints(level, &changed, &total);
  if (changed == 0) {
    ShowWarning(kStrNoPointsToSmooth);
  } else {
    // There are three wordings: changed other than 1; then 1 changed of several; then 1 of 1.
    int id = changed != 1 ? kStrSmoothedPointsOfPoints : total != 1 ? kStrSmoothedPointOfPoints : kStrSmoothedPointOfPoint;
    ShowWarning(id, FormatString(id, static_cast<long>(changed), static_cast<long>(total)).c_str());
  }
  Edited();
  return Done();
}

Status ConvertToCommand(int shape) {
  // The range check runs before Snapshot, so an unknown shape records no undo. The undo kind is
  // kUndoConvertToCircle offset by `shape`, so shape 3 records kUndoConvertToCircle + 3.
  if (shape < 0 || shape > 3 || !Snapshot(kUndoConvertToCircle + shape)) return Failed();
  ConvertPathsTo(shape);
  Edited();
  return Done();
}

bool AddAnchorAtClick(const ArtView& view, int32_t x, int32_t y) {
  int32_t ax, ay, path;
  WindowToArt(view, x, y, &ax, &ay);
  SegmentHit hit;
  if (!FindSegment(view, ax, ay, false, &path, &hit)) return false;
  PathShape shape;
  // The shape is read before the snapshot, so an unreadable path leaves no undo step.
  if (!ReadPathShape(&gPaths[path], &shape) || !Snapshot(kUndoAddAnchorPoint)) return false;
  // The segment's foot point is rounded to the nearest art unit.
  ShapeAddAnchor(&shape, hit.segment, hit.t, static_cast<int32_t>(std::lround(hit.footX)),
                 static_cast<int32_t>(std::lround(hit.footY)));
  WritePathShape(&gPaths[path], shape);
  Edited();
  return true;
}

bool DeleteAnchorAtClick(const ArtView& view, int32_t x, int32_t y, bool addElsewhere) {
  int32_t ax, ay, path, anchor;
  WindowToArt(view, x, y, &ax, &ay);
  // The fallback is passed the window point again, because AddAnchorAtClick converts it itself.
  if (!FindAnchor(view, ax, ay, true, &path, &anchor)) return addElsewhere && AddAnchorAtClick(view, x, y);
  if (!Snapshot(kUndoDeleteAnchor)) return false;
  DeleteAnchor(path, anchor);
  Edited();
  return true;
}

bool DeleteAnchorsInDrag(const ArtView& view, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t rect[4];
  // Min and max order the corners, so a drag in any direction gives left, top, right, bottom.
  WindowToArt(view, std::min(x0, x1), std::min(y0, y1), &rect[0], &rect[1]);
  WindowToArt(view, std::max(x0, x1), std::max(y0, y1), &rect[2], &rect[3]);
  // Nothing inside: no snapshot, no change.
  bool any = false;
  PathShape shape;
  // The scan stops at the first anchor of a selected path found inside, and the shape buffer is
  // reused from path to path.
  for (int32_t i = 0; i < gPathCount && !any; ++i) {
    if (!(gPaths[i].pathFlags & PathFlag::selected) || !ReadPathShape(&gPaths[i], &shape)) continue;
    for (const ShapePoint& a : shape.anchors)
      any = any || (a.x >= rect[0] && a.x <= rect[2] && a.y >= rect[1] && a.y <= rect[3]);
  }
  if (!any || !Snapshot(kUndoDeleteAnchor)) return false;
  DeleteAnchorsIn(rect);
  Edited();
  return true;
}

bool CommitShapeEdit(int kind, int32_t path, const PathShape& shape) {
  // A path index outside the records is rejected before any snapshot.
  if (path < 0 || path >= gPathCount || !Snapshot(kind)) return false;
  WritePathShape(&gPaths[path], shape);
  Edited();
  return true;
}

bool MoveSelectedPathsBy(int32_t dx, int32_t dy) {
  // The move may be reduced here, and a move cut to zero records nothing.
  LimitSelectedMove(&dx, &dy);
  if ((dx == 0 && dy == 0) || !Snapshot(kUndoMovePaths)) return false;
  MoveSelectedPaths(dx, dy);
  Edited();
  return true;
}
