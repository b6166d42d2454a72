#include "layers/layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/dab.h"

namespace vt {
namespace {

TEST(Layer, ThumbnailFollowsThePaperShape) {
  struct Case {
    int w, h, tw, th;
  };
  for (const Case& c : {Case{400, 100, 46, 12}, Case{100, 400, 12, 46}, Case{100, 100, 47, 46}}) {
    TLayer l(0);
    l.SetSize(c.w, c.h);
    EXPECT_EQ(l.Thumbnail.Width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(l.Thumbnail.Height, c.th) << c.w << "x" << c.h;
  }
}

TEST(Layer, ModeChangeKeepsPaintedTilesAndTurnsEmptySpaceNeutral) {
  TLayer l(0);
  l.SetSize(200, 100);
  l.FillRect(10, 10, 5, 5, 0x336699);
  l.SetMode(1);
  EXPECT_EQ(l.Block().BackColor, 0x000000u);
  EXPECT_EQ(l.Block().PixelAt(12, 12) & 0xFFFFFF, 0x336699u);
  // White pixels inside the painted tile survive; untouched tiles read black now.
  EXPECT_EQ(l.Block().PixelAt(40, 40) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(l.Block().PixelAt(150, 80) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(l.Block().TileCount(), 1);
}

TEST(Layer, OffsetContentDropsWhatLeavesThePaper) {
  TLayer l(0);
  l.SetSize(100, 20);
  l.FillRect(0, 0, 100, 20, 0x112233);
  l.OffsetContent(10, 0);
  for (int x : {0, 9}) EXPECT_EQ(l.Block().PixelAt(x, 5) & 0xFFFFFF, 0xFFFFFFu) << x;
  for (int x : {10, 99}) EXPECT_EQ(l.Block().PixelAt(x, 5) & 0xFFFFFF, 0x112233u) << x;
}

TEST(Layer, NineSnapshotsKeepEightThatUndoInReverseOrder) {
  TLayer l(0);
  l.SetSize(64, 64);
  TBlockImage work;
  work.SetSize(64, 64);
  for (int i = 0; i < 9; ++i) {
    l.SnapshotRect(0, 0, 8, 8);
    l.FillRect(0, 0, 8, 8, 0x010101u * static_cast<std::uint32_t>(i + 1));
  }
  EXPECT_EQ(l.UndoCount, 8);
  for (int i = 8; i >= 1; --i) {
    const TIntRect r = l.UndoInto(work);
    EXPECT_EQ(r, (TIntRect{0, 0, 8, 8}));
    // Undo number k restores the colour painted before the k-th newest change.
    const std::uint32_t expected = 0x010101u * static_cast<std::uint32_t>(i);
    EXPECT_EQ(l.Block().PixelAt(3, 3) & 0xFFFFFF, expected) << i;
    EXPECT_EQ(work.PixelAt(3, 3) & 0xFFFFFF, expected) << i;
  }
  EXPECT_EQ(l.UndoCount, 0);
  EXPECT_EQ(l.UndoBytes(), 0);
}

// Snapshots at any offset within a tile, and rectangles reaching far past the paper (a
// stroke from a point well off it), restore every pixel the layer holds.
TEST(Layer, UndoRestoresRectanglesAtAnyOffsetAndFarPastThePaper) {
  struct Case {
    TIntRect snap;
    TPointI painted;
  };
  for (const Case c : {Case{{3, 70, 130, 61}, {132, 130}}, Case{{-3000, -10, 9000, 120}, {4990, 50}},
                       Case{{4900, 0, 3000, 100}, {4999, 99}}, Case{{63, 63, 2, 2}, {64, 64}}}) {
    TLayer l(0);
    l.SetSize(5000, 200);
    TBlockImage work;
    work.SetSize(5000, 200);
    l.FillRect(0, 0, 5000, 200, 0x123456u);
    l.Block().CloneTo(work);
    l.SnapshotRect(c.snap.x, c.snap.y, c.snap.w, c.snap.h);
    l.FillRect(c.painted.x, c.painted.y, 1, 1, 0x00FF00u);
    l.FillRect(std::max(c.snap.x, 0), std::max(c.snap.y, 0), 1, 1, 0x0000FFu);
    const TIntRect r = l.UndoInto(work);
    EXPECT_EQ(l.Block().PixelAt(c.painted.x, c.painted.y) & 0xFFFFFF, 0x123456u) << c.snap.x;
    EXPECT_EQ(l.Block().PixelAt(std::max(c.snap.x, 0), std::max(c.snap.y, 0)) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(work.PixelAt(c.painted.x, c.painted.y) & 0xFFFFFF, 0x123456u);
    // The restored rectangle is the snapshot's part within the layer's tiles.
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, l.Block().GridCols() * TBlock::TileSize);
  }
}

TEST(Layer, DeferredThumbnailsCatchUpWhenShownAgain) {
  TLayer l(0);
  l.SetSize(92, 92);
  l.DeferThumbnail(true);
  l.FillRect(0, 0, 92, 92, 0x000000);
  l.UpdateThumbnail();
  EXPECT_EQ(l.Thumbnail.PixelAt(10, 10) & 0xFFFFFF, 0xFFFFFFu);  // not drawn while deferred
  TLayer copy(0);
  copy.SetSize(92, 92);
  copy.CopyLayerFrom(l);  // a stale thumbnail is not copied as if it were current
  EXPECT_EQ(copy.Thumbnail.PixelAt(10, 10) & 0xFFFFFF, 0x000000u);
  l.DeferThumbnail(false);
  EXPECT_EQ(l.Thumbnail.PixelAt(10, 10) & 0xFFFFFF, 0x000000u);
}

TEST(Layer, ClearedLayerCostsOnlyItsThumbnail) {
  TLayer l(2);
  l.SetSize(300, 300);
  l.FillRect(0, 0, 300, 300, 0x808080);
  EXPECT_GT(l.LayerBytes(), 16384);
  l.ClearLayer();
  EXPECT_EQ(l.LayerBytes(), static_cast<std::int64_t>(l.Thumbnail.Width) * l.Thumbnail.Height * 4);
}

TEST(Layer, CopyLayerFromCopiesEverything) {
  TLayer a(1), b(0);
  a.SetSize(128, 128);
  b.SetSize(128, 128);
  a.Opacity = 77;
  a.Visible = false;
  a.SnapshotRect(0, 0, 10, 10);
  a.FillRect(5, 5, 3, 3, 0x445566);
  a.UpdateThumbnail();
  b.CopyLayerFrom(a);
  EXPECT_EQ(b.Mode, 1);
  EXPECT_EQ(b.Opacity, 77);
  EXPECT_FALSE(b.Visible);
  EXPECT_EQ(b.Block().BackColor, 0u);
  EXPECT_EQ(b.Block().PixelAt(6, 6) & 0xFFFFFF, 0x445566u);
  EXPECT_EQ(b.UndoCount, 1);
  TBlockImage work;
  work.SetSize(128, 128);
  b.UndoInto(work);
  EXPECT_EQ(b.Block().PixelAt(6, 6) & 0xFFFFFF, 0u);
  EXPECT_EQ(a.Block().PixelAt(6, 6) & 0xFFFFFF, 0x445566u);
}

std::vector<std::uint32_t> Pixels(const TBlockImage& b) {
  std::vector<std::uint32_t> v;
  for (std::int32_t y = 0; y < b.Height; ++y)
    for (std::int32_t x = 0; x < b.Width; ++x) v.push_back(b.PixelAt(x, y));
  return v;
}

struct TTestStroke {
  float x, y, radius;
  std::uint32_t colour;
};

// Commits a stroke as the paper does: painted into the working copy, the layer's pixels
// under the stroke's rectangle pushed onto the undo ring, the rectangle copied back.
void CommitStroke(TLayer& l, TBlockImage& work, const TTestStroke& s) {
  ColourDisc(work, s.colour, true, 0.8f, s.radius, s.x, s.y);
  const auto x = static_cast<std::int32_t>(s.x - s.radius) - 2, y = static_cast<std::int32_t>(s.y - s.radius) - 2;
  const auto side = static_cast<std::int32_t>(2 * s.radius) + 5;
  l.SnapshotRect(x, y, side, side);
  work.CopyBlockRect(l.Block(), x, y, side, side, x, y);
}

// The working copy and the snapshots share the layer's tiles; strokes that write the
// same tiles again must leave every snapshot as it was taken.
TEST(Layer, SnapshotsRestoreExactlyAfterLaterStrokesWroteTheSameTiles) {
  TLayer l(0);
  l.SetSize(300, 200);
  ColourDisc(l.Block(), 0xFF204060u, false, 1.0f, 90.0f, 120.0f, 100.0f);
  TBlockImage work;
  work.SetSize(300, 200);
  l.Block().CloneTo(work);
  const TTestStroke strokes[] = {{70.5f, 60.0f, 30.0f, 0xFF0000FFu},  {90.0f, 70.25f, 50.0f, 0xFF00FF00u},
                                 {64.0f, 64.0f, 64.0f, 0xFFFF0000u},  {200.0f, 150.0f, 20.0f, 0xFF808080u},
                                 {66.0f, 62.0f, 4.0f, 0xFF000000u},   {280.0f, 10.0f, 40.0f, 0xFFFFFF00u}};
  std::vector<std::vector<std::uint32_t>> before;
  for (const TTestStroke& s : strokes) {
    before.push_back(Pixels(l.Block()));
    CommitStroke(l, work, s);
    ASSERT_EQ(Pixels(work), Pixels(l.Block()));
  }
  for (std::size_t i = before.size(); i-- > 0;) {
    l.UndoInto(work);
    EXPECT_EQ(Pixels(l.Block()), before[i]) << "undo of stroke " << i;
    EXPECT_EQ(Pixels(work), before[i]) << "undo of stroke " << i;
  }
}

// A duplicate shares the layer's tiles and undo snapshots: strokes and undos on either
// side leave the other's pixels and undo ring as they were.
TEST(Layer, ADuplicateAndItsSourcePaintAndUndoIndependently) {
  TLayer source(0);
  source.SetSize(300, 200);
  TBlockImage sourceWork;
  sourceWork.SetSize(300, 200);
  source.Block().CloneTo(sourceWork);
  const std::vector<std::uint32_t> blank = Pixels(source.Block());
  CommitStroke(source, sourceWork, {100.0f, 100.0f, 60.0f, 0xFF112233u});
  const std::vector<std::uint32_t> painted = Pixels(source.Block());

  TLayer copy(0);
  copy.SetSize(300, 200);
  copy.CopyLayerFrom(source);
  TBlockImage copyWork;
  copyWork.SetSize(300, 200);
  copy.Block().CloneTo(copyWork);
  CommitStroke(copy, copyWork, {110.0f, 90.0f, 40.0f, 0xFF445566u});
  EXPECT_EQ(Pixels(source.Block()), painted);

  CommitStroke(source, sourceWork, {90.0f, 95.0f, 45.0f, 0xFF778899u});
  copy.UndoInto(copyWork);
  EXPECT_EQ(Pixels(copy.Block()), painted);
  copy.UndoInto(copyWork);
  EXPECT_EQ(Pixels(copy.Block()), blank);

  source.UndoInto(sourceWork);
  EXPECT_EQ(Pixels(source.Block()), painted);
  source.UndoInto(sourceWork);
  EXPECT_EQ(Pixels(source.Block()), blank);
}

}  // namespace
}  // namespace vt
