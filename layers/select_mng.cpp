/*
 * Keeps a stack of selection slots, each a mask at paper size plus a small preview and a flag
 * marking it empty; slot 0 is set up at construction and slotTop_ is the highest slot in use.
 * Selection tools edit one slot's mask and then redraw its preview from the mask's used bounds.
 * StoreSelection pushes a copy of a slot onto the next free slot and empties the source.
 * SelectionInfo hands fills the current slot's mask, preview and empty flag.
 */
#include "layers/select_mng.h"

#include "layers/thumb_geometry.h"

namespace vt {

TSelectMng::TSelectMng(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
  SetUpSlot(0);
}

void TSelectMng::SetUpSlot(std::int32_t slot) {
  TSlot& s = SlotAt(slot);
  // The mask is only created when absent, so pointers taken from SelectionInfo stay valid across a
  // paper resize.
  if (!s.mask) s.mask = std::make_unique<TBlockChannel>();
  s.mask->SetSize(width_, height_);
  const TThumbSize size = ThumbSizeFor(width_, height_, PreviewSide);
  s.preview.SetSize(size.w, size.h);
  s.preview.Fill(0xFFFFFFFFu);
  s.nothingSelected = true;
}

void TSelectMng::SetPaperSize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  // Every slot in use gets a mask of the new size, so that no fill ever reads a mask
  // made for another paper size.
  for (std::int32_t s = 0; s <= slotTop_; ++s) SetUpSlot(s);
}

void TSelectMng::RefreshPreview(std::int32_t slot) {
  TSlot& s = SlotAt(slot);
  // Everything outside the mask's used bounds stays black; only that rectangle, mapped to preview
  // scale, is drawn from the mask.
  s.preview.Fill(0xFF000000u);
  const TIntRect used = s.mask->UsedBounds();
  const TIntRect r = ThumbRectFor(used, width_, height_, {s.preview.Width, s.preview.Height});
  s.mask->MaskPreview(s.preview, r.x, r.y, r.w, r.h);
}

void TSelectMng::SelectPolygon(std::int32_t slot, std::span<const TPointI> points, std::int32_t mode) {
  if (!InUse(slot)) return;
  TSlot& s = SlotAt(slot);
  TBlockChannel shape;
  // The shape takes slot 0's mask size, which SetPaperSize keeps equal to every slot in use.
  shape.SetSize(SlotAt(0).mask->Width, SlotAt(0).mask->Height);
  RasterizePolygon(shape, points);
  // An empty slot may still hold tiles, so they are dropped before Add or Subtract read it.
  if (s.nothingSelected) s.mask->FreeTiles();
  TMaskCombine kind{};
  bool combine = true;
  switch (mode) {
    case static_cast<std::int32_t>(TSelectMode::New): kind = TMaskCombine::Copy; break;
    case static_cast<std::int32_t>(TSelectMode::Add): kind = TMaskCombine::Add; break;
    case static_cast<std::int32_t>(TSelectMode::Subtract): kind = TMaskCombine::Sub; break;
    case static_cast<std::int32_t>(TSelectMode::Intersect): kind = TMaskCombine::And; break;
    // An unknown mode leaves the mask as it was, but the slot is still marked as holding a
    // selection.
    default: combine = false; break;
  }
  if (combine) shape.CombineMask(*s.mask, kind, 0, 0, shape.Width, shape.Height, 0, 0);
  RefreshPreview(slot);
  s.nothingSelected = false;
}

void TSelectMng::SelectAll(std::int32_t slot) {
  if (!InUse(slot)) return;
  TSlot& s = SlotAt(slot);
  s.mask->FillMask(255, 0, 0, width_, height_);
  s.preview.Fill(0xFFFFFFFFu);
  s.nothingSelected = false;
}

void TSelectMng::ClearSelection(std::int32_t slot) {
  if (!InUse(slot)) return;
  TSlot& s = SlotAt(slot);
  s.nothingSelected = true;
  s.mask->FreeTiles();
  s.preview.Fill(0xFFFFFFFFu);
}

void TSelectMng::StoreSelection(std::int32_t slot) {
  // When the stack is full nothing is copied and the source keeps its selection.
  if (!InUse(slot) || slotTop_ + 1 >= MaxSlots) return;
  const std::int32_t top = slotTop_ + 1;
  SetUpSlot(top);
  TSlot& from = SlotAt(slot);
  TSlot& to = SlotAt(top);
  from.mask->CombineMask(*to.mask, TMaskCombine::Copy, 0, 0, width_, height_, 0, 0);
  TPX& preview = to.preview;
  preview.SetSize(from.preview.Width, from.preview.Height);
  from.preview.CopyRect(preview, ClipRect{from.preview.Width, from.preview.Height, 0, 0, 0, 0});
  to.nothingSelected = from.nothingSelected;
  slotTop_ = top;
  // The source is emptied only after its mask and preview have been copied to the new top slot.
  ClearSelection(slot);
  currentSlot_ = slot;
}

void TSelectMng::GrowSelection(std::int32_t slot) {
  if (!InUse(slot) || SlotAt(slot).nothingSelected) return;
  TSlot& s = SlotAt(slot);
  TBlockChannel grown;
  grown.SetSize(s.mask->Width, s.mask->Height);
  // The temporary holds the grown mask; SmoothStairs writes the final result back into the slot's
  // mask.
  s.mask->GrowMask(grown);
  SmoothStairs(grown, *s.mask);
  RefreshPreview(slot);
}

void TSelectMng::ShrinkSelection(std::int32_t slot) {
  if (!InUse(slot) || SlotAt(slot).nothingSelected) return;
  TSlot& s = SlotAt(slot);
  TBlockChannel shrunk;
  shrunk.SetSize(s.mask->Width, s.mask->Height);
  s.mask->ShrinkMask(shrunk);
  SmoothStairs(shrunk, *s.mask);
  RefreshPreview(slot);
}

void TSelectMng::InverseSelection(std::int32_t slot) {
  if (!InUse(slot) || SlotAt(slot).nothingSelected) return;
  TBlockChannel& mask = *SlotAt(slot).mask;
  // Ceiling division counts a partial tile at the right or bottom edge as a whole column or row.
  const std::int32_t cols = (mask.Width + TBlock::TileSize - 1) / TBlock::TileSize;
  const std::int32_t rows = (mask.Height + TBlock::TileSize - 1) / TBlock::TileSize;
  for (std::int32_t row = 0; row < rows; ++row)
    for (std::int32_t col = 0; col < cols; ++col) {
      TChannel* owned = mask.EditTileAt(col, row);
      // Tiles for which EditTileAt gives no pointer are left as they are.
      if (!owned) continue;
      TChannel& tile = *owned;
      for (std::int32_t y = 0; y < tile.Height; ++y) {
        std::uint8_t* p = tile.Row(y);
        for (std::int32_t x = 0; x < tile.Width; ++x) p[x] = static_cast<std::uint8_t>(255 - p[x]);
      }
    }
  // Inversion can leave tiles of a single value, which Compact can drop.
  mask.Compact();
  RefreshPreview(slot);
  SlotAt(slot).nothingSelected = false;
}

void TSelectMng::SetCurrentSlot(std::int32_t index) {
  if (InUse(index)) currentSlot_ = index;
}

TSelectionInfo TSelectMng::SelectionInfo() const {
  const TSlot& s = slots_[static_cast<std::size_t>(currentSlot_)];
  return {s.mask.get(), &s.preview, s.nothingSelected};
}

std::int64_t TSelectMng::MemoryBytes() const {
  std::int64_t total = 0;
  // Only the masks of slots in use are counted; previews are not included.
  for (std::int32_t s = 0; s <= slotTop_; ++s) total += slots_[static_cast<std::size_t>(s)].mask->MemoryBytes();
  return total;
}

bool TSelectMng::NothingSelected(std::int32_t slot) const {
  // A slot not in use reads as having nothing selected.
  return !InUse(slot) || slots_[static_cast<std::size_t>(slot)].nothingSelected;
}

const TPX* TSelectMng::Preview(std::int32_t slot) const {
  return InUse(slot) ? &slots_[static_cast<std::size_t>(slot)].preview : nullptr;
}

const TBlockChannel* TSelectMng::Mask(std::int32_t slot) const {
  return InUse(slot) ? slots_[static_cast<std::size_t>(slot)].mask.get() : nullptr;
}

}  // namespace vt
