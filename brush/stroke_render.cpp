#include "brush/stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brush/float_steps.h"
#include "raster/dab.h"

namespace vt {

// The walk of one segment: the current position along the major and minor axes and the
// pressure, each moved by its own float32 increment per step.
struct TStroke::TWalk {
  bool majorX = false;
  float major = 0.0f;
  float minor = 0.0f;
  float X() const { return majorX ? major : minor; }
  float Y() const { return majorX ? minor : major; }
};

// The constants of one segment's walk.
struct TStroke::TSegment {
  bool majorX = false;
  float majorS = 0.0f;
  float minorS = 0.0f;
  float majorStep = 0.0f;
  float minorStep = 0.0f;
  float pressure = 0.0f;
  float pressureStep = 0.0f;
  std::int64_t steps = 0;
  std::int32_t n = 1;
  double distancePerStep = 0.0;
};

struct TStroke::TRenderTarget {
  TBlockImage& work;
  TBlockChannel& mask;
  const TBlockImage& layer;
};

namespace {

// Dab radii beyond any a recorded brush can give (WIDTH 200 at a MIN of 256 %) are cut
// here, and NaN draws nothing, so a hostile parameter cannot make a dab unbounded.
constexpr float kMaxDabRadius = 1024.0f;

float SafeSize(float size) {
  if (!(size == size)) return 0.0f;
  return std::clamp(size, -kMaxDabRadius, kMaxDabRadius);
}

// trunc(v) + 1, at least 1, so that the modulo of the dab spacing is always defined.
std::int32_t Interval(double v) {
  const std::int64_t n = std::int64_t{TruncToInt(v)} + 1;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, std::numeric_limits<std::int32_t>::max()));
}

// A blend opacity from a product that may leave the byte range.
std::uint8_t OpacityByte(double v) { return static_cast<std::uint8_t>(std::clamp(TruncToInt(v), 0, 255)); }

std::uint32_t Channel(float v) { return static_cast<std::uint32_t>(std::clamp(TruncToInt(v), 0, 255)); }

bool Finite(const TStrokePoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure);
}

// The pressure a dab uses and hands on to the following steps.
float DabPressure(float pressure) { return pressure == pressure ? std::clamp(pressure, 0.0f, 1.0f) : 0.0f; }

// How far from the segment from s to e, walked in `steps` steps, a dab can write or
// sample. A dab writes at most its radius (at most kMaxDabRadius for the pen and
// watercolour, WIDTH for the other kinds) and a pixel around its centre, and the
// watercolour samples one pixel beyond its radius; the centres lie on the segment, give
// or take half a step and the rounding the float walk gathers, at most half a unit in the
// last place of the largest coordinate per step.
double DabReach(const TStrokePoint& s, const TStrokePoint& e, std::int64_t steps, float width) {
  const double largest = std::max(
      {std::fabs(double{s.x}), std::fabs(double{s.y}), std::fabs(double{e.x}), std::fabs(double{e.y})});
  const double drift = static_cast<double>(steps) * (largest + 4.0) * std::ldexp(1.0, -23);
  return std::max(double{kMaxDabRadius}, std::fabs(double{width})) + 4.0 + drift;
}

// Whether no dab of the segment can touch a pixel of the target's tile grid.
bool DabsMissGrid(const TBlock& grid, const TStrokePoint& s, const TStrokePoint& e, std::int64_t steps,
                  float width) {
  if (!std::isfinite(width)) return false;
  const double reach = DabReach(s, e, steps, width);
  const double gridW = static_cast<double>(grid.GridCols()) * TBlock::TileSize;
  const double gridH = static_cast<double>(grid.GridRows()) * TBlock::TileSize;
  return std::max(double{s.x}, double{e.x}) + reach < 0.0 ||
         std::min(double{s.x}, double{e.x}) - reach >= gridW ||
         std::max(double{s.y}, double{e.y}) + reach < 0.0 ||
         std::min(double{s.y}, double{e.y}) - reach >= gridH;
}

// Pixels of an image, bounds inclusive.
struct TPixelBox {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The pixels the dabs of a segment can sample, within `reach` of it and clamped into the
// paper as every sample is. For a segment beside the grid one side shrinks to the paper's
// edge row or column (or a corner).
TPixelBox SampleBox(const TBlock& image, const TStrokePoint& s, const TStrokePoint& e, double reach) {
  const auto span = [reach](float a, float b, std::int32_t size, std::int32_t& lo, std::int32_t& hi) {
    const double last = std::max(size - 1, 0);
    lo = static_cast<std::int32_t>(std::clamp(std::floor(std::min(double{a}, double{b}) - reach), 0.0, last));
    hi = static_cast<std::int32_t>(std::clamp(std::ceil(std::max(double{a}, double{b}) + reach), 0.0, last));
  };
  TPixelBox box;
  span(s.x, e.x, image.Width, box.x0, box.x1);
  span(s.y, e.y, image.Height, box.y0, box.y1);
  return box;
}

// Whether every pixel of the box has the colour (low 24 bits) of its first one, given in
// `colour`. Tiles outside the grid or missing read as BackColor and are compared once.
bool UniformColour(const TBlockImage& image, const TPixelBox& box, std::uint32_t& colour) {
  constexpr std::int32_t kTile = TBlock::TileSize;
  constexpr std::uint32_t kRGB = 0xFFFFFFu;
  colour = image.PixelAt(box.x0, box.y0) & kRGB;
  const std::int32_t cols = image.GridCols(), rows = image.GridRows();
  if ((box.x1 / kTile >= cols || box.y1 / kTile >= rows) && (image.BackColor & kRGB) != colour) return false;
  for (std::int32_t row = box.y0 / kTile; row <= std::min(box.y1 / kTile, rows - 1); ++row)
    for (std::int32_t col = box.x0 / kTile; col <= std::min(box.x1 / kTile, cols - 1); ++col) {
      const TPX* tile = image.TileAt(col, row);
      if (!tile) {
        if ((image.BackColor & kRGB) != colour) return false;
        continue;
      }
      const std::int32_t x0 = std::max(box.x0 - col * kTile, 0),
                         x1 = std::min(box.x1 - col * kTile, kTile - 1);
      const std::int32_t y0 = std::max(box.y0 - row * kTile, 0),
                         y1 = std::min(box.y1 - row * kTile, kTile - 1);
      std::uint32_t differ = 0;
      for (std::int32_t y = y0; y <= y1; ++y) {
        const std::uint32_t* p = tile->Row(y);
        for (std::int32_t x = x0; x <= x1; ++x) differ |= p[x] ^ colour;
      }
      if ((differ & kRGB) != 0) return false;
    }
  return true;
}

// The canvas colour a watercolour dab of `size` at (cx, cy) samples: the mean of four
// pixels one beyond its radius above, below, left and right, each clamped into the paper.
std::array<std::int32_t, 3> SampleAround(const TBlockImage& work, float size, float cx, float cy) {
  std::int32_t b = 0, g = 0, r = 0, a = 0;
  const double far = double{size} + 1.0;
  const std::int32_t ix = TruncToInt(cx), iy = TruncToInt(cy);
  work.SamplePixel(ix, TruncToInt(cy + far), false, b, g, r, a);
  work.SamplePixel(ix, TruncToInt(cy - far), true, b, g, r, a);
  work.SamplePixel(TruncToInt(cx + far), iy, true, b, g, r, a);
  work.SamplePixel(TruncToInt(cx - far), iy, true, b, g, r, a);
  return {r >> 2, g >> 2, b >> 2};
}

}  // namespace

// --- Stroke start and history ----------------------------------------------------------

void TStroke::StartStroke(const TBlockImage& layerBlock, std::int32_t layerType, float x, float y) {
  stepCounter_ = 0;
  strokeDistance_ = 0.0f;
  strokeRect_.Reset();
  segmentRect_.Reset();
  history_.fill(TStrokePoint{x, y, 0.0f});
  if (kind_ == TBrushKind::Watercolor) PickCanvasColour(layerBlock, layerType, x, y);
}

void TStroke::PickCanvasColour(const TBlockImage& layerBlock, std::int32_t layerType, float x, float y) {
  // The sample coordinates are clamped into the paper, so limiting the centre first only
  // keeps the +-5 offsets from overflowing.
  constexpr std::int32_t kFar = 1 << 24;
  const std::int32_t cx = std::clamp(TruncToInt(x), -kFar, kFar);
  const std::int32_t cy = std::clamp(TruncToInt(y), -kFar, kFar);
  std::int32_t b = 0, g = 0, r = 0, a = 0;
  for (std::int32_t j = cy - 5; j <= cy + 5; ++j)
    for (std::int32_t i = cx - 5; i <= cx + 5; ++i) layerBlock.SamplePixel(i, j, true, b, g, r, a);
  b /= 121;
  g /= 121;
  r /= 121;
  a /= 121;
  if (layerType == 3) {
    // A layer of type 3 shows its colours lightened by their transparency.
    r += ((255 - r) * (255 - a)) >> 8;
    g += ((255 - g) * (255 - a)) >> 8;
    b += ((255 - b) * (255 - a)) >> 8;
  }
  pickedColour_ = static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
                  static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
  environment_ = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  scratch_.BlendPixel(0, 0, 255, pickedColour_ | 0xFF000000u);
  scratch_.SetPixel(0, 0, scratch_.PixelAt(0, 0) | 0xFF000000u);
  // The higher EFFECT, the more of the canvas colour the paint keeps.
  scratch_.BlendPixel(0, 0, OpacityByte(255.0 - TruncToInt(params_.EFFECT / 100.0 * 255.0)), colour_);
}

void TStroke::AddPoint(float x, float y, float pressure) {
  std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
  history_[0] = {x, y, pressure};
  TStrokePoint& mid = history_[1];
  const TStrokePoint& older = history_[2];
  mid.x = static_cast<float>((double{x} + older.x) / 2.0);
  mid.y = static_cast<float>((double{y} + older.y) / 2.0);
  mid.pressure = static_cast<float>((double{pressure} + older.pressure) / 2.0);
}

TStrokePoint TStroke::HistoryPoint(std::int32_t i) const {
  return history_[static_cast<std::size_t>(std::clamp(i, 0, HistorySize - 1))];
}

// --- Segments ------------------------------------------------------------------------

void TStroke::RenderSegment(TBlockImage& workImage, TBlockChannel& mask, const TBlockImage& layerBlock) {
  TStrokePoint s = history_[2], e = history_[1];
  s.pressure = PressureCurve(s.pressure);
  e.pressure = PressureCurve(e.pressure);
  RenderBetween({workImage, mask, layerBlock}, s, e);
}

void TStroke::RenderLine(TBlockImage& workImage, TBlockChannel& mask, const TBlockImage& layerBlock, float x,
                         float y) {
  const TStrokePoint s{history_[0].x, history_[0].y, 1.0f}, e{x, y, 1.0f};
  RenderBetween({workImage, mask, layerBlock}, s, e);
  std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
  history_[0] = e;
}

std::int32_t TStroke::DabInterval(float pS, float pE) const {
  switch (kind_) {
    case TBrushKind::Pen:
      return std::min(Interval(EffectiveSize(pS) / 8.0), Interval(EffectiveSize(pE) / 8.0));
    case TBrushKind::Watercolor:
      return Interval(params_.WIDTH / 12.0);
    case TBrushKind::Blur:
    case TBrushKind::NewBlur:
    case TBrushKind::Eraser:
      return Interval(params_.WIDTH / 4.0);
  }
  return 1;
}

bool TStroke::HalfSteps(float pS, float pE) const {
  if (kind_ == TBrushKind::Eraser) return params_.WIDTH < 3.0f;
  if (kind_ != TBrushKind::Pen) return false;
  if (params_.ifSIZE) return EffectiveSize(pS) < 2.0f || EffectiveSize(pE) < 2.0f;
  return params_.WIDTH < 2.0f;
}

// Walks from s to e one unit (or half unit) along the major axis; every n-th step of the
// whole stroke draws a dab, so the spacing runs on across segments.
void TStroke::RenderBetween(const TRenderTarget& target, TStrokePoint s, TStrokePoint e) {
  segmentRect_.Reset();
  if (!Finite(s) || !Finite(e)) return;
  const bool majorX = std::fabs(double{e.x} - s.x) > std::fabs(double{e.y} - s.y);
  const float majorS = majorX ? s.x : s.y, majorE = majorX ? e.x : e.y;
  const float minorS = majorX ? s.y : s.x, minorE = majorX ? e.y : e.x;
  const double d = std::fabs(double{majorE} - majorS);
  if (!(d < static_cast<double>(MaxSegmentSteps))) return;

  const double half = params_.WIDTH + 2.0;
  strokeRect_.AddSquare(s.x, s.y, static_cast<float>(half));
  strokeRect_.AddSquare(e.x, e.y, static_cast<float>(half));

  const std::int32_t n = DabInterval(s.pressure, e.pressure);
  const std::int64_t units = std::int64_t{TruncToInt(d)} + 1;
  float majorStep = majorS <= majorE ? 1.0f : -1.0f;
  const float slope =
      majorE == majorS ? 0.0f : static_cast<float>((double{minorE} - minorS) / (double{majorE} - majorS));
  float minorStep = majorStep < 0.0f ? -slope : slope;
  float pressureStep = d == 0.0 ? 0.0f : static_cast<float>((double{e.pressure} - s.pressure) / d);
  std::int64_t steps = units;
  if (HalfSteps(s.pressure, e.pressure)) {
    steps *= 2;
    majorStep *= 0.5f;
    minorStep *= 0.5f;
    pressureStep *= 0.5f;
  }
  const double dx = double{e.x} - s.x, dy = double{e.y} - s.y;
  const float length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  const double distancePerStep = double{length} / static_cast<double>(units) * 4.0;

  // A segment whose dabs all fall beside the paper changes no pixel. For most kinds only
  // the dab spacing runs on; the watercolour's dabs also move its environment colour toward
  // the paper's edge they sample and add to the stroke distance, which later dabs use.
  if (!walkEveryDab_ && DabsMissGrid(target.work, s, e, steps, params_.WIDTH) &&
      DabsMissGrid(target.mask, s, e, steps, params_.WIDTH)) {
    if (kind_ == TBrushKind::Watercolor) {
      std::uint32_t edge = 0;
      const TPixelBox box = SampleBox(target.work, s, e, DabReach(s, e, steps, params_.WIDTH));
      const bool uniform = UniformColour(target.work, box, edge);
      WalkBeside(
          target.work,
          {majorX, majorS, minorS, majorStep, minorStep, s.pressure, pressureStep, steps, n, distancePerStep},
          edge, uniform);
      strokeRect_.Add(segmentRect_);
      return;
    }
    const std::int64_t first = (n - stepCounter_ % n) % n;
    if (first < steps) dabsDrawn_ += (steps - 1 - first) / n + 1;
    stepCounter_ += steps;
    return;
  }
  TWalk walk{majorX, majorS, minorS};
  float pressure = s.pressure;
  for (std::int64_t i = 0; i < steps; ++i) {
    if (stepCounter_ % n == 0) DrawDab(target, walk, pressure);
    walk.minor += minorStep;
    pressure += pressureStep;
    walk.major += majorStep;
    ++stepCounter_;
    strokeDistance_ = static_cast<float>(strokeDistance_ + distancePerStep * pressure);
  }
  // A dab larger than WIDTH (MIN above 100 %) still lies inside the merged rectangle.
  strokeRect_.Add(segmentRect_);
}

// --- Dabs ----------------------------------------------------------------------------

void TStroke::DrawDab(const TRenderTarget& target, const TWalk& walk, float& pressure) {
  // The clamped pressure carries on to the following steps.
  pressure = DabPressure(pressure);
  const float p = pressure;
  const float cx = walk.X() + 0.5f, cy = walk.Y() + 0.5f;
  const float width = params_.WIDTH;
  float size = width;
  switch (kind_) {
    case TBrushKind::Pen:
      size = PenDab(target, walk, p, cx, cy);
      break;
    case TBrushKind::Watercolor:
      size = WatercolourDab(target, p, cx, cy);
      break;
    case TBrushKind::Blur:
      BlurDisc(target.work, target.layer, TruncToInt(double{width} * params_.EFFECT / 100.0), width, cx, cy);
      break;
    case TBrushKind::Eraser:
      ColourDisc(target.work, target.layer.BackColor, params_.ifEDGE, params_.ifTRANSPARENCY ? p : 1.0f,
                 width, cx, cy);
      break;
    case TBrushKind::NewBlur:
      MaskDisc(target.mask, static_cast<std::uint8_t>(TruncToInt(32.0 * p)), true, true, 1.0f, width, cx, cy);
      break;
  }
  segmentRect_.AddSquare(cx, cy, static_cast<float>(double{size} + 2.0));
  ++dabsDrawn_;
}

// A disc for sizes above 1 and, below 8, a span across the direction of travel, so that
// thin pens stay continuous without needing anti-aliased discs below one pixel.
float TStroke::PenDab(const TRenderTarget& target, const TWalk& walk, float p, float cx, float cy) {
  const float opacity = params_.ifTRANSPARENCY ? p : 1.0f;
  const float size = SafeSize(EffectiveSize(p));
  if (size > 1.0f) MaskDisc(target.mask, 255, true, false, opacity, size, cx, cy);
  if (size < 8.0f) {
    if (walk.majorX)
      MaskSpan(target.mask, TSpanOrientation::Vertical, TruncToInt(cx), 255, true, opacity,
               static_cast<float>(double{cy} - size), static_cast<float>(double{cy} + size));
    else
      MaskSpan(target.mask, TSpanOrientation::Horizontal, TruncToInt(cy), 255, true, opacity,
               static_cast<float>(double{cx} - size), static_cast<float>(double{cx} + size));
  }
  return size;
}

float TStroke::WatercolourSize(float p) const {
  const double width = params_.WIDTH;
  return SafeSize(params_.ifSIZE ? static_cast<float>(width / 3.0 + width / 3.0 * 2.0 * p) : params_.WIDTH);
}

// Each channel moves by ENV / 10 toward the sample, or onto it when that is closer.
void TStroke::MoveEnvironment(const std::array<std::int32_t, 3>& sample) {
  const float step = static_cast<float>(params_.ENV / 10.0);
  for (std::size_t c = 0; c < 3; ++c) {
    float& env = environment_[c];
    const auto seen = static_cast<float>(sample[c]);
    if (std::fabs(double{seen} - env) < step)
      env = seen;
    else
      env = static_cast<float>(env + (seen > env ? double{step} : -double{step}));
  }
}

// The paint colour drifts toward the pure brush colour as the stroke runs on (relative
// to SPEED and WIDTH), and toward the canvas around the dab by ENV.
float TStroke::WatercolourDab(const TRenderTarget& target, float p, float cx, float cy) {
  const double width = params_.WIDTH;
  const float size = WatercolourSize(p);
  const float opacity = params_.ifTRANSPARENCY ? static_cast<float>(0.35 * p) : 0.35f;
  const double reach = double{params_.SPEED} * width * 2.0;
  const double exhaustion = reach == 0.0 ? 1.0 : std::clamp(strokeDistance_ / reach, 0.0, 1.0);
  scratch_.BlendPixel(1, 0, 255, scratch_.PixelAt(0, 0));
  scratch_.BlendPixel(1, 0, OpacityByte(255.0 * static_cast<float>(exhaustion)), colour_);
  MoveEnvironment(SampleAround(target.work, size, cx, cy));
  const std::uint32_t envColour =
      0xFF000000u | Channel(environment_[0]) << 16 | Channel(environment_[1]) << 8 | Channel(environment_[2]);
  scratch_.BlendPixel(1, 0, OpacityByte(params_.ENV / 100.0 * 255.0), envColour);
  ColourDisc(target.work, scratch_.PixelAt(1, 0) | 0xFF000000u, params_.ifEDGE, opacity, size, cx, cy);
  return size;
}

// --- Watercolour beside the paper -------------------------------------------------------
//
// What a dab beside the paper leaves behind: the dab count, its square in the segment
// rectangle and the environment colour moved toward its sample. Its paint colour (the
// scratch pixel 1) is mixed afresh by every dab and is not needed. Between dabs the
// pressure and the stroke distance run on as in the walk.

void TStroke::WalkBeside(const TBlockImage& work, const TSegment& seg, std::uint32_t edge, bool edgeUniform) {
  // The dab size is the same for every dab when it does not follow the pressure or the
  // pressure is constant. Then the rest of the segment needs no walk once the stroke
  // distance can be run on without it: at once when the pressure is constant, else when
  // no step can change the distance any more.
  const bool fixedSize = !params_.ifSIZE || seg.pressureStep == 0.0f;
  TWalk walk{seg.majorX, seg.majorS, seg.minorS};
  float pressure = seg.pressure;
  for (std::int64_t i = 0; i < seg.steps; ++i) {
    const bool dab = stepCounter_ % seg.n == 0;
    if (fixedSize && (i == 0 || dab)) {
      bool settled = seg.pressureStep == 0.0f;
      if (!settled) {
        // |pressure| grows by at most twice the step per step; a dab clamps it into 0..1.
        const double most = std::max(std::fabs(double{pressure}), 1.0) +
                            2.0 * static_cast<double>(seg.steps - i) * std::fabs(double{seg.pressureStep});
        const double x = seg.distancePerStep * most;
        settled = static_cast<float>(strokeDistance_ + x) == strokeDistance_ &&
                  static_cast<float>(strokeDistance_ - x) == strokeDistance_;
      }
      if (settled) {
        SkipBeside(work, seg, walk, pressure, seg.steps - i, edgeUniform ? &edge : nullptr);
        return;
      }
    }
    if (dab) DabBeside(work, walk, pressure);
    walk.minor += seg.minorStep;
    pressure += seg.pressureStep;
    walk.major += seg.majorStep;
    ++stepCounter_;
    strokeDistance_ = static_cast<float>(strokeDistance_ + seg.distancePerStep * pressure);
  }
}

void TStroke::DabBeside(const TBlockImage& work, const TWalk& walk, float& pressure) {
  pressure = DabPressure(pressure);
  const float size = WatercolourSize(pressure);
  const float cx = walk.X() + 0.5f, cy = walk.Y() + 0.5f;
  MoveEnvironment(SampleAround(work, size, cx, cy));
  segmentRect_.AddSquare(cx, cy, static_cast<float>(double{size} + 2.0));
  ++dabsDrawn_;
}

// The last `steps` steps of a segment in closed form, for a fixed dab size. The dab
// centres move one way along each axis, so the squares of the first and the last dab
// bound all of them; the float walk is repeated exactly by AddRepeated. With a constant
// pressure the stroke distance grows by the same addend at every step (the pressure
// clamped by the first dab from there on); otherwise the caller has found that no step
// changes it. `edge` is the colour of the edge under all the dabs, if it has one.
void TStroke::SkipBeside(const TBlockImage& work, const TSegment& seg, const TWalk& walk, float pressure,
                         std::int64_t steps, const std::uint32_t* edge) {
  const std::int64_t first = (seg.n - stepCounter_ % seg.n) % seg.n;
  const std::int64_t dabs = first < steps ? (steps - 1 - first) / seg.n + 1 : 0;
  const float clamped = DabPressure(pressure);
  if (seg.pressureStep == 0.0f) {
    const double before = seg.distancePerStep * (pressure + seg.pressureStep);
    const double after = seg.distancePerStep * (clamped + seg.pressureStep);
    if (dabs == 0) {
      strokeDistance_ = AccumulateRepeated(strokeDistance_, before, steps);
    } else {
      strokeDistance_ = AccumulateRepeated(strokeDistance_, before, first);
      strokeDistance_ = AccumulateRepeated(strokeDistance_, after, steps - first);
    }
  }
  if (dabs > 0) {
    const float size = WatercolourSize(clamped);
    const float half = static_cast<float>(double{size} + 2.0);
    for (const std::int64_t k : {first, first + (dabs - 1) * seg.n}) {
      const TWalk at{seg.majorX, AddRepeated(walk.major, seg.majorStep, k),
                     AddRepeated(walk.minor, seg.minorStep, k)};
      segmentRect_.AddSquare(at.X() + 0.5f, at.Y() + 0.5f, half);
    }
    if (edge || static_cast<float>(params_.ENV / 10.0) == 0.0f) {
      const std::uint32_t c = edge ? *edge : 0;
      MoveEnvironmentRepeated({static_cast<std::int32_t>((c >> 16) & 255),
                               static_cast<std::int32_t>((c >> 8) & 255), static_cast<std::int32_t>(c & 255)},
                              dabs);
    } else {
      MoveEnvironmentAlongEdge(work, seg, walk, first, dabs, size);
    }
    dabsDrawn_ += dabs;
  }
  stepCounter_ += steps;
}

// The environment settles within 255 / step dabs of one sample, after which a dab leaves
// it as it is.
void TStroke::MoveEnvironmentRepeated(const std::array<std::int32_t, 3>& sample, std::int64_t dabs) {
  for (std::int64_t d = 0; d < dabs; ++d) {
    const std::array<float, 3> was = environment_;
    MoveEnvironment(sample);
    if (environment_ == was) break;
  }
}

// Dabs of a fixed size beside the paper over an edge of more than one colour. A dab's
// sample depends only on its four sample points clamped into the paper, and each of their
// coordinates moves one way from dab to dab, so dabs sampling the same points form runs:
// every dab beyond a corner of the paper samples the corner, and a segment crossing the
// paper's extent at a steep angle samples the same row or column for long stretches. Each
// run is found by a galloping search and moves the environment as one sample repeated.
void TStroke::MoveEnvironmentAlongEdge(const TBlockImage& work, const TSegment& seg, const TWalk& walk,
                                       std::int64_t first, std::int64_t dabs, float size) {
  const double far = double{size} + 1.0;
  const auto clampX = [&](std::int32_t v) { return std::max(std::min(v, work.Width - 1), 0); };
  const auto clampY = [&](std::int32_t v) { return std::max(std::min(v, work.Height - 1), 0); };
  // The walk at dab k, from the last one found when it lies a few steps ahead.
  std::int64_t atK = 0;
  TWalk at{seg.majorX, AddRepeated(walk.major, seg.majorStep, first),
           AddRepeated(walk.minor, seg.minorStep, first)};
  const auto walkTo = [&](std::int64_t k) {
    if (k >= atK && (k - atK) * seg.n <= 64) {
      for (std::int64_t i = (k - atK) * seg.n; i > 0; --i) {
        at.minor += seg.minorStep;
        at.major += seg.majorStep;
      }
    } else {
      const std::int64_t stepsTo = first + k * seg.n;
      at.major = AddRepeated(walk.major, seg.majorStep, stepsTo);
      at.minor = AddRepeated(walk.minor, seg.minorStep, stepsTo);
    }
    atK = k;
  };
  const auto key = [&](std::int64_t k) {
    walkTo(k);
    const float cx = at.X() + 0.5f, cy = at.Y() + 0.5f;
    return std::array<std::int32_t, 6>{clampX(TruncToInt(cx)),       clampX(TruncToInt(cx + far)),
                                       clampX(TruncToInt(cx - far)), clampY(TruncToInt(cy + far)),
                                       clampY(TruncToInt(cy - far)), clampY(TruncToInt(cy))};
  };
  std::int64_t k = 0;
  while (k < dabs) {
    const std::array<std::int32_t, 6> here = key(k);
    const std::array<std::int32_t, 3> sample = SampleAround(work, size, at.X() + 0.5f, at.Y() + 0.5f);
    // The run is [k, end): gallop to a dab that samples elsewhere, then halve back.
    std::int64_t inside = k, span = 1;
    while (inside + span < dabs && key(inside + span) == here) {
      inside += span;
      span *= 2;
    }
    std::int64_t outside = std::min(inside + span, dabs);
    while (outside - inside > 1) {
      const std::int64_t mid = inside + (outside - inside) / 2;
      (key(mid) == here ? inside : outside) = mid;
    }
    MoveEnvironmentRepeated(sample, outside - k);
    k = outside;
  }
}

}  // namespace vt
