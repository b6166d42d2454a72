/*
 * Implements the 8-bit mask block: single pixels and rows, fills, combining and copying rectangles
 * between masks, growing or shrinking a fully set region by one pixel, and a grey preview. Reads
 * use TileAt and take a missing tile as 0. Writes that need a tile use EditTileAt, while writes of
 * zeros use OwnTileAt so that no tile is created. Copies and combines follow the ForEachCopyPart
 * walk, and a whole-tile copy takes the source's reference instead of copying bytes.
 */
#include "raster/block_channel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vt {

namespace {

constexpr std::int32_t kTile = TBlock::TileSize;

// Limits a side to the pixels the grid covers, so columns and rows past the 100-tile grid are
// never read or written; a negative size gives 0.
std::int32_t CoveredLength(std::int32_t side, std::int32_t gridTiles) {
  return std::clamp(side, 0, gridTiles * kTile);
}

}  // namespace

// Creates a zeroed 64 x 64 tile in an empty cell; an existing tile, shared or not, is left as it
// is. False only outside the grid.
bool TBlockChannel::EnsureTileAt(std::int32_t col, std::int32_t row) {
  if (!InGrid(col, row)) return false;
  auto& slot = Slot(col, row);
  if (!slot) {
    auto tile = std::make_unique<TChannel>();
    tile->SetSize(kTile, kTile);
    tile->Fill(0);
    slot = std::move(tile);
  }
  return true;
}

bool TBlockChannel::EnsureTile(std::int32_t x, std::int32_t y) {
  return EnsureTileAt(FloorDiv(x, kTile), FloorDiv(y, kTile));
}

std::uint8_t TBlockChannel::MaskAt(std::int32_t x, std::int32_t y) const {
  // Floored division finds the tile for negative coordinates too: pixel (-1, 5) looks in tile (-1,
  // 0), which is outside the grid and so reads 0.
  const TChannel* tile = TileAt(FloorDiv(x, kTile), FloorDiv(y, kTile));
  return tile ? tile->Row(FloorMod(y, kTile))[FloorMod(x, kTile)] : 0;
}

void TBlockChannel::BlendMask(std::int32_t x, std::int32_t y, std::uint8_t opacity, std::uint8_t value) {
  if (TChannel* tile = EditTileAt(FloorDiv(x, kTile), FloorDiv(y, kTile)))
    tile->BlendPixel(FloorMod(x, kTile), FloorMod(y, kTile), opacity, value);
}

void TBlockChannel::FillMask(std::uint8_t value) { FillMask(value, 0, 0, Width, Height); }

void TBlockChannel::FillMask(std::uint8_t value, std::int32_t x, std::int32_t y, std::int32_t w,
                             std::int32_t h) {
  ForEachTilePart(x, y, w, h, [&](const TTilePart& p) {
    // A missing tile already reads as zeros, and a wholly cleared tile is dropped, so
    // clearing a mask never grows it.
    if (value == 0) {
      // A fully covered tile has only its reference dropped, so another block holding it keeps its
      // pixels; partial clears use OwnTileAt, which leaves a missing, already zero tile missing.
      if (p.w == kTile && p.h == kTile)
        Slot(p.col, p.row).reset();
      else if (TChannel* tile = OwnTileAt(p.col, p.row))
        tile->FillRect(p.x, p.y, 0, p.h, p.w);
      return;
    }
    // The walk visits only cells in the grid, so the tile EditTileAt gives is used without a null
    // test.
    EditTileAt(p.col, p.row)->FillRect(p.x, p.y, value, p.h, p.w);
  });
}

void TBlockChannel::CombineMask(TBlockChannel& other, TMaskCombine kind, std::int32_t x, std::int32_t y,
                                std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy) const {
  if (kind != TMaskCombine::Copy && kind != TMaskCombine::Add && kind != TMaskCombine::And &&
      kind != TMaskCombine::Sub)
    return;
  // A mask combined with itself at the same place is left unchanged, whatever the kind.
  if (&other == this && x == dx && y == dy) return;
  ForEachCopyPart(other, x, y, w, h, dx, dy,
                  [&](const TTilePart& p, std::int32_t dc, std::int32_t dr, const ClipRect& r) {
                    const TChannel* src = TileAt(p.col, p.row);
                    if (!src) {
                      // A missing source reads as 0: copying it or and-ing with it clears.
                      if (kind != TMaskCombine::Copy && kind != TMaskCombine::And) return;
                      if (TChannel* dst = other.OwnTileAt(dc, dr)) dst->FillRect(r.dstX, r.dstY, 0, r.h, r.w);
                      return;
                    }
                    TChannel& dst = *other.EditTileAt(dc, dr);
                    // The destination may be the source cell, just made private.
                    src = TileAt(p.col, p.row);
                    switch (kind) {
                      case TMaskCombine::Copy:
                        src->CopyRect(dst, r);
                        break;
                      case TMaskCombine::Add:
                        src->AddRect(dst, r, 255);
                        break;
                      case TMaskCombine::And:
                        src->AndRect(dst, r);
                        break;
                      case TMaskCombine::Sub:
                        src->SubRect(dst, r, 255);
                        break;
                    }
                  });
}

// Writes n bytes to out; pieces in missing or out-of-grid tiles read as 0, so a caller may read
// past the paper's edges, as MorphMask does.
void TBlockChannel::ReadRow(std::int32_t x, std::int32_t y, std::int32_t n, std::uint8_t* out) const {
  const std::int32_t row = FloorDiv(y, kTile);
  ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    if (const TChannel* tile = TileAt(col, row))
      std::memcpy(out + i, tile->Row(FloorMod(y, kTile)) + tx, static_cast<std::size_t>(len));
    else
      std::memset(out + i, 0, static_cast<std::size_t>(len));
  });
}

// Pieces outside the grid get no tile from EditTileAt and are skipped, so only the part of the row
// in the grid is written.
void TBlockChannel::WriteRow(std::int32_t x, std::int32_t y, std::int32_t n, const std::uint8_t* in) {
  const std::int32_t row = FloorDiv(y, kTile);
  ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    if (TChannel* tile = EditTileAt(col, row))
      std::memcpy(tile->Row(FloorMod(y, kTile)) + tx, in + i, static_cast<std::size_t>(len));
  });
}

// Writes other(x, y) = pick(the 3 x 3 neighbourhood of this mask) over the other's paper,
// creating every tile it covers. pick gets the three rows around (x, y), each starting one
// column left of x.
template <typename Fn>
void TBlockChannel::MorphMask(TBlockChannel& other, Fn&& pick) const {
  const std::int32_t w = CoveredLength(other.Width, other.GridCols());
  const std::int32_t rows = CoveredLength(other.Height, other.GridRows());
  if (w == 0) return;
  // The three row buffers run from column -1 to w; pick gets them at index x, so index x + 1 is
  // the centre pixel, and row -1 and column -1 always read 0.
  std::vector<std::uint8_t> above(static_cast<std::size_t>(w) + 2), at(above.size()), below(above.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < rows; ++y) {
    ReadRow(-1, y - 1, w + 2, above.data());
    ReadRow(-1, y, w + 2, at.data());
    ReadRow(-1, y + 1, w + 2, below.data());
    for (std::int32_t x = 0; x < w; ++x)
      out[static_cast<std::size_t>(x)] = pick(&above[x], &at[x], &below[x]);
    other.WriteRow(0, y, w, out.data());
  }
}

void TBlockChannel::GrowMask(TBlockChannel& other) const {
  // A pixel becomes 255 when any of its nine neighbours is exactly 255; smaller values count as
  // unset, so soft edges do not spread.
  MorphMask(other, [](const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* b) -> std::uint8_t {
    for (std::int32_t i = 0; i < 3; ++i)
      if (a[i] == 255 || m[i] == 255 || b[i] == 255) return 255;
    return 0;
  });
}

void TBlockChannel::ShrinkMask(TBlockChannel& other) const {
  // A pixel stays 255 only when all nine are 255, so anything in row 0 or column 0 becomes 0
  // because its outside neighbours read 0.
  MorphMask(other, [](const std::uint8_t* a, const std::uint8_t* m, const std::uint8_t* b) -> std::uint8_t {
    for (std::int32_t i = 0; i < 3; ++i)
      if (a[i] != 255 || m[i] != 255 || b[i] != 255) return 0;
    return 255;
  });
}

void TBlockChannel::MaskPreview(TPX& target, std::int32_t x, std::int32_t y, std::int32_t w,
                                std::int32_t h) const {
  // The same box reduction as the image thumbnails, samples clamped into the paper.
  ForEachBox(target.Width, target.Height, x, y, w, h, [&](const TBox& b) {
    std::int32_t sum = 0;
    for (std::int32_t j = 0; j <= b.boxH; ++j)
      for (std::int32_t i = 0; i <= b.boxW; ++i)
        sum += MaskAt(std::min(b.sx + i, Width - 1), std::min(b.sy + j, Height - 1));
    const auto v = static_cast<std::uint32_t>(sum / b.count);
    target.SetPixel(b.tx, b.ty, 0xFF000000u | v << 16 | v << 8 | v);
  });
}

void TBlockChannel::CloneTo(TBlockChannel& other) const { CloneTiles(*this, other); }

void TBlockChannel::CopyBlockRect(TBlockChannel& other, std::int32_t sx, std::int32_t sy, std::int32_t w,
                                  std::int32_t h, std::int32_t dx, std::int32_t dy) const {
  if (&other == this && sx == dx && sy == dy) return;
  ForEachCopyPart(other, sx, sy, w, h, dx, dy,
                  [&](const TTilePart& p, std::int32_t dc, std::int32_t dr, const ClipRect& r) {
                    if (const TChannel* src = TileAt(p.col, p.row)) {
                      // The clipped part can fill a whole tile only when the source part is a
                      // whole tile as well and aligns with it, so the destination takes the
                      // source's reference and copies no bytes.
                      if (r.w == kTile && r.h == kTile) {
                        other.Slot(dc, dr) = Slot(p.col, p.row);
                        return;
                      }
                      // Here the destination already holds these very pixels at the same place, so
                      // nothing would change; returning first avoids unsharing the tile.
                      if (other.TileAt(dc, dr) == src && r.srcX == r.dstX && r.srcY == r.dstY) return;
                      TChannel& dst = *other.EditTileAt(dc, dr);
                      // The destination may be the source cell, just made private.
                      TileAt(p.col, p.row)->CopyRect(dst, r);
                    } else if (TChannel* dst = other.OwnTileAt(dc, dr)) {
                      // A missing source reads as zeros, so the destination part is cleared
                      // without creating a tile where none exists.
                      dst->FillRect(r.dstX, r.dstY, 0, r.h, r.w);
                    }
                  });
}

void TBlockChannel::CopyBlockRect(TBlockChannel& other, std::int32_t dx, std::int32_t dy) const {
  // Copies the whole paper to the other block, moved by (dx, dy).
  CopyBlockRect(other, 0, 0, Width, Height, dx, dy);
}

}  // namespace vt
