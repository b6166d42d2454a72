/*
 * Checks TCoverage, the run-coded form of a selection mask: encoding finds the tight box of
 * non-zero pixels on the paper, decoding into the same box restores the mask exactly, and decoding
 * into another rectangle samples the nearest box pixel. Also checked are size bounds at the
 * largest paper, the empty coverage, and refusal of malformed records, which must leave the target
 * untouched.
 */
#include "brush/coverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "layers/select_mng.h"
#include "tests/support/coverage_cases.h"

namespace vt {
namespace {

// A selection as the polygon tool makes it: two overlapping polygons with slanted,
// anti-aliased edges, one added to the other.
void PolygonSelection(TBlockChannel& mask, std::int32_t w, std::int32_t h) {
  // Anti-aliased polygon edges give many partial values, which exercise the encoder's literal
  // bytes as well as its runs.
  mask.SetSize(w, h);
  TSelectMng::RasterizePolygon(mask, std::vector<TPointI>{{20, 15}, {170, 40}, {120, 150}, {35, 110}});
  TBlockChannel second;
  second.SetSize(w, h);
  TSelectMng::RasterizePolygon(second, std::vector<TPointI>{{150, 100}, {260, 120}, {200, 190}});
  second.CombineMask(mask, TMaskCombine::Add, 0, 0, w, h, 0, 0);
}

void ExpectSameMask(const TBlockChannel& a, const TBlockChannel& b, std::int32_t w, std::int32_t h) {
  std::int32_t differing = 0;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) differing += a.MaskAt(x, y) != b.MaskAt(x, y);
  EXPECT_EQ(differing, 0);
}

TEST(Coverage, AnAntiAliasedSelectionRoundTripsExactlyInItsTightBox) {
  TBlockChannel mask;
  PolygonSelection(mask, 300, 200);
  // The box starts inverted, at x0 = width and x1 = -1, so the first non-zero pixel sets both
  // ends; partial counts values strictly between 0 and 255.
  std::int32_t partial = 0, x0 = 300, y0 = 200, x1 = -1, y1 = -1;
  for (std::int32_t y = 0; y < 200; ++y)
    for (std::int32_t x = 0; x < 300; ++x)
      if (const std::uint8_t v = mask.MaskAt(x, y)) {
        partial += v != 255;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  ASSERT_GT(partial, 100);  // the edges really are anti-aliased

  const TCoverage c = TCoverage::Encode(mask, 300, 200);
  // The encoded box must equal the tight box found by scanning, and the code must be whole items,
  // fewer than a quarter of the box's bytes.
  EXPECT_EQ((TIntRect{c.x, c.y, c.w, c.h}), (TIntRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1}));
  EXPECT_TRUE(c.Valid());
  EXPECT_EQ(c.code.size() % TCoverage::ItemBytes, 0u);
  EXPECT_LT(c.code.size(), static_cast<std::size_t>(c.w * c.h) / 4);  // mostly runs

  TBlockChannel back;
  back.SetSize(300, 200);
  TIntRect written;
  ASSERT_TRUE(c.Decode({c.x, c.y, c.w, c.h}, back, written));
  EXPECT_EQ(written, (TIntRect{c.x, c.y, c.w, c.h}));
  ExpectSameMask(mask, back, 300, 200);
}

TEST(Coverage, EveryMaskOfTheLargestPaperFitsOneRecord) {
  constexpr std::int32_t side = TCoverage::SideLimit;
  struct TCase {
    const char* name;
    std::uint32_t seed;  // 0: everything selected
    std::size_t maxBytes;
  };
  // A maxBytes of 0 selects the generic bound: one byte per pixel plus one per 128 pixels plus one
  // item.
  for (const TCase& t : {TCase{"all", 0, 512}, TCase{"noise", 7, 0}}) {
    TBlockChannel mask;
    mask.SetSize(side, side);
    if (t.seed == 0) {
      mask.FillMask(255, 0, 0, side, side);
    } else {
      // Incompressible coverage, with runs of one and two breaking every literal.
      std::mt19937 random(t.seed);
      // Walks tile by tile so the last, partly used tile row and column are filled too; about one
      // pixel in three is 128 and the rest random bytes.
      for (std::int32_t row = 0; row * TBlock::TileSize < side; ++row)
        for (std::int32_t col = 0; col * TBlock::TileSize < side; ++col) {
          ASSERT_TRUE(mask.EnsureTileAt(col, row));
          TChannel& tile = *mask.OwnTileAt(col, row);
          for (std::int32_t y = 0; y < TBlock::TileSize; ++y)
            for (std::int32_t x = 0; x < TBlock::TileSize; ++x)
              tile.Row(y)[x] = static_cast<std::uint8_t>(random() % 3 == 0 ? 128 : random());
        }
    }
    const TCoverage c = TCoverage::Encode(mask, side, side);
    const std::size_t pixels = std::size_t{side} * side;
    EXPECT_EQ(c.w, side) << t.name;
    EXPECT_LE(c.code.size(), t.maxBytes ? t.maxBytes : pixels + pixels / 128 + TCoverage::ItemBytes)
        << t.name;
    EXPECT_LE(c.code.size() / TCoverage::ItemBytes, static_cast<std::size_t>(TCoverage::MaxItems)) << t.name;
    TBlockChannel back;
    back.SetSize(side, side);
    TIntRect written;
    ASSERT_TRUE(c.Decode({0, 0, side, side}, back, written)) << t.name;
    if (t.seed == 0) {
      // The fully selected case must come back with the same number of tiles and the far corner
      // still set.
      EXPECT_EQ(back.TileCount(), mask.TileCount());
      EXPECT_EQ(back.MaskAt(side - 1, side - 1), 255);
    } else {
      ExpectSameMask(mask, back, side, side);
    }
  }
}

TEST(Coverage, OnlyThePaperIsCodedAndAnEmptyMaskGivesTheEmptyCoverage) {
  TBlockChannel mask;
  mask.SetSize(100, 70);
  // A whole tile at the paper's corner: its pixels beyond the paper are not the paper's.
  mask.FillMask(255, 64, 64, 64, 64);
  // The fill covers 64..127 on both axes, but the paper ends at 100 x 70, so the box is clipped to
  // 36 x 6 at (64, 64).
  const TCoverage c = TCoverage::Encode(mask, 100, 70);
  EXPECT_EQ((TIntRect{c.x, c.y, c.w, c.h}), (TIntRect{64, 64, 36, 6}));

  TBlockChannel none;
  none.SetSize(100, 70);
  const TCoverage empty = TCoverage::Encode(none, 100, 70);
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(empty.Valid());
  EXPECT_EQ((TIntRect{empty.x, empty.y, empty.w, empty.h}), TIntRect{});
  EXPECT_TRUE(empty.code.empty());
  TIntRect written{1, 1, 1, 1};
  // Decoding the empty coverage succeeds, resets written to the empty rectangle and creates no
  // tile.
  EXPECT_TRUE(empty.Decode({0, 0, 100, 70}, none, written));
  EXPECT_EQ(written, TIntRect{});
  EXPECT_EQ(none.TileCount(), 0);
}

TEST(Coverage, ADestOtherThanTheBoxSamplesTheNearestBoxPixel) {
  TBlockChannel mask;
  PolygonSelection(mask, 300, 200);
  const TCoverage c = TCoverage::Encode(mask, 300, 200);
  const std::vector<TIntRect> dests = {
      {2 * c.x, 2 * c.y, 2 * c.w, 2 * c.h},  // scale 2
      {c.x / 2, c.y / 2, c.w / 2, c.h / 2},  // about scale 0.5
      {-40, -30, c.w * 3, c.h + 5},          // partly off the target
      {100, 80, 7, 3},                       // a tiny one
  };
  for (const TIntRect& d : dests) {
    TBlockChannel out;
    out.SetSize(400, 300);
    TIntRect written;
    ASSERT_TRUE(c.Decode(d, out, written));
    // Only the part of the destination inside the 400 x 300 target is written and reported.
    EXPECT_EQ(written, Intersect(d, {0, 0, 400, 300}));
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < 300; ++y)
      for (std::int32_t x = 0; x < 400; ++x) {
        std::uint8_t expected = 0;
        if (x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h) {
          // Maps the centre of each destination pixel back into the box: at scale 2, x - d.x = 3
          // gives (7 * c.w) / (4 * c.w) = 1, so box pixels 0 and 1 each cover two destination
          // pixels.
          const std::int32_t sx =
              c.x + static_cast<std::int32_t>((2 * std::int64_t{x - d.x} + 1) * c.w / (2 * d.w));
          const std::int32_t sy =
              c.y + static_cast<std::int32_t>((2 * std::int64_t{y - d.y} + 1) * c.h / (2 * d.h));
          expected = mask.MaskAt(sx, sy);
        }
        wrong += out.MaskAt(x, y) != expected;
      }
    EXPECT_EQ(wrong, 0) << d.x << "," << d.y << " " << d.w << "x" << d.h;
  }
  // At scale 2 each box pixel becomes a 2 x 2 block.
  TBlockChannel twice;
  twice.SetSize(600, 400);
  TIntRect written;
  ASSERT_TRUE(c.Decode({2 * c.x, 2 * c.y, 2 * c.w, 2 * c.h}, twice, written));
  // Points outside the box are zero in both masks because the box is tight, so the whole picture
  // can be sampled.
  for (std::int32_t y = 0; y < 400; y += 3)
    for (std::int32_t x = 0; x < 600; x += 5) ASSERT_EQ(twice.MaskAt(x, y), mask.MaskAt(x / 2, y / 2));
}

TEST(Coverage, MalformedCodesAreRefusedAndWriteNothing) {
  for (const test::TBadCoverageCase& bad : test::BadCoverageRecords()) {
    const std::vector<std::uint8_t>& r = bad.record;
    // Reads x, y, w and h as little-endian 16-bit words at offsets 6, 8, 10 and 12, and the code
    // from byte 16 on.
    const auto word = [&](std::size_t at) { return static_cast<std::int32_t>(r[at] | (r[at + 1] << 8)); };
    TCoverage c;
    c.x = word(6);
    c.y = word(8);
    c.w = word(10);
    c.h = word(12);
    c.code.assign(r.begin() + 16, r.end());
    EXPECT_FALSE(c.Valid()) << bad.name;
    TBlockChannel target;
    target.SetSize(5000, 100);
    TIntRect written{1, 1, 1, 1};
    // Sizes are raised to at least 1 so the destination is never empty; refusal must still reset
    // written and create no tile.
    EXPECT_FALSE(c.Decode({c.x, c.y, std::max(c.w, 1), std::max(c.h, 1)}, target, written)) << bad.name;
    EXPECT_EQ(written, TIntRect{}) << bad.name;
    EXPECT_EQ(target.TileCount(), 0) << bad.name;
  }
}

}  // namespace
}  // namespace vt
