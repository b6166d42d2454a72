/*
 * Implements the grid bookkeeping shared by image and channel blocks: freeing, counting and
 * sharing tiles, dropping tiles that equal the background, and the arithmetic of walking a
 * rectangle over the 64-pixel tiles. Most loops over live tiles are bounded by GridCols and
 * GridRows; UsedBounds scans the whole table. Tiles are shared through TTileRef: CloneTiles copies
 * references, and Unshare swaps a shared reference for a private copy of the tile kind chosen by
 * kind_, which OwnTile relies on before any write.
 */
#include "raster/block.h"

#include <algorithm>

#include "raster/channel.h"
#include "raster/px.h"

namespace vt {

// The table is sized once for the whole fixed grid, so row * GridSize + col indexes it for any
// cell in the grid, whatever Width and Height become later.
TBlock::TBlock(TTileKind kind) : Tiles(static_cast<std::size_t>(GridSize * GridSize)), kind_(kind) {}

void TBlock::SetSize(std::int32_t width, std::int32_t height) {
  // Freed before the size changes: tiles live only in the cells of the old grid.
  FreeTiles();
  Width = width;
  Height = height;
}

void TBlock::FreeTiles() {
  // Tiles live only in the grid's cells, so only those are looked at: undo slots and
  // stroke masks are emptied at every stroke, and the whole table is 10,000 cells.
  const std::int32_t cols = GridCols(), rows = GridRows();
  for (std::int32_t row = 0; row < rows; ++row) {
    TTileRef* cell = &Tiles[static_cast<std::size_t>(row * GridSize)];
    for (std::int32_t col = 0; col < cols; ++col)
      if (cell[col]) cell[col].reset();
  }
}

bool TBlock::SharedTile(std::int32_t col, std::int32_t row) const {
  return InGrid(col, row) && Slot(col, row).Shared();
}

// The slot's tile is cast to the concrete type this block's kind_ names, so an image block must
// hold only TPX tiles and a channel block only TChannel tiles.
void TBlock::Unshare(TTileRef& slot) {
  if (kind_ == TTileKind::Image)
    slot = TPX::CopyOf(static_cast<const TPX&>(*slot));
  else
    slot = TChannel::CopyOf(static_cast<const TChannel&>(*slot));
}

void TBlock::CloneTiles(const TBlock& from, TBlock& to) {
  // Copying a block onto itself must stop here: FreeTiles would otherwise drop the very references
  // it is about to copy.
  if (&to == &from) return;
  to.FreeTiles();
  to.BackColor = from.BackColor;
  // Cells are bounded by both grids, because a tile placed outside the destination's grid would
  // never be visited by its FreeTiles or TileCount.
  const std::int32_t cols = std::min(from.GridCols(), to.GridCols());
  const std::int32_t rows = std::min(from.GridRows(), to.GridRows());
  for (std::int32_t row = 0; row < rows; ++row)
    for (std::int32_t col = 0; col < cols; ++col)
      if (const TTileRef& tile = from.Slot(col, row)) to.Slot(col, row) = tile;
}

// Negative pixels are refused before dividing: truncating division would map x = -1 to column 0.
bool TBlock::HasTile(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0) return false;
  return TileAt(x / TileSize, y / TileSize) != nullptr;
}

bool TBlock::IsEmptyTile(const TRasterBuffer& tile) const {
  if (kind_ == TTileKind::Image) return static_cast<const TPX&>(tile).IsUniform(BackColor);
  const std::size_t n = static_cast<std::size_t>(tile.Width) * static_cast<std::size_t>(tile.Height);
  return std::all_of(tile.Bits, tile.Bits + n, [](std::uint8_t v) { return v == 0; });
}

// The inclusive range is clamped to the table rather than to the block's grid; a reversed range
// visits nothing.
void TBlock::CompactCells(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1) {
  c0 = std::max(c0, 0);
  r0 = std::max(r0, 0);
  c1 = std::min(c1, GridSize - 1);
  r1 = std::min(r1, GridSize - 1);
  for (std::int32_t row = r0; row <= r1; ++row)
    for (std::int32_t col = c0; col <= c1; ++col) {
      auto& tile = Slot(col, row);
      if (tile && IsEmptyTile(*tile)) tile.reset();
    }
}

void TBlock::Compact() { CompactCells(0, 0, GridSize - 1, GridSize - 1); }

void TBlock::CompactRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // Example: x = 100, w = 130 gives c = 1 and cw = 2, so columns 0 to 3 are compacted: one column
  // of margin on the left, and c + cw reaches column 3, which holds the last pixel 229.
  const std::int32_t c = FloorDiv(x, TileSize), r = FloorDiv(y, TileSize);
  // Clamp before adding so that a huge width cannot overflow.
  const std::int32_t cw = std::clamp(FloorDiv(w, TileSize), -GridSize, GridSize);
  const std::int32_t rh = std::clamp(FloorDiv(h, TileSize), -GridSize, GridSize);
  // A start far off the table returns early; otherwise CompactCells clamps the rest, and with cw
  // and rh bounded by 100 the sums stay small.
  if (c > GridSize || r > GridSize || c < -2 * GridSize || r < -2 * GridSize) return;
  CompactCells(c - 1, r - 1, c + cw, r + rh);
}

std::int32_t TBlock::TileCount() const {
  // Tiles live only in the block's own cells, so only those parts of the table are read:
  // the memory figures count every layer's and undo slot's tiles after each stroke.
  std::int32_t n = 0;
  const std::int32_t cols = GridCols(), rows = GridRows();
  for (std::int32_t row = 0; row < rows; ++row) {
    const auto* cell = &Tiles[static_cast<std::size_t>(row * GridSize)];
    for (std::int32_t col = 0; col < cols; ++col) n += cell[col] != nullptr ? 1 : 0;
  }
  return n;
}

// At most 10,000 tiles give 163,840,000 bytes, computed in 64 bits because TileBytes is 64-bit.
std::int64_t TBlock::MemoryBytes() const { return TileCount() * TileBytes; }

TIntRect TBlock::UsedBounds() const {
  std::int32_t minCol = GridSize, minRow = GridSize, maxCol = -1, maxRow = -1;
  for (std::int32_t row = 0; row < GridSize; ++row)
    for (std::int32_t col = 0; col < GridSize; ++col) {
      if (!Tiles[static_cast<std::size_t>(row * GridSize + col)]) continue;
      minCol = std::min(minCol, col);
      maxCol = std::max(maxCol, col);
      minRow = std::min(minRow, row);
      maxRow = std::max(maxRow, row);
    }
  // With no tiles, maxCol is still -1, and the bounds fall back to the single tile at the origin
  // rather than an empty rectangle.
  if (maxCol < 0) return {0, 0, TileSize, TileSize};
  return {minCol * TileSize, minRow * TileSize, (maxCol - minCol + 1) * TileSize,
          (maxRow - minRow + 1) * TileSize};
}

std::int64_t TBlock::NumTileSteps(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (w <= 0 || h <= 0) return 0;
  // Counts the tile columns touched by pixels a to a + n - 1, using floored division at both ends
  // and 64 bits so a + n cannot overflow. Example: a = -10, n = 80 covers tiles -1 to 1, so 3.
  auto across = [](std::int32_t a, std::int32_t n) {
    const std::int64_t last = std::int64_t{a} + n - 1;
    const std::int64_t first = FloorDiv(a, TileSize);
    const std::int64_t lastTile = last >= 0 ? last / TileSize : -((-last + TileSize - 1) / TileSize);
    return lastTile - first + 1;
  };
  return across(x, w) * across(y, h);
}

TTilePart TBlock::TileRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int64_t k) {
  // nx is the number of tile columns the rectangle spans (the walk with height 1); it splits k
  // row-major into column step i and row step j.
  const std::int64_t nx = NumTileSteps(x, 0, w, 1);
  const std::int64_t i = k % nx, j = k / nx;
  auto axis = [](std::int32_t a, std::int32_t n, std::int64_t step, std::int32_t& tile, std::int32_t& start,
                 std::int32_t& len, std::int32_t& off) {
    const std::int64_t first = FloorDiv(a, TileSize);
    tile = static_cast<std::int32_t>(first + step);
    // Example: x = 60, w = 10, step 1 gives tile 1, lo = 64, hi = 70, so start 0, len 6 and off 4.
    const std::int64_t lo = std::max<std::int64_t>(a, std::int64_t{tile} * TileSize);
    const std::int64_t hi = std::min<std::int64_t>(std::int64_t{a} + n, std::int64_t{tile + 1} * TileSize);
    start = static_cast<std::int32_t>(lo - std::int64_t{tile} * TileSize);
    len = static_cast<std::int32_t>(hi - lo);
    off = static_cast<std::int32_t>(lo - a);
  };
  TTilePart p;
  axis(x, w, i, p.col, p.x, p.w, p.offX);
  axis(y, h, j, p.row, p.y, p.h, p.offY);
  return p;
}

}  // namespace vt
