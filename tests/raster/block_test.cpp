/*
 * Tests the tile grid that TBlockImage and TBlockChannel share. The tests cover floor division for
 * negative coordinates, walking a rectangle tile by tile, grid bounds, memory accounting, and
 * Compact. They then cover shared tiles: CloneTo and whole-tile CopyBlockRect hand over the same
 * tile pointers, a write to a shared tile changes only the block that wrote, and letting go of
 * tiles in one holder leaves the other's pixels and sharing state consistent. Each sharing test
 * compares the writer with an unshared block given the same operation.
 */
#include "raster/block.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "raster/block_channel.h"
#include "raster/block_image.h"
#include "raster/dab.h"

namespace vt {
namespace {

// The quotient rounds toward negative infinity, so the remainder is always 0..63. For example, -65
// = -2 * 64 + 63 and -129 = -3 * 64 + 63.
TEST(Block, FloorDivAndModForNegativeCoordinates) {
  struct Case {
    std::int32_t a, div, mod;
  };
  const Case cases[] = {{0, 0, 0},    {63, 0, 63},   {64, 1, 0},     {-1, -1, 63},
                        {-64, -1, 0}, {-65, -2, 63}, {6399, 99, 63}, {-129, -3, 63}};
  for (const Case& c : cases) {
    EXPECT_EQ(FloorDiv(c.a, 64), c.div) << c.a;
    EXPECT_EQ(FloorMod(c.a, 64), c.mod) << c.a;
  }
}

TEST(Block, TileRectWalkParts) {
  // (10, 70, 130, 60): columns 0..2, rows 1..2, six steps row-major.
  EXPECT_EQ(TBlock::NumTileSteps(10, 70, 130, 60), 6);
  struct Case {
    std::int64_t k;
    TTilePart expected;
  };
  // The fields are col, row, then x, y, w, h inside the tile, then offX, offY inside the
  // rectangle. At step 0, x = 10 leaves 64 - 10 = 54 columns and y = 6 (70 - 64) leaves 58 rows.
  // At step 2, the rectangle ends at 140, so only 12 columns of tile 2 remain, at offset 54 + 64 =
  // 118. Step 3 wraps to row 2, with 2 rows left.
  const Case cases[] = {
      {0, {0, 1, 10, 6, 54, 58, 0, 0}}, {1, {1, 1, 0, 6, 64, 58, 54, 0}},  {2, {2, 1, 0, 6, 12, 58, 118, 0}},
      {3, {0, 2, 10, 0, 54, 2, 0, 58}}, {5, {2, 2, 0, 0, 12, 2, 118, 58}},
  };
  for (const Case& c : cases) {
    const TTilePart p = TBlock::TileRect(10, 70, 130, 60, c.k);
    const TTilePart& e = c.expected;
    EXPECT_EQ((std::array{p.col, p.row, p.x, p.y, p.w, p.h, p.offX, p.offY}),
              (std::array{e.col, e.row, e.x, e.y, e.w, e.h, e.offX, e.offY}))
        << "step " << c.k;
  }
  // Negative start: pixel -1 lies in column -1 at 63.
  const TTilePart n = TBlock::TileRect(-1, -1, 2, 2, 0);
  // A 2 x 2 rectangle at (-1, -1) touches four tiles, each for a single pixel.
  EXPECT_EQ((std::array{n.col, n.row, n.x, n.y, n.w, n.h}), (std::array{-1, -1, 63, 63, 1, 1}));
  EXPECT_EQ(TBlock::NumTileSteps(-1, -1, 2, 2), 4);
}

TEST(Block, ForEachTilePartMatchesTheWalkInsideTheGrid) {
  TBlockImage b;
  b.SetSize(300, 200);
  const std::int32_t rects[][4] = {
      {-70, -5, 200, 140}, {10, 70, 130, 60}, {250, 150, 500, 500}, {0, 0, 64, 64}};
  for (const auto& r : rects) {
    std::vector<TTilePart> walked;
    b.ForEachTilePart(r[0], r[1], r[2], r[3], [&](const TTilePart& p) { walked.push_back(p); });
    std::vector<TTilePart> expected;
    for (std::int64_t k = 0; k < TBlock::NumTileSteps(r[0], r[1], r[2], r[3]); ++k) {
      const TTilePart p = TBlock::TileRect(r[0], r[1], r[2], r[3], k);
      // The reference keeps walk steps in order, dropping those whose tile lies outside the grid.
      if (b.InGrid(p.col, p.row)) expected.push_back(p);
    }
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
      const TTilePart &a = walked[i], &e = expected[i];
      EXPECT_EQ((std::array{a.col, a.row, a.x, a.y, a.w, a.h, a.offX, a.offY}),
                (std::array{e.col, e.row, e.x, e.y, e.w, e.h, e.offX, e.offY}));
    }
  }
}

TEST(Block, GridBoundsAreInclusiveOfTheSizeAndCappedByTheGrid) {
  TBlockImage b;
  b.SetSize(640, 480);
  // The grid's columns run 0..W / 64 and its rows 0..H / 64. For 640 x 480 that gives columns
  // 0..10 and rows 0..7.
  EXPECT_TRUE(b.InGrid(10, 7));  // pixels 640..703, never shown
  EXPECT_FALSE(b.InGrid(11, 0));
  EXPECT_FALSE(b.InGrid(0, 8));
  EXPECT_FALSE(b.InGrid(-1, 0));
  b.SetSize(100000, 100000);  // beyond the grid: the grid still ends at 100 x 100
  EXPECT_TRUE(b.InGrid(99, 99));
  EXPECT_FALSE(b.InGrid(100, 0));
  // Column 100 and row 109 lie outside the capped grid, so neither write creates a tile.
  b.SetPixel(6400, 0, 0x123456);
  b.SetPixel(0, 7000, 0x123456);
  EXPECT_EQ(b.MemoryBytes(), 0);
  EXPECT_EQ(b.PixelAt(6400, 0), 0xFFFFFFu);
  // Column and row 6000 / 64 = 93 up to the cap of 99 give 7 x 7 tiles.
  b.FillRect(6000, 6000, 0x010203, 100000, 100000);
  EXPECT_EQ(b.TileCount(), 49);  // columns and rows 93..99
}

TEST(Block, NewBlockHoldsNoTilesAndCountsSixteenKilobytesPerTile) {
  TBlockImage b;
  b.SetSize(5000, 5000);
  EXPECT_EQ(b.MemoryBytes(), 0);
  // With no tiles, UsedBounds reports the single tile at the origin.
  EXPECT_EQ(b.UsedBounds(), (TIntRect{0, 0, 64, 64}));
  b.SetSize(640, 480);
  b.SetPixel(639, 479, 0x000000);
  // 64 x 64 pixels at 4 bytes each make 16384 bytes. UsedBounds is tile (9, 7): 9 * 64 = 576 and 7
  // * 64 = 448.
  EXPECT_EQ(b.MemoryBytes(), 16384);
  EXPECT_TRUE(b.HasTile(639, 479));
  EXPECT_FALSE(b.HasTile(-1, 479));
  EXPECT_EQ(b.UsedBounds(), (TIntRect{576, 448, 64, 64}));

  TBlockChannel m;
  m.SetSize(640, 480);
  m.BlendMask(0, 0, 255, 1);
  m.BlendMask(200, 300, 255, 1);
  // Mask tiles are also counted at 16384 bytes each.
  EXPECT_EQ(m.MemoryBytes(), 2 * 16384);
  // UsedBounds is the tile union of (0, 0) and tile (3, 4), giving 4 * 64 by 5 * 64.
  EXPECT_EQ(m.UsedBounds(), (TIntRect{0, 0, 256, 320}));
}

TEST(Block, CompactDropsOnlyTilesEqualToTheBackground) {
  TBlockImage b;
  b.SetSize(640, 480);
  b.Fill(0xFF000000u | b.BackColor);  // A byte differs: still uniform in the low 24 bits
  EXPECT_EQ(b.TileCount(), 10 * 8);   // the paper's tiles, not the spare column 10
  b.SetPixel(100, 100, 0x000001);
  b.Compact();
  // Compact drops the 79 tiles whose pixels differ from BackColor only in the A byte. It keeps
  // only the tile that holds the 0x000001 pixel.
  EXPECT_EQ(b.TileCount(), 1);
  b.SetPixel(100, 100, b.BackColor);
  b.Compact();
  EXPECT_EQ(b.MemoryBytes(), 0);

  // CompactRect reaches one tile before the rectangle and w div 64 tiles after its start.
  b.Fill(b.BackColor);
  // This covers column 1, the tile before the rectangle, through column 3, which is 64 div 64 = 1
  // tile past its start column 2. The same holds for rows, so 3 x 3 tiles are dropped.
  b.CompactRect(128, 128, 64, 64);  // columns and rows 1..3
  EXPECT_EQ(b.TileCount(), 10 * 8 - 9);
  EXPECT_TRUE(b.HasTile(0, 0));
  EXPECT_FALSE(b.HasTile(64, 64));
  EXPECT_TRUE(b.HasTile(256, 128));

  TBlockChannel m;  // mask tiles of zeros are dropped, others kept
  m.SetSize(200, 200);
  // A 200 x 200 paper has mask tiles 0..3 in both axes, so this creates 16 tiles.
  m.FillMask(7, 0, 0, 200, 200);
  m.FillMask(0, 0, 0, 64, 64);
  // A single zero in tile (1, 0) leaves that tile with non-zero values, so it survives. Only the
  // all-zero tile (0, 0) is dropped.
  m.BlendMask(70, 0, 255, 0);
  m.Compact();
  EXPECT_EQ(m.TileCount(), 15);
}

// ---- Shared tiles ---------------------------------------------------------------------

std::vector<std::uint32_t> Pixels(const TBlockImage& b) {
  // Pixels reads the whole paper row by row. Missing tiles show up as BackColor, so two blocks
  // compare equal by content whether or not their tiles exist.
  std::vector<std::uint32_t> v;
  for (std::int32_t y = 0; y < b.Height; ++y)
    for (std::int32_t x = 0; x < b.Width; ++x) v.push_back(b.PixelAt(x, y));
  return v;
}

std::vector<std::uint8_t> Pixels(const TBlockChannel& m) {
  std::vector<std::uint8_t> v;
  for (std::int32_t y = 0; y < m.Height; ++y)
    for (std::int32_t x = 0; x < m.Width; ++x) v.push_back(m.MaskAt(x, y));
  return v;
}

// 300 x 200 (5 x 4 tiles, the last column and row partial) with every pixel of tiles
// (0, 0), (1, 0), (2, 1), (4, 3) distinct; the other tiles are missing.
void PaintSharedFixture(TBlockImage& b) {
  b.SetSize(300, 200);
  b.SetBackColor(0xFFFFFF);
  // Only four of the 5 x 4 tiles are painted. Forcing the A byte to 0xFF sets every written word
  // apart from the 0xFFFFFF background.
  for (const auto [col, row] : {std::array{0, 0}, {1, 0}, {2, 1}, {4, 3}})
    for (std::int32_t y = row * 64; y < row * 64 + 64; ++y)
      for (std::int32_t x = col * 64; x < col * 64 + 64; ++x)
        b.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 7919 + y * 104729));
}

void PaintSharedFixture(TBlockChannel& m) {
  m.SetSize(300, 200);
  for (const auto [col, row] : {std::array{0, 0}, {1, 0}, {2, 1}, {4, 3}})
    for (std::int32_t y = row * 64; y < row * 64 + 64; ++y)
      for (std::int32_t x = col * 64; x < col * 64 + 64; ++x)
        m.BlendMask(x, y, 255, static_cast<std::uint8_t>(1 + (x * 31 + y * 17) % 255));
}

TEST(Block, CloneAndWholeTileCopiesShareTilesInsteadOfCopyingThem) {
  TBlockImage a, clone, copy;
  PaintSharedFixture(a);
  clone.SetSize(300, 200);
  a.CloneTo(clone);
  copy.SetSize(300, 200);
  // Tile (0, 0) is covered whole, tile (1, 0) only in part.
  a.CopyBlockRect(copy, 0, 0, 100, 64, 0, 0);
  for (std::int32_t row = 0; row < 4; ++row)
    for (std::int32_t col = 0; col < 5; ++col) {
      // A missing tile stays missing in the clone, so both pointers are null there and SharedTile
      // is false.
      EXPECT_EQ(clone.TileAt(col, row), a.TileAt(col, row)) << col << "," << row;
      EXPECT_EQ(clone.SharedTile(col, row), a.TileAt(col, row) != nullptr) << col << "," << row;
    }
  EXPECT_EQ(copy.TileAt(0, 0), a.TileAt(0, 0));
  ASSERT_NE(copy.TileAt(1, 0), nullptr);
  EXPECT_NE(copy.TileAt(1, 0), a.TileAt(1, 0));
  EXPECT_FALSE(copy.SharedTile(1, 0));
  EXPECT_EQ(Pixels(clone), Pixels(a));
  for (std::int32_t x : {0, 63, 64, 99}) EXPECT_EQ(copy.PixelAt(x, 10), a.PixelAt(x, 10)) << x;
  // Column 100 was not copied and reads the copy's default background.
  EXPECT_EQ(copy.PixelAt(100, 10), 0xFFFFFFu);
}

// Every write path, applied to either holder of shared tiles, changes that holder exactly
// as it changes a block that shares nothing, and leaves the other holder as it was.
TEST(Block, AWriteToASharedImageTileReachesOnlyTheWriter) {
  TBlockChannel mask;
  mask.SetSize(300, 200);
  mask.FillMask(200, 20, 20, 150, 90);
  TBlockImage source;
  PaintSharedFixture(source);
  // Inverting the source makes its pixels differ from the fixture the copies are written into.
  source.Invert();
  struct Case {
    const char* name;
    std::function<void(TBlockImage&)> write;
  };
  const Case cases[] = {
      {"SetPixel", [](TBlockImage& b) { b.SetPixel(70, 10, 0xFF0000FFu); }},
      {"BlendPixel", [](TBlockImage& b) { b.BlendPixel(5, 5, 128, 0xFF00FF00u); }},
      {"FillRect", [](TBlockImage& b) { b.FillRect(30, 30, 0xFF123456u, 100, 100); }},
      {"MaskFill", [&](TBlockImage& b) { b.MaskFill(mask, 0xFF654321u, 0, 0, 300, 200); }},
      {"CopyBlockRect part", [&](TBlockImage& b) { source.CopyBlockRect(b, 10, 10, 50, 50, 20, 20); }},
      {"CopyBlockRect whole", [&](TBlockImage& b) { source.CopyBlockRect(b, 0, 0, 128, 64, 0, 0); }},
      {"CopyBlockRect onto itself", [](TBlockImage& b) { b.CopyBlockRect(b, 0, 0, 140, 128, 10, 5); }},
      {"FlipHorizontal", [](TBlockImage& b) { b.FlipHorizontal(); }},
      {"Invert", [](TBlockImage& b) { b.Invert(); }},
      {"ColourDisc", [](TBlockImage& b) { ColourDisc(b, 0xFF3366CCu, true, 0.7f, 9.5f, 63.0f, 60.0f); }},
  };
  // Each write runs twice, once on the original and once on its clone. `alone` gets the same write
  // without sharing, giving the expected pixels, and `other` must still match the snapshot taken
  // before the write.
  for (const Case& c : cases)
    for (const bool writeOriginal : {true, false}) {
      TBlockImage original, clone, alone;
      PaintSharedFixture(original);
      PaintSharedFixture(alone);
      clone.SetSize(300, 200);
      original.CloneTo(clone);
      const std::vector<std::uint32_t> before = Pixels(original);
      TBlockImage& writer = writeOriginal ? original : clone;
      const TBlockImage& other = writeOriginal ? clone : original;
      c.write(writer);
      c.write(alone);
      EXPECT_EQ(Pixels(writer), Pixels(alone)) << c.name << " writer " << writeOriginal;
      EXPECT_EQ(Pixels(other), before) << c.name << " other " << writeOriginal;
    }
}

TEST(Block, AWriteToASharedMaskTileReachesOnlyTheWriter) {
  TBlockChannel source;
  PaintSharedFixture(source);
  struct Case {
    const char* name;
    std::function<void(TBlockChannel&)> write;
  };
  const Case cases[] = {
      {"BlendMask", [](TBlockChannel& m) { m.BlendMask(3, 4, 100, 250); }},
      {"FillMask", [](TBlockChannel& m) { m.FillMask(77, 40, 40, 100, 60); }},
      {"FillMask clearing part", [](TBlockChannel& m) { m.FillMask(0, 10, 10, 30, 30); }},
      {"CombineMask add", [&](TBlockChannel& m) { source.CombineMask(m, TMaskCombine::Add, 0, 0, 300, 200, 5, 7); }},
      {"CombineMask copy from empty",
       [&](TBlockChannel& m) {
         TBlockChannel empty;
         empty.SetSize(300, 200);
         // The empty mask has no tiles, so this copy writes from missing tiles into the writer's
         // shared ones.
         empty.CombineMask(m, TMaskCombine::Copy, 0, 0, 50, 50, 10, 10);
       }},
      {"CopyBlockRect part", [&](TBlockChannel& m) { source.CopyBlockRect(m, 0, 0, 100, 100, 30, 3); }},
      {"CopyBlockRect onto itself", [](TBlockChannel& m) { m.CopyBlockRect(m, 0, 0, 140, 128, 10, 5); }},
      {"CombineMask onto itself",
       [](TBlockChannel& m) { m.CombineMask(m, TMaskCombine::Add, 0, 0, 140, 128, 3, 9); }},
      {"MaskDisc", [](TBlockChannel& m) { MaskDisc(m, 255, true, true, 0.8f, 12.0f, 64.0f, 30.0f); }},
      {"MaskSpan",
       [](TBlockChannel& m) { MaskSpan(m, TSpanOrientation::Horizontal, 20, 180, false, 0.5f, 100.0f, 9000.0f); }},
  };
  for (const Case& c : cases)
    for (const bool writeOriginal : {true, false}) {
      TBlockChannel original, clone, alone;
      PaintSharedFixture(original);
      PaintSharedFixture(alone);
      clone.SetSize(300, 200);
      original.CloneTo(clone);
      const std::vector<std::uint8_t> before = Pixels(original);
      TBlockChannel& writer = writeOriginal ? original : clone;
      const TBlockChannel& other = writeOriginal ? clone : original;
      c.write(writer);
      c.write(alone);
      EXPECT_EQ(Pixels(writer), Pixels(alone)) << c.name << " writer " << writeOriginal;
      EXPECT_EQ(Pixels(other), before) << c.name << " other " << writeOriginal;
    }
}

// A holder that lets go of shared tiles (emptied, resized, compacted or destroyed) frees
// nothing the other still uses: new tiles made afterwards, which may reuse freed memory,
// leave the other's pixels alone.
TEST(Block, ReleasingOneHolderFreesNothingTheOtherStillUses) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<TBlockImage>&)> release;
  };
  const Case cases[] = {
      {"FreeTiles", [](std::unique_ptr<TBlockImage>& b) { b->FreeTiles(); }},
      {"SetSize", [](std::unique_ptr<TBlockImage>& b) { b->SetSize(4, 4); }},
      {"Compact", [](std::unique_ptr<TBlockImage>& b) {
         b->Fill(b->BackColor);
         b->Compact();
       }},
      {"destroyed", [](std::unique_ptr<TBlockImage>& b) { b.reset(); }},
  };
  for (const Case& c : cases)
    for (const bool releaseOriginal : {true, false}) {
      auto original = std::make_unique<TBlockImage>();
      auto clone = std::make_unique<TBlockImage>();
      PaintSharedFixture(*original);
      clone->SetSize(300, 200);
      original->CloneTo(*clone);
      const std::vector<std::uint32_t> before = Pixels(*original);
      std::unique_ptr<TBlockImage>& released = releaseOriginal ? original : clone;
      const std::unique_ptr<TBlockImage>& kept = releaseOriginal ? clone : original;
      c.release(released);
      // New tiles are made after the release, so a freed tile still in use by `kept` would have
      // its memory overwritten here.
      TBlockImage fresh;
      fresh.SetSize(640, 640);
      fresh.Fill(0xFF00FF00u);
      EXPECT_EQ(Pixels(*kept), before) << c.name << " " << releaseOriginal;
      for (std::int32_t row = 0; row < 4; ++row)
        for (std::int32_t col = 0; col < 5; ++col) EXPECT_FALSE(kept->SharedTile(col, row)) << c.name;
    }
}

}  // namespace
}  // namespace vt
