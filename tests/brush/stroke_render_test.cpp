#include "brush/stroke.h"

#include "brush/memory_settings_store.h"
#include "layers/layer.h"
#include "raster/dab.h"
#include "raster/px.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vt {
namespace {

// A layer of `mode`, its working copy and its stroke mask, 256 x 256.
struct TCanvas {
  explicit TCanvas(std::int32_t mode = 0, std::int32_t side = 256) {
    layer.SetSize(side, side);
    layer.SetBackColor(TLayer::ModeBackColor(mode));
    work.SetSize(side, side);
    layer.CloneTo(work);
    mask.SetSize(side, side);
    refWork.SetSize(side, side);
    layer.CloneTo(refWork);
    refMask.SetSize(side, side);
  }
  TBlockImage layer;
  TBlockImage work;
  TBlockChannel mask;
  // What the test draws with the primitives directly, to compare against.
  TBlockImage refWork;
  TBlockChannel refMask;

  bool MasksEqual(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x)
        if (mask.MaskAt(x, y) != refMask.MaskAt(x, y)) {
          ADD_FAILURE() << "mask differs at " << x << ", " << y;
          return false;
        }
    return true;
  }
  bool ImagesEqual(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x)
        if (work.PixelAt(x, y) != refWork.PixelAt(x, y)) {
          ADD_FAILURE() << "pixel differs at " << x << ", " << y;
          return false;
        }
    return true;
  }
};

void Brush(TStroke& brush, TBrushKind kind, float width) {
  brush.SetKind(kind);
  brush.SetWIDTH(width);
}

// One step at (x, y) with full pressure: StartStroke, then a line of length 0.
void SingleDab(TStroke& brush, TCanvas& canvas, float x, float y) {
  brush.StartStroke(canvas.layer, 0, x, y);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, x, y);
}

TEST(StrokeHistory, StartFillsTheHistoryAndAddPointShiftsAndSmooths) {
  TCanvas canvas;
  TStroke brush;
  brush.StartStroke(canvas.layer, 0, 10.0f, 20.0f);
  for (std::int32_t i = 0; i < TStroke::HistorySize; ++i) {
    EXPECT_EQ(brush.HistoryPoint(i).x, 10.0f);
    EXPECT_EQ(brush.HistoryPoint(i).y, 20.0f);
    EXPECT_EQ(brush.HistoryPoint(i).pressure, 0.0f);
  }
  brush.AddPoint(20.0f, 40.0f, 1.0f);
  EXPECT_EQ(brush.HistoryPoint(0).x, 20.0f);
  // Entry 1 is the mean of its neighbours.
  EXPECT_EQ(brush.HistoryPoint(1).x, 15.0f);
  EXPECT_EQ(brush.HistoryPoint(1).y, 30.0f);
  EXPECT_EQ(brush.HistoryPoint(1).pressure, 0.5f);
  brush.AddPoint(40.0f, 40.0f, 0.5f);
  EXPECT_EQ(brush.HistoryPoint(2).x, 15.0f);
  EXPECT_EQ(brush.HistoryPoint(1).x, 27.5f);
  EXPECT_EQ(brush.HistoryPoint(1).pressure, 0.5f);
  EXPECT_EQ(brush.HistoryPoint(3).x, 10.0f);
}

// Steps and dabs of one straight line per kind and size: the dab interval, the half
// steps of thin pens and erasers, and the one step of a zero-length segment.
TEST(StrokeRender, DabIntervalAndHalfSteps) {
  struct Case {
    TBrushKind kind;
    float width;
    bool ifSIZE;
    float length;
    std::int64_t steps;
    std::int64_t dabs;
  };
  const Case cases[] = {
      {TBrushKind::Pen, 1.5f, false, 10.0f, 22, 22},         // half steps, interval 1
      {TBrushKind::Pen, 1.5f, true, 10.0f, 22, 22},          // size at pressure 1 is 1.5 < 2
      {TBrushKind::Pen, 2.0f, false, 10.0f, 11, 11},         // no half steps at 2
      {TBrushKind::Pen, 40.0f, true, 30.0f, 31, 6},          // interval 6: steps 0, 6, ... 30
      {TBrushKind::Pen, 15.9f, false, 30.0f, 31, 16},        // interval 2
      {TBrushKind::Watercolor, 16.0f, true, 30.0f, 31, 16},  // interval 2
      {TBrushKind::Watercolor, 11.9f, true, 30.0f, 31, 31},  // interval 1
      {TBrushKind::Blur, 12.0f, false, 30.0f, 31, 8},        // interval 4
      {TBrushKind::NewBlur, 12.0f, false, 30.0f, 31, 8},
      {TBrushKind::Eraser, 12.0f, false, 30.0f, 31, 8},
      {TBrushKind::Eraser, 2.9f, false, 10.0f, 22, 22},  // half steps below 3
      {TBrushKind::Eraser, 3.0f, false, 10.0f, 11, 11},
      {TBrushKind::Pen, 8.0f, true, 0.0f, 1, 1},  // zero length: one step
      {TBrushKind::Eraser, 12.0f, false, 0.0f, 1, 1},
  };
  for (const Case& c : cases) {
    TCanvas canvas;
    TStroke brush;
    Brush(brush, c.kind, c.width);
    brush.SetifSIZE(c.ifSIZE);
    brush.SetMIN(75.0f);
    const std::int64_t before = brush.DabsDrawn();
    brush.StartStroke(canvas.layer, 0, 100.0f, 100.0f);
    brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 100.0f + c.length, 100.0f);
    EXPECT_EQ(brush.StepCounter(), c.steps) << static_cast<int>(c.kind) << " width " << c.width;
    EXPECT_EQ(brush.DabsDrawn() - before, c.dabs) << static_cast<int>(c.kind) << " width " << c.width;
  }
}

TEST(StrokeRender, SpacingRunsOnAcrossSegmentsAndRestartsWithTheStroke) {
  TCanvas canvas;
  TStroke brush;
  Brush(brush, TBrushKind::Blur, 12.0f);  // interval 4
  brush.StartStroke(canvas.layer, 0, 50.0f, 50.0f);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 52.0f, 50.0f);  // steps 0..2: one dab
  EXPECT_EQ(brush.DabsDrawn(), 1);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 54.0f, 50.0f);  // steps 3..5: dab at 4
  EXPECT_EQ(brush.DabsDrawn(), 2);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 55.0f, 50.0f);  // steps 6..7: none
  EXPECT_EQ(brush.DabsDrawn(), 2);
  EXPECT_TRUE(brush.SegmentRegion().Empty());
  EXPECT_EQ(brush.SegmentRect(), (TIntRect{0, 0, 0, 0}));
  brush.StartStroke(canvas.layer, 0, 10.0f, 10.0f);
  EXPECT_EQ(brush.StepCounter(), 0);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 10.0f, 10.0f);
  EXPECT_EQ(brush.DabsDrawn(), 3);
}

TEST(StrokeRender, SegmentUsesSmoothedHistoryAndPressureCurve) {
  TCanvas canvas;
  TStroke brush;
  Brush(brush, TBrushKind::NewBlur, 4.0f);  // interval 2, mask value 32 * p
  brush.SetGAMMA(2.0f);
  brush.StartStroke(canvas.layer, 0, 100.0f, 100.0f);
  brush.AddPoint(100.0f, 100.0f, 1.0f);
  // Entry 1 = (100, 100, 0.5), entry 2 = (100, 100, 0): a zero-length segment drawn from
  // entry 2 at pressure 0, a dab of value 0.
  brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
  EXPECT_EQ(canvas.mask.MaskAt(100, 100), 0);
  EXPECT_EQ(brush.StepCounter(), 1);
  brush.AddPoint(100.0f, 100.0f, 1.0f);
  // Entries 1, 2 = 0.75, 0.5; the counter is at 1: no dab.
  brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
  EXPECT_EQ(brush.DabsDrawn(), 1);
  brush.AddPoint(100.0f, 100.0f, 1.0f);
  // Entry 2 = 0.75, curved to 0.5625: value trunc(32 * 0.5625) = 18.
  brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
  MaskDisc(canvas.refMask, 18, true, true, 1.0f, 4.0f, 100.5f, 100.5f);
  EXPECT_TRUE(canvas.MasksEqual(90, 90, 110, 110));
  EXPECT_GT(canvas.mask.MaskAt(100, 100), 0);
}

TEST(StrokeRender, PenDabIsADiscPlusASpanAcrossTheDirectionOfTravel) {
  // x major: a vertical span at the dab's column.
  {
    TCanvas canvas;
    TStroke brush;
    Brush(brush, TBrushKind::Pen, 5.0f);
    brush.SetifSIZE(false);
    brush.SetifTRANSPARENCY(false);
    brush.StartStroke(canvas.layer, 0, 40.0f, 60.0f);
    brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 41.0f, 60.0f);  // interval 1: two dabs
    for (float x : {40.5f, 41.5f}) {
      MaskDisc(canvas.refMask, 255, true, false, 1.0f, 5.0f, x, 60.5f);
      MaskSpan(canvas.refMask, TSpanOrientation::Vertical, static_cast<std::int32_t>(x), 255, true, 1.0f,
               55.5f, 65.5f);
    }
    EXPECT_TRUE(canvas.MasksEqual(30, 50, 55, 70));
  }
  // y major (and zero length): a horizontal span at the dab's row; opacity follows pressure.
  {
    TCanvas canvas;
    TStroke brush;
    Brush(brush, TBrushKind::Pen, 1.5f);
    brush.SetifSIZE(false);
    brush.StartStroke(canvas.layer, 0, 20.0f, 20.0f);
    brush.AddPoint(20.0f, 20.0f, 1.0f);
    brush.AddPoint(20.0f, 20.0f, 1.0f);
    // Entry 2 = pressure 0.5, entry 1 = 0.75. A zero-length segment leaves the pressure
    // where it starts; half steps give two dabs, the second half a pixel further along y.
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    EXPECT_EQ(brush.StepCounter(), 2);
    MaskDisc(canvas.refMask, 255, true, false, 0.5f, 1.5f, 20.5f, 20.5f);
    MaskSpan(canvas.refMask, TSpanOrientation::Horizontal, 20, 255, true, 0.5f, 19.0f, 22.0f);
    MaskDisc(canvas.refMask, 255, true, false, 0.5f, 1.5f, 20.5f, 21.0f);
    MaskSpan(canvas.refMask, TSpanOrientation::Horizontal, 21, 255, true, 0.5f, 19.0f, 22.0f);
    EXPECT_TRUE(canvas.MasksEqual(10, 10, 30, 30));
  }
}

TEST(StrokeRender, EraserPaintsTheLayersEmptyColour) {
  for (std::int32_t mode : {0, 1, 2}) {
    TCanvas canvas(mode);
    const std::uint32_t ink = mode == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    canvas.work.FillRect(0, 0, ink, 256, 256);
    TStroke brush;
    Brush(brush, TBrushKind::Eraser, 6.0f);
    brush.SetifTRANSPARENCY(false);
    brush.SetifEDGE(false);
    SingleDab(brush, canvas, 80.0f, 80.0f);
    EXPECT_EQ(canvas.work.PixelAt(80, 80) & 0xFFFFFFu, TLayer::ModeBackColor(mode)) << "mode " << mode;
    EXPECT_EQ(canvas.work.PixelAt(95, 80), ink);
  }
}

TEST(StrokeRender, FormerBlurIsABlurDiscFromTheLayer) {
  TCanvas canvas;
  canvas.layer.FillRect(0, 0, 0xFF000000u, 256, 128);  // left half black
  canvas.layer.CloneTo(canvas.work);
  canvas.layer.CloneTo(canvas.refWork);
  TStroke brush;
  Brush(brush, TBrushKind::Blur, 10.0f);
  brush.SetEFFECT(50.0f);
  SingleDab(brush, canvas, 128.0f, 100.0f);
  BlurDisc(canvas.refWork, canvas.layer, 5, 10.0f, 128.5f, 100.5f);
  EXPECT_TRUE(canvas.ImagesEqual(110, 85, 145, 115));
  EXPECT_NE(canvas.work.PixelAt(128, 100), canvas.layer.PixelAt(128, 100));
}

TEST(StrokeRender, DabRectangleIsReportedRoundedOut) {
  TCanvas canvas;
  TStroke brush;
  Brush(brush, TBrushKind::Eraser, 3.0f);
  SingleDab(brush, canvas, 10.0f, 10.0f);
  const TRectRegion& seg = brush.SegmentRegion();
  EXPECT_EQ(seg.MinX(), 5);
  EXPECT_EQ(seg.MaxX(), 15);
  EXPECT_EQ(brush.SegmentRect(), (TIntRect{2, 2, 14, 14}));
  // The stroke rectangle holds squares of WIDTH + 2 around both ends: (5, 5)-(15, 15).
  EXPECT_EQ(brush.StrokeRect(), (TIntRect{2, 2, 14, 14}));
}

TEST(StrokeRender, StrokeRectangleCoversTheWholeStrokeEvenForOversizedDabs) {
  TCanvas canvas;
  TStroke brush;
  Brush(brush, TBrushKind::Pen, 10.0f);
  brush.SetMIN(200.0f);  // a recorded stroke may carry a MIN above 100: dabs up to 20
  brush.SetifTRANSPARENCY(false);
  brush.StartStroke(canvas.layer, 0, 100.0f, 100.0f);
  brush.AddPoint(140.0f, 100.0f, 0.0f);
  brush.AddPoint(180.0f, 100.0f, 0.0f);
  brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
  brush.AddPoint(180.0f, 100.0f, 0.0f);
  brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
  const TIntRect stroke = brush.StrokeRect();
  for (std::int32_t y = 0; y < 256; ++y)
    for (std::int32_t x = 0; x < 256; ++x)
      if (canvas.mask.MaskAt(x, y) != 0) {
        ASSERT_GE(x, stroke.x);
        ASSERT_LT(x, stroke.x + stroke.w);
        ASSERT_GE(y, stroke.y);
        ASSERT_LT(y, stroke.y + stroke.h);
      }
  EXPECT_GT(canvas.mask.MaskAt(120, 100 - 18), 0);  // the first dab, at 120.5
}

// The colour a pixel of `base` takes after the blends, as the scratch pixel makes it.
std::uint32_t Mixed(std::uint32_t base, std::uint8_t opacity, std::uint32_t colour) {
  TPX px;
  px.SetSize(1, 1);
  px.SetPixel(0, 0, base | 0xFF000000u);
  px.BlendPixel(0, 0, opacity, colour);
  return px.PixelAt(0, 0) | 0xFF000000u;
}

void Watercolour(TStroke& brush, float speed, float env) {
  Brush(brush, TBrushKind::Watercolor, 16.0f);
  brush.SetColour(0xC01020);
  brush.SetEFFECT(65.0f);
  brush.SetSPEED(speed);
  brush.SetENV(env);
  brush.SetifSIZE(false);
  brush.SetifTRANSPARENCY(true);
  brush.SetifEDGE(false);
}

TEST(StrokeWatercolour, PicksTheCanvasColourLightenedOnTypeThree) {
  TCanvas canvas;
  canvas.layer.FillRect(0, 0, 0x00336699u, 256, 256);
  TStroke brush;
  Watercolour(brush, 30.0f, 40.0f);
  brush.StartStroke(canvas.layer, 0, 100.0f, 100.0f);
  EXPECT_EQ(brush.PickedColour(), 0x00336699u);
  // EFFECT 65: the paint is the picked colour moved 90/255 toward the brush colour.
  EXPECT_EQ(brush.PaintColour(), Mixed(0x336699u, 90, 0xC01020u));
  // A fourth byte of 0 lightens each channel by (255 - c) * 255 >> 8.
  brush.StartStroke(canvas.layer, 3, 100.0f, 100.0f);
  EXPECT_EQ(brush.PickedColour(), 0x00FEFEFEu);
  // The 11 x 11 mean, with samples clamped into the paper at a corner.
  TCanvas split;
  split.layer.FillRect(0, 0, 0x00000000u, 256, 5);  // columns 0..4 black, the rest white
  brush.StartStroke(split.layer, 0, 5.0f, 0.0f);    // columns 0..10: 5 black, 6 white
  EXPECT_EQ(brush.PickedColour() & 0xFFu, 6u * 255u * 11u / 121u);
}

TEST(StrokeWatercolour, DabColourFromExhaustionAndEnvironment) {
  struct Case {
    float speed, env;
    const char* what;
  };
  // SPEED 0: exhausted from the start, the pure brush colour. First dab with SPEED 30:
  // the paint colour. ENV 100 on a uniform canvas: the canvas colour itself.
  const Case cases[] = {{0.0f, 0.0f, "exhausted"}, {30.0f, 0.0f, "fresh"}, {30.0f, 100.0f, "environment"}};
  for (const Case& c : cases) {
    TCanvas canvas;
    canvas.layer.FillRect(0, 0, 0xFF336699u, 256, 256);
    canvas.layer.CloneTo(canvas.work);
    canvas.layer.CloneTo(canvas.refWork);
    TStroke brush;
    Watercolour(brush, c.speed, c.env);
    SingleDab(brush, canvas, 100.0f, 100.0f);
    const std::uint32_t expected = c.speed == 0.0f ? 0xFFC01020u
                                   : c.env == 0.0f ? brush.PaintColour() | 0xFF000000u
                                                   : 0xFF336699u;
    ColourDisc(canvas.refWork, expected, false, 0.35f, 16.0f, 100.5f, 100.5f);
    EXPECT_TRUE(canvas.ImagesEqual(80, 80, 120, 120)) << c.what;
  }
}

TEST(StrokeWatercolour, ExhaustionDistanceGrowsByFourPerPixelAtFullPressure) {
  TCanvas canvas;
  TStroke brush;
  Watercolour(brush, 30.0f, 0.0f);
  brush.StartStroke(canvas.layer, 0, 5.0f, 100.0f);
  brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 245.0f, 100.0f);
  // SPEED 30 x WIDTH 16 x 2 = 960: reached after 240 pixels.
  EXPECT_NEAR(brush.StrokeDistance(), 960.0f, 0.05f);
  brush.StartStroke(canvas.layer, 0, 5.0f, 100.0f);
  EXPECT_EQ(brush.StrokeDistance(), 0.0f);
}

TEST(StrokeRender, HostileInputStaysBounded) {
  TCanvas canvas;
  for (TBrushKind kind :
       {TBrushKind::Pen, TBrushKind::Watercolor, TBrushKind::Blur, TBrushKind::Eraser, TBrushKind::NewBlur}) {
    TStroke brush;
    Brush(brush, kind, 200.0f);
    brush.SetMIN(-300.0f);  // a negative size must not make the dab interval 0
    brush.SetSPEED(-5.0f);
    brush.SetEFFECT(255.0f);
    brush.StartStroke(canvas.layer, 0, 128.0f, 128.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Replayed coordinates reach 16 bits times 5: walked, drawn where on the paper.
    brush.AddPoint(-163840.0f, 163835.0f, 1.0f);
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    brush.AddPoint(nan, 5.0f, 0.5f);
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    brush.AddPoint(1e30f, -1e30f, inf);
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    brush.AddPoint(10.0f, 10.0f, -40.0f);
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    brush.AddPoint(12.0f, 10.0f, 40.0f);
    brush.RenderSegment(canvas.work, canvas.mask, canvas.layer);
    brush.StartStroke(canvas.layer, 0, 1e30f, nan);
    brush.RenderLine(canvas.work, canvas.mask, canvas.layer, 1e30f, 1e30f);
    EXPECT_GE(brush.StepCounter(), 0);
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A segment whose dabs all fall beside the paper is not walked, yet the dab spacing runs
// on as if it were: the next segment, which crosses the paper, puts its dabs where it
// would after walking. Compared with the same two segments on a paper large enough for
// the first one to be walked and drawn.
TEST(StrokeRender, ASegmentBesideThePaperKeepsTheDabSpacing) {
  // (The watercolour is always walked: its dabs sample the canvas they fall on.)
  for (const TBrushKind kind : {TBrushKind::Pen, TBrushKind::Blur, TBrushKind::Eraser, TBrushKind::NewBlur}) {
    TCanvas small, large(0, 5000);
    TStroke a, b;
    for (TStroke* brush : {&a, &b}) {
      Brush(*brush, kind, 30.0f);
      brush->SetColour(0x2050A0);
      brush->StartStroke(small.layer, 0, 3000.5f, 2000.0f);
    }
    // A first short segment, so the spacing does not start from a whole interval.
    a.RenderLine(small.work, small.mask, small.layer, 3003.5f, 2000.0f);
    b.RenderLine(large.work, large.mask, large.layer, 3003.5f, 2000.0f);
    a.RenderLine(small.work, small.mask, small.layer, 4100.3f, 2301.7f);
    b.RenderLine(large.work, large.mask, large.layer, 4100.3f, 2301.7f);
    EXPECT_EQ(a.StepCounter(), b.StepCounter()) << static_cast<int>(kind);
    EXPECT_EQ(a.DabsDrawn(), b.DabsDrawn()) << static_cast<int>(kind);
    EXPECT_EQ(small.mask.TileCount() + small.work.TileCount(), 0) << static_cast<int>(kind);
    EXPECT_GT(large.mask.TileCount() + large.work.TileCount(), 0) << static_cast<int>(kind);
    a.RenderLine(small.work, small.mask, small.layer, 120.0f, 130.0f);
    b.RenderLine(large.work, large.mask, large.layer, 120.0f, 130.0f);
    for (std::int32_t y = 0; y < 256; ++y)
      for (std::int32_t x = 0; x < 256; ++x) {
        ASSERT_EQ(small.mask.MaskAt(x, y), large.mask.MaskAt(x, y))
            << static_cast<int>(kind) << " " << x << "," << y;
        ASSERT_EQ(small.work.PixelAt(x, y), large.work.PixelAt(x, y))
            << static_cast<int>(kind) << " " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Watercolour strokes that leave the paper for far away and come back, drawn once with the
// segments beside the paper run on without their walk and once walked dab by dab: after
// every segment the same steps, dabs, stroke distance, paint colour and rectangles, and in
// the end the same pixels, which the environment colour carried back onto the paper mixes
// into. The paper's middle has another colour than its edges, so the environment colour
// moves on the way out; the left edge has a band of a third colour, so dabs left of the
// paper sample an uneven edge and move the colour dab by dab, while above, right of and
// below the paper the edge is even. The stroke wanders on the paper first, so that a
// constant pressure has settled through the smoothing before it leaves.
TEST(StrokeRender, AWatercolourStrokeBesideThePaperLeavesTheStateItsWalkLeaves) {
  struct TBrushCase {
    float width;
    bool ifSIZE;
    float env;
    float speed;
  };
  const TBrushCase brushes[] = {
      {0.0f, true, 0.0f, 0.0f},  // the stored preset's defaults
      {0.5f, true, 40.0f, 30.0f},      {5.0f, false, 100.0f, 1.0f}, {64.0f, true, 0.0f, 30.0f},
      {200.0f, true, 100.0f, 255.99f}, {30.0f, false, 0.39f, 0.0f}, {12.0f, true, 100.0f, 0.01f},
  };
  struct TPoint {
    float x, y;
  };
  // On the paper, far left (uneven edge), round the top-left corner, far above, far right,
  // back onto the paper, far left again, far below and back.
  std::vector<TPoint> path;
  for (std::int32_t i = 0; i < 30; ++i)
    path.push_back({100.0f + static_cast<float>(i % 7) * 9.3f, 90.0f + i});
  path.insert(path.end(), {
                              {-3000.37f, 120.2f},
                              {-3100.5f, 250.9f},
                              {-3050.1f, 2500.3f},
                              {-9000, -7000},
                              {2000.7f, -6000.6f},
                              {30000, -6100.3f},
                              {31000.9f, 150.1f},
                              {30500, 400},
                              {150, 160},
                              {120, 130},
                              {-20000.3f, 140.7f},
                              {-20500, 180},
                              {-19000, 9000},
                              {2000.2f, 12000.1f},
                              {200, 200},
                              {60, 210},
                              {40, 40},
                          });
  const std::vector<std::vector<float>> pressures = {
      {1.0f}, {0.0f}, {0.2f, 1.0f, 0.7f, 0.05f, 0.9f, 0.5f}, {0.35f}};
  for (std::size_t b = 0; b < std::size(brushes); ++b)
    for (std::size_t pr = 0; pr < pressures.size(); ++pr) {
      TCanvas quick, walked;
      TStroke q, w;
      TMemorySettingsStore store;
      for (TCanvas* c : {&quick, &walked}) {
        c->layer.FillRect(0, 0, 0x80A0C0, 256, 256);
        c->layer.FillRect(16, 16, 0x3060F0, 224, 224);
        c->layer.FillRect(0, 100, 0x203040, 90, 12);
        c->layer.CloneTo(c->work);
      }
      for (TStroke* brush : {&q, &w}) {
        brush->SetKind(TBrushKind::Watercolor);
        brush->LoadPreset(store, TBrushKind::Watercolor, 1);
        if (b > 0) {
          brush->SetWIDTH(brushes[b].width);
          brush->SetifSIZE(brushes[b].ifSIZE);
          brush->SetENV(brushes[b].env);
          brush->SetSPEED(brushes[b].speed);
        }
        brush->SetColour(0xC02010);
      }
      w.SetWalkEveryDab(true);
      q.StartStroke(quick.layer, 0, path[0].x, path[0].y);
      w.StartStroke(walked.layer, 0, path[0].x, path[0].y);
      for (std::size_t i = 1; i < path.size(); ++i) {
        const float p = pressures[pr][i % pressures[pr].size()];
        q.AddPoint(path[i].x, path[i].y, p);
        q.RenderSegment(quick.work, quick.mask, quick.layer);
        w.AddPoint(path[i].x, path[i].y, p);
        w.RenderSegment(walked.work, walked.mask, walked.layer);
        const std::string where =
            "brush " + std::to_string(b) + " pressures " + std::to_string(pr) + " point " + std::to_string(i);
        ASSERT_EQ(q.StepCounter(), w.StepCounter()) << where;
        ASSERT_EQ(q.DabsDrawn(), w.DabsDrawn()) << where;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(q.StrokeDistance()),
                  std::bit_cast<std::uint32_t>(w.StrokeDistance()))
            << where << ": " << q.StrokeDistance() << " " << w.StrokeDistance();
        ASSERT_EQ(q.PaintColour(), w.PaintColour()) << where;
        for (std::size_t c = 0; c < 3; ++c)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(q.Environment()[c]),
                    std::bit_cast<std::uint32_t>(w.Environment()[c]))
              << where << " channel " << c;
        ASSERT_EQ(q.SegmentRect(), w.SegmentRect()) << where;
        ASSERT_EQ(q.StrokeRect(), w.StrokeRect()) << where;
      }
      for (std::int32_t y = 0; y < 320; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
          ASSERT_EQ(quick.work.PixelAt(x, y), walked.work.PixelAt(x, y))
              << "brush " << b << " pressures " << pr << " at " << x << ", " << y;
    }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Both canvases painted with the same rectangles (x, y, width, height, colour) over the
// layer and its working copy; both strokes given the same watercolour brush.
struct TPaintedRect {
  std::int32_t x, y, w, h;
  std::uint32_t colour;
};
void PaintAlike(TCanvas& quick, TCanvas& walked, std::initializer_list<TPaintedRect> rects) {
  for (TCanvas* c : {&quick, &walked}) {
    for (const TPaintedRect& r : rects) c->layer.FillRect(r.x, r.y, r.colour, r.h, r.w);
    c->layer.CloneTo(c->work);
  }
}
void WatercolourAlike(TStroke& q, TStroke& w, float width, float env, float speed, float effect,
                      std::uint32_t colour) {
  for (TStroke* brush : {&q, &w}) {
    brush->SetKind(TBrushKind::Watercolor);
    brush->SetWIDTH(width);
    brush->SetifSIZE(true);
    brush->SetENV(env);
    brush->SetSPEED(speed);
    brush->SetEFFECT(effect);
    brush->SetColour(colour);
  }
}

// Draws the path with two watercolour strokes, `q` running segments beside the paper on
// without their walk and `w` walking them dab by dab (`before(i)` runs ahead of point i),
// and compares after every segment: the same steps, dabs, stroke distance, paint and
// environment colour and stroke rectangle, bit for bit. A segment's rectangle may be wider
// than its dabs' squares where their sizes change about as fast as their centres move,
// never narrower; the stroke's rectangle, which the squares at the segments' ends bound,
// stays the walk's. At the end, the same pixels.
void DrawAgainstTheWalk(TCanvas& quick, TCanvas& walked, TStroke& q, TStroke& w,
                        const std::vector<TStrokePoint>& path, const std::string& what,
                        const std::function<void(std::size_t)>& before = {}) {
  w.SetWalkEveryDab(true);
  q.StartStroke(quick.layer, 0, path[0].x, path[0].y);
  w.StartStroke(walked.layer, 0, path[0].x, path[0].y);
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (before) before(i);
    q.AddPoint(path[i].x, path[i].y, path[i].pressure);
    q.RenderSegment(quick.work, quick.mask, quick.layer);
    w.AddPoint(path[i].x, path[i].y, path[i].pressure);
    w.RenderSegment(walked.work, walked.mask, walked.layer);
    const std::string where = what + " point " + std::to_string(i);
    ASSERT_EQ(q.StepCounter(), w.StepCounter()) << where;
    ASSERT_EQ(q.DabsDrawn(), w.DabsDrawn()) << where;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(q.StrokeDistance()), std::bit_cast<std::uint32_t>(w.StrokeDistance()))
        << where;
    ASSERT_EQ(q.PaintColour(), w.PaintColour()) << where;
    for (std::size_t c = 0; c < 3; ++c)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(q.Environment()[c]), std::bit_cast<std::uint32_t>(w.Environment()[c]))
          << where << " channel " << c;
    const TIntRect qs = q.SegmentRect(), ws = w.SegmentRect();
    ASSERT_TRUE(qs.x <= ws.x && qs.y <= ws.y && qs.x + qs.w >= ws.x + ws.w && qs.y + qs.h >= ws.y + ws.h)
        << where;
    ASSERT_EQ(q.StrokeRect(), w.StrokeRect()) << where;
  }
  for (std::int32_t y = 0; y < quick.work.Height; ++y)
    for (std::int32_t x = 0; x < quick.work.Width; ++x)
      ASSERT_EQ(quick.work.PixelAt(x, y), walked.work.PixelAt(x, y)) << what << " at " << x << ", " << y;
}

// A watercolour stroke that stays beside the paper long enough for its stroke distance to
// stop growing, then goes on with a pressure that changes at every point (so its dabs
// change size from dab to dab, and the pressure clamps at 0 and at 1), comes back onto the
// paper to paint over the edge the dabs beside it sampled, and leaves again, while the
// test also repaints that edge between two segments. Against the walk, dab by dab: the
// same steps, dabs, stroke distance, environment and paint colour and rectangles after
// every segment, and the same pixels at the end. The brushes move the environment by a
// large step, by a step small enough to take thousands of dabs to settle, and by the
// smallest step a recorded brush can have with one dab per step.
TEST(StrokeRender, AWatercolourStrokeLongBesideThePaperLeavesTheStateItsWalkLeaves) {
  struct TBrushCase {
    float width;
    float env;
  };
  const TBrushCase brushes[] = {{64.0f, 100.0f}, {200.0f, 0.39f}, {5.0f, 1.0f / 256.0f}};
  std::vector<TStrokePoint> path;
  for (std::int32_t i = 0; i < 12; ++i) path.push_back({120.0f + static_cast<float>(i % 5) * 7.0f, 90.0f + i, 1.0f});
  // Far right of the paper, up and down at full pressure until the distance settles.
  for (std::int32_t i = 0; i < 800; ++i) path.push_back({30000.0f, i % 2 == 0 ? -30000.0f : 30000.5f, 1.0f});
  const float changing[] = {0.0f, 1.0f, 0.62f, 0.05f, 1.0f, 0.93f, 0.31f, 0.0f, 0.77f};
  for (std::int32_t i = 0; i < 40; ++i)
    path.push_back({30000.0f + static_cast<float>(i % 3), i % 2 == 0 ? -30000.0f : 30000.5f, changing[i % 9]});
  const std::size_t repaint = path.size();  // the test repaints the right edge before this point
  for (std::int32_t i = 0; i < 6; ++i)
    path.push_back({29000.0f, i % 2 == 0 ? -29000.0f : 29000.5f, changing[(i + 4) % 9]});
  // Back onto the paper across its right edge, then out again.
  path.insert(path.end(), {{250.0f, 150.0f, 0.8f}, {200.0f, 100.0f, 0.9f}, {254.0f, 60.0f, 1.0f}});
  for (std::int32_t i = 0; i < 8; ++i)
    path.push_back({28000.0f, i % 2 == 0 ? -28000.0f : 28000.5f, changing[(i + 2) % 9]});
  path.push_back({150.0f, 150.0f, 0.5f});

  for (std::size_t b = 0; b < std::size(brushes); ++b) {
    TCanvas quick, walked;
    TStroke q, w;
    PaintAlike(quick, walked, {{0, 0, 256, 256, 0x80A0C0}, {200, 40, 90, 56, 0x3060F0}, {250, 180, 3, 6, 0x203040}});
    WatercolourAlike(q, w, brushes[b].width, brushes[b].env, 30.0f, 65.0f, 0xC02010);
    DrawAgainstTheWalk(quick, walked, q, w, path, "brush " + std::to_string(b), [&](std::size_t i) {
      if (i == repaint)
        for (TCanvas* c : {&quick, &walked}) {
          c->work.FillRect(255, 10, 0x10F010, 30, 1);
          c->work.FillRect(255, 150, 0xF0F010, 9, 1);
        }
    });
    if (HasFatalFailure()) return;
    EXPECT_GE(q.StrokeDistance(), 6.0e7f) << "the distance did not settle; the test walks every segment";
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Random watercolour segments beside the paper, after a stroke distance pumped up far
// enough that pressures up to a quarter no longer change it: right of the paper (its edge
// a column of several colours) and above it (a row), steep and shallow, both ways, with
// pressures falling toward 0 and rising again, of brushes with a dab at every step or
// every few, and environment steps large, small and tiny. Against the walk after every
// segment, and the pixels once the stroke is back on the paper.
TEST(StrokeRender, RandomWatercolourSegmentsBesideThePaperLeaveTheStateTheirWalkLeaves) {
  struct TBrushCase {
    float width;
    float env;
  };
  const TBrushCase brushes[] = {{3.0f, 7.0f}, {30.0f, 1.0f / 256.0f}, {200.0f, 0.39f}, {11.0f, 100.0f}};
  std::mt19937 rng(2222);
  std::uniform_real_distribution<float> across(-2000.0f, 2300.0f), away(1400.0f, 3000.0f), unit(0.0f, 1.0f);
  for (std::size_t b = 0; b < std::size(brushes); ++b) {
    TCanvas quick, walked;
    TStroke q, w;
    PaintAlike(quick, walked,
               {{0, 0, 256, 256, 0x80A0C0}, {180, 0, 40, 76, 0x3060F0}, {230, 100, 70, 26, 0x203040},
                {40, 0, 3, 60, 0xF0E0D0}});
    WatercolourAlike(q, w, brushes[b].width, brushes[b].env, 20.0f, 50.0f, 0x20C040);
    std::vector<TStrokePoint> path{{128.0f, 128.0f, 0.5f}};
    // To and fro far away at full pressure, diagonally (the most distance per step), until
    // the distance is past 2^25.
    for (std::int32_t i = 0; i < 320; ++i)
      path.push_back(i % 2 == 0 ? TStrokePoint{10000.0f, -30000.0f, 1.0f} : TStrokePoint{30000.0f, -10000.0f, 1.0f});
    // Pressures in threes: zeros (the smoothed pressure halves toward 0), then random ones.
    for (std::int32_t i = 0; i < 400; ++i) {
      const bool right = (i / 7) % 2 == 0;
      // Whole coordinates, as recorded strokes have.
      const float a = std::round(away(rng)), c = std::round(across(rng));
      const float pressure = (i / 3) % 2 == 0 ? 0.0f : std::round(unit(rng) * 256.0f) / 1024.0f;
      path.push_back(right ? TStrokePoint{a, c, pressure} : TStrokePoint{c, -a, pressure});
    }
    path.push_back({120.0f, 140.0f, 0.2f});
    path.push_back({150.0f, 90.0f, 0.25f});
    DrawAgainstTheWalk(quick, walked, q, w, path, "brush " + std::to_string(b));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vt
