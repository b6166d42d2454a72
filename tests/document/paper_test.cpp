/*
 * Tests for the paper: commands recorded into an event stream are applied live, and a fresh paper
 * replaying the stream must reach the same composite. Other tests cover how ApplyEvent steps
 * through strokes and incomplete input, which kinds a networked paper ignores, replay scaling,
 * undo depth, and paper size limits. They also cover resize anchors, rotation, flips, the preview
 * size, the caption, and giving tiles back when the paper shrinks. Each test owns its paper,
 * stream and brush, and a replay always starts from an empty paper and applies the stream from its
 * start.
 */
#include "document/paper.h"

#include <gtest/gtest.h>

#include "tests/support/drawing.h"
#include "tests/support/sample_drawing.h"
#include "raster/tile_pool.h"

namespace vt {
namespace {

using test::DrawRecordedStroke;
using test::Pixels;
using test::ReplayAll;
using test::Wave;

// Wraps the shared sample brush setup. The layer defaults to 0.
void SetBrush(TStroke& b, TBrushKind kind, std::uint32_t colour, float width, int layer = 0) {
  test::SetSampleBrush(b, kind, colour, width, layer);
}

// Starts a recorded paper the way a new document does.
void NewPaper(TPaper& paper, TEventPacket& rec, TStroke& brush, int w, int h) {
  // Goes through Command so the PaperNew is recorded as well as applied, which a replay needs to
  // create the paper.
  TEventArgs a;
  a.w = w;
  a.h = h;
  paper.Command(rec, brush, TEventKind::PaperNew, a);
}

TEST(Paper, ARecordedDrawingReplaysToTheSamePixels) {
  TPaper live;
  TEventPacket rec;
  TStroke brush;
  NewPaper(live, rec, brush, 240, 180);
  TEventArgs a;

  a = {};
  a.layer = 1;  // an add layer
  live.Command(rec, brush, TEventKind::LayerNew, a);
  a = {};
  a.layer = 0;
  live.Command(rec, brush, TEventKind::LayerNew, a);

  // Five brush kinds on layers 0 and 2 give ten strokes. row shifts each stroke's colour by
  // 0x101010, its width by 1 and its height by 15 rows, so no two strokes match.
  const TBrushKind kinds[] = {TBrushKind::Pen, TBrushKind::Watercolor, TBrushKind::Blur, TBrushKind::Eraser,
                              TBrushKind::NewBlur};
  int row = 0;
  for (TBrushKind k : kinds) {
    for (int layer : {0, 2}) {
      TStroke b;
      SetBrush(b, k, 0x3060C0u + static_cast<std::uint32_t>(row) * 0x101010u, 3.0f + row, layer);
      DrawRecordedStroke(live, rec, b, Wave(10, 20 + row * 15, 40, 5));
      ++row;
    }
  }
  a = {};
  a.layer = 2;
  a.x = 30;
  a.y = 40;
  a.w = 50;
  a.h = 30;
  a.colour = 0x884422;
  live.Command(rec, brush, TEventKind::RectFill, a);
  // Only the layer changes, so the clear covers the same rectangle just filled, but on layer 0.
  a.layer = 0;
  live.Command(rec, brush, TEventKind::RectClear, a);
  a = {};
  a.layer = 1;
  a.colour = 0x202020;
  a.points = {{100, 10}, {200, 40}, {150, 150}, {90, 120}};
  live.Command(rec, brush, TEventKind::PolygonFill, a);
  a = {};
  a.layer = 2;
  a.points = {{0, 0}, {60, 10}, {20, 70}};
  live.Command(rec, brush, TEventKind::PolygonClear, a);
  // The undo removes the polygon clear just recorded on layer 2, so the replay must also replay
  // undos.
  live.UndoCommand(rec, brush, 2);
  a = {};
  a.layer = 1;
  a.value = 128;
  live.Command(rec, brush, TEventKind::LayerOpacity, a);
  a = {};
  a.layer = 0;
  a.x = 7;
  a.y = -5;
  live.Command(rec, brush, TEventKind::LayerOffset, a);
  a = {};
  a.layer = 2;
  live.Command(rec, brush, TEventKind::LayerFlipHorizontal, a);
  a = {};
  // Rotating turns the 240 by 180 paper into 180 by 240 before the resize to 200 by 260, with
  // value 4 as the anchor.
  live.PaperCommand(rec, brush, TEventKind::ImageRotateRight, a);
  a = {};
  a.w = 200;
  a.h = 260;
  a.value = 4;
  live.PaperCommand(rec, brush, TEventKind::PaperResize, a);
  {
    TStroke line;
    SetBrush(line, TBrushKind::Pen, 0x0000FF, 2.5f, 0);
    a = {};
    // The straight line carries the line brush's quantized parameters in its event, so the replay,
    // which uses its own brush, draws with the recorded ones.
    a.params = TEventPacket::Quantized(TEventPacket::ParamsOf(line));
    a.brushKind = 0;
    a.x = 5;
    a.y = 5;
    a.w = 190;
    a.h = 250;
    live.Command(rec, line, TEventKind::StraightLine, a);
  }
  live.PaperCommand(rec, brush, TEventKind::VisibleNegative, {});
  live.RecompositeAll();
  // WriteEnd ends the stream so ReplayAll can tell where the recording stops.
  rec.WriteEnd();

  TPaper replay;
  TStroke replayBrush;
  ReplayAll(replay, rec, replayBrush);
  ASSERT_EQ(replay.Width(), live.Width());
  ASSERT_EQ(replay.Height(), live.Height());
  EXPECT_EQ(replay.LayerManager->TopIndex, 2);
  EXPECT_EQ(Pixels(replay.Composite), Pixels(live.Composite));
  // The picture is not blank: the strokes and fills left their marks.
  const auto px = Pixels(live.Composite);
  // More than 1000 pixels differ from the first one, so equal composites do not just mean two
  // blank papers.
  EXPECT_GT(std::count_if(px.begin(), px.end(), [&](std::uint32_t p) { return p != px[0]; }), 1000);
}

TEST(Paper, ThePreviewFitsASmallSquareAndFollowsStrokes) {
  struct Case {
    int w, h, pw, ph;
  };
  // The preview keeps the aspect ratio and fits within 250 by 250 without enlarging. 5000 by 200
  // shrinks by 20 to 250 by 10, 100 by 60 stays as it is, and 1 by 5000 keeps its single column.
  for (const Case& c : {Case{3000, 3000, 250, 250}, Case{5000, 200, 250, 10}, Case{100, 60, 100, 60},
                        Case{1, 5000, 1, 250}}) {
    TPaper paper;
    paper.Init("p", c.w, c.h);
    EXPECT_EQ(paper.PreviewImage.Width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(paper.PreviewImage.Height, c.ph) << c.w << "x" << c.h;
  }
  // A black stroke across a white paper darkens the preview pixels under it only.
  TPaper paper;
  TEventPacket rec;
  TStroke brush;
  NewPaper(paper, rec, brush, 1000, 500);
  SetBrush(brush, TBrushKind::Pen, 0x000000, 30);
  DrawRecordedStroke(paper, rec, brush, {{100, 250, 1}, {900, 250, 1}, {900, 250, 1}});
  // The 1000 by 500 paper previews at 250 by 125, a quarter in each direction. The stroke along
  // row 250 through x = 500 therefore lands on preview pixel (125, 62), while row 10 of the
  // preview stays white.
  const std::uint32_t under = paper.PreviewImage.PixelAt(125, 62) & 0xFFFFFF;
  EXPECT_LT(under & 0xFF, 0xF0u);
  EXPECT_EQ(paper.PreviewImage.PixelAt(125, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Paper, AStrokeOfNPointsTakesNPlusOneSteps) {
  TPaper live;
  TEventPacket rec;
  TStroke brush;
  SetBrush(brush, TBrushKind::Pen, 0, 4);
  NewPaper(live, rec, brush, 100, 100);
  DrawRecordedStroke(live, rec, brush, Wave(10, 50, 6));  // first point + 5
  TPaper replay;
  TStroke b2;
  // The first ApplyEvent handles the PaperNew alone. The do-while then counts every call up to the
  // one that leaves the stroke, and no bytes may be left over.
  EXPECT_TRUE(replay.ApplyEvent(rec, b2).continues);  // PaperNew
  int steps = 0;
  do {
    replay.ApplyEvent(rec, b2);
    ++steps;
  } while (rec.InStroke());
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(rec.Stream().Remaining(), 0);
}

TEST(Paper, AnIncompleteEventWaitsForItsBytes) {
  TEventPacket whole;
  whole.RecordPaperNew(64, 64);
  whole.RecordRectFill(0, 1, 1, 10, 10, 0xFF0000);
  const std::uint8_t* bytes = whole.Stream().Memory();
  TEventPacket net;
  // The first 6 bytes are the whole PaperNew, since the read position stays at 6. Only 9 bytes of
  // the RectFill follow.
  net.Stream().WriteBytes(bytes, 6 + 9);
  TPaper paper;
  TStroke b;
  EXPECT_TRUE(paper.ApplyEvent(net, b).kindRead);
  // While the RectFill is incomplete, each call reports that reading can continue but reads no
  // kind and rewinds to 6, so nothing is consumed.
  for (int i = 0; i < 3; ++i) {
    const TApplyResult r = paper.ApplyEvent(net, b);
    EXPECT_TRUE(r.continues);
    EXPECT_FALSE(r.kindRead);
    EXPECT_EQ(net.Stream().ReadPosition(), 6);
  }
  // The last 5 bytes complete the record, and the next call applies it.
  net.Stream().WriteBytes(bytes + 15, 5);
  const TApplyResult r = paper.ApplyEvent(net, b);
  EXPECT_EQ(r.kind, 0x0128);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(5, 5) & 0xFFFFFF, 0xFF0000u);
}

TEST(Paper, NetworkModeConsumesOfflineOnlyKinds) {
  TPaper paper;
  paper.Init("x", 64, 64);
  paper.LayerManager->AddLayer(0);
  paper.LayerManager->SetActive(0);
  paper.NetMode = 1;
  TEventPacket s;
  // With NetMode 1, each of these kinds is read and dropped. The layer count stays at 2 (top index
  // 1), the width at 64 and the active layer at 0, and layer 0 gains no tiles from the negative.
  s.RecordLayerNew(0);
  s.RecordLayerOp(TEventKind::LayerDelete, 1);
  s.RecordBare(TEventKind::LayerCombineVisible);
  s.RecordPaperNew(10, 10);
  s.RecordBare(TEventKind::VisibleNegative);
  s.RecordLayerOp(TEventKind::LayerSelect, 1);
  TStroke b;
  while (s.Stream().Remaining() > 0) paper.ApplyEvent(s, b);
  EXPECT_EQ(paper.LayerManager->TopIndex, 1);
  EXPECT_EQ(paper.Width(), 64);
  EXPECT_EQ(paper.LayerManager->ActiveIndex, 0);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().TileCount(), 0);
}

TEST(Paper, ReplayScaleMultipliesCoordinates) {
  TEventPacket s;
  s.RecordPaperNew(50, 40);
  s.RecordRectFill(0, 10, 20, 5, 5, 0x00FF00);
  s.WriteEnd();
  // Scale 2 doubles both the paper size and each coordinate and size in the event. The fill at
  // (10, 20), 5 by 5, covers x 20 to 29 and y 40 to 49, and x 30 is outside it.
  s.SetScale(2.0f);
  TPaper paper;
  TStroke b;
  ReplayAll(paper, s, b);
  EXPECT_EQ(paper.Width(), 100);
  EXPECT_EQ(paper.Height(), 80);
  const TBlockImage& l = paper.LayerManager->LayerAt(0).Block();
  EXPECT_EQ(l.PixelAt(20, 40) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(l.PixelAt(29, 49) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(l.PixelAt(30, 40) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Paper, ANinthUndoDoesNothing) {
  TPaper paper;
  TEventPacket rec;
  TStroke b;
  NewPaper(paper, rec, b, 64, 64);
  for (int i = 0; i < 10; ++i) {
    TEventArgs a;
    a.w = a.h = 8;
    a.x = i;
    a.colour = 0x010101u * static_cast<std::uint32_t>(i + 1);
    paper.Command(rec, b, TEventKind::RectFill, a);
  }
  // Eight undos remove fills 9 down to 2, which is as deep as undo goes. A ninth leaves the
  // composite unchanged. Pixel (2, 2) then shows fill 1 (x from 1 to 8), colour 0x020202, drawn
  // over fill 0.
  for (int i = 0; i < 8; ++i) paper.UndoCommand(rec, b, 0);
  const auto before = Pixels(paper.Composite);
  paper.UndoCommand(rec, b, 0);
  EXPECT_EQ(Pixels(paper.Composite), before);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(2, 2) & 0xFFFFFF, 0x020202u);
}

TEST(Paper, AStrokeWithoutPointsBeginsAndEnds) {
  TEventPacket s;
  s.RecordPaperNew(32, 32);
  TStroke rec;
  SetBrush(rec, TBrushKind::Pen, 0, 3);
  // A stroke begun and ended with no points must still unlock the layer's flow slot, or the
  // following RectFill would not apply.
  s.RecordStrokeBegin(rec, 10, 10, 0.5f);
  s.RecordStrokeEnd();
  s.RecordRectFill(0, 0, 0, 2, 2, 0x123456);
  s.WriteEnd();
  TPaper paper;
  TStroke b;
  ReplayAll(paper, s, b);
  EXPECT_FALSE(paper.LayerManager->Flow.SlotLocked(0));
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(1, 1) & 0xFFFFFF, 0x123456u);
}

TEST(Paper, ResizeAnchors) {
  struct Case {
    int oldSide, newSide, anchor, keptFrom;
  };
  // Pixel (x, y) starts as y × 256 + x, so pixel (k, k) reads k × 257. Shrinking 100 to 50 keeps
  // rows and columns from 25 for anchor 4 and from 50 for anchor 8, and from 0 for anchor 0. The
  // out-of-range anchor 99 is handled like 0.
  for (const Case& c :
       {Case{100, 50, 4, 25}, Case{100, 50, 8, 50}, Case{100, 50, 0, 0}, Case{100, 50, 99, 0}}) {
    TPaper paper;
    paper.Init("x", c.oldSide, c.oldSide);
    for (int y = 0; y < c.oldSide; ++y)
      for (int x = 0; x < c.oldSide; ++x)
        paper.LayerManager->LayerAt(0).Block().SetPixel(x, y, static_cast<std::uint32_t>(y * 256 + x));
    paper.ResizeCanvas(c.newSide, c.newSide, c.anchor);
    const TBlockImage& b = paper.LayerManager->LayerAt(0).Block();
    EXPECT_EQ(b.PixelAt(0, 0) & 0xFFFFFF, static_cast<std::uint32_t>(c.keptFrom * 257)) << c.anchor;
    EXPECT_EQ(b.PixelAt(49, 49) & 0xFFFFFF, static_cast<std::uint32_t>((c.keptFrom + 49) * 257)) << c.anchor;
  }
  TPaper grow;
  grow.Init("x", 101, 101);
  grow.LayerManager->LayerAt(0).Block().SetPixel(0, 0, 0x123456);
  // Growing 101 to 200 with anchor 4 puts the old top-left pixel at (50, 50) and fills the new
  // border with white.
  grow.ResizeCanvas(200, 200, 4);
  EXPECT_EQ(grow.LayerManager->LayerAt(0).Block().PixelAt(50, 50) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(grow.LayerManager->LayerAt(0).Block().PixelAt(49, 49) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Paper, FourQuarterTurnsRestoreThePicture) {
  TPaper paper;
  paper.Init("x", 300, 200);
  TBlockImage& b = paper.LayerManager->LayerAt(0).Block();
  for (int i = 0; i < 200; ++i) b.SetPixel(i, i / 2, 0x102030u + static_cast<std::uint32_t>(i));
  paper.RecompositeAll();
  const auto before = Pixels(paper.Composite);
  // A quarter turn swaps width and height, and four turns must bring every pixel back.
  paper.Rotate90(true);
  EXPECT_EQ(paper.Width(), 200);
  EXPECT_EQ(paper.Height(), 300);
  for (int i = 0; i < 3; ++i) paper.Rotate90(true);
  paper.RecompositeAll();
  EXPECT_EQ(Pixels(paper.Composite), before);
}

TEST(Paper, HiddenLayersKeepTheirPixelsThroughAFlip) {
  TPaper paper;
  TEventPacket rec;
  TStroke b;
  NewPaper(paper, rec, b, 64, 64);
  paper.LayerManager->AddLayer(0);
  paper.LayerManager->FillRect(0, 0, 0, 10, 10, 0x111111);
  paper.LayerManager->FillRect(1, 0, 0, 10, 10, 0x222222);
  paper.LayerManager->SetVisible(1, false);
  // The vertical flip moves visible layer 0's rows 0 to 9 to rows 54 to 63 but skips hidden layer
  // 1. It also leaves no undo step on layer 0.
  paper.PaperCommand(rec, b, TEventKind::VisibleFlipVertical, {});
  EXPECT_EQ(paper.LayerManager->LayerAt(1).Block().PixelAt(5, 5) & 0xFFFFFF, 0x222222u);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(5, 60) & 0xFFFFFF, 0x111111u);
  EXPECT_FALSE(paper.LayerManager->CanUndo(0));
}

TEST(Paper, SizesFromEventsStayWithinTheProgramLimits) {
  TEventPacket s;
  // A width above the limit clamps to MaxSide, and a height of 0 becomes 1.
  s.RecordPaperNew(60000, 0);
  s.WriteEnd();
  TPaper paper;
  TStroke b;
  ReplayAll(paper, s, b);
  EXPECT_EQ(paper.Width(), TPaper::MaxSide);
  EXPECT_EQ(paper.Height(), 1);
}

TEST(Paper, CaptionText) {
  TPaper paper;
  paper.Init("NONAME", 640, 480);
  EXPECT_EQ(paper.CaptionText(), "<OFFLINE>  \"NONAME\" 640*480 : 100%");
  // Networking changes the tag, and zoom −2 shows as 25%, padded to the width of 100%.
  paper.NetMode = 1;
  paper.Display.Zoom = -2;
  EXPECT_EQ(paper.CaptionText(), "<NETWORKING>  \"NONAME\" 640*480 :  25%");
}

// The tiles a larger paper had are not kept for later once the paper shrinks (a replay that
// grows and shrinks the paper would otherwise hold its largest size for good); the
// pixels that stay on the paper are kept.
TEST(PaperTransforms, ShrinkingThePaperHandsItsFreedTilesBack) {
  TPaper paper;
  paper.Init("a", 640, 640);
  paper.LayerManager->FillRect(0, 0, 0, 640, 640, 0x123456);
  paper.LayerManager->FillRect(0, 3, 3, 1, 1, 0x654321);
  // After shrinking from 640 by 640 to 64 by 48, the tile pool must hold no spare bytes. Pixel (3,
  // 3), still on the paper, keeps its colour.
  paper.ResizeCanvas(64, 48, 0);
  EXPECT_EQ(tile_pool::HeldBytes(), 0u);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(3, 3) & 0xFFFFFFu, 0x654321u);
  paper.LayerManager->FillRect(0, 0, 0, 64, 48, 0x111111);
  // Scaling down a uniformly filled layer also frees every unused tile, and the remaining pixels
  // keep the fill colour.
  paper.ScaleImage(16, 16);
  EXPECT_EQ(tile_pool::HeldBytes(), 0u);
  EXPECT_EQ(paper.LayerManager->LayerAt(0).Block().PixelAt(9, 9) & 0xFFFFFFu, 0x111111u);
}

}  // namespace
}  // namespace vt
