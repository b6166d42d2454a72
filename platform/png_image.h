#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/draw_document.h"
#include "raster/px.h"

namespace vt {

// PNG through Qt's image codec.

// The buffer's colours as an opaque 24-bit PNG (the A byte of a TPX word is not alpha).
bool EncodePNGImage(const TPX& px, std::vector<std::uint8_t>& out);

enum class TPngRead { Ok, Unreadable, TooLarge };

// Largest PNG decoded: either side, and the pixel count, are checked from the header
// before any pixel memory is taken.
inline constexpr std::int32_t kMaxPngSide = 16384;
inline constexpr std::int64_t kMaxPngPixels = 64ll * 1024 * 1024;

// Decodes a PNG of any colour type and lays it over `under` (0xRRGGBB): each channel
// becomes (c * a + u * (255 - a) + 127) / 255, so opaque pixels keep their colour exactly
// and the result is opaque.
TPngRead DecodePNGOnto(std::span<const std::uint8_t> bytes, std::uint32_t under, TPX& out);

// A PNG as a new one-layer paper, laid over the colour of a new paper, as the other
// pictures import (export blocked, cropped to the largest paper). A refused PNG changes
// nothing.
TPngRead ImportPNG(TDrawDocument& document, std::span<const std::uint8_t> bytes, const std::string& name);

// Reads only the header: the picture's size, or false for bytes that are no PNG.
bool PNGSize(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height);

}  // namespace vt
