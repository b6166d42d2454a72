#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/event_packet.h"
#include "brush/stroke.h"
#include "document/display.h"
#include "document/paint_sink.h"
#include "layers/layer_mng.h"
#include "layers/select_mng.h"
#include "raster/px.h"

namespace vt {

// What one step of ApplyEvent did.
struct TApplyResult {
  bool continues = true;   // false: the stream ended (terminator or unknown kind)
  std::uint16_t kind = 0;  // the kind word read, when one was read
  bool kindRead = false;
  bool needsRefresh = false;  // the caller should recomposite and repaint everything
};

// The document: layers, selection, view state and the images the window shows. Every
// change of picture content arrives as live strokes from the local user or as events
// from a stream; after each change the paper recomposites the affected rectangle,
// refreshes its preview and paints through its sink.
class TPaper {
 public:
  // The program's limit for either side of a paper. Sizes arriving in events (also after
  // a replay scale) are clamped to 1..MaxSide, so no stream can build a paper the tiled
  // storage cannot hold.
  static constexpr std::int32_t MaxSide = 5000;

  TPaper();
  TPaper(const TPaper&) = delete;
  TPaper& operator=(const TPaper&) = delete;

  void Init(const std::string& name, std::int32_t width, std::int32_t height);
  void ResizeBuffers(std::int32_t width, std::int32_t height);
  // Gives the preview its size for a paper of that size when no preview window chose one.
  void SizeDefaultPreview(std::int32_t width, std::int32_t height);
  std::int32_t Width() const { return Composite.Width; }
  std::int32_t Height() const { return Composite.Height; }

  // Live strokes; coordinates are paper pixels, pressure 0..1. A stroke whose target
  // layer is not in the stack is ignored.
  void BeginStroke(TStroke& stroke, float pressure, float x, float y);
  void StrokeTo(TStroke& stroke, float pressure, float x, float y);
  // Commits the stroke into its layer (after saving the rectangle for undo) and returns
  // the changed rectangle.
  TIntRect EndStroke(TStroke& stroke);
  void DrawLine(TStroke& stroke, float x0, float y0, float x1, float y1);

  // One step of an event stream: one stroke point, or one whole record once all of its
  // bytes have arrived.
  TApplyResult ApplyEvent(TEventPacket& stream, TStroke& stroke);

  // Local changes other than strokes: the record is appended to the recorder, then
  // performed by the same call a replay of it makes.
  void Command(TEventPacket& recorder, TStroke& stroke, TEventKind kind, const TEventArgs& args);
  // A paper-wide command (the Visible* filters, quarter turns, resize, resolution): as
  // Command, then UndoClearAll is recorded and the undo rings dropped, since they no
  // longer match the pixels.
  void PaperCommand(TEventPacket& recorder, TStroke& stroke, TEventKind kind, const TEventArgs& args);
  // Delete (fill false) and Insert (fill true, the colour) on a layer. With nothing
  // selected this is SelectionClear or SelectionFill on the whole layer; otherwise the
  // current selection's coverage is recorded in SelectionClearMask or SelectionFillMask
  // and performed from the record, so replays and peers change exactly these pixels.
  // Nothing while the recorder is inside a stroke or for a layer outside the stack.
  void SelectionCommand(TEventPacket& recorder, TStroke& stroke, bool fill, std::int32_t layer,
                        std::uint32_t colour);
  // Undo on a layer; nothing while the recorder is inside a stroke. An empty ring is still
  // recorded and replays as nothing.
  void UndoCommand(TEventPacket& recorder, TStroke& stroke, std::int32_t layer);

  void RecompositeAll();
  void RecompositeRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  // The whole picture with one layer shown displaced (the move tool's drag).
  void RecompositeShifted(std::int32_t layer, std::int32_t dx, std::int32_t dy);
  // Refreshes the stroke's working copy over the rectangle (bounds, right and bottom
  // exclusive) and recomposites it with the working copy in place of its layer.
  void RecompositeStroke(TStroke& stroke, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom);
  void UpdatePreview();
  void UpdatePreviewRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

  // Anchors 0..8: top-left, top, top-right, left, centre, right, bottom-left, bottom,
  // bottom-right; other values are top-left.
  void ResizeCanvas(std::int32_t width, std::int32_t height, std::int32_t anchor);
  void ScaleImage(std::int32_t width, std::int32_t height);
  void Rotate90(bool clockwise);

  std::int64_t MemoryUsage() const;
  // The memory figures the layer window shows, in one pass: the layers' pixels (with the
  // working copies), their undo slots, and everything the paper holds.
  struct TMemoryFigures {
    std::int64_t layers = 0;
    std::int64_t undo = 0;
    std::int64_t total = 0;
  };
  TMemoryFigures MemoryFigures() const;
  std::string CaptionText() const;
  void SetExportBlocked(bool blocked) { ExportBlocked = blocked; }

  // While deferred (headless replay, nothing shown), strokes and events keep layers and
  // working copies exact but skip the display composite; RecompositeAll catches up.
  void SetDeferDisplay(bool defer);
  void SetPaintSink(TPaintSink* sink) { sink_ = sink; }
  // A batch of changes shown at once (the replay steps of one update pass): while it is
  // open, layers, working copies and thumbnails stay exact, but the display composite, the
  // preview and the paint of each change wait; EndDisplayBatch does them once for every
  // 64 x 64 tile that changed, rather than once for every overlapping stroke segment. The
  // picture shown afterwards is the one the changes shown one by one would have left.
  void BeginDisplayBatch();
  void EndDisplayBatch();

  std::string FileName;
  bool ExportBlocked = false;
  std::uint8_t NetMode = 0;
  bool Ready = false;
  std::int32_t ParticipantIndex = 0;
  std::int32_t ParticipantCount = 0;
  TPXDC Composite;
  TPXDC ViewBuffer;
  TPXDC PreviewImage;
  // The preview's longest side before a preview window chooses its size.
  static constexpr std::int32_t DefaultPreviewSide = 256;
  std::unique_ptr<TLayerMng> LayerManager;
  std::unique_ptr<TSelectMng> Selection;
  TDisplay Display;

 private:
  bool ValidLayer(std::int32_t index) const { return LayerManager && LayerManager->InRange(index); }
  // Performs one non-stroke record; returns whether it painted its own rectangle.
  bool Perform(std::uint16_t code, const TEventArgs& args, TStroke& stroke);
  void PaintRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void PaintWindow();
  void ShowRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void AfterPaperChange();
  // Rebuilds the working copy of a pen or new-blur stroke from its layer through the mask
  // over the rectangle (clipped to the paper).
  void RebuildWorkingCopy(std::int32_t layer, TBrushKind kind, std::uint32_t colour, std::int32_t x,
                          std::int32_t y, std::int32_t w, std::int32_t h);
  // Performs a rebuild that deferred display put off, over every live mask tile.
  void FlushDeferredRebuild();

  // Records a changed rectangle while a display batch is open; true when it did.
  bool BatchDirty(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

  TPaintSink* sink_ = nullptr;
  bool deferDisplay_ = false;
  // The open display batch: the tiles changed so far, or the whole paper.
  struct TDisplayBatch {
    static constexpr std::int32_t Grid = 100;
    bool open = false;
    bool all = false;
    std::vector<std::uint8_t> tiles = std::vector<std::uint8_t>(Grid * Grid);
  } batch_;
  // While display is deferred offline, a pen or new-blur stroke rebuilds its working
  // copy once, when it ends, rather than after every segment: nothing looks at the copy
  // before then, and the mask only grows, so the result is the same.
  struct TDeferredRebuild {
    bool pending = false;
    std::int32_t layer = 0;
    TBrushKind kind = TBrushKind::Pen;
    std::uint32_t colour = 0;
  } deferredRebuild_;
};

}  // namespace vt
