#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "raster/raster_buffer.h"

namespace vt {

// A counted reference to one tile. A block cell, a working copy's cell and an undo
// snapshot's cell may all refer to the same tile: copying a reference costs nothing per
// pixel, and the holder that wants to write into a shared tile first replaces its own
// reference with a private copy (TBlock::OwnTile). The count lives in the tile itself, so
// a cell stays one pointer wide.
//
// Blocks are used from one thread; the count is a plain integer. Two documents on two
// threads never share a tile, because tiles are shared only by copying between blocks of
// the same paper.
class TTileRef {
 public:
  TTileRef() = default;
  // Takes over a tile nobody else refers to.
  template <typename Tile>
  TTileRef(std::unique_ptr<Tile> tile) : tile_(tile.release()) {  // NOLINT: implicit by design
    if (tile_) tile_->Holders = 1;
  }
  TTileRef(const TTileRef& other) noexcept : tile_(other.tile_) {
    if (tile_) ++tile_->Holders;
  }
  TTileRef(TTileRef&& other) noexcept : tile_(std::exchange(other.tile_, nullptr)) {}
  TTileRef& operator=(TTileRef other) noexcept {
    std::swap(tile_, other.tile_);
    return *this;
  }
  ~TTileRef() { reset(); }

  void reset() noexcept {
    TRasterBuffer* tile = std::exchange(tile_, nullptr);
    if (tile && --tile->Holders == 0) delete tile;
  }

  TRasterBuffer* get() const { return tile_; }
  TRasterBuffer& operator*() const { return *tile_; }
  TRasterBuffer* operator->() const { return tile_; }
  explicit operator bool() const { return tile_ != nullptr; }
  bool operator==(std::nullptr_t) const { return tile_ == nullptr; }

  // Whether another reference to the same tile exists.
  bool Shared() const { return tile_ != nullptr && tile_->Holders > 1; }

 private:
  TRasterBuffer* tile_ = nullptr;
};

}  // namespace vt
