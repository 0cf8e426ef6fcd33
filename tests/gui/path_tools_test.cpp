// The selection and path tools dragged over converted art on the offscreen
// platform: each press, drag and release reaches the art, is recorded for
// Undo under its own kind, and shows in the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "art/edit.h"
#include "art/pathstore.h"
#include "core/records.h"
#include "gui/app.h"
#include "gui/image_window.h"
#include "shell/commands.h"
#include "shell/document.h"
#include "shell/flow.h"
#include "shell/tools.h"
#include "tests/gui/gui_test.h"
#include "tests/support/support.h"

namespace {

class PathToolsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    CreateToolbox();
    ASSERT_TRUE(window_->OpenFile(QString::fromUtf8((SourceDir() + "/samples/sample.tif").c_str())));
    DispatchCommand(kCmdConvert);
    ASSERT_GT(gPathCount, 3);
    DispatchCommand(kCmdArtwork);
    Image()->FinishRedraw();
    // The longest path lies in view for every tool.
    for (int32_t i = 0; i < gPathCount; ++i)
      if (gPaths[i].pointCount > gPaths[path_].pointCount) path_ = i;
    ASSERT_TRUE(ReadPathShape(&gPaths[path_], &shape_));
  }
  ImageWindow* Image() { return static_cast<ImageWindow*>(gDocument->imageWindow); }
  QWidget* Area() { return Image()->viewport(); }
  QPoint At(double ax, double ay) {
    int32_t x, y;
    ArtToWindow(Image()->View(), ax, ay, &x, &y);
    return {x, y};
  }
  QPoint Anchor(int k) { return At(shape_.anchors[k].x, shape_.anchors[k].y); }
  QPoint OnSegment(int s, double t = 0.5) {
    double x, y;
    SegmentPoint(shape_, s, t, &x, &y);
    return At(x, y);
  }
  // A press, moves in steps, a release.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(Area(), Qt::LeftButton, mods, from);
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(Area(), from + (to - from) * k / 4);
    QTest::mouseRelease(Area(), Qt::LeftButton, mods, to);
  }
  void Use(int tool) { gDocument->currentTool = static_cast<int16_t>(tool); }
  PathShape Now() {
    PathShape s;
    ReadPathShape(&gPaths[path_], &s);
    return s;
  }
  int32_t path_ = 0;
  PathShape shape_;
};

TEST_F(PathToolsTest, ArrowClicksDragsAMarqueeAndMovesTheSelection) {
  EXPECT_EQ(gDocument->currentTool, kToolArrow);
  QImage before = Image()->Canvas();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, OnSegment(0));
  EXPECT_EQ(gDocument->selectedPathCount, 1);
  EXPECT_TRUE(gPaths[path_].pathFlags & PathFlag::selected);
  EXPECT_NE(Image()->Canvas(), before) << "the anchors are marked";
  QTest::mouseClick(Area(), Qt::LeftButton, {}, QPoint(2, 2));  // empty space
  EXPECT_EQ(gDocument->selectedPathCount, 0);
  EXPECT_EQ(Image()->Canvas(), before) << "the marks are gone again";
  // A marquee over the whole image area.
  Drag(QPoint(1, 1), QPoint(Image()->ClientWidth() - 2, Image()->ClientHeight() - 2));
  EXPECT_EQ(gDocument->selectedPathCount, gPathCount);
  // The rubber band is gone and every path's marks show, as a whole redraw
  // shows them.
  QImage marked = Image()->Canvas();
  Image()->RefreshAll();
  Image()->FinishRedraw();
  EXPECT_EQ(Image()->Canvas(), marked);
  // Dragging a selected path moves the selection, for Undo as Move Paths.
  QTest::mouseClick(Area(), Qt::LeftButton, {}, OnSegment(0));
  ASSERT_EQ(gDocument->selectedPathCount, 1);
  Drag(OnSegment(0), OnSegment(0) + QPoint(20, 10));
  EXPECT_EQ(gDocument->undoKind, kUndoMovePaths);
  EXPECT_GT(Now().anchors[0].x, shape_.anchors[0].x);
  DispatchCommand(kCmdUndo);
  EXPECT_EQ(Now().anchors[0].x, shape_.anchors[0].x);
}

TEST_F(PathToolsTest, LassoSelectsThePathsItCrosses) {
  Use(kToolLasso);
  QPoint c = Anchor(0);
  QTest::mousePress(Area(), Qt::LeftButton, {}, c + QPoint(-8, -8));
  for (QPoint p : {QPoint(8, -8), QPoint(8, 8), QPoint(-8, 8)}) QTest::mouseMove(Area(), c + p);
  QTest::mouseRelease(Area(), Qt::LeftButton, {}, c + QPoint(-8, 8));
  EXPECT_GE(gDocument->selectedPathCount, 1);
  EXPECT_TRUE(gPaths[path_].pathFlags & PathFlag::selected);
}

TEST_F(PathToolsTest, AdjustToolsMoveAnchorsLinesAndCurves) {
  struct Case {
    int tool;
    bool onAnchor;
    int kind;
  } cases[] = {{kToolAdjustLine, true, kUndoMoveAnchorPoint},
               {kToolAdjustLine, false, kUndoAdjustLine},
               {kToolAdjustCurve, false, kUndoAdjustCurve}};
  for (const Case& c : cases) {
    Use(c.tool);
    PathShape before = Now();
    QPoint from = c.onAnchor ? Anchor(1) : OnSegment(1);
    Drag(from, from + QPoint(0, 25));
    EXPECT_EQ(gDocument->undoKind, c.kind) << c.kind;
    PathShape after = Now();
    bool changed = after.anchors.size() != before.anchors.size();
    for (size_t k = 0; k < after.anchors.size() && !changed; ++k)
      changed = after.anchors[k].y != before.anchors[k].y || after.segments[std::min(k, after.segments.size() - 1)].c1.y !=
                                                                  before.segments[std::min(k, before.segments.size() - 1)].c1.y;
    EXPECT_TRUE(changed) << c.kind;
    DispatchCommand(kCmdUndo);
    PathShape back = Now();
    EXPECT_EQ(back.anchors.size(), before.anchors.size());
    EXPECT_EQ(back.anchors[1].y, before.anchors[1].y) << c.kind;
    shape_ = back;
  }
}

TEST_F(PathToolsTest, AddAndDeleteAnchorPoints) {
  const size_t anchors = shape_.anchors.size();
  Use(kToolAddAnchor);
  QTest::mouseClick(Area(), Qt::LeftButton, {}, OnSegment(0, 0.4));
  EXPECT_EQ(gDocument->undoKind, kUndoAddAnchorPoint);
  EXPECT_EQ(Now().anchors.size(), anchors + 1);
  // The Delete tool works on selected paths: a click on an anchor, then a
  // rectangle around another.
  SetAllPathsSelected(false);
  SelectPath(path_, false);
  Use(kToolDeleteAnchor);
  shape_ = Now();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Anchor(1));
  EXPECT_EQ(gDocument->undoKind, kUndoDeleteAnchor);
  EXPECT_EQ(Now().anchors.size(), anchors);
  shape_ = Now();
  QPoint a = Anchor(2);
  Drag(a - QPoint(5, 5), a + QPoint(5, 5));
  EXPECT_LT(Now().anchors.size(), anchors);
  // Alt on the Add tool: a click on an anchor deletes it.
  Use(kToolAddAnchor);
  gDocument->Set(Flag::altDown);
  shape_ = Now();
  size_t now = shape_.anchors.size();
  QTest::mouseClick(Area(), Qt::LeftButton, {}, Anchor(1));
  gDocument->Clear(Flag::altDown);
  EXPECT_EQ(Now().anchors.size(), now - 1);
}

TEST_F(PathToolsTest, PathCommandsRunFromTheirKeys) {
  SetAllPathsSelected(false);
  SelectPath(path_, false);
  QTest::keyClick(window_, Qt::Key_9, Qt::ControlModifier);  // Convert To Square
  EXPECT_EQ(gDocument->undoKind, kUndoConvertToSquare);
  EXPECT_EQ(Now().anchors.size(), 5u);
  QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Now().anchors.size(), shape_.anchors.size());
}

// While an adjust tool holds a path, the keys' commands wait for the
// release: an Undo, a Clear or a Smooth Paths in the middle of the drag would
// change the paths under it, and the release would write the dragged shape
// over another path (or past the end of an emptied store).
TEST_F(PathToolsTest, CommandsWaitWhileAnAdjustToolHoldsAPath) {
  struct Case {
    int tool;
    bool onAnchor;
    int kind;
    uint8_t bits;  // the document's path-tool bits during the drag
  } cases[] = {{kToolAdjustLine, true, kUndoMoveAnchorPoint, 0x02},
               {kToolAdjustLine, false, kUndoAdjustLine, 0x10},
               {kToolAdjustCurve, false, kUndoAdjustCurve, 0x04}};
  const int32_t paths = gPathCount;
  for (const Case& c : cases) {
    Use(c.tool);
    SetAllPathsSelected(true);
    QPoint from = c.onAnchor ? Anchor(1) : OnSegment(1);
    QTest::mousePress(Area(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Area(), from + QPoint(0, 12));
    EXPECT_EQ(gDocument->flags[Flag::pathTools.byte] & Flag::pathTools.mask, c.bits) << c.kind;
    for (int command : {kCmdUndo, kCmdClear, kCmdSmoothPathsMax, kCmdConvertToSquare, kCmdSelectNone, kCmdZoomIn})
      EXPECT_FALSE(CommandEnabled(command)) << c.kind << " " << command;
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Delete);
    EXPECT_EQ(gPathCount, paths) << "the paths stay while the tool holds one";
    QTest::mouseRelease(Area(), Qt::LeftButton, {}, from + QPoint(0, 25));
    EXPECT_EQ(gDocument->flags[Flag::pathTools.byte] & Flag::pathTools.mask, 0) << c.kind;
    EXPECT_EQ(gDocument->undoKind, c.kind);
    EXPECT_TRUE(CommandEnabled(kCmdUndo));
    DispatchCommand(kCmdUndo);
    shape_ = Now();
  }
  // Shift on the Adjust Curve drag: the circular bit follows it.
  Use(kToolAdjustCurve);
  QTest::mousePress(Area(), Qt::LeftButton, {}, OnSegment(1));
  QPoint shifted = OnSegment(1) + QPoint(0, 12);
  QMouseEvent move(QEvent::MouseMove, shifted, Area()->mapToGlobal(shifted), Qt::NoButton, Qt::LeftButton,
                   Qt::ShiftModifier);
  QApplication::sendEvent(Area(), &move);
  EXPECT_EQ(gDocument->flags[Flag::pathTools.byte] & Flag::pathTools.mask, 0x0C);
  QTest::mouseMove(Area(), OnSegment(1) + QPoint(0, 14));
  EXPECT_EQ(gDocument->flags[Flag::pathTools.byte] & Flag::pathTools.mask, 0x04);
  QTest::mouseRelease(Area(), Qt::LeftButton, {}, OnSegment(1) + QPoint(0, 14));
  EXPECT_EQ(gDocument->flags[Flag::pathTools.byte] & Flag::pathTools.mask, 0);
}

// Under X, Ctrl turns a digit's text into a control character (Ctrl+7 is
// 0x1F): the key, not the text, picks the command.
TEST_F(PathToolsTest, CtrlDigitsRunTheirCommandsWhateverTextTheyCarry) {
  SetAllPathsSelected(false);
  SelectPath(path_, false);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::ControlModifier, QString(QChar(0x1F)));
  QApplication::sendEvent(window_, &press);
  EXPECT_EQ(gDocument->undoKind, kUndoConvertToCircle);
}

}  // namespace
