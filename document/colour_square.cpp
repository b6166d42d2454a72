/*
 * Builds the colour window's pictures and maps colours back to places in them. Each hue's square
 * blends white towards the hue along row 0, and blends each column towards black below it.
 * LocateColour picks a hue row from a 16 x 16 sample of every hue's square, then scans that hue's
 * full square. The 16-entry palette has grey defaults and lives in the settings store.
 */
#include "document/colour_square.h"

#include <algorithm>
#include <limits>
#include <string>

#include "raster/blend_tables.h"

namespace vt {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint8_t Red(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }
std::uint8_t Green(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
std::uint8_t Blue(std::uint32_t c) { return static_cast<std::uint8_t>(c); }
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return (r << 16) | (g << 8) | b; }

// d blended towards s with the program's table lerp, channel by channel. The opacities
// used here never reach 255, so no exact-copy case is needed.
std::uint32_t LerpColour(std::uint32_t d, std::uint32_t s, std::uint8_t a) {
  return Rgb(Lerp(Red(d), Red(s), a), Lerp(Green(d), Green(s), a), Lerp(Blue(d), Blue(s), a));
}

// Row 0 of the square: white towards the hue with opacity 2x (0..254).
std::uint32_t TopPixel(std::uint32_t hue, std::int32_t x) {
  // x = 64 gives opacity 128, about halfway from white to the hue; x = 127 gives 254, almost the
  // pure hue.
  return LerpColour(0xFFFFFF, hue, static_cast<std::uint8_t>(2 * x));
}

// Row y >= 1: black towards the column's top pixel with opacity 255 - 2y (253..1).
std::uint32_t LowerPixel(std::uint32_t top, std::int32_t y) {
  // y = 1 gives 253, nearly the top pixel; y = 127 gives 1, nearly black.
  return LerpColour(0x000000, top, static_cast<std::uint8_t>(255 - 2 * y));
}

// Row 0 takes the top pixel itself, since LowerPixel there would need opacity 255.
std::uint32_t PixelFromTop(std::uint32_t top, std::int32_t y) { return y == 0 ? top : LowerPixel(top, y); }

std::int32_t SquaredDistance(std::uint32_t a, std::uint32_t b) {
  // The channels are promoted to int, so differences may be negative; the sum is at most 3 x 255 x
  // 255 = 195075.
  const std::int32_t dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
  return dr * dr + dg * dg + db * db;
}

// The coarse square's sample coordinates: sixteen steps spanning 0..127, so both borders
// (the white and black corners, the pure hue at the top right) are candidates.
constexpr std::array<std::int32_t, 16> kSamples = [] {
  std::array<std::int32_t, 16> s{};
  // Multiplying before dividing makes the last sample exactly 127; i = 1 gives 127 / 15 = 8.
  for (std::int32_t i = 0; i < 16; ++i) s[static_cast<std::size_t>(i)] = i * (SquareSide - 1) / 15;
  return s;
}();

// The least squared distance of the hue's 16 x 16 sampled square to the target.
std::int32_t CoarseDistance(std::uint32_t hue, std::uint32_t target) {
  std::int32_t best = std::numeric_limits<std::int32_t>::max();
  for (const std::int32_t x : kSamples) {
    const std::uint32_t top = TopPixel(hue, x);
    for (const std::int32_t y : kSamples)
      best = std::min(best, SquaredDistance(PixelFromTop(top, y), target));
  }
  return best;
}

std::string PaletteName(std::int32_t entry) { return "PaletteRGB" + std::to_string(entry + 1); }

}  // namespace

std::int32_t ClampToSquare(std::int32_t v) { return std::clamp(v, 0, SquareSide - 1); }

std::uint32_t HueColour(std::int32_t row) {
  // Six segments of 256 steps around the colour wheel; a row advances 12 steps, so the
  // 128 rows cover all but the last few steps before red again.
  const std::int32_t t = ClampToSquare(row) * 6 * 256 / SquareSide;
  // Row 30 gives t = 360: segment 1 with f = 104, so Rgb(151, 255, 0), a green-yellow just past
  // yellow.
  const std::uint32_t f = static_cast<std::uint32_t>(t % 256);
  switch (t / 256) {
    case 0:
      return Rgb(255, f, 0);
    case 1:
      return Rgb(255 - f, 255, 0);
    case 2:
      return Rgb(0, 255, f);
    case 3:
      return Rgb(0, 255 - f, 255);
    case 4:
      return Rgb(f, 0, 255);
    // The clamped row keeps t at most 127 x 12 = 1524, so t / 256 is at most 5 and this case is
    // segment 5.
    default:
      return Rgb(255, 0, 255 - f);
  }
}

void BuildHueStrip(TPX& strip) {
  strip.SetSize(HueStripWidth, SquareSide);
  for (std::int32_t y = 0; y < SquareSide; ++y) {
    std::uint32_t* row = strip.Row(y);
    std::fill(row, row + HueStripWidth, HueColour(y) | kOpaque);
  }
}

std::uint32_t SquarePixel(std::uint32_t hue, std::int32_t x, std::int32_t y) {
  return PixelFromTop(TopPixel(hue & 0xFFFFFF, ClampToSquare(x)), ClampToSquare(y));
}

void BuildColourSquare(std::uint32_t hue, TPX& square) {
  square.SetSize(SquareSide, SquareSide);
  hue &= 0xFFFFFF;
  // The 128 top pixels are blended once; every row then derives from its column's entry.
  std::array<std::uint32_t, SquareSide> top{};
  for (std::int32_t x = 0; x < SquareSide; ++x) top[static_cast<std::size_t>(x)] = TopPixel(hue, x);
  for (std::int32_t y = 0; y < SquareSide; ++y) {
    std::uint32_t* row = square.Row(y);
    for (std::int32_t x = 0; x < SquareSide; ++x)
      row[x] = PixelFromTop(top[static_cast<std::size_t>(x)], y) | kOpaque;
  }
}

std::uint32_t PickedColour(std::uint32_t hue, std::int32_t x, std::int32_t y) {
  x = ClampToSquare(x);
  y = ClampToSquare(y);
  if (x == 0 && y == 0) return 0xFFFFFF;
  if (x == 0 && y == SquareSide - 1) return 0x000000;
  return SquarePixel(hue, x, y);
}

TSquarePlace LocateColour(std::uint32_t colour) {
  colour &= 0xFFFFFF;
  TSquarePlace place;
  std::int32_t best = std::numeric_limits<std::int32_t>::max();
  // Only a strictly smaller distance replaces best, so ties keep the earlier row; a distance of 0
  // ends the row search.
  for (std::int32_t row = 0; row < SquareSide && best > 0; ++row) {
    const std::int32_t d = CoarseDistance(HueColour(row), colour);
    if (d < best) {
      best = d;
      place.hueRow = row;
    }
  }
  const std::uint32_t hue = HueColour(place.hueRow);
  best = std::numeric_limits<std::int32_t>::max();
  // A zero distance breaks the inner loop, and best > 0 then stops the column loop, so an exact
  // match keeps the first position found.
  for (std::int32_t x = 0; x < SquareSide && best > 0; ++x) {
    const std::uint32_t top = TopPixel(hue, x);
    for (std::int32_t y = 0; y < SquareSide; ++y) {
      const std::int32_t d = SquaredDistance(PixelFromTop(top, y), colour);
      if (d < best) {
        best = d;
        place.x = x;
        place.y = y;
        if (d == 0) break;
      }
    }
  }
  return place;
}

std::uint32_t DefaultPaletteColour(std::int32_t entry) {
  const std::uint32_t g =
      static_cast<std::uint32_t>(128 + 5 * (std::clamp(entry, 0, PaletteEntries - 1) + 1));
  return Rgb(g, g, g);
}

TPalette DefaultPalette() {
  TPalette p{};
  for (std::int32_t i = 0; i < PaletteEntries; ++i) p[static_cast<std::size_t>(i)] = DefaultPaletteColour(i);
  return p;
}

std::int32_t PaletteEntryAt(std::int32_t x, std::int32_t y) {
  // Rows are twelve pixels high: y = 40 gives row 3, and y past 95 stays on row 7. x is not
  // clamped, so any x below 20, negative included, is the left column.
  const std::int32_t row = std::clamp(y, 0, 8 * SwatchHeight - 1) / SwatchHeight;
  return x < SwatchWidth ? row : row + 8;
}

TPalette LoadPalette(TSettingsStore& store) {
  TPalette p = DefaultPalette();
  for (std::int32_t i = 0; i < PaletteEntries; ++i) {
    auto& c = p[static_cast<std::size_t>(i)];
    c = static_cast<std::uint32_t>(
            store.ReadInteger(kSettingsRootKey, PaletteName(i), static_cast<std::int32_t>(c))) &
        0xFFFFFF;
  }
  return p;
}

void SavePalette(TSettingsStore& store, const TPalette& palette) {
  for (std::int32_t i = 0; i < PaletteEntries; ++i)
    store.WriteInteger(kSettingsRootKey, PaletteName(i),
                       static_cast<std::int32_t>(palette[static_cast<std::size_t>(i)]));
}

}  // namespace vt
