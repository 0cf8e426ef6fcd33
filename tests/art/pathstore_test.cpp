// The path store: point words and flags, bounds, paint and flags of a new
// path, path lengths and anchor counts, the discard rounds when memory runs
// short with their messages, the removal of redundant anchors, the color
// count, the hidden count, and the undo copies of the store.
#include <algorithm>
#include <cstring>

#include "art/pathstore.h"
#include "core/records.h"
#include "engine/conversion.h"
#include "engine/settings.h"
#include "platform/string_ids.h"
#include "shell/document.h"
#include "tests/support/support.h"

namespace {

class PathStoreTest : public TessTest {
 protected:
  void SetUp() override {
    TessTest::SetUp();
    gArtScale = 1;
    ASSERT_TRUE(ResetPathStore().ok());
  }
  void TearDown() override {
    DeleteAllPaths();
    gArtScale = 1;
    TessTest::TearDown();
  }
  // A path through the given anchors (pixels), lines only.
  void Path(std::initializer_list<std::pair<double, double>> anchors) {
    auto it = anchors.begin();
    penX = it->first;
    penY = it->second;
    BeginPath(paint_);
    for (++it; it != anchors.end(); ++it) {
      penX = it->first;
      penY = it->second;
      AddPathPoint(0);
    }
  }
  static std::vector<int16_t> Words(int index) {
    const PathRecord& r = gPaths[index];
    std::vector<int16_t> w(static_cast<size_t>(r.pointCount));
    if (r.pointCount) memcpy(w.data(), MemLock(r.points), w.size() * 2);
    MemUnlock(r.points);
    return w;
  }
  PathPaint paint_;  // the paint of the paths that Path makes
  // n closed squares of the given side, in art units.
  void Squares(int n, double side) {
    for (int i = 0; i < n; ++i) Path({{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}});
  }
  // Adds straight paths of the lengths `length(i)` until the store holds at
  // least `least` of them and its record array is full; from then on no
  // record array larger than the one it has can be had, so the next path
  // needs a discard round. Returns the lengths added.
  template <typename Length>
  std::vector<int> FillUntilFull(int least, Length length) {
    std::vector<int> lengths;
    for (int i = 0; gPathCount < least || gPathCount < gPathCapacity; ++i) {
      lengths.push_back(length(i));
      Path({{0, 0}, {static_cast<double>(lengths.back()), 0}});
    }
    MemFailAbove(sizeof(PathRecord) * static_cast<size_t>(gPathCapacity));
    return lengths;
  }
};

int16_t W(int v) { return static_cast<int16_t>(v); }

TEST_F(PathStoreTest, PointWordsFlagsAndBounds) {
  gArtScale = 4;
  Path({{10, 20}, {30.9, 20}});
  ctrl1X = 40;
  ctrl1Y = -3;  // control points may lie outside the image
  ctrl2X = 9000;
  ctrl2Y = 25;
  penX = -2;  // anchors never below 0
  penY = 25;
  AddPathPoint(1);
  // Anchors round to the nearest art unit (123.6 -> 124), as control points do.
  std::vector<int16_t> expected = {W(40), W(80), W(124 | 0x8000), W(80), W(160), W(-11), W(32767), W(100), W(0),
                                    W(100 | 0x8000)};
  EXPECT_EQ(Words(0), expected);
  const PathRecord& r = gPaths[0];
  // The bounds hold the control points too, 5 units to spare.
  EXPECT_EQ(r.bounds[0], -5);
  EXPECT_EQ(r.bounds[1], -16);
  EXPECT_EQ(r.bounds[2], 32772);
  EXPECT_EQ(r.bounds[3], 105);
  EXPECT_EQ(r.pointCapacity, 100);

  SetLastPoint(7, 8);
  EXPECT_EQ(Words(0)[8], 7);
  EXPECT_EQ(Words(0)[9], W(8 | 0x8000)) << "the arriving-curve flag stays";
}

TEST_F(PathStoreTest, AnchorsHoldHalfPixelsAndRoundWhereTheScaleHasNoRoom) {
  struct Case {
    double scale, pixels;
    int16_t word;
  } cases[] = {{2, 10.5, 21}, {256, 0.5, 128}, {1, 10.5, 11}, {1, 10.49, 10}, {1, -0.4, 0}, {4, 9000, 32767}};
  for (const Case& c : cases) {
    gArtScale = c.scale;
    EXPECT_EQ(ArtCoord(c.pixels), c.word) << c.scale << " x " << c.pixels;
  }
}

TEST_F(PathStoreTest, NewPathPaintAndFlags) {
  struct Case {
    uint8_t flags;
    double width;
    uint8_t weight;
  } cases[] = {{0, 0, 0}, {PathFlag::openPath, 1.25, 12}, {PathFlag::openPath | PathFlag::grouped, 30, 255}};
  for (const Case& c : cases) {
    paint_.pathFlags = c.flags;
    paint_.strokeWidth = c.width;
    paint_.fillColor = 0x11223344u;
    paint_.strokeColor = 0x55667788u;
    paint_.fillKind = kPaintProcess;
    paint_.strokeKind = kPaintBlack;
    Path({{1, 1}, {2, 2}});
    const PathRecord& r = gPaths[gPathCount - 1];
    EXPECT_EQ(r.pathFlags, c.flags);
    EXPECT_EQ(r.strokeWeight, c.weight) << c.width;
    EXPECT_EQ(r.fillKind, kPaintProcess);
    EXPECT_EQ(r.strokeKind, kPaintBlack);
    const uint8_t fill[4] = {0x44, 0x33, 0x22, 0x11}, stroke[4] = {0x88, 0x77, 0x66, 0x55};
    EXPECT_EQ(memcmp(r.fillColor, fill, 4), 0);
    EXPECT_EQ(memcmp(r.strokeColor, stroke, 4), 0);
  }
}

TEST_F(PathStoreTest, LengthsAndAnchorCounts) {
  Path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});  // closed square, five anchors
  Path({{0, 0}, {10, 0}, {10, 10}});                    // open
  penX = 0;
  penY = 0;
  BeginPath(paint_);  // a lone anchor
  Path({{0, 0}, {3, 4}});
  ctrl1X = 100;  // far-off control points do not count toward the length
  ctrl1Y = 100;
  ctrl2X = 100;
  ctrl2Y = 100;
  penX = 3;
  penY = 0;
  AddPathPoint(1);
  EXPECT_EQ(CountAnchors(&gPaths[0]), 4);
  EXPECT_EQ(CountAnchors(&gPaths[1]), 3);
  EXPECT_EQ(CountAnchors(&gPaths[2]), 0);
  EXPECT_EQ(CountAnchors(&gPaths[3]), 3);
  EXPECT_EQ(PathLength(&gPaths[0], 1000), 40);
  EXPECT_EQ(PathLength(&gPaths[0], 25), 25) << "stops at the limit";
  EXPECT_EQ(PathLength(&gPaths[3], 1000), 11);
  EXPECT_EQ(PathLength(&gPaths[2], 1000), 0);
  gDocument->imageWindow = reinterpret_cast<WindowHandle>(this);
  EXPECT_EQ(CountAllAnchors(), 10);
  gPaths[1].pathFlags |= PathFlag::selected;
  EXPECT_EQ(CountSelectedAnchors(), 3);
  gDocument->imageWindow = nullptr;
}

TEST_F(PathStoreTest, RedundantAnchorsOnStraightRunsGo) {
  Path({{0, 0}, {2, 0}, {5, 0}, {10, 0}, {10, 4}, {10, 10}, {0, 10}, {0, 0}});  // two in a row on one run
  // A curve's end is kept even on a straight run.
  Path({{0, 0}, {5, 0}});
  ctrl1X = 6;
  ctrl1Y = 0;
  ctrl2X = 7;
  ctrl2Y = 0;
  penX = 8;
  penY = 0;
  AddPathPoint(1);
  penX = 10;
  penY = 0;
  AddPathPoint(0);
  penX = 12;
  AddPathPoint(0);
  RemoveRedundantAnchors();
  std::vector<int16_t> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  EXPECT_EQ(Words(0), square);
  EXPECT_EQ(CountAnchors(&gPaths[0]), 4);
  // Raw words are compared: the curve's end carries its flag, so neither it
  // nor the anchor after it lies on a run.
  std::vector<int16_t> curve = {0, 0, W(5 | 0x8000), 0, 6, 0, 7, 0, 8, W(0x8000), 10, 0, 12, 0};
  EXPECT_EQ(Words(1), curve);
}

TEST_F(PathStoreTest, ThePathCountIsBoundedOnlyByMemory) {
  // Far past any 16-bit count: every path stays, and a point list of more
  // than 32767 words holds all its words.
  for (int i = 0; i < 40000; ++i) Path({{0, 0}, {1, 0}});
  EXPECT_EQ(gPathCount, 40000);
  EXPECT_GE(gPathCapacity, 40000);
  penX = 0;
  penY = 0;
  BeginPath(paint_);
  for (int i = 1; i <= 20000; ++i) AddPathLine(i % 2 ? 3 : 0, i);
  ASSERT_EQ(gPathCount, 40001);
  const PathRecord& r = gPaths[40000];
  EXPECT_EQ(r.pointCount, 40002);
  std::vector<int16_t> w = Words(40000);
  EXPECT_EQ(w[40000], 0);
  EXPECT_EQ(w[40001], 20000);
  EXPECT_EQ(CountAnchors(&r), 20001);
  EXPECT_EQ(gDocument->droppedPathCount, 0);
  EXPECT_FALSE(gDocument->Test(Flag::pathsDroppedMemory));
}

TEST_F(PathStoreTest, MemoryShortDropsTheShortestEighthAndRaisesTheMinimum) {
  // Distinct lengths, shuffled.
  std::vector<int> lengths = FillUntilFull(150, [](int i) { return (i * 37) % 1000 + 1; });
  const int32_t n = gPathCount;
  Path({{0, 0}, {2000, 0}});
  MemResetFailures();
  std::vector<int> sorted = lengths;
  std::sort(sorted.begin(), sorted.end());
  const int32_t target = n / 8;
  EXPECT_EQ(gMinPathLength, sorted[static_cast<size_t>(target)]) << "the shortest length kept";
  ASSERT_EQ(gPathCount, n - target + 1) << "an eighth went, and the new one came";
  EXPECT_EQ(gDocument->droppedPathCount, target);
  std::vector<int> kept;
  for (int length : lengths)
    if (length >= gMinPathLength) kept.push_back(length);
  for (int32_t i = 0; i < n - target; ++i)
    ASSERT_EQ(PathLength(&gPaths[i], 2000), kept[static_cast<size_t>(i)]) << "in their order, " << i;
  EXPECT_TRUE(gDocument->Test(Flag::pathsDroppedMemory));
  EXPECT_EQ(gCurrentPath, &gPaths[gPathCount - 1]);
  // From now on a finished path shorter than the minimum goes when the next
  // one begins; the last one is never measured.
  Path({{0, 0}, {5, 0}});
  Path({{0, 0}, {1, 0}});
  EXPECT_EQ(gPathCount, n - target + 2);
  EXPECT_EQ(PathLength(&gPaths[gPathCount - 2], 2000), 2000);
  EXPECT_EQ(PathLength(&gPaths[gPathCount - 1], 2000), 1);
  EXPECT_EQ(gDocument->droppedPathCount, target + 1);
  EXPECT_TRUE(MessageIds().empty()) << "the message follows the conversion";
}

TEST_F(PathStoreTest, ManyEqualPathsFillTheStoreInsteadOfVanishing) {
  // A page of equal shapes when memory holds about 200 records: one raised
  // minimum would drop them all. The store keeps the earliest of them as
  // far as memory allows, and every longer path.
  MemFailAbove(sizeof(PathRecord) * 200);
  for (int i = 0; i < 1000; ++i) {
    double x = i % 100, y = i / 100;
    Path({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}});
    if (i % 20 == 19) Path({{0, 0}, {500, 0}});  // 50 long ones among them
  }
  MemResetFailures();
  EXPECT_GE(gPathCount, 150);
  EXPECT_LE(gPathCount, 200);
  EXPECT_EQ(gDocument->droppedPathCount, 1050 - gPathCount);
  int longOnes = 0;
  for (int32_t i = 0; i < gPathCount; ++i) longOnes += PathLength(&gPaths[i], 1000) == 500;
  EXPECT_EQ(longOnes, 50);
  EXPECT_EQ(Words(0)[0], 0) << "the first square is kept";
  EXPECT_EQ(Words(1)[0], 1);
  EXPECT_EQ(gMinPathLength, 41) << "later squares are dropped as they come";
}

TEST_F(PathStoreTest, MemoryShortDiscardsOrStopsWithMessage66) {
  // Long paths and, after them, more paths of length 2 than an eighth.
  FillUntilFull(220, [](int i) { return i < 120 ? 40 : 2; });
  MemResetFailures();
  const int32_t n = gPathCount;
  MemFailNext(2);  // growing the record array fails, by half and by one step
  Path({{0, 0}, {50, 0}});
  EXPECT_EQ(gPathCount, n - n / 8 + 1) << "an eighth of short ones went, the new one came";
  EXPECT_EQ(gMinPathLength, 3);
  EXPECT_EQ(gDocument->droppedPathCount, n / 8);
  EXPECT_TRUE(gDocument->Test(Flag::pathsDroppedMemory));
  EXPECT_EQ(gUserAbort, 0);

  // A point list that cannot grow discards too; the path being built stays.
  const int32_t before = gPathCount;
  for (int i = 0; i < 20; ++i) AddPathLine(i, 0);
  MemFailNext(2);
  for (int i = 0; i < 80; ++i) AddPathLine(i, 0);
  EXPECT_EQ(gPathCount, before - before / 8);
  EXPECT_EQ(gCurrentPath, &gPaths[gPathCount - 1]);
  EXPECT_EQ(gCurrentPath->pointCount, 2 + 100 * 2 + 2);

  // With fewer than 100 paths nothing can be gained: message 66 and stop.
  DeleteAllPaths();
  ASSERT_TRUE(ResetPathStore().ok());
  Squares(20, 10);
  MemFailNext(2);
  Path({{0, 0}, {50, 0}});
  EXPECT_EQ(StopStatus(), Stopped(kStrNoMemoryAfterDiscard));
  EXPECT_TRUE(MessageIds().empty()) << "the conversion's caller shows it";
  EXPECT_EQ(gPathCount, 20) << "the paths made so far stay";
}

TEST_F(PathStoreTest, RoundsMakeRoomEvenAmongPathsLongerThanAnyMinimum) {
  FillUntilFull(150, [](int) { return 32767; });  // as long as any length is measured
  const int32_t n = gPathCount;
  Path({{0, 0}, {50, 0}});
  MemResetFailures();
  EXPECT_TRUE(MessageIds().empty());
  EXPECT_EQ(gUserAbort, 0);
  EXPECT_EQ(gPathCount, n - n / 8 + 1) << "the latest of the equal (capped) lengths went";
  EXPECT_EQ(gMinPathLength, 32767);
}

int gTicks = 0;
size_t gRecordsLeft = 0;  // the most records the array can hold once memory runs short
uint32_t ShortOfMemorySoon() {
  if (++gTicks == 50) MemFailAbove(sizeof(PathRecord) * gRecordsLeft);
  return static_cast<uint32_t>(gTicks) * 61;
}

TEST_F(PathStoreTest, ConversionShortOfMemoryKeepsWhatItMadeAndSaysSo) {
  // 150 squares, then 1250 dots. Memory runs short early in the conversion:
  // with room for 200 records short paths go and the conversion finishes
  // with message 58; with room for 40 nothing can be gained and it stops
  // with message 66. Either way the paths made stay and the working bitmap
  // comes back whole.
  struct Case {
    size_t records;
    Status result;
    int32_t least, most;  // paths kept
  } const cases[] = {{200, Done(kStrPathsSkippedMemory), 150, 200}, {40, Stopped(kStrNoMemoryAfterDiscard), 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    MakeBitmapImage(200, 200);
    for (int k = 0; k < 150; ++k)
      FillRect(2 + (k % 15) * 13, 2 + (k / 15) * 9, 8 + (k % 15) * 13, 8 + (k / 15) * 9);
    for (int y = 100; y < 200; y += 4)
      for (int x = 2; x < 200; x += 4) SetWorkPixel(x, y);
    std::vector<uint8_t> image(gWorkBits, gWorkBits + RowBytes() * 200);
    gConvSettings->noiseSuppression = 100;
    gDocument->imageWindow = reinterpret_cast<WindowHandle>(this);
    gTicks = 0;
    gRecordsLeft = c.records;
    SetTickSource(ShortOfMemorySoon);
    Status converted = ConvertImage(false);
    MemResetFailures();
    EXPECT_EQ(converted, c.result);
    EXPECT_GE(gPathCount, c.least) << "the paths made stay";
    EXPECT_LE(gPathCount, c.most);
    EXPECT_EQ(gDocument->droppedPathCount > 0, c.result.ok());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), gWorkBits)) << "the bitmap is put back";
    EXPECT_FALSE(gDocument->Test(Flag::busy));
    CloseDocument();
    gUserAbort = 0;
  }
}

TEST_F(PathStoreTest, ColorCount) {
  auto paint = [this](uint32_t fill, uint8_t fillKind, uint32_t stroke, uint8_t strokeKind, bool open) {
    Path({{0, 0}, {1, 1}});
    PathRecord& r = gPaths[gPathCount - 1];
    for (int k = 0; k < 4; ++k) {
      r.fillColor[k] = static_cast<uint8_t>(fill >> (8 * k));
      r.strokeColor[k] = static_cast<uint8_t>(stroke >> (8 * k));
    }
    r.fillKind = fillKind;
    r.strokeKind = strokeKind;
    r.pathFlags = open ? PathFlag::openPath : 0;
  };
  paint(0xFF000000u, 2, 0, 0, false);
  paint(0xFE000000u, 2, 0, 0, false);  // within 1 of black
  paint(0x00000010u, 3, 0, 0, true);   // an open path's fill does not count
  paint(0x00000020u, 3, 0x00000030u, 3, false);
  paint(0x00000022u, 3, 0, 0, false);  // 2 away: a color of its own
  paint(0, 0, 0, 0, false);            // no paint
  EXPECT_EQ(CountArtColors(), 4);
  MemFailNext(1);
  EXPECT_EQ(CountArtColors(), 0) << "no working memory";
}

TEST_F(PathStoreTest, DeletingFlaggedPathsKeepsTheOthersInOrder) {
  for (int length = 1; length <= 10; ++length) Path({{0, 0}, {static_cast<double>(length), 0}});
  for (int32_t i = 0; i < gPathCount; i += 2) gPaths[i].pathFlags |= PathFlag::selected;  // lengths 1, 3, 5, 7, 9
  int blocks = MemLiveCount();
  DeleteFlaggedPaths(PathFlag::selected);
  ASSERT_EQ(gPathCount, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(PathLength(&gPaths[i], 100), 2 * (i + 1));
  EXPECT_EQ(MemLiveCount(), blocks - 5) << "their points are freed";
  EXPECT_EQ(gCurrentPath, &gPaths[4]) << "the path being built follows its record";
  for (int32_t i = 0; i < gPathCount; ++i) gPaths[i].pathFlags |= PathFlag::selected;
  DeleteFlaggedPaths(PathFlag::selected);
  EXPECT_EQ(gPathCount, 0);
  EXPECT_EQ(gPaths, nullptr);
}

TEST_F(PathStoreTest, HiddenCountRules) {
  Squares(3, 10);
  gHiddenPathCount = gPathCount;  // the art is put aside
  gPathCount = 0;
  DeletePath(&gPaths[1]);
  EXPECT_EQ(gHiddenPathCount, 2);
  EXPECT_EQ(gPathCount, 0);
  ASSERT_TRUE(ResetPathStore().ok());  // a paused conversion resumes
  EXPECT_EQ(gPathCount, 2);
  EXPECT_EQ(gHiddenPathCount, 0);
  gHiddenPathCount = gPathCount;
  gPathCount = 0;
  int blocks = MemLiveCount();
  DeleteAllPaths();
  EXPECT_EQ(gHiddenPathCount, 0);
  EXPECT_EQ(MemLiveCount(), blocks - 3) << "the hidden paths and the array are freed";
  EXPECT_EQ(gPaths, nullptr);
}

TEST_F(PathStoreTest, UndoCopyAndSwap) {
  Squares(2, 10);
  gDocument->selectedPathCount = 1;
  PathStoreCopy copy;
  ASSERT_TRUE(CopyPathStore(&copy).ok());
  std::vector<int16_t> before = Words(1);
  DeletePath(&gPaths[0]);
  penX = 99;
  AddPathPoint(0);  // edit the remaining path
  gDocument->selectedPathCount = 0;

  SwapPathStore(&copy);  // Undo
  ASSERT_EQ(gPathCount, 2);
  EXPECT_EQ(Words(1), before);
  EXPECT_EQ(gDocument->selectedPathCount, 1);
  SwapPathStore(&copy);  // Redo
  ASSERT_EQ(gPathCount, 1);
  EXPECT_EQ(Words(0)[Words(0).size() - 2], 99);
  EXPECT_EQ(gDocument->selectedPathCount, 0);

  // Memory short for the swap: nothing changes on either side.
  MemFailNext(1);
  SwapPathStore(&copy);
  EXPECT_EQ(gPathCount, 1);
  EXPECT_EQ(copy.count, 2);
  FreePathStoreCopy(&copy);

  // Memory short for the copy: false, and nothing is left behind.
  int blocks = MemLiveCount();
  MemFailNext(1);
  EXPECT_FALSE(CopyPathStore(&copy).ok());
  EXPECT_EQ(MemLiveCount(), blocks);
}

}  // namespace
