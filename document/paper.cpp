/*
 * Holds one paper's pixels (the layer manager, the selection, the composite and a small preview)
 * and turns strokes, local commands and recorded events into changes to them. A stroke runs
 * BeginStroke, then StrokeTo for each point, then EndStroke: it paints a per-layer working image
 * and coverage mask, which EndStroke copies into the layer after taking an undo snapshot. Display
 * work is held back while display is deferred, and is gathered into dirty tiles while a display
 * batch is open, so EndDisplayBatch redraws them once. Pen and new-blur rebuilds can wait in
 * deferredRebuild_ until FlushDeferredRebuild runs them. Replayed events enter through ApplyEvent,
 * and local commands are recorded before Perform runs them, so both take the same path.
 */
#include "document/paper.h"

#include <algorithm>
#include <cmath>

#include "raster/dab.h"
#include "raster/freed_memory.h"

namespace vt {

namespace {

static_assert(TCoverage::SideLimit == TPaper::MaxSide, "a coverage box must be able to span any paper");

// Every size taken from an event or a caller passes through here, so 0 or a negative side becomes
// 1 and anything above MaxSide becomes MaxSide.
std::int32_t ClampSide(std::int32_t v) { return std::clamp(v, 1, TPaper::MaxSide); }

// Codes in these three ranges are ignored by ApplyEvent on a networked paper (NetMode 1); their
// arguments are still read there first, so the stream stays aligned on the next record.
bool IsOfflineOnly(std::uint16_t code) {
  return (code >= 0x0100 && code <= 0x0105) || (code >= 0x0200 && code <= 0x0206) ||
         (code >= 0x0210 && code <= 0x0213);
}

}  // namespace

// The same name a PaperNew event gives through Init.
TPaper::TPaper() : FileName("NONAME") {}

void TPaper::Init(const std::string& name, std::int32_t width, std::int32_t height) {
  width = ClampSide(width);
  height = ClampSide(height);
  FileName = name;
  // Checked before the manager is replaced below: only a paper that already had layers frees
  // memory worth handing back.
  const bool replaced = LayerManager != nullptr;
  Composite.SetSize(width, height);
  Composite.Fill(0xFFFFFFFFu);
  SizeDefaultPreview(width, height);
  LayerManager = std::make_unique<TLayerMng>(width, height);
  // The new manager takes the current defer setting, so a replay that started deferred keeps
  // skipping thumbnails after a PaperNew event.
  LayerManager->SetDeferThumbnails(deferDisplay_);
  Selection = std::make_unique<TSelectMng>(width, height);
  Ready = true;
  // The layers of a paper this one replaced are gone.
  if (replaced) ReturnFreedMemory();
}

void TPaper::SetDeferDisplay(bool defer) {
  // Display is about to resume, so the postponed pen or blur rebuild is done now and the working
  // copy is current when the composite is next drawn.
  if (!defer) FlushDeferredRebuild();
  deferDisplay_ = defer;
  if (LayerManager) LayerManager->SetDeferThumbnails(defer);
}

// Only the display buffers and the selection follow the new size; the callers resize the layers
// and the layer manager afterwards.
void TPaper::ResizeBuffers(std::int32_t width, std::int32_t height) {
  Composite.SetSize(width, height);
  Composite.Fill(0xFFFFFFu);
  SizeDefaultPreview(width, height);
  if (Selection) Selection->SetPaperSize(width, height);
}

void TPaper::SizeDefaultPreview(std::int32_t width, std::int32_t height) {
  // Until a preview window sizes it, the preview is the paper fitted into a small square:
  // each stroke segment refreshes the preview pixels it touches, and a preview of a few
  // pixels would average a box of hundreds of thousands of paper pixels for each of them.
  const std::int32_t side = std::max(width, height);
  // Ceiling division: a side of 2.5 times DefaultPreviewSide gives a scale of 3. Each dimension is
  // floored and kept at least 1, so a 1-pixel-wide paper still has a preview.
  const std::int32_t scale = std::max<std::int32_t>(1, (side + DefaultPreviewSide - 1) / DefaultPreviewSide);
  PreviewImage.SetSize(std::max(1, width / scale), std::max(1, height / scale));
  PreviewImage.Fill(0xFFFFFFu);
}

// ---- Strokes ----------------------------------------------------------------------------

void TPaper::BeginStroke(TStroke& stroke, float /*pressure*/, float x, float y) {
  const std::int32_t l = stroke.Layer();
  if (!ValidLayer(l)) return;
  TLayer& layer = LayerManager->LayerAt(l);
  // The slot stays locked until EndStroke; EndDisplayBatch shows the working copy of every layer
  // whose slot is locked instead of the layer itself.
  LayerManager->Flow.Acquire(l, layer.Block());
  LayerManager->Flow.SetLock(l, true);
  // Every stroke starts at zero pressure: the history is filled with the start point
  // at pressure 0, so the stroke tapers in.
  stroke.StartStroke(layer.Block(), layer.Mode, x, y);
}

void TPaper::StrokeTo(TStroke& stroke, float pressure, float x, float y) {
  const std::int32_t l = stroke.Layer();
  if (!ValidLayer(l)) return;
  stroke.AddPoint(x, y, pressure);
  // Only the new segment is painted, and only its rectangle (converted from origin and size to
  // edges) is recomposited.
  stroke.RenderSegment(LayerManager->WorkImage(l), LayerManager->WorkMask(l),
                       LayerManager->LayerAt(l).Block());
  const TIntRect r = stroke.SegmentRect();
  RecompositeStroke(stroke, r.x, r.y, r.x + r.w, r.y + r.h);
}

TIntRect TPaper::EndStroke(TStroke& stroke) {
  const std::int32_t l = stroke.Layer();
  if (!ValidLayer(l)) return {};
  TLayer& layer = LayerManager->LayerAt(l);
  const TIntRect r = stroke.StrokeRect();
  // Taken before the working copy is written back: the layer itself is untouched during the
  // stroke, so the snapshot holds the pixels from before it.
  layer.SnapshotRect(r.x, r.y, r.w, r.h);
  if (deferredRebuild_.pending) {
    // The working copy is only current once the rebuild is flushed; that rebuild covers exactly
    // the mask's live tiles, so copying only those tiles is enough.
    FlushDeferredRebuild();
    // The copy differs from the layer only where the mask has tiles.
    const TBlockChannel& mask = LayerManager->WorkMask(l);
    mask.ForEachLiveTile([&](std::int32_t tx, std::int32_t ty) {
      const TIntRect t = Intersect(r, {tx, ty, TBlock::TileSize, TBlock::TileSize});
      if (t.w > 0 && t.h > 0)
        LayerManager->WorkImage(l).CopyBlockRect(layer.Block(), t.x, t.y, t.w, t.h, t.x, t.y);
    });
  } else {
    LayerManager->WorkImage(l).CopyBlockRect(layer.Block(), r.x, r.y, r.w, r.h, r.x, r.y);
  }
  // Every dab of the stroke lies inside its rectangle, so the whole mask is cleared.
  LayerManager->WorkMask(l).FreeTiles();
  stroke.ForgetEdge();
  // The layer leaves the working set that EndDisplayBatch composites from working copies.
  LayerManager->Flow.SetLock(l, false);
  layer.UpdateThumbnail(r.x, r.y, r.w, r.h);
  // Other members' strokes may have changed the composite meanwhile.
  if (NetMode == 1) RecompositeStroke(stroke, r.x, r.y, r.x + r.w, r.y + r.h);
  // The whole stroke's rectangle; a stroke on an invalid layer returns an empty one.
  return r;
}

void TPaper::DrawLine(TStroke& stroke, float x0, float y0, float x1, float y1) {
  const std::int32_t l = stroke.Layer();
  if (!ValidLayer(l)) return;
  // A straight line is a whole stroke in one call: begin at the start point, render to the end
  // point, show the segment, end. The pressure argument is ignored by BeginStroke.
  BeginStroke(stroke, 1.0f, x0, y0);
  stroke.RenderLine(LayerManager->WorkImage(l), LayerManager->WorkMask(l), LayerManager->LayerAt(l).Block(),
                    x1, y1);
  const TIntRect r = stroke.SegmentRect();
  RecompositeStroke(stroke, r.x, r.y, r.x + r.w, r.y + r.h);
  EndStroke(stroke);
}

// ---- Compositing ------------------------------------------------------------------------

void TPaper::RecompositeStroke(TStroke& stroke, std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
  // Clipping to the paper: left -5 and right 10 on a paper 100 wide become 0 and 10, so w is 10; a
  // rectangle wholly off the paper is dropped.
  if (right < 0 || bottom < 0 || left > Width() || top > Height()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, Width());
  bottom = std::min(bottom, Height());
  const std::int32_t w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  const std::int32_t l = stroke.Layer();
  if (!ValidLayer(l)) return;
  // The pen and the new blur paint only coverage; their working copy is rebuilt from the
  // layer through the mask. The other kinds paint the working copy directly.
  const TBrushKind kind = stroke.Kind();
  if (kind == TBrushKind::Pen || kind == TBrushKind::NewBlur) {
    // Only an offline paper (NetMode 0) postpones the rebuild. Later, the rebuild works from the
    // mask's live tiles, so the rectangle is needed only to mark the open batch.
    if ((deferDisplay_ || batch_.open) && NetMode == 0) {
      deferredRebuild_ = {true, l, kind, stroke.Colour()};
      if (batch_.open) BatchDirty(left, top, w, h);
      return;
    }
    // Any rebuild left pending is done first, so the working copy is whole before this rectangle
    // is composited.
    FlushDeferredRebuild();
    RebuildWorkingCopy(l, kind, stroke.Colour(), left, top, w, h);
  }
  // With a batch open, BatchDirty marks the tiles and returns true, and the drawing waits for
  // EndDisplayBatch.
  if (deferDisplay_ || BatchDirty(left, top, w, h)) return;
  // The last argument is the set of layers shown from their working copies, as EndDisplayBatch
  // builds it; here that is the stroke's layer alone.
  LayerManager->CompositeRect(Composite, {left, top, w, h}, 1u << l);
  UpdatePreviewRect(left, top, w, h);
  PaintRect(left, top, w, h);
}

void TPaper::RebuildWorkingCopy(std::int32_t l, TBrushKind kind, std::uint32_t colour, std::int32_t x,
                                std::int32_t y, std::int32_t w, std::int32_t h) {
  const TIntRect r = Intersect({x, y, w, h}, {0, 0, Width(), Height()});
  if (r.w <= 0 || r.h <= 0 || !ValidLayer(l)) return;
  const TBlockImage& layerBlock = LayerManager->LayerAt(l).Block();
  TBlockImage& work = LayerManager->WorkImage(l);
  const TBlockChannel& mask = LayerManager->WorkMask(l);
  // Pen: the layer is copied into the working image, then the colour, with its top byte forced to
  // 0xFF, is laid through the coverage mask over it.
  if (kind == TBrushKind::Pen) {
    layerBlock.CopyBlockRect(work, r.x, r.y, r.w, r.h, r.x, r.y);
    work.MaskFill(mask, colour | 0xFF000000u, r.x, r.y, r.w, r.h);
  } else {
    // New blur: the layer is blurred into the working image through the same mask.
    BlurThroughMask(layerBlock, work, mask, nullptr, r.x, r.y, r.w, r.h);
  }
}

void TPaper::FlushDeferredRebuild() {
  if (!deferredRebuild_.pending) return;
  // Cleared before the rebuild, and the copy d is read from then on; a record for a layer that no
  // longer exists is dropped.
  deferredRebuild_.pending = false;
  const TDeferredRebuild d = deferredRebuild_;
  if (!ValidLayer(d.layer)) return;
  LayerManager->WorkMask(d.layer).ForEachLiveTile([&](std::int32_t x, std::int32_t y) {
    // Whole tiles are passed; RebuildWorkingCopy clips the tiles at the paper's edge.
    RebuildWorkingCopy(d.layer, d.kind, d.colour, x, y, TBlock::TileSize, TBlock::TileSize);
  });
}

void TPaper::BeginDisplayBatch() {
  // Calls do not nest: a second Begin is ignored, and the first EndDisplayBatch closes the batch.
  if (batch_.open) return;
  batch_.open = true;
  batch_.all = false;
  std::fill(batch_.tiles.begin(), batch_.tiles.end(), std::uint8_t{0});
}

bool TPaper::BatchDirty(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (!batch_.open) return false;
  const TIntRect r = Intersect({x, y, w, h}, {0, 0, Width(), Height()});
  // True even when nothing is marked (the rectangle is off the paper, or the whole paper is
  // already due), so the caller draws nothing now.
  if (r.w <= 0 || r.h <= 0 || batch_.all) return true;
  constexpr std::int32_t t = TBlock::TileSize, g = TDisplayBatch::Grid;
  // Last tile column and row touched, kept inside the grid. With tiles of side t, x = t-1 and w =
  // 2 cover columns 0 and 1.
  const std::int32_t c1 = std::min((r.x + r.w - 1) / t, g - 1), r1 = std::min((r.y + r.h - 1) / t, g - 1);
  for (std::int32_t row = r.y / t; row <= r1; ++row)
    for (std::int32_t col = r.x / t; col <= c1; ++col) batch_.tiles[static_cast<std::size_t>(row * g + col)] = 1;
  return true;
}

void TPaper::EndDisplayBatch() {
  if (!batch_.open) return;
  batch_.open = false;
  // Closed before anything else, so AfterPaperChange below does a full redraw instead of setting
  // batch_.all again. While display is deferred the marks are not drawn, and the next
  // BeginDisplayBatch clears them.
  if (deferDisplay_ || !LayerManager) return;
  // The open strokes' working copies are rebuilt first: the composite shows them in
  // place of their layers, as each segment would have.
  FlushDeferredRebuild();
  if (batch_.all) {
    AfterPaperChange();
    return;
  }
  std::uint32_t working = 0;
  // Layers with a stroke still open are composited from their working copies, matching what
  // RecompositeStroke would have shown for each segment.
  for (std::int32_t slot = 0; slot < LayerManager->Flow.SlotCount(); ++slot)
    if (LayerManager->Flow.SlotLocked(slot) && ValidLayer(LayerManager->Flow.SlotLayer(slot)))
      working |= 1u << LayerManager->Flow.SlotLayer(slot);
  constexpr std::int32_t t = TBlock::TileSize, g = TDisplayBatch::Grid;
  // Each row of tiles in runs of changed tiles.
  std::vector<TIntRect> runs;
  // The scan stops at the grid's edge or the paper's, whichever comes first.
  for (std::int32_t row = 0; row < g && row * t < Height(); ++row) {
    for (std::int32_t col = 0; col < g && col * t < Width();) {
      if (!batch_.tiles[static_cast<std::size_t>(row * g + col)]) {
        ++col;
        continue;
      }
      std::int32_t end = col;
      while (end < g && batch_.tiles[static_cast<std::size_t>(row * g + end)]) ++end;
      const TIntRect r = Intersect({col * t, row * t, (end - col) * t, t}, {0, 0, Width(), Height()});
      if (r.w > 0 && r.h > 0) runs.push_back(r);
      col = end;
    }
  }
  // The whole composite first: a preview pixel averages paper pixels on both sides of a
  // tile edge, and must not read a neighbouring run that is still stale. The preview pixels
  // whose boxes reach into a run from outside it are refreshed as well.
  for (const TIntRect& r : runs) LayerManager->CompositeRect(Composite, r, working);
  for (const TIntRect& run : runs) {
    // Each run is grown by one pixel on every side, clipped to the paper.
    const TIntRect r = Intersect({run.x - 1, run.y - 1, run.w + 2, run.h + 2}, {0, 0, Width(), Height()});
    UpdatePreviewRect(r.x, r.y, r.w, r.h);
  }
  // The window is painted last, after the composite and the preview are both current.
  for (const TIntRect& r : runs) PaintRect(r.x, r.y, r.w, r.h);
}

void TPaper::RecompositeAll() {
  // Neither the defer setting nor a batch is checked here, and the preview and window are left as
  // they are; callers that need them use AfterPaperChange.
  if (!LayerManager) return;
  LayerManager->CompositeRect(Composite, {0, 0, Width(), Height()});
}

void TPaper::RecompositeRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (!LayerManager || deferDisplay_) return;
  const std::int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  // The sum is done in 64 bits, so an x plus w near the int32 limit cannot wrap before the clamp.
  const std::int32_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, Width());
  const std::int32_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, Height());
  if (x1 <= x0 || y1 <= y0) return;
  LayerManager->CompositeRect(Composite, {x0, y0, x1 - x0, y1 - y0});
}

void TPaper::RecompositeShifted(std::int32_t layer, std::int32_t dx, std::int32_t dy) {
  if (!LayerManager) return;
  TLayerMng& m = *LayerManager;
  // A full rebuild from the background, with its top byte forced to 0xFF, then each visible layer
  // from index 0 up to TopIndex; only the given layer is displaced by dx, dy.
  Composite.Fill(m.BackColor | 0xFF000000u);
  for (std::int32_t i = 0; i <= m.TopIndex; ++i) {
    const TLayer& l = m.LayerAt(i);
    if (!l.Visible) continue;
    const std::int32_t ox = i == layer ? dx : 0, oy = i == layer ? dy : 0;
    const TBlockImage& b = l.Block();
    // Modes 0, 1 and 2 multiply, add or subtract onto the composite; any other mode is left out.
    switch (l.Mode) {
      case 0:
        b.MultiplyOnto(Composite, l.Opacity, 0, 0, Width(), Height(), ox, oy);
        break;
      case 1:
        b.AddOnto(Composite, l.Opacity, 0, 0, Width(), Height(), ox, oy);
        break;
      case 2:
        b.SubOnto(Composite, l.Opacity, 0, 0, Width(), Height(), ox, oy);
        break;
      default:
        break;
    }
  }
}

void TPaper::UpdatePreview() { UpdatePreviewRect(0, 0, Width(), Height()); }

void TPaper::UpdatePreviewRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (deferDisplay_ || Width() <= 0 || Height() <= 0) return;
  const float sx = static_cast<float>(PreviewImage.Width) / static_cast<float>(Width());
  const float sy = static_cast<float>(PreviewImage.Height) / static_cast<float>(Height());
  // Paper coordinates are scaled into preview coordinates and truncated, with one extra pixel so a
  // partly covered preview pixel is included. A paper 1000 wide with a preview 250 wide gives x =
  // 10, w = 3 as px = 2, pw = 1.
  const auto px = static_cast<std::int32_t>(static_cast<double>(x) * sx);
  const auto py = static_cast<std::int32_t>(static_cast<double>(y) * sy);
  const auto pw = static_cast<std::int32_t>(static_cast<double>(w) * sx) + 1;
  const auto ph = static_cast<std::int32_t>(static_cast<double>(h) * sy) + 1;
  Composite.ShrinkBoxRect(PreviewImage, px, py, pw, ph);
}

void TPaper::PaintRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (sink_ && !deferDisplay_) sink_->PaintRect(x, y, w, h);
}

void TPaper::PaintWindow() {
  if (sink_ && !deferDisplay_) sink_->PaintWindow();
}

void TPaper::ShowRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // Either marks the open batch, or recomposites, refreshes the preview and paints the rectangle
  // at once.
  if (BatchDirty(x, y, w, h)) return;
  RecompositeRect(x, y, w, h);
  UpdatePreviewRect(x, y, w, h);
  PaintRect(x, y, w, h);
}

void TPaper::AfterPaperChange() {
  // With a batch open, only the whole paper is marked, and EndDisplayBatch does the full redraw.
  if (deferDisplay_) return;
  if (batch_.open) {
    batch_.all = true;
    return;
  }
  RecompositeAll();
  UpdatePreview();
  PaintWindow();
}

// ---- Events -----------------------------------------------------------------------------

TApplyResult TPaper::ApplyEvent(TEventPacket& stream, TStroke& stroke) {
  TApplyResult result;
  // Inside a stroke, each call applies one point, and the point flagged as last ends the stroke.
  if (stream.InStroke()) {
    bool last = false;
    const TEventPoint p = stream.ReadStrokePoint(last);
    StrokeTo(stroke, p.pressure, static_cast<float>(p.x), static_cast<float>(p.y));
    if (last) EndStroke(stroke);
    return result;
  }
  const TRecordSpan span = stream.PeekRecord();
  // Only PeekRecord has run, so nothing is read from the stream and the result keeps its defaults.
  if (span.check == TRecordCheck::Incomplete) return result;

  const std::uint16_t code = stream.ReadCode();
  result.kind = code;
  result.kindRead = true;
  result.needsRefresh = true;
  // An unknown record, EndOfEvents or PaperNewAlt stops the replay: continues goes false and
  // nothing is performed.
  const bool ends = span.check == TRecordCheck::Unknown ||
                    code == static_cast<std::uint16_t>(TEventKind::EndOfEvents) ||
                    code == static_cast<std::uint16_t>(TEventKind::PaperNewAlt);
  if (ends) {
    result.continues = false;
    return result;
  }
  // Stroke records draw their own rectangles through the stroke methods, so no refresh is asked
  // for.
  if (IsStrokeCode(code)) {
    TStrokeParams params;
    TEventPoint first;
    stream.ReadStrokeBegin(params, first);
    stroke.SetKind(static_cast<std::int32_t>(code));
    TEventPacket::ApplyParams(params, stroke);
    BeginStroke(stroke, first.pressure, static_cast<float>(first.x), static_cast<float>(first.y));
    // A record without further points is a stroke that begins and ends at its first point.
    if (!stream.InStroke()) EndStroke(stroke);
    result.needsRefresh = false;
    return result;
  }
  const TEventArgs args = stream.ReadArgs(code);
  if (NetMode == 1 && IsOfflineOnly(code)) {
    result.needsRefresh = false;
    return result;
  }
  // Perform returns true when it has shown its change itself, or when there is nothing to show.
  if (Perform(code, args, stroke)) result.needsRefresh = false;
  return result;
}

// Returns false when the caller must redraw the whole paper: PaperNew, a missing layer manager,
// most layer and paper operations, and unknown codes, which change nothing.
bool TPaper::Perform(std::uint16_t code, const TEventArgs& a, TStroke& stroke) {
  const auto kind = static_cast<TEventKind>(code);
  if (kind == TEventKind::PaperNew) {
    Init("NONAME", a.w, a.h);
    return false;
  }
  if (!LayerManager) return false;
  TLayerMng& m = *LayerManager;
  switch (kind) {
    case TEventKind::LayerNew:
      // Only indices up to 3 are accepted for a new layer.
      if (a.layer <= 3) m.AddLayer(a.layer);
      break;
    case TEventKind::LayerDelete:
      m.DeleteLayer(a.layer);
      break;
    case TEventKind::LayerCombineVisible:
      m.MergeVisible();
      break;
    case TEventKind::LayerDuplicate:
      m.DuplicateLayer(a.layer);
      break;
    case TEventKind::LayerMove:
      m.MoveLayer(a.layer, a.value);
      break;
    case TEventKind::LayerMergeDown:
      m.MergeDown(a.layer);
      break;
    case TEventKind::LayerUndo: {
      const TIntRect r = m.Undo(a.layer);
      if (r.w > 0 && r.h > 0) ShowRect(r.x, r.y, r.w, r.h);
      return true;
    }
    case TEventKind::LayerSelect:
      // On a networked paper the record only takes the layer's flow slot; the active layer stays
      // the local user's own choice.
      if (NetMode == 1) {
        if (m.InRange(a.layer)) m.Flow.Acquire(a.layer, m.LayerAt(a.layer).Block());
      } else {
        m.SetActive(a.layer);
      }
      return true;
    case TEventKind::LayerVisible:
      m.SetVisible(a.layer, a.value != 0);
      break;
    case TEventKind::LayerOpacity:
      m.SetOpacity(a.layer, a.value);
      break;
    case TEventKind::LayerType:
      if (a.value <= 3) m.SetMode(a.layer, a.value);
      break;
    case TEventKind::LayerSolo:
      m.ToggleSolo(a.layer);
      break;
    case TEventKind::LayerFlipVertical:
      // Whole-layer transforms snapshot the full layer first, so one undo restores it.
      m.SnapshotAll(a.layer);
      m.FlipVertical(a.layer);
      break;
    case TEventKind::LayerFlipHorizontal:
      m.SnapshotAll(a.layer);
      m.FlipHorizontal(a.layer);
      break;
    case TEventKind::LayerRotate180:
      m.SnapshotAll(a.layer);
      m.Rotate180(a.layer);
      break;
    case TEventKind::LayerNegative:
      m.SnapshotAll(a.layer);
      m.Invert(a.layer);
      break;
    case TEventKind::SelectionClear:
      m.SnapshotAll(a.layer);
      m.ClearLayer(a.layer);
      break;
    case TEventKind::SelectionFill:
      // The whole layer: the record carries no selection, so the local one (another
      // member's, or none in a replay) must not decide what it covers.
      m.SnapshotAll(a.layer);
      m.FillSelection(TSelectionInfo{}, a.layer, a.colour);
      break;
    case TEventKind::SelectionClearMask:
    case TEventKind::SelectionFillMask: {
      if (!m.InRange(a.layer)) return true;
      TBlockChannel mask;
      mask.SetSize(Width(), Height());
      TIntRect r;
      // A malformed coverage changes nothing, not even the undo ring.
      if (!a.coverage.Decode({a.x, a.y, a.w, a.h}, mask, r)) return true;
      // The snapshot is taken even when the decoded box is empty; only the fill is skipped then.
      m.SnapshotRect(a.layer, r.x, r.y, r.w, r.h);
      if (r.w <= 0 || r.h <= 0) return true;
      const std::uint32_t colour =
          kind == TEventKind::SelectionFillMask ? a.colour : m.LayerAt(a.layer).Block().BackColor;
      m.FillSelection({&mask, nullptr, false}, a.layer, colour);
      ShowRect(r.x, r.y, r.w, r.h);
      return true;
    }
    case TEventKind::LayerOffset:
      m.SnapshotAll(a.layer);
      m.Offset(a.layer, a.x, a.y);
      break;
    case TEventKind::RectClear:
    case TEventKind::RectFill: {
      if (!m.InRange(a.layer)) return true;
      // Negative sizes become 0, so the snapshot, the change and the redraw all cover nothing.
      const std::int32_t w = std::max(a.w, 0), h = std::max(a.h, 0);
      m.SnapshotRect(a.layer, a.x, a.y, w, h);
      if (kind == TEventKind::RectClear)
        m.ClearRect(a.layer, a.x, a.y, w, h);
      else
        m.FillRect(a.layer, a.x, a.y, w, h, a.colour);
      ShowRect(a.x, a.y, w, h);
      return true;
    }
    case TEventKind::PolygonClear:
    case TEventKind::PolygonFill: {
      if (!m.InRange(a.layer) || a.points.empty()) return true;
      const TIntRect box = PointListBounds(a.points);
      m.SnapshotRect(a.layer, box.x, box.y, box.w, box.h);
      if (kind == TEventKind::PolygonClear)
        m.ClearPolygon(a.layer, a.points);
      else
        m.FillPolygon(a.layer, a.points, a.colour);
      ShowRect(box.x, box.y, box.w, box.h);
      return true;
    }
    case TEventKind::StraightLine:
      // For this event w and h carry the line's end point, not a size.
      stroke.SetKind(static_cast<std::int32_t>(a.brushKind));
      TEventPacket::ApplyParams(a.params, stroke);
      DrawLine(stroke, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.w),
               static_cast<float>(a.h));
      return true;
    case TEventKind::PaperColour:
      m.SetBackColor(a.colour);
      break;
    case TEventKind::PaperResize:
      // The value is the anchor cell that ResizeCanvas reads.
      ResizeCanvas(a.w, a.h, a.value);
      break;
    case TEventKind::PaperResolution:
      ScaleImage(a.w, a.h);
      break;
    case TEventKind::ImageRotateRight:
      Rotate90(true);
      break;
    case TEventKind::ImageRotateLeft:
      Rotate90(false);
      break;
    case TEventKind::UndoClearAll:
      m.ResetAllUndo();
      break;
    case TEventKind::UndoClearLayer:
      m.ResetUndo(a.layer);
      break;
    case TEventKind::VisibleFlipVertical:
      m.FlipAllVertical();
      break;
    case TEventKind::VisibleFlipHorizontal:
      m.FlipAllHorizontal();
      break;
    case TEventKind::VisibleRotate180:
      m.Rotate180All();
      break;
    case TEventKind::VisibleNegative:
      m.InvertAll();
      break;
    default:
      break;
  }
  return false;
}

void TPaper::Command(TEventPacket& recorder, TStroke& stroke, TEventKind kind, const TEventArgs& args) {
  const auto code = static_cast<std::uint16_t>(kind);
  // Recorded first, then performed from the same arguments, so this copy matches what a replay
  // does with the record.
  recorder.RecordArgs(code, args);
  if (!Perform(code, args, stroke)) AfterPaperChange();
}

void TPaper::PaperCommand(TEventPacket& recorder, TStroke& stroke, TEventKind kind, const TEventArgs& args) {
  const auto code = static_cast<std::uint16_t>(kind);
  recorder.RecordArgs(code, args);
  Perform(code, args, stroke);
  // Every paper transform is followed by a recorded UndoClearAll and the same reset here, so a
  // replay clears the undo rings at the same point in the history.
  recorder.RecordBare(TEventKind::UndoClearAll);
  if (LayerManager) LayerManager->ResetAllUndo();
  AfterPaperChange();
}

void TPaper::SelectionCommand(TEventPacket& recorder, TStroke& stroke, bool fill, std::int32_t layer,
                              std::uint32_t colour) {
  // Ignored while a stroke is being recorded, or for a layer that does not exist. The colour is
  // kept to its low 24 bits.
  if (recorder.InStroke() || !ValidLayer(layer)) return;
  TEventArgs args;
  args.layer = static_cast<std::uint8_t>(layer);
  args.colour = colour & 0xFFFFFFu;
  const TSelectionInfo selection = Selection ? Selection->SelectionInfo() : TSelectionInfo{};
  // With no selection, the whole-layer event is recorded.
  if (selection.NothingSelected || selection.Mask == nullptr) {
    Command(recorder, stroke, fill ? TEventKind::SelectionFill : TEventKind::SelectionClear, args);
    return;
  }
  // Performed from the coverage as recorded, so this copy changes what a replay changes.
  args.coverage = TCoverage::Encode(*selection.Mask, Width(), Height());
  // The record's box is the encoded coverage's own box, which Perform passes to Decode.
  args.x = args.coverage.x;
  args.y = args.coverage.y;
  args.w = args.coverage.w;
  args.h = args.coverage.h;
  Command(recorder, stroke, fill ? TEventKind::SelectionFillMask : TEventKind::SelectionClearMask, args);
}

void TPaper::UndoCommand(TEventPacket& recorder, TStroke& stroke, std::int32_t layer) {
  if (recorder.InStroke()) return;
  TEventArgs args;
  args.layer = static_cast<std::uint8_t>(layer);
  // Perform shows the undone rectangle itself, so no further refresh is needed.
  recorder.RecordLayerOp(TEventKind::LayerUndo, args.layer);
  Perform(static_cast<std::uint16_t>(TEventKind::LayerUndo), args, stroke);
}

// ---- Paper transforms -------------------------------------------------------------------

void TPaper::ResizeCanvas(std::int32_t width, std::int32_t height, std::int32_t anchor) {
  if (!LayerManager) return;
  width = ClampSide(width);
  height = ClampSide(height);
  const std::int32_t oldW = Width(), oldH = Height();
  // Anchors 0 to 8 form a 3 by 3 grid: anchor % 3 picks left, centre or right, and anchor / 3
  // picks top, middle or bottom. Any other value becomes 0.
  if (anchor < 0 || anchor > 8) anchor = 0;
  const auto offset = [](std::int32_t place, std::int32_t now, std::int32_t old) {
    return place == 0 ? 0 : place == 1 ? now / 2 - old / 2 : now - old;
  };
  // Old width 100, new 60, anchor 4: ox = 30 - 50 = -20, so sx = 20, dx = 0 and cw = min(80, 60) =
  // 60; the middle of the old paper survives.
  const std::int32_t ox = offset(anchor % 3, width, oldW), oy = offset(anchor / 3, height, oldH);
  // The part of the old paper that lands on the new one.
  const std::int32_t sx = std::max(0, -ox), sy = std::max(0, -oy);
  const std::int32_t dx = std::max(0, ox), dy = std::max(0, oy);
  const std::int32_t cw = std::min(oldW - sx, width - dx), ch = std::min(oldH - sy, height - dy);

  ResizeBuffers(width, height);
  TLayerMng& m = *LayerManager;
  m.SetPaperSize(width, height);
  for (std::int32_t i = 0; i <= m.TopIndex; ++i) {
    TLayer& layer = m.LayerAt(i);
    TBlockImage old;
    old.SetSize(oldW, oldH);
    // The layer's pixels are cloned before the layer is resized, then copied back at their new
    // place.
    layer.Block().CloneTo(old);
    layer.SetSize(width, height);
    if (cw > 0 && ch > 0) old.CopyBlockRect(layer.Block(), sx, sy, cw, ch, dx, dy);
    layer.Block().Compact();
    layer.UpdateThumbnail();
  }
  // Flow slots are reset and the active layer set again after every layer has its new size.
  m.Flow.Reset();
  m.SetActive(m.ActiveIndex);
  // A smaller paper leaves the tiles of the larger one free; they go back to the system.
  if (std::int64_t{width} * height < std::int64_t{oldW} * oldH) ReturnFreedMemory();
}

void TPaper::ScaleImage(std::int32_t width, std::int32_t height) {
  if (!LayerManager) return;
  width = ClampSide(width);
  height = ClampSide(height);
  const std::int32_t oldW = Width(), oldH = Height();
  ResizeBuffers(width, height);
  TLayerMng& m = *LayerManager;
  m.SetPaperSize(width, height);
  TPX source, scaled;
  source.SetSize(oldW, oldH);
  scaled.SetSize(width, height);
  for (std::int32_t i = 0; i <= m.TopIndex; ++i) {
    TLayer& layer = m.LayerAt(i);
    // The layer's back colour goes in first, so pixels the copy leaves untouched read as
    // background rather than leftovers from the previous layer.
    source.Fill(layer.Block().BackColor);
    layer.Block().CopyToImage(source, 0, 0, oldW, oldH, 0, 0);
    // Sixteen samples per target pixel: a plain copy at 1:1, an average when shrinking.
    source.Shrink4x4(scaled);
    layer.SetSize(width, height);
    layer.Block().LoadFromImage(scaled);
    layer.Block().Compact();
    layer.UpdateThumbnail();
  }
  m.Flow.Reset();
  m.SetActive(m.ActiveIndex);
  if (std::int64_t{width} * height < std::int64_t{oldW} * oldH) ReturnFreedMemory();
}

void TPaper::Rotate90(bool clockwise) {
  if (!LayerManager) return;
  const std::int32_t oldW = Width(), oldH = Height();
  // Width and height swap; the area is unchanged, so no memory is returned.
  ResizeBuffers(oldH, oldW);
  TLayerMng& m = *LayerManager;
  m.SetPaperSize(oldH, oldW);
  TPX source, turned;
  source.SetSize(oldW, oldH);
  turned.SetSize(oldH, oldW);
  for (std::int32_t i = 0; i <= m.TopIndex; ++i) {
    TLayer& layer = m.LayerAt(i);
    source.Fill(layer.Block().BackColor);
    layer.Block().CopyToImage(source, 0, 0, oldW, oldH, 0, 0);
    if (clockwise)
      source.RotateCW(turned);
    else
      source.RotateCCW(turned);
    layer.SetSize(oldH, oldW);
    layer.Block().LoadFromImage(turned);
    layer.Block().Compact();
    layer.UpdateThumbnail();
  }
  m.Flow.Reset();
  m.SetActive(m.ActiveIndex);
}

// ---- Status -----------------------------------------------------------------------------

std::int64_t TPaper::MemoryUsage() const { return MemoryFigures().total; }

TPaper::TMemoryFigures TPaper::MemoryFigures() const {
  // Counting tiles reads every layer's and undo slot's tile table, so each is read once.
  TMemoryFigures f;
  if (LayerManager) {
    f.layers = LayerManager->PaperBytes();
    f.undo = LayerManager->PaperUndoBytes();
  }
  f.total = f.layers + f.undo;
  if (Selection) f.total += Selection->MemoryBytes();
  // Four bytes per pixel for the composite and the view buffer.
  f.total += 4 * (static_cast<std::int64_t>(Composite.Width) * Composite.Height +
                  static_cast<std::int64_t>(ViewBuffer.Width) * ViewBuffer.Height);
  return f;
}

std::string TPaper::CaptionText() const {
  // An offline paper named a.png of 800 by 600 gives `<OFFLINE>  "a.png" 800*600 : ` followed by
  // the zoom text.
  std::string s = NetMode == 0 ? "<OFFLINE> " : NetMode == 1 ? "<NETWORKING> " : "";
  s += " \"" + FileName + "\" ";
  s += std::to_string(Width()) + "*" + std::to_string(Height());
  s += " : ";
  s += Display.ZoomText();
  return s;
}

}  // namespace vt
