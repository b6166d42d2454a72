/*
 * Implements a tiled colour raster whose missing tiles read as BackColor and are created on
 * demand, filled with BackColor, by the first write that needs them. Single-pixel calls map paper
 * coordinates to tile and in-tile positions with FloorDiv and FloorMod. Rectangle and row
 * operations hand the splitting to TBlock's ForEachTilePart, ForEachRowSegment and
 * ForEachCopyPart. Row transforms (flips, rotation, inversion) read a whole row into a buffer with
 * ReadRow before writing it back, so overlapping reads and writes never see half-updated data.
 * Tiles can be shared between blocks through CloneTo and whole-tile CopyBlockRect, and writes
 * reach a tile through EditTileAt.
 */
#include "raster/block_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/block_channel.h"

namespace vt {

namespace {

constexpr std::int32_t kTile = TBlock::TileSize;

// The caller must pass the tile that holds (x, y); FloorMod keeps negative coordinates in 0..63,
// e.g. x = -1 gives column 63 of the tile to the left.
std::uint32_t* TilePixel(TPX& tile, std::int32_t x, std::int32_t y) {
  return tile.Row(FloorMod(y, kTile)) + FloorMod(x, kTile);
}

// Pixels that exist in the grid along one axis of a paper side: writes beyond are dropped.
std::int32_t CoveredLength(std::int32_t side, std::int32_t gridTiles) {
  // Example: a side of 100 pixels over a one-tile grid covers 64; a negative side covers 0.
  return std::clamp(side, 0, gridTiles * kTile);
}

}  // namespace

// Returns false outside the grid, so callers of EditTileAt get null there and drop the write.
bool TBlockImage::EnsureTileAt(std::int32_t col, std::int32_t row) {
  if (!InGrid(col, row)) return false;
  auto& slot = Slot(col, row);
  if (!slot) {
    slot = std::make_unique<TPX>(kTile, kTile, BackColor);
  }
  return true;
}

bool TBlockImage::EnsureTile(std::int32_t x, std::int32_t y) {
  return EnsureTileAt(FloorDiv(x, kTile), FloorDiv(y, kTile));
}

void TBlockImage::AllocateAll() {
  for (std::int32_t row = 0; row < GridRows(); ++row)
    for (std::int32_t col = 0; col < GridCols(); ++col) EnsureTileAt(col, row);
}

// The tile lookup uses floor division so that negative coordinates fall into tile -1 rather than
// tile 0.
std::uint32_t TBlockImage::PixelAt(std::int32_t x, std::int32_t y) const {
  const TPX* tile = TileAt(FloorDiv(x, kTile), FloorDiv(y, kTile));
  return tile ? tile->Row(FloorMod(y, kTile))[FloorMod(x, kTile)] : BackColor;
}

void TBlockImage::SamplePixel(std::int32_t x, std::int32_t y, bool accumulate, std::int32_t& b,
                              std::int32_t& g, std::int32_t& r, std::int32_t& a) const {
  // Clamping repeats edge pixels, so a 3 x 3 neighbourhood at the border reuses the border row or
  // column. With a zero Width this yields 0.
  x = std::max(std::min(x, Width - 1), 0);
  y = std::max(std::min(y, Height - 1), 0);
  const std::uint32_t p = PixelAt(x, y);
  // The low byte is taken as blue, then green, red and alpha upwards.
  const std::int32_t pb = static_cast<std::int32_t>(p & 255), pg = static_cast<std::int32_t>((p >> 8) & 255);
  const std::int32_t pr = static_cast<std::int32_t>((p >> 16) & 255), pa = static_cast<std::int32_t>(p >> 24);
  // With accumulate the caller can sum several samples into the same four totals, as a 3 x 3 box
  // does.
  if (!accumulate) b = g = r = a = 0;
  b += pb;
  g += pg;
  r += pr;
  a += pa;
}

void TBlockImage::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if (TPX* tile = EditTileAt(FloorDiv(x, kTile), FloorDiv(y, kTile))) *TilePixel(*tile, x, y) = colour;
}

void TBlockImage::BlendPixel(std::int32_t x, std::int32_t y, std::uint8_t opacity, std::uint32_t colour) {
  if (TPX* tile = EditTileAt(FloorDiv(x, kTile), FloorDiv(y, kTile)))
    tile->BlendPixel(FloorMod(x, kTile), FloorMod(y, kTile), opacity, colour);
}

// FillRect takes the height before the width, so Height and Width are passed in that order.
void TBlockImage::Fill(std::uint32_t colour) { FillRect(0, 0, colour, Height, Width); }

void TBlockImage::FillRect(std::int32_t x, std::int32_t y, std::uint32_t colour, std::int32_t h,
                           std::int32_t w) {
  // p.x and p.y are coordinates inside the tile; each touched tile is created even when the colour
  // equals BackColor.
  ForEachTilePart(x, y, w, h, [&](const TTilePart& p) {
    EditTileAt(p.col, p.row)->FillRect(p.x, p.y, colour, p.h, p.w);
  });
}

void TBlockImage::CopyToImage(TPX& target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              std::int32_t tx, std::int32_t ty) const {
  // p.offX and p.offY place each tile part relative to the rectangle's origin in the target.
  ForEachTilePart(x, y, w, h, [&](const TTilePart& p) {
    if (const TPX* tile = TileAt(p.col, p.row))
      tile->CopyRect(target, ClipRect{p.w, p.h, p.x, p.y, tx + p.offX, ty + p.offY});
    else
      target.FillRect(tx + p.offX, ty + p.offY, BackColor, p.h, p.w);
  });
}

void TBlockImage::BlendOnto(TBlend kind, TPX& target, std::uint8_t opacity, std::int32_t x, std::int32_t y,
                            std::int32_t w, std::int32_t h, std::int32_t tx, std::int32_t ty) const {
  // Opacity 0 cannot change the target, so no tile is visited.
  if (opacity == 0) return;
  ForEachTilePart(x, y, w, h, [&](const TTilePart& p) {
    // A missing tile holds only BackColor, which the layer's mode makes neutral, so it is skipped
    // rather than blended.
    const TPX* tile = TileAt(p.col, p.row);
    if (!tile) return;
    const ClipRect r{p.w, p.h, p.x, p.y, tx + p.offX, ty + p.offY};
    switch (kind) {
      case TBlend::Multiply:
        tile->MultiplyRect(target, r, opacity);
        break;
      case TBlend::Add:
        tile->AddRect(target, r, opacity);
        break;
      case TBlend::Sub:
        tile->SubRect(target, r, opacity);
        break;
    }
  });
}

void TBlockImage::MultiplyOnto(TPX& target, std::uint8_t opacity, std::int32_t x, std::int32_t y,
                               std::int32_t w, std::int32_t h, std::int32_t tx, std::int32_t ty) const {
  BlendOnto(TBlend::Multiply, target, opacity, x, y, w, h, tx, ty);
}

void TBlockImage::AddOnto(TPX& target, std::uint8_t opacity, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h, std::int32_t tx, std::int32_t ty) const {
  BlendOnto(TBlend::Add, target, opacity, x, y, w, h, tx, ty);
}

void TBlockImage::SubOnto(TPX& target, std::uint8_t opacity, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h, std::int32_t tx, std::int32_t ty) const {
  BlendOnto(TBlend::Sub, target, opacity, x, y, w, h, tx, ty);
}

void TBlockImage::MaskFill(const TBlockChannel& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h) {
  ForEachTilePart(x, y, w, h, [&](const TTilePart& p) {
    // The mask is read at the same tile column and row, so both blocks must share one grid layout;
    // where the mask has no tile nothing is written and no tile created.
    const TChannel* m = mask.TileAt(p.col, p.row);
    if (!m) return;
    EditTileAt(p.col, p.row)->MaskFillRect(*m, ClipRect{p.w, p.h, p.x, p.y, p.x, p.y}, colour);
  });
}

void TBlockImage::LoadFromImage(const TPX& image) {
  // Freeing first ensures no tile is kept from a previous state or shared with another block.
  FreeTiles();
  for (std::int32_t row = 0; row < GridRows(); ++row)
    for (std::int32_t col = 0; col < GridCols(); ++col)
      image.CopyRect(*EditTileAt(col, row), ClipRect{kTile, kTile, col * kTile, row * kTile, 0, 0});
}

void TBlockImage::StoreTile(std::int32_t col, std::int32_t row, const TPX& source, std::int32_t x, std::int32_t y,
                            std::int32_t w, std::int32_t h) {
  // Negative source offsets are rejected outright rather than clipped.
  if (!InGrid(col, row) || x < 0 || y < 0) return;
  // Example: source width 100, x = 80, w = 64 gives min(64, 20) = 20 copied columns; the remaining
  // 44 take BackColor.
  w = std::clamp(std::min(w, source.Width - x), 0, kTile);
  h = std::clamp(std::min(h, source.Height - y), 0, kTile);
  // The tile is not initialised, which is why every pixel of every row is written below.
  auto tile = TPX::ForOverwrite(kTile, kTile);
  for (std::int32_t j = 0; j < kTile; ++j) {
    std::uint32_t* out = tile->Row(j);
    std::int32_t done = 0;
    if (j < h) {
      std::copy_n(source.Row(y + j) + x, w, out);
      done = w;
    }
    std::fill(out + done, out + kTile, BackColor);
  }
  // Replacing the slot drops whatever tile was there, shared or not, without touching the source
  // of a share.
  Slot(col, row) = std::move(tile);
}

void TBlockImage::ReadRow(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t* out) const {
  const std::int32_t row = FloorDiv(y, kTile);
  // i is the index into the output buffer, tx the column inside the tile and len the run length; 4
  // bytes per pixel.
  ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    if (const TPX* tile = TileAt(col, row))
      std::memcpy(out + i, tile->Row(FloorMod(y, kTile)) + tx, static_cast<std::size_t>(len) * 4);
    else
      std::fill_n(out + i, len, BackColor);
  });
}

void TBlockImage::WriteRow(std::int32_t x, std::int32_t y, std::int32_t n, const std::uint32_t* in) {
  const std::int32_t row = FloorDiv(y, kTile);
  ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    // Outside the grid EditTileAt gives null and the segment is dropped.
    if (TPX* tile = EditTileAt(col, row))
      std::memcpy(tile->Row(FloorMod(y, kTile)) + tx, in + i, static_cast<std::size_t>(len) * 4);
  });
}

bool TBlockImage::TileRowEmpty(std::int32_t y) const {
  const std::int32_t row = FloorDiv(y, kTile);
  // Only tile presence is checked: a present tile may still hold only BackColor.
  for (std::int32_t col = 0; col < GridCols(); ++col)
    if (TileAt(col, row)) return false;
  return true;
}

void TBlockImage::WriteRowKeepingBlank(std::int32_t x, std::int32_t y, std::int32_t n,
                                       const std::uint32_t* in) {
  const std::int32_t row = FloorDiv(y, kTile);
  ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    // Out-of-grid segments are dropped before the blank test, as WriteRow would drop them.
    if (!InGrid(col, row)) return;
    // A missing tile already reads BackColor, so an all-BackColor segment changes nothing and
    // leaves it missing.
    if (!TileAt(col, row) &&
        std::all_of(in + i, in + i + len, [&](std::uint32_t p) { return p == BackColor; }))
      return;
    if (TPX* tile = EditTileAt(col, row))
      std::memcpy(tile->Row(FloorMod(y, kTile)) + tx, in + i, static_cast<std::size_t>(len) * 4);
  });
}

void TBlockImage::StoreRect(const TPX& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                            std::int32_t h, std::int32_t dx, std::int32_t dy) {
  // Only destination pixels inside the grid can change; clip to them in 64 bits.
  const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{dx});
  // Example: dx = -10, w = 30 over one tile column gives i0 = 10, i1 = 30, so source columns sx +
  // 10..sx + 29 land on paper columns 0..19.
  const std::int64_t i1 = std::min<std::int64_t>(w, std::int64_t{GridCols()} * kTile - dx);
  const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t{dy});
  const std::int64_t j1 = std::min<std::int64_t>(h, std::int64_t{GridRows()} * kTile - dy);
  if (i0 >= i1 || j0 >= j1) return;
  // One row buffer is reused for every row and filled from source.PixelAt, which handles the
  // source's own bounds.
  std::vector<std::uint32_t> line(static_cast<std::size_t>(i1 - i0));
  for (std::int64_t j = j0; j < j1; ++j) {
    for (std::int64_t i = i0; i < i1; ++i)
      line[static_cast<std::size_t>(i - i0)] =
          source.PixelAt(static_cast<std::int32_t>(sx + i), static_cast<std::int32_t>(sy + j));
    WriteRow(static_cast<std::int32_t>(dx + i0), static_cast<std::int32_t>(dy + j),
             static_cast<std::int32_t>(i1 - i0), line.data());
  }
}

void TBlockImage::FlipVertical() {
  const std::int32_t w = CoveredLength(Width, GridCols()), rows = CoveredLength(Height, GridRows());
  std::vector<std::uint32_t> a(static_cast<std::size_t>(w)), b(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::int32_t partner = Height - 1 - y;
    // Each pair is swapped when y is its upper row; the middle row of an odd height has partner ==
    // y and is written once.
    if (partner < y) continue;  // swapped together with its partner already
    // Rows without tiles read BackColor, which they would be given.
    if (TileRowEmpty(y) && TileRowEmpty(partner)) continue;
    ReadRow(0, y, w, a.data());
    ReadRow(0, partner, w, b.data());
    WriteRowKeepingBlank(0, y, w, b.data());
    if (partner != y) WriteRowKeepingBlank(0, partner, w, a.data());
  }
}

void TBlockImage::FlipHorizontal() {
  const std::int32_t w = CoveredLength(Width, GridCols()), rows = CoveredLength(Height, GridRows());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < rows; ++y) {
    // New column x is old column Width - 1 - x; the old columns Width - w .. Width - 1
    // may lie beyond the grid and then read as BackColor.
    if (TileRowEmpty(y)) continue;
    // Example: Width 100 over one tile column gives w = 64, reading columns 36..99; columns 64..99
    // lie beyond the grid and read BackColor, and new column 0 receives old column 99.
    ReadRow(Width - w, y, w, line.data());
    std::reverse(line.begin(), line.end());
    WriteRowKeepingBlank(0, y, w, line.data());
  }
}

void TBlockImage::Invert() {
  const std::int32_t w = CoveredLength(Width, GridCols()), rows = CoveredLength(Height, GridRows());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
  // No row is skipped: the complement of BackColor generally differs from it, so every covered
  // tile is written and created.
  for (std::int32_t y = 0; y < rows; ++y) {
    ReadRow(0, y, w, line.data());
    for (std::uint32_t& p : line) p = ~p;
    WriteRow(0, y, w, line.data());
  }
}

void TBlockImage::Rotate180To(TBlockImage& other) const {
  const std::int32_t w = CoveredLength(other.Width, other.GridCols());
  const std::int32_t rows = CoveredLength(other.Height, other.GridRows());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < rows; ++y) {
    // The row is skipped only when the source row and the destination row both hold no tiles, as
    // the result would be all BackColor onto missing tiles.
    if (TileRowEmpty(Height - 1 - y) && other.TileRowEmpty(y)) continue;
    ReadRow(Width - w, Height - 1 - y, w, line.data());
    std::reverse(line.begin(), line.end());
    other.WriteRowKeepingBlank(0, y, w, line.data());
  }
}

// The range is inclusive, so the last column and row are Width - 1 and Height - 1.
void TBlockImage::ShrinkTo(TPX& target) const { ShrinkTo(target, 0, 0, target.Width - 1, target.Height - 1); }

void TBlockImage::ShrinkTo(TPX& target, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h) const {
  // Each box row is read as runs of tile rows (a missing tile adds BackColor per pixel);
  // samples past the right or bottom edge repeat the last column or row.
  std::int64_t sum[4];
  const auto add = [&](std::uint32_t p, std::int64_t times) {
    for (std::int32_t c = 0; c < 4; ++c) sum[c] += times * ((p >> (8 * c)) & 255);
  };
  ForEachBox(target.Width, target.Height, x, y, w, h, [&](const TBox& box) {
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
    const std::int32_t sx = std::min(box.sx, Width - 1);
    // Example: Width 10, box.sx 8, boxW 3 gives xLast 9 and repeats 2, so columns 10 and 11 are
    // counted as copies of column 9.
    const std::int32_t xLast = std::min(sx + box.boxW, Width - 1);
    const std::int32_t repeats = sx + box.boxW - xLast;
    for (std::int32_t j = 0; j <= box.boxH; ++j) {
      // Box rows below the paper reuse the last row.
      const std::int32_t sy = std::min(box.sy + j, Height - 1);
      const std::int32_t row = FloorDiv(sy, kTile), ty = FloorMod(sy, kTile);
      ForEachRowSegment(sx, xLast - sx + 1, [&](std::int32_t col, std::int32_t tx, std::int32_t, std::int32_t len) {
        const TPX* tile = TileAt(col, row);
        if (!tile) {
          add(BackColor, len);
          return;
        }
        const std::uint32_t* p = tile->Row(ty) + tx;
        // One segment holds at most 64 pixels, so each 32-bit channel total stays below 64 * 255.
        std::uint32_t b = 0, g = 0, r = 0, a = 0;  // at most 64 pixels: no overflow
        for (std::int32_t k = 0; k < len; ++k) {
          b += p[k] & 255;
          g += (p[k] >> 8) & 255;
          r += (p[k] >> 16) & 255;
          a += p[k] >> 24;
        }
        sum[0] += b;
        sum[1] += g;
        sum[2] += r;
        sum[3] += a;
      });
      if (repeats > 0) add(PixelAt(Width - 1, sy), repeats);
    }
    const std::int64_t count = box.count;
    // Each channel is the truncated mean of its box, repacked blue lowest to alpha highest.
    target.SetPixel(box.tx, box.ty,
                    static_cast<std::uint32_t>(sum[0] / count) | static_cast<std::uint32_t>(sum[1] / count) << 8 |
                        static_cast<std::uint32_t>(sum[2] / count) << 16 |
                        static_cast<std::uint32_t>(sum[3] / count) << 24);
  });
}

void TBlockImage::CloneTo(TBlockImage& other) const { CloneTiles(*this, other); }

void TBlockImage::CopyBlockRect(TBlockImage& other, std::int32_t sx, std::int32_t sy, std::int32_t w,
                                std::int32_t h, std::int32_t dx, std::int32_t dy) const {
  // Copying a block onto itself at the same place would change nothing.
  if (&other == this && sx == dx && sy == dy) return;
  ForEachCopyPart(other, sx, sy, w, h, dx, dy,
                  [&](const TTilePart& p, std::int32_t dc, std::int32_t dr, const ClipRect& r) {
                    if (const TPX* src = TileAt(p.col, p.row)) {
                      // A whole destination tile becomes the source tile itself; a part
                      // that the destination already shares in place is already there.
                      if (r.w == kTile && r.h == kTile) {
                        other.Slot(dc, dr) = Slot(p.col, p.row);
                        return;
                      }
                      // The destination already holds this very tile at the same in-tile position,
                      // so the pixels are already there and EditTileAt is not called.
                      if (other.TileAt(dc, dr) == src && r.srcX == r.dstX && r.srcY == r.dstY) return;
                      TPX& dst = *other.EditTileAt(dc, dr);
                      // Within one block the destination may be the source cell, whose
                      // tile the line above may have just made private: read from that.
                      TileAt(p.col, p.row)->CopyRect(dst, r);
                      return;
                    }
                    // Missing source parts stand for the source BackColor; a missing destination
                    // with the same BackColor already reads that, so nothing is created.
                    if (!other.TileAt(dc, dr) && other.BackColor == BackColor) return;
                    // Otherwise the destination tile is created, if needed, and the part filled
                    // with the source's BackColor, which may differ from the destination's.
                    other.EditTileAt(dc, dr)->FillRect(r.dstX, r.dstY, BackColor, r.h, r.w);
                  });
}

void TBlockImage::CopyBlockRect(TBlockImage& other, std::int32_t dx, std::int32_t dy) const {
  // The full paper of this block is the source rectangle, starting at its origin.
  CopyBlockRect(other, 0, 0, Width, Height, dx, dy);
}

}  // namespace vt
