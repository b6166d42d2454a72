#include "raster/px.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Pixel (x, y) = x + 16 y in every byte but A, A = 0x80.
void Ramp(TPX& px, std::int32_t w, std::int32_t h) {
  px.SetSize(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      px.SetPixel(x, y, 0x80000000u | 0x010101u * static_cast<std::uint32_t>(x + 16 * y));
}

std::uint32_t Grey(std::uint32_t v, std::uint32_t a = 0x80) { return a << 24 | 0x010101u * v; }

TEST(TPXScale, ShrinkBoxAveragesOverlappingClampedBoxes) {
  // 4 x 4 to 2 x 2: step 2048, box 2, so 3 x 3 samples from 2x, clamped at the edge.
  TPX src, dst;
  Ramp(src, 4, 4);
  dst.SetSize(2, 2);
  src.ShrinkBox(dst);
  EXPECT_EQ(dst.PixelAt(0, 0), Grey((0 + 1 + 2) / 3 + 16 * 1));  // rows 0..2 -> mean 17
  // Columns 2, 3, 3 -> 8 / 3 = 2 remainder; rows 2, 3, 3: mean over nine values.
  const std::uint32_t sum = 3 * (2 + 3 + 3) + 3 * 16 * (2 + 3 + 3);
  EXPECT_EQ(dst.PixelAt(1, 1), Grey(sum / 9));
  TPX part;
  part.SetSize(2, 2);
  part.Fill(0);
  src.ShrinkBoxRect(part, 1, 1, 5, 5);  // both ends included, cut at the edge
  EXPECT_EQ(part.PixelAt(1, 1), dst.PixelAt(1, 1));
  EXPECT_EQ(part.PixelAt(0, 1), 0u);
}

TEST(TPXScale, ShrinkBoxEqualsThePlainMeanOfClampedSamplesForAnySizes) {
  // Reduction and enlargement, boxes that overhang one or both edges, odd sizes.
  struct Case {
    std::int32_t sw, sh, dw, dh;
  };
  for (const Case& c : {Case{4, 4, 2, 2}, Case{97, 61, 5, 3}, Case{3, 7, 1, 1}, Case{200, 50, 7, 9},
                        Case{5, 5, 9, 9}, Case{1, 1, 3, 2}, Case{300, 301, 4, 4}}) {
    TPX src, dst;
    src.SetSize(c.sw, c.sh);
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < c.sh; ++y)
      for (std::int32_t x = 0; x < c.sw; ++x) src.SetPixel(x, y, seed = seed * 1664525u + 1013904223u);
    dst.SetSize(c.dw, c.dh);
    src.ShrinkBox(dst);
    const double rx = static_cast<double>(c.sw) / c.dw, ry = static_cast<double>(c.sh) / c.dh;
    const auto stepX = static_cast<std::int64_t>(rx * 1024), stepY = static_cast<std::int64_t>(ry * 1024);
    const auto boxX = static_cast<std::int32_t>(rx), boxY = static_cast<std::int32_t>(ry);
    for (std::int32_t y = 0; y < c.dh; ++y)
      for (std::int32_t x = 0; x < c.dw; ++x) {
        std::int64_t sum[4] = {};
        for (std::int32_t j = 0; j <= boxY; ++j)
          for (std::int32_t i = 0; i <= boxX; ++i) {
            const std::uint32_t p = src.PixelAt(static_cast<std::int32_t>((stepX * x) >> 10) + i,
                                                static_cast<std::int32_t>((stepY * y) >> 10) + j);
            for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 255u;
          }
        const std::int64_t n = std::int64_t{boxX + 1} * (boxY + 1);
        std::uint32_t expected = 0;
        for (int k = 0; k < 4; ++k) expected |= static_cast<std::uint32_t>(sum[k] / n) << (8 * k);
        ASSERT_EQ(dst.PixelAt(x, y), expected)
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << "," << y;
      }
  }
}

TEST(TPXScale, Shrink4x4SamplesSixteenPoints) {
  TPX src, dst;
  Ramp(src, 8, 8);
  dst.SetSize(2, 2);
  src.Shrink4x4(dst);
  // sub = 1024: samples at 4x + i, 4y + j exactly, mean of a 4 x 4 block.
  EXPECT_EQ(dst.PixelAt(0, 0), Grey(1 + 16 + 8));  // (0+1+2+3)/4 + 16 (0+1+2+3)/4 = 1.5 + 24
  EXPECT_EQ(dst.PixelAt(1, 1), Grey((4 * (4 + 5 + 6 + 7) + 4 * 16 * (4 + 5 + 6 + 7)) / 16));
}

// The sixteen samples read one by one, as the reduction defines them.
std::uint32_t SixteenSampleMean(const TPX& src, std::int32_t dw, std::int32_t dh, std::int32_t x,
                                std::int32_t y) {
  const double rx = static_cast<double>(src.Width) / dw, ry = static_cast<double>(src.Height) / dh;
  const auto stepX = static_cast<std::int64_t>(rx * 1024), stepY = static_cast<std::int64_t>(ry * 1024);
  const auto subX = static_cast<std::int64_t>(rx / 4 * 1024), subY = static_cast<std::int64_t>(ry / 4 * 1024);
  std::uint32_t sum[4] = {0, 0, 0, 0};
  for (std::int64_t j = 0; j < 4; ++j)
    for (std::int64_t i = 0; i < 4; ++i) {
      const std::uint32_t p = src.PixelAt(static_cast<std::int32_t>((stepX * x + subX * i) >> 10),
                                          static_cast<std::int32_t>((stepY * y + subY * j) >> 10));
      for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255u;
    }
  return sum[0] / 16 | (sum[1] / 16) << 8 | (sum[2] / 16) << 16 | (sum[3] / 16) << 24;
}

// Enlarging reads at most four source pixels per target pixel; every size change, up,
// down, mixed or none, gives exactly the mean of the sixteen samples.
TEST(TPXScale, Shrink4x4EqualsTheSixteenSampleMeanForEverySizeChange) {
  struct TCase {
    std::int32_t sw, sh, dw, dh;
  };
  const TCase cases[] = {{5, 4, 5, 4},   {7, 3, 31, 29}, {2, 2, 97, 13},   {13, 11, 40, 40},
                         {40, 30, 9, 7}, {9, 40, 30, 5}, {64, 64, 63, 65}, {3, 17, 300, 17}};
  std::uint32_t seed = 1;
  for (const TCase& c : cases) {
    TPX src, dst;
    src.SetSize(c.sw, c.sh);
    for (std::int32_t y = 0; y < c.sh; ++y)
      for (std::int32_t x = 0; x < c.sw; ++x) {
        seed = seed * 1664525u + 1013904223u;
        src.SetPixel(x, y, seed);
      }
    dst.SetSize(c.dw, c.dh);
    src.Shrink4x4(dst);
    for (std::int32_t y = 0; y < c.dh; ++y)
      for (std::int32_t x = 0; x < c.dw; ++x)
        ASSERT_EQ(dst.PixelAt(x, y), SixteenSampleMean(src, c.dw, c.dh, x, y))
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << "," << y;
  }
}

TEST(TPXScale, QuarterTurns) {
  TPX src, cw, ccw;
  Ramp(src, 3, 2);
  cw.SetSize(2, 3);
  ccw.SetSize(2, 3);
  src.RotateCW(cw);
  src.RotateCCW(ccw);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(cw.PixelAt(x, y), src.PixelAt(y, 1 - x));
      EXPECT_EQ(ccw.PixelAt(x, y), src.PixelAt(2 - y, x));
    }
  EXPECT_EQ(cw.PixelAt(1, 0), src.PixelAt(0, 0));  // top-left goes to the top-right
}

TEST(TPXScale, AffineIdentityOutsideGreyAndRect) {
  TPX src, dst;
  Ramp(src, 4, 4);
  dst.SetSize(6, 4);
  src.AffineResample(dst, 3, 2, 1.0, 0.0);  // destination column x reads source x - 3 + 3
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.PixelAt(x, y), x < 4 ? src.PixelAt(x, y) : 0x606060u) << x;
  src.AffineResample(dst, 0, 0, 1.0, 0.0);  // negative source coordinates fail unsigned
  EXPECT_EQ(dst.PixelAt(0, 0), 0x606060u);
  EXPECT_EQ(dst.PixelAt(3, 2), src.PixelAt(0, 0));
  // The rectangle form writes exactly the pixels of the whole walk, nothing else.
  TPX full, part;
  full.SetSize(9, 7);
  part.SetSize(9, 7);
  part.Fill(1);
  src.AffineResample(full, 2.3, 1.7, 0.7, 0.6);
  src.AffineResampleRect(part, 2.3, 1.7, 0.7, 0.6, 2, 3, 20, 2);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(part.PixelAt(x, y), x >= 2 && y >= 3 && y < 5 ? full.PixelAt(x, y) : 1u) << x << "," << y;
}

}  // namespace
}  // namespace vt
