// Art rendering past 16-bit counts: a full redraw reaches every path of an
// art of more than 32767 paths and every segment of a path of more than
// 32767 anchors, in Preview (filled) and in Artwork (outlines, each path's
// lines in one pen and its curves in the other).
#include "art/render.h"

#include <algorithm>
#include <string>

#include "art/pathstore.h"
#include "core/records.h"
#include "tests/support/support.h"

namespace {

class RenderTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    MakeBitmapImage(400, 400, 72);
    ASSERT_TRUE(ResetPathStore().ok());
  }
  void TearDown() override {
    gDocument->drawDC = nullptr;
    DeleteAllPaths();
    TessTest::TearDown();
  }
};

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST_F(RenderTest, AFullRedrawReachesEveryPathAndSegmentPastSixteenBits) {
  const int squares = 33000, teeth = 33000;
  PathPaint black;
  for (int k = 0; k < squares; ++k) {
    double x = 2.0 * (k % 200), y = 2.0 * (k / 200);
    penX = x;
    penY = y;
    BeginPath(black);
    AddPathLine(x + 1, y);
    AddPathLine(x + 1, y + 1);
    AddPathLine(x, y + 1);
    AddPathLine(x, y);
  }
  // A saw of 33000 lines along the bottom, closed by one curve.
  penX = 10;
  penY = 390;
  BeginPath(black);
  for (int k = 1; k <= teeth; ++k) AddPathLine(10 + 380.0 * k / teeth, k % 2 ? 385 : 390);
  AddPathCurve(300, 399, 100, 399, 10, 390);
  ASSERT_EQ(gPathCount, squares + 1);

  ArtView view;
  view.imageWidth = view.imageHeight = view.clientWidth = view.clientHeight = 400;
  const DrawRect all{0, 0, 400, 400};
  for (int16_t mode : {kViewPreview, kViewArtwork}) {
    SCOPED_TRACE(mode);
    view.viewMode = mode;
    RecordingDrawContext dc;
    gDocument->drawDC = &dc;
    CancelArtRedraw();
    ASSERT_TRUE(RedrawArt(all, view));
    EXPECT_EQ(gDocument->redrawNextPath, gPathCount);
    if (mode == kViewPreview) {
      EXPECT_EQ(Count(dc.calls, "fill"), squares + 1);
      EXPECT_EQ(Count(dc.calls, "lineto"), 4 * squares + teeth);
      EXPECT_EQ(Count(dc.calls, "bezierto"), 1);
    } else {
      // Each path's lines in the line pen; the saw's curve, flattened, in
      // the curve pen.
      EXPECT_EQ(Count(dc.calls, "pen 20ff60 1"), squares + 1);
      EXPECT_EQ(Count(dc.calls, "pen ff0000 1"), 1);
      EXPECT_GT(Count(dc.calls, "lineto"), 4 * squares + teeth);
    }
  }
}

}  // namespace
