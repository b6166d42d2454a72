/*
 * Tests TBlockImage, a paper of 32-bit pixels held in 64 x 64 tiles that are created on first
 * write and read as BackColor while missing. The tests check single-pixel reads and writes,
 * blending onto TPX targets, layer compositing, CopyBlockRect against a per-pixel reference,
 * cloning, mask fills, whole-paper flips and loads, and ShrinkTo against a sample-by-sample box
 * average. Marker and Paint give each pixel a value built from its own coordinates, so a pixel
 * copied to the wrong place cannot match.
 */
#include "raster/block_image.h"

#include "raster/block_channel.h"
#include "raster/composite.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A pixel value that tells where it came from.
std::uint32_t Marker(std::int32_t x, std::int32_t y) {
  // The low 12 bits of x go into bits 0..11 and the low 12 bits of y into bits 12..23, with A left
  // at 0. For example, (60, 60) gives 0x3C | 0x3C000 = 0x3C03C. Coordinates below 4096 never
  // collide.
  return static_cast<std::uint32_t>((x & 0xFFF) | (y & 0xFFF) << 12);
}

// Each written pixel goes through SetPixel, so every tile the rectangle touches is created.
void Paint(TBlockImage& b, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  for (std::int32_t j = y; j < y + h; ++j)
    for (std::int32_t i = x; i < x + w; ++i) b.SetPixel(i, j, Marker(i, j));
}

TEST(BlockImage, MissingTilesReadAsBackColor) {
  TBlockImage b;
  b.SetSize(640, 480);
  b.SetBackColor(0x00112233);
  EXPECT_EQ(b.PixelAt(-1, 5), 0x00112233u);
  EXPECT_EQ(b.PixelAt(10, 10), 0x00112233u);
  // This write creates tile column 1, row 0, which covers pixels 64..127.
  b.SetPixel(70, 5, 0xFF445566);
  EXPECT_EQ(b.PixelAt(70, 5), 0xFF445566u);
  EXPECT_EQ(b.PixelAt(71, 5), 0x00112233u);  // the new tile is filled with BackColor

  // SamplePixel clamps into the paper before reading.
  std::int32_t cb = 0, cg = 0, cr = 0, ca = 0;
  // The accumulators start at zero. The first read therefore yields the bytes of 0x04030201 from
  // low to high, and the second read adds them again, giving 2, 4, 6, 8.
  b.SetPixel(639, 0, 0x04030201);
  // The point (5000, -3) clamps to (639, 0), the pixel written just above.
  b.SamplePixel(5000, -3, false, cb, cg, cr, ca);
  EXPECT_EQ((std::array{cb, cg, cr, ca}), (std::array{1, 2, 3, 4}));
  b.SamplePixel(639, 0, true, cb, cg, cr, ca);
  EXPECT_EQ((std::array{cb, cg, cr, ca}), (std::array{2, 4, 6, 8}));
}

TEST(BlockImage, BlendPixelCreatesTheTileAndLerps) {
  TBlockImage b;
  b.SetSize(100, 100);
  b.BlendPixel(3, 3, 255, 0x80000000);  // full opacity stores the whole word
  EXPECT_EQ(b.PixelAt(3, 3), 0x80000000u);
  b.BlendPixel(4, 4, 128, 0x00000000);  // from white (A 0) toward black: A untouched
  EXPECT_EQ(b.PixelAt(4, 4), 0x00808080u);
}

TEST(BlockImage, CopyToImageWritesBackColorForMissingTiles) {
  TBlockImage b;
  b.SetSize(300, 300);
  b.SetBackColor(0x00ABCDEF);
  // Pixels 60..69 straddle the boundary at 64 in both axes, which gives tiles (0, 0), (1, 0), (0,
  // 1) and (1, 1).
  Paint(b, 60, 60, 10, 10);  // touches four tiles
  TPX target;
  target.SetSize(50, 50);
  target.Fill(0x11111111);
  // The source rectangle starts at (50, 50) and is 40 x 40; it lands at (5, 5) in the target.
  // Target pixel t reads source pixel t + 45, so target 5..44 covers source 50..89 and target 45
  // is not written.
  b.CopyToImage(target, 50, 50, 40, 40, 5, 5);
  EXPECT_EQ(target.PixelAt(4, 4), 0x11111111u);  // outside the target rectangle
  EXPECT_EQ(target.PixelAt(5, 5), 0x00ABCDEFu);  // (50, 50) has a tile, never painted
  EXPECT_EQ(target.PixelAt(15, 15), Marker(60, 60));
  EXPECT_EQ(target.PixelAt(24, 24), Marker(69, 69));
  EXPECT_EQ(target.PixelAt(44, 44), 0x00ABCDEFu);  // (89, 89): missing tile
  EXPECT_EQ(target.PixelAt(45, 45), 0x11111111u);
}

TEST(BlockImage, BlendOntoSkipsMissingTiles) {
  TBlockImage b;
  b.SetSize(128, 64);
  TPX target;
  target.SetSize(128, 64);
  target.Fill(0xFF808080);
  // Multiplying by missing tiles is skipped, so the target keeps 0x80 grey.
  b.MultiplyOnto(target, 255, 0, 0, 128, 64, 0, 0);  // empty white block: unchanged
  EXPECT_EQ(target.PixelAt(5, 5), 0xFF808080u);
  // The arguments are x, y, colour, width, height. This fills tile column 1 with black.
  b.FillRect(64, 0, 0x00000000, 64, 64);
  // Grey times black gives 0 in each colour channel, while the target's A byte stays 0xFF. Column
  // 0 still has no tile and is skipped.
  b.MultiplyOnto(target, 255, 0, 0, 128, 64, 0, 0);
  EXPECT_EQ(target.PixelAt(5, 5), 0xFF808080u);
  EXPECT_EQ(target.PixelAt(70, 5), 0xFF000000u);

  TBlockImage add;
  add.SetSize(128, 64);
  add.SetBackColor(0);
  add.SetPixel(1, 1, 0x00101010);
  // Adding 0x10 to 0x80 gives 0x90, and subtracting it again gives back 0x80. Only the one tile of
  // `add` takes part.
  add.AddOnto(target, 255, 0, 0, 128, 64, 0, 0);
  add.SubOnto(target, 255, 0, 0, 128, 64, 0, 0);
  EXPECT_EQ(target.PixelAt(1, 1), 0xFF808080u);
}

TEST(BlockImage, CompositeFillsPaperThenBlendsLayersBottomUp) {
  TBlockImage grey, light;
  grey.SetSize(100, 100);
  light.SetSize(100, 100);
  light.SetBackColor(0);
  grey.FillRect(0, 0, 0x00808080, 10, 10);
  light.FillRect(5, 5, 0x00202020, 10, 10);
  TPX target;
  target.SetSize(100, 100);
  // Layers are applied in array order over the paper colour. Grey appears twice, with different
  // second fields.
  const TCompositeLayer layers[] = {{&grey, 0, 255}, {&light, 1, 255}, {&grey, 7, 255}};
  CompositeRect(target, 0xFFFFFFFF, layers, {0, 0, 20, 20});
  EXPECT_EQ(target.PixelAt(0, 0), 0xFF808080u);
  // At (7, 7) both fills overlap: grey's 0x80 plus light's 0x20 gives 0xA0.
  EXPECT_EQ(target.PixelAt(7, 7), 0xFFA0A0A0u);
  EXPECT_EQ(target.PixelAt(12, 12), 0xFFFFFFFFu);  // white plus 0x20 saturates
  EXPECT_EQ(target.PixelAt(19, 19), 0xFFFFFFFFu);
}

TEST(BlockImage, CopyBlockRectWithOffsetLandsInUpToFourTiles) {
  TBlockImage src, dst;
  src.SetSize(256, 256);
  dst.SetSize(256, 256);
  Paint(src, 0, 0, 64, 64);
  // A 64 x 64 rectangle shifted by 10 covers pixels 10..73 in both axes, which crosses the 64
  // boundary each way and gives 2 x 2 tiles.
  src.CopyBlockRect(dst, 0, 0, 64, 64, 10, 10);
  EXPECT_EQ(dst.TileCount(), 4);
  for (std::int32_t y = 0; y < 80; ++y)
    for (std::int32_t x = 0; x < 80; ++x) {
      const bool inside = x >= 10 && y >= 10 && x < 74 && y < 74;
      ASSERT_EQ(dst.PixelAt(x, y), inside ? Marker(x - 10, y - 10) : dst.BackColor) << x << "," << y;
    }
  // A negative destination drops what falls off the grid.
  TBlockImage neg;
  neg.SetSize(256, 256);
  // Only source pixels 60..63 land on 0..3. Everything else falls at negative coordinates and is
  // dropped, so only tile (0, 0) is made.
  src.CopyBlockRect(neg, 0, 0, 64, 64, -60, -60);
  EXPECT_EQ(neg.TileCount(), 1);
  EXPECT_EQ(neg.PixelAt(3, 3), Marker(63, 63));
}

TEST(BlockImage, CopyBlockRectFromEmptyTilesFollowsTheBackgrounds) {
  struct Case {
    std::uint32_t srcBack, dstBack;
    bool dstPainted;
    std::int32_t tiles;
    std::uint32_t pixel;
  };
  // Each case copies 100 x 100 from tiles the source does not have. The fields are the source
  // background, the destination background, whether the destination was painted beforehand, the
  // expected tile count, and the expected value at (99, 99).
  const Case cases[] = {
      {0xFFFFFF, 0xFFFFFF, false, 0, 0xFFFFFF},  // same background: nothing to do
      {0x000000, 0xFFFFFF, false, 4, 0x000000},  // different: tiles created and filled
      {0xFFFFFF, 0xFFFFFF, true, 4, 0xFFFFFF},   // existing destination tiles are overwritten
  };
  for (const Case& c : cases) {
    TBlockImage src, dst;
    src.SetSize(256, 256);
    dst.SetSize(256, 256);
    src.SetBackColor(c.srcBack);
    dst.SetBackColor(c.dstBack);
    // This fill covers 128 x 128, creating tiles (0..1, 0..1). Pixel (100, 100) lies outside the
    // copied 100 x 100, so it keeps 0x123456.
    if (c.dstPainted) dst.FillRect(0, 0, 0x123456, 128, 128);
    src.CopyBlockRect(dst, 0, 0, 100, 100, 0, 0);
    EXPECT_EQ(dst.TileCount(), c.tiles);
    EXPECT_EQ(dst.PixelAt(99, 99), c.pixel);
    EXPECT_EQ(dst.PixelAt(100, 100), c.dstPainted ? 0x123456u : c.dstBack);
  }
}

TEST(BlockImage, CopyBlockRectAgreesWithPixelCopyOverRandomRectangles) {
  std::mt19937 rng(7);
  TBlockImage src;
  src.SetSize(400, 300);
  src.SetBackColor(0x00C0C0C0);
  Paint(src, 30, 20, 200, 150);
  // Compact drops source tiles that hold only the background, so the copies also cross missing
  // source tiles.
  src.Compact();
  for (int n = 0; n < 60; ++n) {
    auto r = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::int32_t sx = r(-80, 350), sy = r(-80, 250), w = r(1, 260), h = r(1, 200);
    const std::int32_t dx = r(-100, 350), dy = r(-100, 250);
    TBlockImage dst;
    dst.SetSize(400, 300);
    // Odd cases share the source background and even cases use white, covering both branches of
    // copying from missing tiles.
    dst.SetBackColor(n % 2 ? 0x00C0C0C0 : 0x00FFFFFF);
    Paint(dst, 0, 0, 64, 64);
    src.CopyBlockRect(dst, sx, sy, w, h, dx, dy);
    for (std::int32_t y = -1; y < 300; y += 3)
      for (std::int32_t x = -1; x < 400; x += 3) {
        const std::int32_t ux = x - dx + sx, uy = y - dy + sy;
        // A destination pixel takes the source only if it is inside the destination rectangle, on
        // the paper, and maps inside the source grid. A 400 x 300 paper has tile columns 0..6 and
        // rows 0..4, so the grid ends at 448 x 320.
        const bool covered = x >= dx && x < dx + w && y >= dy && y < dy + h && ux >= 0 && uy >= 0 &&
                             ux < 448 && uy < 320 && x >= 0 && y >= 0;
        // The destination was painted with markers in 0..63 before the copy.
        const std::uint32_t before = (x >= 0 && y >= 0 && x < 64 && y < 64) ? Marker(x, y) : dst.BackColor;
        ASSERT_EQ(dst.PixelAt(x, y), covered ? src.PixelAt(ux, uy) : before)
            << "case " << n << " at " << x << "," << y;
      }
  }
}

TEST(BlockImage, CloneCopiesTilesAndBackColorIntoTheOtherGrid) {
  TBlockImage a, b;
  a.SetSize(640, 640);
  a.SetBackColor(0);
  a.SetPixel(5, 5, 0x00FF0000);
  a.SetPixel(600, 600, 0x0000FF00);
  // A 128 x 128 paper has a grid of 2 x 2 tiles. The source tile at (600, 600) lies outside it and
  // is dropped.
  b.SetSize(128, 128);
  b.SetPixel(70, 70, 1);
  a.CloneTo(b);
  EXPECT_EQ(b.BackColor, 0u);
  EXPECT_EQ(b.TileCount(), 1);  // (600, 600) is outside the smaller grid
  EXPECT_EQ(b.PixelAt(5, 5), 0x00FF0000u);
  // The clone replaces b's own tile at (70, 70). a has no tile there, so the pixel reads a's
  // background, which is 0.
  EXPECT_EQ(b.PixelAt(70, 70), 0u);
}

TEST(BlockImage, MaskFillOnlyWhereTheMaskHasTiles) {
  TBlockImage b;
  TBlockChannel m;
  b.SetSize(200, 200);
  m.SetSize(200, 200);
  m.BlendMask(70, 70, 255, 255);
  m.BlendMask(71, 70, 255, 128);
  // The mask has a tile only at (1, 1), so only that image tile is created and blended.
  b.MaskFill(m, 0x00000000, 0, 0, 200, 200);
  EXPECT_EQ(b.TileCount(), 1);
  // Blending from 0xFF toward 0 at 255 leaves 1 in each colour channel, as the line's note says.
  EXPECT_EQ(b.PixelAt(70, 70), 0x00010101u);  // lerp at 255 keeps the low bit
  EXPECT_EQ(b.PixelAt(71, 70), 0x00808080u);
  // The mask tile exists but holds 0 here, so the new tile keeps its white fill.
  EXPECT_EQ(b.PixelAt(72, 70), 0x00FFFFFFu);
}

TEST(BlockImage, WholePaperTransformsAndLoads) {
  TBlockImage b;
  // A 130 x 70 paper has tile columns 0..2 and rows 0..1. Flips mirror across the paper, x to 129
  // - x and y to 69 - y, not across the grid.
  b.SetSize(130, 70);
  b.SetPixel(0, 0, 1);
  b.SetPixel(129, 1, 2);
  b.FlipHorizontal();
  EXPECT_EQ(b.PixelAt(129, 0), 1u);
  EXPECT_EQ(b.PixelAt(0, 1), 2u);
  // The pixels swap between columns 0 and 2, so the count stays at two tiles.
  EXPECT_EQ(b.TileCount(), 2);  // blank tiles stay missing
  b.FlipVertical();
  EXPECT_EQ(b.PixelAt(129, 69), 1u);
  EXPECT_EQ(b.PixelAt(0, 68), 2u);
  TBlockImage r;
  r.SetSize(130, 70);
  // Rotating by 180 degrees undoes both flips, putting the two pixels back where they were first
  // written.
  b.Rotate180To(r);
  EXPECT_EQ(r.PixelAt(0, 0), 1u);
  EXPECT_EQ(r.PixelAt(129, 1), 2u);
  EXPECT_EQ(r.TileCount(), 2);
  r.Invert();
  EXPECT_EQ(r.PixelAt(0, 0), ~1u);
  // (5, 5) shares tile (0, 0) with the pixel at (0, 0). It held the default 0x00FFFFFF, and every
  // bit is flipped.
  EXPECT_EQ(r.PixelAt(5, 5), 0xFF000000u);

  TPX image;
  image.SetSize(130, 70);
  image.Fill(0x00FFFFFF);
  image.SetPixel(100, 50, 0x00000001);
  // The image is mostly 0x00FFFFFF, the block's default background. After Compact, only the tile
  // with the odd pixel remains.
  b.LoadFromImage(image);
  b.Compact();
  EXPECT_EQ(b.TileCount(), 1);
  EXPECT_EQ(b.PixelAt(100, 50), 1u);

  TBlockImage s;
  s.SetSize(130, 70);
  // The image rectangle at (98, 48), 4 x 4, is stored at block (-1, 0). Image pixel (100, 50)
  // therefore lands at (1, 2), and the column at -1 is dropped.
  s.StoreRect(image, 98, 48, 4, 4, -1, 0);
  EXPECT_EQ(s.PixelAt(1, 2), 1u);
  EXPECT_EQ(s.TileCount(), 1);
}

TEST(BlockImage, FlipsOfAPaperLargerThanTheGridReadTheBackground) {
  TBlockImage b;
  b.SetSize(7000, 10);
  b.SetPixel(0, 0, 5);
  // The grid stops at 100 columns (6400 pixels), so mirrored pixel 6999 is outside it.
  b.FlipHorizontal();  // column 0 moves to 6999, beyond the grid; column 0 reads 6999
  EXPECT_EQ(b.PixelAt(0, 0), b.BackColor);
  EXPECT_EQ(b.TileCount(), 1);  // the blank columns create no tiles
}

TEST(BlockImage, ShrinkToAveragesBoxesOfSamples) {
  TBlockImage b;
  b.SetSize(4, 4);
  b.SetBackColor(0);
  b.SetPixel(0, 0, 0x04040404);
  b.SetPixel(3, 3, 0x08080808);
  TPX t;
  t.SetSize(2, 2);
  t.Fill(0xDEADBEEF);
  // The box size is 4 / 2 = 2 and one extra sample is taken per axis. Target (0, 0) sums samples
  // 0..2 in both axes, and only (0, 0) is non-zero there: 4 / 9 truncates to 0.
  b.ShrinkTo(t);  // 3 x 3 boxes from steps of 2, clamped at the edge
  EXPECT_EQ(t.PixelAt(0, 0), 0x00000000u);
  EXPECT_EQ(t.PixelAt(1, 1), 0x03030303u);  // (3, 3) counted 2 x 2 times by clamping: 32 / 9
}

// The box reduction read by tile rows matches one clamped sample at a time, over papers
// with missing tiles, odd sizes and boxes that cross tiles and the edges.
TEST(BlockImage, ShrinkToMatchesSampleBySampleBoxes) {
  std::mt19937 rng(7);
  struct Case {
    std::int32_t w, h, tw, th;
  };
  // The cases include a target wider than tall, a 2-row target, and a 1-column target over a tall
  // paper.
  for (const Case c : {Case{300, 200, 46, 31}, Case{129, 65, 46, 23}, Case{64, 64, 46, 46}, Case{2000, 50, 46, 2},
                       Case{7, 900, 1, 46}}) {
    TBlockImage b;
    b.SetSize(c.w, c.h);
    b.SetBackColor(0x00336699);
    for (std::int32_t k = 0; k < 40; ++k) {
      const std::int32_t x = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.w));
      const std::int32_t y = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.h));
      for (std::int32_t j = y; j < std::min(y + 20, c.h); ++j)
        for (std::int32_t i = x; i < std::min(x + 30, c.w); ++i) b.SetPixel(i, j, rng());
    }
    TPX got, want;
    got.SetSize(c.tw, c.th);
    want.SetSize(c.tw, c.th);
    b.ShrinkTo(got);
    // The box size uses integer division, but each box reads boxW + 1 by boxH + 1 samples.
    const std::int32_t boxW = c.w / c.tw, boxH = c.h / c.th;
    // The start of each box is stepped in 1/1024 fixed point. For 300 / 46, the step is 6678, and
    // target column 45 starts at (6678 * 45) >> 10 = 293. It reads 293..299, which stays on the
    // paper.
    const auto stepX = static_cast<std::int64_t>(static_cast<double>(c.w) / c.tw * 1024.0);
    const auto stepY = static_cast<std::int64_t>(static_cast<double>(c.h) / c.th * 1024.0);
    for (std::int32_t ty = 0; ty < c.th; ++ty)
      for (std::int32_t tx = 0; tx < c.tw; ++tx) {
        std::int32_t sb = 0, sg = 0, sr = 0, sa = 0;
        const auto sx = static_cast<std::int32_t>((stepX * tx) >> 10), sy = static_cast<std::int32_t>((stepY * ty) >> 10);
        for (std::int32_t j = 0; j <= boxH; ++j)
          for (std::int32_t i = 0; i <= boxW; ++i) b.SamplePixel(sx + i, sy + j, true, sb, sg, sr, sa);
        const std::int32_t n = (boxW + 1) * (boxH + 1);
        // Each channel sum is divided and truncated on its own, then packed back as B, G, R, A
        // from low to high.
        want.SetPixel(tx, ty,
                      static_cast<std::uint32_t>(sb / n) | static_cast<std::uint32_t>(sg / n) << 8 |
                          static_cast<std::uint32_t>(sr / n) << 16 | static_cast<std::uint32_t>(sa / n) << 24);
      }
    for (std::int32_t ty = 0; ty < c.th; ++ty)
      for (std::int32_t tx = 0; tx < c.tw; ++tx)
        ASSERT_EQ(got.PixelAt(tx, ty), want.PixelAt(tx, ty)) << c.w << "x" << c.h << " at " << tx << "," << ty;
  }
}

}  // namespace
}  // namespace vt
