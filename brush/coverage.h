#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/block_channel.h"
#include "raster/helpers.h"

namespace vt {

// An anti-aliased selection as the SelectionClearMask and SelectionFillMask records carry
// it: the bounding box of its non-zero coverage in paper pixels, and the box's coverage
// bytes, coded without loss.
//
// The code gives the box's w x h coverage bytes row by row, top to bottom, each row left
// to right; one operation may run on from the end of a row into the next. Operations:
//   0x00..0x7F  literal: op + 1 (1..128) coverage bytes follow
//   0x80..0xFE  run: op - 0x7E (2..128) pixels of the value in the next byte
//   0xFF        long run: a 32-bit little-endian count n >= 1, then the value of n pixels
// The code ends exactly at the box's last pixel and is padded with zeros to whole items of
// ItemBytes (fewer than ItemBytes of padding). A coverage with nothing inside the paper is
// the empty box (0, 0, 0, 0) without items. Anything else is malformed and is refused.
//
// Runs of three or more pixels become runs, the rest literals, so a code is never longer
// than the box plus one byte per 128 pixels (plus a few): a whole 5000 x 5000 mask of
// arbitrary coverage needs at most 49220 items, within the record's 16-bit count.
struct TCoverage {
  static constexpr std::int32_t ItemBytes = 512;
  static constexpr std::int32_t MaxItems = 65535;
  // No paper is wider or taller (the paper's MaxSide): a box ends within it.
  static constexpr std::int32_t SideLimit = 5000;

  std::int32_t x = 0, y = 0, w = 0, h = 0;
  std::vector<std::uint8_t> code;  // whole items, the padding included

  bool Empty() const { return w == 0 || h == 0; }

  // The coverage of mask within (0, 0, width, height): its tight box and code. A mask
  // with no non-zero pixel there gives the empty coverage.
  static TCoverage Encode(const TBlockChannel& mask, std::int32_t width, std::int32_t height);

  // Whether a box and the items that follow it in a record are well formed (the rules
  // above). Reads only code[0, size); the work is linear in size.
  static bool Valid(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const std::uint8_t* code,
                    std::size_t size);
  bool Valid() const { return Valid(x, y, w, h, code.data(), code.size()); }

  // Writes the coverage, resized nearest-neighbour from the box onto dest (the box as a
  // replay at some scale places it: dest column X takes box column
  // (2 (X - dest.x) + 1) w / (2 dest.w), rows alike, so at dest = box it is a copy), into
  // target wherever dest lies within target's Width x Height. Target pixels there are
  // overwritten; tiles are made only for non-zero coverage. The work is bounded by the
  // code's length plus box rows and columns actually sampled plus the pixels written.
  // False, with nothing written, when the coverage is malformed; `written` is the part of
  // dest inside the target (empty for an empty coverage or dest).
  bool Decode(TIntRect dest, TBlockChannel& target, TIntRect& written) const;
};

}  // namespace vt
