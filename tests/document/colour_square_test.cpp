#include "document/colour_square.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "brush/memory_settings_store.h"
#include "raster/px.h"

namespace vt {
namespace {

std::int32_t Distance2(std::uint32_t a, std::uint32_t b) {
  const std::int32_t dr =
      static_cast<std::int32_t>((a >> 16) & 255) - static_cast<std::int32_t>((b >> 16) & 255);
  const std::int32_t dg =
      static_cast<std::int32_t>((a >> 8) & 255) - static_cast<std::int32_t>((b >> 8) & 255);
  const std::int32_t db = static_cast<std::int32_t>(a & 255) - static_cast<std::int32_t>(b & 255);
  return dr * dr + dg * dg + db * db;
}

// ---- The square ---------------------------------------------------------------------------

// Values worked out by hand from the table lerp d + trunc(2a((s >> 1) - (d >> 1)) / 255).
TEST(ColourSquare, PixelsFollowTheTwoBlendsOfTheRule) {
  struct Case {
    std::uint32_t hue;
    std::int32_t x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0xFF0000, 0, 0, 0xFFFFFF},      // opacity 0: white
      {0xFF0000, 64, 0, 0xFF8080},     // opacity 128: half way
      {0xFF0000, 127, 0, 0xFF0202},    // opacity 254 stops just short of the hue
      {0xFF0000, 127, 1, 0xFC0101},    // black towards (255, 2, 2) at 253
      {0xFF0000, 64, 64, 0x7E3F3F},    // black towards (255, 128, 128) at 127
      {0x0000FF, 100, 0, 0x3838FF},    // white towards blue at 200
      {0x0000FF, 100, 30, 0x2A2AC2},   // black towards (56, 56, 255) at 195
      {0x00FF00, 127, 127, 0x000000},  // opacity 1 is too little to leave black
  };
  for (const Case& c : cases)
    EXPECT_EQ(SquarePixel(c.hue, c.x, c.y), c.expected)
        << std::hex << c.hue << std::dec << " " << c.x << "," << c.y;
}

TEST(ColourSquare, CornersAreExactWhiteAndBlackForEveryHueAndCoordinatesClamp) {
  for (std::int32_t row = 0; row < SquareSide; ++row) {
    const std::uint32_t hue = HueColour(row);
    EXPECT_EQ(PickedColour(hue, 0, 0), 0xFFFFFFu) << row;
    EXPECT_EQ(PickedColour(hue, 0, 127), 0x000000u) << row;
    EXPECT_EQ(PickedColour(hue, -40, -3), 0xFFFFFFu) << row;
    EXPECT_EQ(PickedColour(hue, -1, 5000), 0x000000u) << row;
    EXPECT_EQ(PickedColour(hue, 900, -9), SquarePixel(hue, 127, 0)) << row;
    // The picture shows the same corners the picker gives.
    EXPECT_EQ(SquarePixel(hue, 0, 0), 0xFFFFFFu) << row;
    EXPECT_EQ(SquarePixel(hue, 0, 127), 0x000000u) << row;
  }
}

// What the window shows is what a click picks: the built square matches the pixel rule
// everywhere, opaque, and the strip's right column is the hue of its row.
TEST(ColourSquare, BuiltPicturesMatchThePixelRules) {
  TPX square, strip;
  BuildHueStrip(strip);
  ASSERT_EQ(strip.Width, HueStripWidth);
  ASSERT_EQ(strip.Height, SquareSide);
  for (const std::int32_t row : {0, 21, 64, 100, 127}) {
    const std::uint32_t hue = HueColour(row);
    EXPECT_EQ(strip.PixelAt(19, row), hue | 0xFF000000u);
    BuildColourSquare(hue, square);
    ASSERT_EQ(square.Width, SquareSide);
    ASSERT_EQ(square.Height, SquareSide);
    for (std::int32_t y = 0; y < SquareSide; ++y)
      for (std::int32_t x = 0; x < SquareSide; ++x)
        ASSERT_EQ(square.PixelAt(x, y), SquarePixel(hue, x, y) | 0xFF000000u) << row << ": " << x << "," << y;
  }
}

TEST(ColourSquare, HueStripIsASaturatedRainbowFromRed) {
  EXPECT_EQ(HueColour(0), 0xFF0000u);
  EXPECT_EQ(HueColour(-5), HueColour(0));
  EXPECT_EQ(HueColour(500), HueColour(127));
  for (std::int32_t row = 0; row < SquareSide; ++row) {
    const std::uint32_t c = HueColour(row);
    const std::uint32_t r = c >> 16, g = (c >> 8) & 255, b = c & 255;
    EXPECT_EQ(std::max({r, g, b}), 255u) << row;
    EXPECT_EQ(std::min({r, g, b}), 0u) << row;
    if (row > 0) {
      EXPECT_NE(c, HueColour(row - 1)) << row;
    }
  }
  // Cyan, opposite red, half way down.
  EXPECT_EQ(HueColour(64), 0x00FFFFu);
}

// ---- LocateColour -------------------------------------------------------------------------

TEST(LocateColour, WhiteAndBlackLandOnTheirCornersOfTheFirstHue) {
  EXPECT_EQ(LocateColour(0xFFFFFF), (TSquarePlace{0, 0, 0}));
  EXPECT_EQ(LocateColour(0x000000), (TSquarePlace{0, 0, 127}));
  // Only the colour's low 24 bits count.
  EXPECT_EQ(LocateColour(0xAB000000), (TSquarePlace{0, 0, 127}));
}

// Every colour on the coarse search's grid is found exactly, whatever its hue.
TEST(LocateColour, ColoursOfTheSampledGridAreFoundExactly) {
  const std::int32_t samples[] = {0, 8, 16, 25, 33, 42, 50, 59, 67, 76, 84, 93, 101, 110, 118, 127};
  for (const std::int32_t row : {0, 13, 40, 64, 99, 127})
    for (const std::int32_t x : samples)
      for (const std::int32_t y : samples) {
        const std::uint32_t colour = PickedColour(HueColour(row), x, y);
        const TSquarePlace p = LocateColour(colour);
        ASSERT_EQ(PickedColour(p), colour) << row << ": " << x << "," << y;
      }
}

// A colour that lies in no square still gets the nearest position of the chosen hue, and
// that is close to the best any hue offers.
TEST(LocateColour, ColoursOutsideEverySquareGetANearPosition) {
  std::vector<std::uint32_t> targets = {0x858585, 0xD0D0D0, 0x123456, 0xFA8003, 0x7F00FF, 0x00FF80, 0x804020};
  std::mt19937 random(7);
  for (int i = 0; i < 8; ++i) targets.push_back(random() & 0xFFFFFF);
  TPX square;
  for (const std::uint32_t target : targets) {
    const TSquarePlace p = LocateColour(target);
    ASSERT_GE(p.hueRow, 0);
    ASSERT_LT(p.hueRow, SquareSide);
    const std::int32_t found = Distance2(PickedColour(p), target);
    std::int32_t bestOfHue = std::numeric_limits<std::int32_t>::max();
    std::int32_t bestOfAll = bestOfHue;
    for (std::int32_t row = 0; row < SquareSide; ++row) {
      BuildColourSquare(HueColour(row), square);
      std::int32_t best = std::numeric_limits<std::int32_t>::max();
      for (std::int32_t y = 0; y < SquareSide; ++y)
        for (std::int32_t x = 0; x < SquareSide; ++x)
          best = std::min(best, Distance2(square.PixelAt(x, y), target));
      if (row == p.hueRow) bestOfHue = best;
      bestOfAll = std::min(bestOfAll, best);
    }
    EXPECT_EQ(found, bestOfHue) << std::hex << target;
    // The coarse hue search may miss the best hue by a little, never by much: within 8
    // per channel of the best match overall.
    EXPECT_LE(found, bestOfAll + 3 * 8 * 8) << std::hex << target;
  }
  // The grey 133 of the first palette entry is in no square; the nearest is one step off.
  EXPECT_LE(Distance2(PickedColour(LocateColour(0x858585)), 0x858585), 3);
}

// ---- Palette ------------------------------------------------------------------------------

TEST(ColourPalette, DefaultsAreSixteenGreysFrom133To208) {
  const TPalette p = DefaultPalette();
  EXPECT_EQ(p.front(), 0x858585u);
  EXPECT_EQ(p.back(), 0xD0D0D0u);
  for (std::int32_t i = 0; i < PaletteEntries; ++i) {
    const std::uint32_t g = 133 + 5 * static_cast<std::uint32_t>(i);
    EXPECT_EQ(p[static_cast<std::size_t>(i)], g << 16 | g << 8 | g) << i;
  }
  TMemorySettingsStore fresh;
  EXPECT_EQ(LoadPalette(fresh), p);
}

TEST(ColourPalette, PointsMapToEntriesByRowAndColumn) {
  struct Case {
    std::int32_t x, y, entry;
  };
  const Case cases[] = {
      {0, 0, 0},    {19, 11, 0}, {19, 12, 1}, {5, 95, 7},  {20, 0, 8},     {39, 95, 15},
      {25, 60, 13}, {5, -30, 0}, {5, 400, 7}, {-4, 50, 4}, {300, 400, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(PaletteEntryAt(c.x, c.y), c.entry) << c.x << "," << c.y;
}

TEST(ColourPalette, StoredEntriesAreReadByTheirLow24BitsAndWrittenBack) {
  TMemorySettingsStore store;
  store.WriteInteger(kSettingsRootKey, "PaletteRGB1", 0x00123456);
  store.WriteInteger(kSettingsRootKey, "PaletteRGB3", 0x7F00FF00);  // high bits dropped
  store.WriteInteger(kSettingsRootKey, "PaletteRGB16", -1);         // all bits set: white
  store.WriteString(kSettingsRootKey, "PaletteRGB5", "red");        // wrong type: default
  TPalette p = LoadPalette(store);
  EXPECT_EQ(p[0], 0x123456u);
  EXPECT_EQ(p[1], DefaultPaletteColour(1));
  EXPECT_EQ(p[2], 0x00FF00u);
  EXPECT_EQ(p[4], DefaultPaletteColour(4));
  EXPECT_EQ(p[15], 0xFFFFFFu);

  p[7] = 0xABCDEF;
  TMemorySettingsStore out;
  SavePalette(out, p);
  for (std::int32_t i = 1; i <= PaletteEntries; ++i)
    EXPECT_TRUE(out.ValueExists(kSettingsRootKey, "PaletteRGB" + std::to_string(i))) << i;
  EXPECT_EQ(LoadPalette(out), p);
}

}  // namespace
}  // namespace vt
