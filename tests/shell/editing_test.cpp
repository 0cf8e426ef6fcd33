// Editing the art of an open document: every edit is recorded for Undo and
// Undo gives back the path store byte for byte (Redo the edit again); the
// Arrow, Marquee and Lasso selections; the messages of the commands.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "art/edit.h"
#include "art/pathstore.h"
#include "core/records.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "shell/editing.h"
#include "shell/flow.h"
#include "tests/support/support.h"

namespace {

class EditingTest : public TessTest {
 protected:
  void TearDown() override {
    CloseDocument();
    TessTest::TearDown();
  }
  void OpenAndConvert() {
    std::string drawing = SourceDir() + "/tests/cli/data/drawing.tif";
    ASSERT_TRUE(OpenImageFile(drawing.c_str(), PathIn("drawing.eps").c_str()).ok());
    ASSERT_TRUE(ConvertDocument(false).ok());
    ASSERT_GT(gPathCount, 2);
    ClearMessageLog();
  }
  // A view in which one screen pixel is one art unit: window points are art
  // points.
  static ArtView View() {
    ArtView v;
    v.zoomX = v.zoomY = 65536 << gArtScaleShift;
    v.viewMode = kViewArtwork;
    v.clientWidth = v.clientHeight = 32767;
    v.imageWidth = gImage->width;
    v.imageHeight = gImage->height;
    return v;
  }
  // The store as bytes: every record (its point handle aside) and its words.
  static std::string Store() {
    std::string bytes(reinterpret_cast<const char*>(&gPathCount), sizeof gPathCount);
    bytes.append(reinterpret_cast<const char*>(&gDocument->selectedPathCount), sizeof(int32_t));
    for (int32_t i = 0; i < gPathCount; ++i) {
      PathRecord r = gPaths[i];
      r.points = 0;
      bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
      if (gPaths[i].pointCount) bytes.append(static_cast<const char*>(MemLock(gPaths[i].points)), gPaths[i].pointCount * 2u);
      MemUnlock(gPaths[i].points);
    }
    return bytes;
  }
  static PathShape Shape(int32_t i) {
    PathShape s;
    ReadPathShape(&gPaths[i], &s);
    return s;
  }
  // The longest path: one with room for every tool.
  static int32_t Longest() {
    int32_t best = 0;
    for (int32_t i = 1; i < gPathCount; ++i)
      if (gPaths[i].pointCount > gPaths[best].pointCount) best = i;
    return best;
  }
};

TEST_F(EditingTest, UndoGivesBackTheStoreByteForByteForEveryKind) {
  OpenAndConvert();
  const ArtView v = View();
  struct Edit {
    int kind;
    std::function<bool()> run;
    int32_t select = -2;  // the path selected alone before the edit (-1: none, -2: as it is)
  };
  auto anchor = [](int32_t p, int k) { return Shape(p).anchors[k]; };
  // The longest path takes the tools; Convert To works on it and another.
  const int32_t L = Longest(), other = L == 0 ? 1 : 0;
  std::vector<Edit> edits = {
      {kUndoSmoothing, [] { return SmoothPathsCommand(1).ok(); }},
      {kUndoSmoothDirectionPoints, [] { return SmoothDirectionPointsCommand(2).ok(); }},
      {kUndoConvertToCircle, [] { return ConvertToCommand(0).ok(); }, L},
      {kUndoConvertToSquare, [] { return ConvertToCommand(2).ok(); }, L},
      {kUndoConvertToOval, [] { return ConvertToCommand(1).ok(); }, other},
      {kUndoConvertToRectangle, [] { return ConvertToCommand(3).ok(); }, other},
      {kUndoAddAnchorPoint, [&] {
         PathShape s = Shape(L);
         double x, y;
         SegmentPoint(s, 0, 0.5, &x, &y);
         return AddAnchorAtClick(v, static_cast<int32_t>(x), static_cast<int32_t>(y));
       }},
      {kUndoDeleteAnchor, [&] {
         ShapePoint a = anchor(L, 1);
         return DeleteAnchorAtClick(v, a.x, a.y, false);
       }, L},
      {kUndoDeleteAnchor, [&] {
         ShapePoint a = anchor(L, 2);
         return DeleteAnchorsInDrag(v, a.x - 1, a.y - 1, a.x + 1, a.y + 1);
       }},
      {kUndoMoveAnchorPoint, [&] {
         PathShape s = Shape(L);
         ShapeMoveAnchor(&s, 1, s.anchors[1].x + 30, s.anchors[1].y + 20);
         return CommitShapeEdit(kUndoMoveAnchorPoint, L, s);
       }},
      {kUndoAdjustLine, [&] {
         PathShape s = Shape(L), out;
         ShapeAdjustLine(s, 1, s.anchors[1].x + 25, s.anchors[1].y + 25, true, &out);
         return CommitShapeEdit(kUndoAdjustLine, L, out);
       }},
      {kUndoAdjustCurve, [&] {
         PathShape s = Shape(L), out;
         ShapeAdjustCurve(s, 0, s.anchors[0].x + 40, s.anchors[0].y - 40, true, 1e6, &out);
         return CommitShapeEdit(kUndoAdjustCurve, L, out);
       }},
      {kUndoMovePaths, [] { return MoveSelectedPathsBy(-7, 11); }},
  };
  for (const Edit& e : edits) {
    if (e.select > -2) {
      SetAllPathsSelected(false);
      SelectPath(e.select, false);
    }
    std::string before = Store();
    ASSERT_TRUE(e.run()) << e.kind;
    EXPECT_EQ(gDocument->undoKind, e.kind);
    EXPECT_TRUE(gDocument->Test(Flag::artModified));
    std::string after = Store();
    EXPECT_TRUE(after != before) << e.kind;
    ASSERT_TRUE(UndoCommand().ok());
    EXPECT_TRUE(Store() == before) << "undo of " << e.kind;
    ASSERT_TRUE(UndoCommand().ok());
    EXPECT_TRUE(Store() == after) << "redo of " << e.kind;
  }
}

TEST_F(EditingTest, ArrowMarqueeAndLassoSelectPaths) {
  OpenAndConvert();
  const int16_t undo = gDocument->undoKind;
  const ArtView v = View();
  ShapePoint a = Shape(0).anchors[0], b = Shape(1).anchors[0];
  EXPECT_TRUE(ClickSelectPath(v, a.x, a.y, false));
  EXPECT_EQ(gDocument->selectedPathCount, 1);
  EXPECT_TRUE(gPaths[0].pathFlags & PathFlag::selected);
  gDocument->Set(Flag::shiftDown);  // Shift adds, and takes a selected path out
  EXPECT_TRUE(ClickSelectPath(v, b.x, b.y, false));
  EXPECT_EQ(gDocument->selectedPathCount, 2);
  EXPECT_TRUE(ClickSelectPath(v, a.x, a.y, false));
  EXPECT_EQ(gDocument->selectedPathCount, 1);
  EXPECT_FALSE(gPaths[0].pathFlags & PathFlag::selected);
  gDocument->Clear(Flag::shiftDown);
  EXPECT_FALSE(ClickSelectPath(v, 0, 0, false));  // empty space: nothing selected
  EXPECT_EQ(gDocument->selectedPathCount, 0);

  // A marquee over the whole image takes every path.
  const int32_t all[4] = {0, 0, gImage->width, gImage->height};
  SelectPathsInRectangle(all);
  EXPECT_EQ(gDocument->selectedPathCount, gPathCount);
  // A lasso around the first anchor of path 0, with the view scrolled so
  // that the visible part ends before it: nothing; in view: path 0.
  const int32_t r = 6;
  const int32_t lasso[] = {a.x - r, a.y - r, a.x + r, a.y - r, a.x + r, a.y + r, a.x - r, a.y + r};
  ArtView narrow = v;
  narrow.clientWidth = a.x - r - 1;
  SelectPathsInLasso(narrow, lasso, 4);
  EXPECT_EQ(gDocument->selectedPathCount, 0);
  SelectPathsInLasso(v, lasso, 4);
  EXPECT_GE(gDocument->selectedPathCount, 1);
  EXPECT_TRUE(gPaths[0].pathFlags & PathFlag::selected);
  EXPECT_EQ(gDocument->undoKind, undo);  // selection changes are not for Undo
  EXPECT_TRUE(MessageIds().empty());
}

TEST_F(EditingTest, CommandsTellWhatTheyDid) {
  OpenAndConvert();
  ASSERT_TRUE(SmoothPathsCommand(2).ok());
  ASSERT_EQ(MessageIds().size(), 1u);
  EXPECT_TRUE(MessageIds()[0] == kStrPointsEliminated || MessageIds()[0] == kStrPointEliminated);
  // Paths too short to smooth: message 75.
  ClearMessageLog();
  for (int32_t i = 0; i < gPathCount; ++i) gPaths[i].pointCount = std::min(gPaths[i].pointCount, 10);
  ASSERT_TRUE(SmoothPathsCommand(0).ok());
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrMaxSmoothing});
  // Deleting the last anchors of the last path says that the art is gone.
  ClearMessageLog();
  SetAllPathsSelected(true);
  const int32_t everything[4] = {-1, -1, 40000, 40000};
  ArtView v = View();
  ASSERT_TRUE(DeleteAnchorsInDrag(v, everything[0], everything[1], everything[2], everything[3]));
  EXPECT_EQ(gPathCount, 0);
  EXPECT_EQ(gDocument->selectedPathCount, 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{kStrAllPathsDeleted});
  ASSERT_TRUE(UndoCommand().ok());
  EXPECT_GT(gPathCount, 0);
}

}  // namespace
