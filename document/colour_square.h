#pragma once

#include <array>
#include <cstdint>

#include "brush/settings_store.h"
#include "raster/px.h"

namespace vt {

// The pictures and arithmetic behind the colour window: a hue strip of 128 rows, the
// 128 x 128 saturation/brightness square built from one hue, the search that finds where
// a colour lies in them, and the 16-entry palette. Colours are 0x00RRGGBB.

inline constexpr std::int32_t SquareSide = 128;  // square side and number of hue rows
inline constexpr std::int32_t HueStripWidth = 20;
inline constexpr std::int32_t PaletteEntries = 16;
// The palette's swatches: two columns of eight, entries 0..7 left, 8..15 right.
inline constexpr std::int32_t SwatchWidth = 20;
inline constexpr std::int32_t SwatchHeight = 12;

// Where a colour lies: the hue row of the strip and the position in that hue's square.
struct TSquarePlace {
  std::int32_t hueRow = 0;
  std::int32_t x = 0;
  std::int32_t y = SquareSide - 1;
  friend bool operator==(const TSquarePlace&, const TSquarePlace&) = default;
};

// A pointer coordinate clamped to the square (and to the hue rows): 0..127.
std::int32_t ClampToSquare(std::int32_t v);

// The hue of strip row `row` (clamped): a fully saturated rainbow from red at the top
// through yellow, green, cyan, blue and magenta back towards red.
std::uint32_t HueColour(std::int32_t row);
// The 20 x 128 strip picture; every pixel of row y is HueColour(y).
void BuildHueStrip(TPX& strip);

// The square for hue colour `hue`: row 0 is white blended towards the hue with opacity
// 2x; every lower row y is black blended towards the row-0 pixel of its column with
// opacity 255 - 2y. Coordinates are clamped.
std::uint32_t SquarePixel(std::uint32_t hue, std::int32_t x, std::int32_t y);
// The whole 128 x 128 square into `square` (resized when needed).
void BuildColourSquare(std::uint32_t hue, TPX& square);
// The colour a position picks: the square's pixel, except that the top-left corner is
// exactly white and the bottom-left corner exactly black.
std::uint32_t PickedColour(std::uint32_t hue, std::int32_t x, std::int32_t y);
inline std::uint32_t PickedColour(const TSquarePlace& p) {
  return PickedColour(HueColour(p.hueRow), p.x, p.y);
}

// The place whose picked colour is nearest to `colour`: first the hue row whose 16 x 16
// sampled square comes nearest (first row on ties), then the nearest position in that
// hue's full square (columns outer, rows inner, first on ties).
TSquarePlace LocateColour(std::uint32_t colour);

// The palette.
using TPalette = std::array<std::uint32_t, PaletteEntries>;
// Entry n (0..15) defaults to the grey 133 + 5n in each channel.
std::uint32_t DefaultPaletteColour(std::int32_t entry);
TPalette DefaultPalette();
// The entry under a point of the swatch box (40 x 96): row clamp(y, 0, 95) / 12, the left
// column when x < 20.
std::int32_t PaletteEntryAt(std::int32_t x, std::int32_t y);
// "PaletteRGB1".."PaletteRGB16" under the program's root key. A missing value keeps the
// default; only the low 24 bits of a stored value are used.
TPalette LoadPalette(TSettingsStore& store);
void SavePalette(TSettingsStore& store, const TPalette& palette);

}  // namespace vt
