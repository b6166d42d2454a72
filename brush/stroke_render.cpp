#include "brush/stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// The positions along a row or column of the image, from lo to hi, where a run of one
// colour (red, green and blue) begins, lo excepted. Tiles outside the grid or missing read
// as BackColor, as PixelAt reads them.
void EdgeRuns(const TBlockImage& image, bool column, std::int32_t fixed, std::int32_t lo, std::int32_t hi,
              std::vector<std::int32_t>& starts) {
  constexpr std::int32_t kTile = TBlock::TileSize;
  constexpr std::uint32_t kRGB = 0xFFFFFFu;
  starts.clear();
  const std::int32_t fixedTile = fixed / kTile, fixedIn = fixed % kTile;
  std::uint32_t current = image.PixelAt(column ? fixed : lo, column ? lo : fixed) & kRGB;
  const auto see = [&](std::uint32_t colour, std::int32_t pos) {
    if (((colour ^ current) & kRGB) == 0) return;
    current = colour & kRGB;
    starts.push_back(pos);
  };
  for (std::int32_t t = lo / kTile; t <= hi / kTile; ++t) {
    const std::int32_t p0 = std::max(lo, t * kTile), p1 = std::min(hi, t * kTile + kTile - 1);
    const TPX* tile = column ? image.TileAt(fixedTile, t) : image.TileAt(t, fixedTile);
    if (!tile) {
      see(image.BackColor, p0);
      continue;
    }
    // Most pieces hold the colour they start with: one pass without branches says so.
    const auto pixel = [&](std::int32_t pos) {
      return column ? tile->Row(pos - t * kTile)[fixedIn] : tile->Row(fixedIn)[pos - t * kTile];
    };
    std::uint32_t differ = 0;
    for (std::int32_t pos = p0; pos <= p1; ++pos) differ |= pixel(pos) ^ current;
    if ((differ & kRGB) == 0) continue;
    for (std::int32_t pos = p0; pos <= p1; ++pos) see(pixel(pos), pos);
  }
}

// The last index in [from, limit) at which `holds` is true, where it holds at `from` and,
// once false, stays false: tried first at `guess`, then galloping away from it, then
// halving. A close guess settles it in two calls.
template <class TPredicate>
std::int64_t LastHolding(std::int64_t from, std::int64_t limit, std::int64_t guess, const TPredicate& holds) {
  std::int64_t good = from, bad = limit;
  const std::int64_t g = std::clamp(guess, from, limit - 1);
  if (g > good) (holds(g) ? good : bad) = g;
  std::int64_t span = 1;
  if (bad == limit) {
    while (good + span < limit) {
      if (!holds(good + span)) {
        bad = good + span;
        break;
      }
      good += span;
      span *= 2;
    }
    if (bad == limit) return good;
  } else {
    while (bad - span > good) {
      if (holds(bad - span)) {
        good = bad - span;
        break;
      }
      bad -= span;
      span *= 2;
    }
  }
  while (bad - good > 1) {
    const std::int64_t mid = good + (bad - good) / 2;
    (holds(mid) ? good : bad) = mid;
  }
  return good;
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
  ForgetEdge();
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
      WalkBeside(target.work, {majorX, majorS, minorS, majorStep, minorStep, s.pressure, pressureStep, steps, n,
                               distancePerStep});
      strokeRect_.Add(segmentRect_);
      return;
    }
    const std::int64_t first = (n - stepCounter_ % n) % n;
    if (first < steps) dabsDrawn_ += (steps - 1 - first) / n + 1;
    stepCounter_ += steps;
    return;
  }
  // Dabs on the paper change it: tiles held for an edge would only be copied.
  if (!edge_.tiles.empty()) ForgetEdge();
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

// The dabs of the rest of a segment beside the paper, dab 0 the first from the current
// step: where each falls and the pressure it has, worked out without the walk. The
// pressure runs on linearly from dab to dab until it would leave 0..1; from the dab where
// it does, every dab clamps it to the same bound again.
struct TStroke::TBesideDabs {
  const TStroke& brush;
  const TSegment& seg;
  std::int64_t count = 0;
  std::int64_t first = 0;
  const TFloatWalk& major;
  const TFloatWalk& minor;
  // From dab 0's pressure on; none when every dab has the same size.
  const TFloatWalk* pressure = nullptr;
  float p0 = 0.0f;
  std::int64_t linearEnd = 0;
  float bound = 0.0f;

  float Pressure(std::int64_t k) const {
    if (k == 0 || !pressure) return p0;
    return k < linearEnd ? pressure->At(k * seg.n) : bound;
  }
  float Size(std::int64_t k) const { return brush.WatercolourSize(Pressure(k)); }
  // The centre's x (or y) coordinate.
  float Centre(std::int64_t k, bool x) const {
    return (x == seg.majorX ? major : minor).At(first + k * seg.n) + 0.5f;
  }
};

void TStroke::WalkBeside(const TBlockImage& work, const TSegment& seg) {
  // The rest of the segment needs no walk once the stroke distance can be run on without
  // it: at once when the pressure is constant, else when no step can change the distance
  // any more. Until then the steps are walked, and whether it has come to that is asked
  // again every few thousand steps.
  constexpr std::int64_t kSettleCheck = 4096;
  TWalk walk{seg.majorX, seg.majorS, seg.minorS};
  float pressure = seg.pressure;
  std::int64_t untilDab = (seg.n - stepCounter_ % seg.n) % seg.n;
  for (std::int64_t i = 0; i < seg.steps; ++i) {
    if (i % kSettleCheck == 0 && (seg.pressureStep == 0.0f || DistanceSettled(seg, pressure, seg.steps - i))) {
      SkipBeside(work, seg, walk, pressure, seg.steps - i);
      return;
    }
    if (untilDab == 0) {
      DabBeside(work, walk, pressure);
      untilDab = seg.n;
    }
    --untilDab;
    walk.minor += seg.minorStep;
    pressure += seg.pressureStep;
    walk.major += seg.majorStep;
    ++stepCounter_;
    strokeDistance_ = static_cast<float>(strokeDistance_ + seg.distancePerStep * pressure);
  }
}

// Whether none of the next `steps` steps, starting at `pressure`, changes the stroke
// distance: each adds the distance per step times the pressure, and a float sum grows
// monotonically with its addend, so the lowest and the highest pressure decide. The
// pressure walks one way from step to step, so those lie at the ends of its walk; a dab
// may first clamp it into 0..1, and later clamps pull it back against its direction.
bool TStroke::DistanceSettled(const TSegment& seg, float pressure, std::int64_t steps) const {
  const float ends[] = {pressure, AddRepeated(pressure, seg.pressureStep, steps),
                        AddRepeated(DabPressure(pressure), seg.pressureStep, steps)};
  const auto [lowest, highest] = std::minmax_element(std::begin(ends), std::end(ends));
  const auto unchanged = [&](float p) {
    return p == 0.0f || static_cast<float>(strokeDistance_ + seg.distancePerStep * p) == strokeDistance_;
  };
  return unchanged(*lowest) && unchanged(*highest);
}

void TStroke::DabBeside(const TBlockImage& work, const TWalk& walk, float& pressure) {
  pressure = DabPressure(pressure);
  const float size = WatercolourSize(pressure);
  const float cx = walk.X() + 0.5f, cy = walk.Y() + 0.5f;
  MoveEnvironment(SampleAround(work, size, cx, cy));
  segmentRect_.AddSquare(cx, cy, static_cast<float>(double{size} + 2.0));
  ++dabsDrawn_;
}

// The last `steps` steps of a segment in closed form. With a constant pressure the stroke
// distance grows by the same addend at every step (the pressure clamped by the first dab
// from there on); otherwise the caller has found that no step changes it.
void TStroke::SkipBeside(const TBlockImage& work, const TSegment& seg, const TWalk& walk, float pressure,
                         std::int64_t steps) {
  const std::int64_t first = (seg.n - stepCounter_ % seg.n) % seg.n;
  const std::int64_t dabs = first < steps ? (steps - 1 - first) / seg.n + 1 : 0;
  if (seg.pressureStep == 0.0f) {
    const float clamped = DabPressure(pressure);
    const double before = seg.distancePerStep * (pressure + seg.pressureStep);
    const double after = seg.distancePerStep * (clamped + seg.pressureStep);
    if (dabs == 0) {
      strokeDistance_ = AccumulateRepeated(strokeDistance_, before, steps);
    } else {
      strokeDistance_ = AccumulateRepeated(strokeDistance_, before, first);
      strokeDistance_ = AccumulateRepeated(strokeDistance_, after, steps - first);
    }
  }
  stepCounter_ += steps;
  if (dabs == 0) return;

  walkMajor_.Reset(walk.major, seg.majorStep, steps);
  walkMinor_.Reset(walk.minor, seg.minorStep, steps);
  const float p0 = DabPressure(AddRepeated(pressure, seg.pressureStep, first));
  TBesideDabs d{*this, seg, dabs, first, walkMajor_, walkMinor_, nullptr, p0, dabs, p0};
  if (params_.ifSIZE && seg.pressureStep != 0.0f && dabs > 1) {
    walkPressure_.Reset(p0, seg.pressureStep, (dabs - 1) * seg.n);
    d.pressure = &walkPressure_;
    const auto inRange = [&](std::int64_t k) {
      const float v = walkPressure_.At(k * seg.n);
      return v >= 0.0f && v <= 1.0f;
    };
    if (!inRange(dabs - 1)) {
      const double room = seg.pressureStep > 0.0f ? 1.0 - p0 : double{p0};
      const double perDab = std::fabs(double{seg.pressureStep}) * static_cast<double>(seg.n);
      const auto guess = static_cast<std::int64_t>(std::min(room / perDab, static_cast<double>(dabs)));
      d.linearEnd = LastHolding(0, dabs, guess, inRange) + 1;
      d.bound = DabPressure(walkPressure_.At(d.linearEnd * seg.n));
    }
  }
  AddBesideSquares(d);
  if (static_cast<float>(params_.ENV / 10.0) != 0.0f) MoveEnvironmentAlongEdge(work, d);
  dabsDrawn_ += dabs;
}

// The squares of the dabs in the segment rectangle. The centres move one way along each
// axis and the sizes one way too, so along an axis where the centre stays put, or moves
// by more from dab to dab than the size can change, the first and the last dab's squares
// bound all of them. Elsewhere the largest square is put at both extreme centres, which
// bounds them as well.
void TStroke::AddBesideSquares(const TBesideDabs& d) {
  const std::int64_t last = d.count - 1;
  const float h0 = static_cast<float>(double{d.Size(0)} + 2.0);
  const float hL = static_cast<float>(double{d.Size(last)} + 2.0);
  const double hMax = std::max(h0, hL);
  std::array<std::int32_t, 2> lo{}, hi{};
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const bool x = axis == 0;
    const float c0 = d.Centre(0, x), cL = d.Centre(last, x);
    lo[axis] = std::min(TruncToInt(c0 - double{h0}), TruncToInt(cL - double{hL}));
    hi[axis] = std::max(TruncToInt(c0 + double{h0}), TruncToInt(cL + double{hL}));
    if (h0 == hL || c0 == cL) continue;
    const double n = static_cast<double>(d.seg.n);
    const double step = std::fabs(double{x == d.seg.majorX ? d.seg.majorStep : d.seg.minorStep});
    // A step of the walk and the half pixel added to a centre round by at most half a unit
    // in the last place each; a size moves with the pressure, give or take its roundings.
    const double largest = std::max(std::fabs(double{c0}), std::fabs(double{cL})) + 1.0;
    const double ulp = std::ldexp(1.0, std::ilogb(largest) - 23);
    const double centreMoves = n * (step - ulp / 2.0) - ulp;
    const double sizeMoves = double{params_.WIDTH} * 2.0 / 3.0 * n *
                                 (std::fabs(double{d.seg.pressureStep}) + std::ldexp(1.0, -23)) +
                             std::ldexp(1.0, std::ilogb(hMax) - 20);
    if (centreMoves > sizeMoves) continue;
    lo[axis] = std::min(lo[axis], TruncToInt(std::min(c0, cL) - hMax));
    hi[axis] = std::max(hi[axis], TruncToInt(std::max(c0, cL) + hMax));
  }
  segmentRect_.AddPoint(lo[0], lo[1]);
  segmentRect_.AddPoint(hi[0], hi[1]);
}

// Moves the environment toward one sample `dabs` times. It settles within 255 / step
// dabs, after which a dab leaves it as it is; a long run of a small step is worked out
// channel by channel.
void TStroke::MoveEnvironmentRepeated(const std::array<std::int32_t, 3>& sample, std::int64_t dabs) {
  constexpr std::int64_t kOneByOne = 32;
  for (std::int64_t d = 0; d < dabs; ++d) {
    if (d == kOneByOne) {
      MoveEnvironmentOnward(sample, dabs - d);
      return;
    }
    const std::array<float, 3> was = environment_;
    MoveEnvironment(sample);
    if (environment_ == was) return;
  }
}

// Each channel moves by the step toward the sample while it is at least a step away, then
// lands on it: the moves are a float sum of one addend, AccumulateRepeated's walk.
void TStroke::MoveEnvironmentOnward(const std::array<std::int32_t, 3>& sample, std::int64_t dabs) {
  const double step = static_cast<float>(params_.ENV / 10.0);
  if (!(step > 0.0)) return;
  for (std::size_t c = 0; c < 3; ++c) {
    float& env = environment_[c];
    const auto seen = static_cast<float>(sample[c]);
    if (std::fabs(double{seen} - env) < step) {
      env = seen;
      continue;
    }
    const float from = env;
    const double move = seen > from ? step : -step;
    // Still a step or more short of the sample after j moves (the closed form walks on past
    // it where the dabs would have stopped, so being past counts as arrived).
    const auto away = [&](std::int64_t j) {
      const double left = double{seen} - AccumulateRepeated(from, move, j);
      return (move > 0.0 ? left : -left) >= step;
    };
    const auto guess = static_cast<std::int64_t>(
        std::min(std::fabs(double{seen} - from) / step, static_cast<double>(dabs)));
    // Dab j + 1 moves while j moves leave it away; the dab after the last such one lands.
    const std::int64_t moving = LastHolding(0, dabs + 1, guess, away) + 1;
    env = moving >= dabs ? AccumulateRepeated(from, move, dabs) : seen;
  }
}

// The colour runs along the whole row or column `fixed` of the work image (column when
// `column`), kept from one segment beside the paper to the next. The tiles under the line
// are held meanwhile: a change to the image there replaces them in its cells, so finding
// the same tiles in the same cells means finding the same pixels.
const std::vector<std::int32_t>& TStroke::EdgeLine(const TBlockImage& work, bool column, std::int32_t fixed) {
  constexpr std::int32_t kTile = TBlock::TileSize;
  const std::int32_t end = std::max((column ? work.Height : work.Width) - 1, 0);
  const auto tileAt = [&](std::int32_t t) {
    return column ? work.TileAt(fixed / kTile, t) : work.TileAt(t, fixed / kTile);
  };
  const auto count = static_cast<std::size_t>(end / kTile + 1);
  bool same = edge_.image == &work && edge_.column == column && edge_.fixed == fixed &&
              edge_.width == work.Width && edge_.height == work.Height && edge_.backColour == work.BackColor &&
              edge_.tiles.size() == count;
  for (std::size_t t = 0; same && t < count; ++t)
    same = tileAt(static_cast<std::int32_t>(t)) == edge_.tiles[t].get();
  if (same) return edge_.starts;
  edge_.image = &work;
  edge_.column = column;
  edge_.fixed = fixed;
  edge_.width = work.Width;
  edge_.height = work.Height;
  edge_.backColour = work.BackColor;
  edge_.tiles.clear();
  for (std::size_t t = 0; t < count; ++t) {
    const auto ti = static_cast<std::int32_t>(t);
    edge_.tiles.push_back(column ? work.HoldTile(fixed / kTile, ti) : work.HoldTile(ti, fixed / kTile));
  }
  EdgeRuns(work, column, fixed, 0, end, edge_.starts);
  return edge_.starts;
}

void TStroke::ForgetEdge() {
  edge_.image = nullptr;
  edge_.tiles.clear();
  edge_.starts.clear();
}

// Dabs beside the paper over an edge of more than one colour. Every sample of a dab beside
// the paper lies on the row or column of the paper's edge (a corner counting as either),
// at three places along it: the centre's coordinate and that coordinate plus and minus the
// dab's reach, each moving one way from dab to dab. Dabs whose three places stay inside
// one run of a colour each sample the same colour; runs of such dabs are found from where
// the places cross into the next run, and each moves the environment as one sample
// repeated.
void TStroke::MoveEnvironmentAlongEdge(const TBlockImage& work, const TBesideDabs& d) {
  const std::int64_t last = d.count - 1;
  const auto sampleAt = [&](std::int64_t k) {
    return SampleAround(work, d.Size(k), d.Centre(k, true), d.Centre(k, false));
  };
  const double far0 = double{d.Size(0)} + 1.0, farL = double{d.Size(last)} + 1.0;
  const double farHi = std::max(far0, farL);
  const auto extent = [&](bool x, std::int32_t& lo, std::int32_t& hi) {
    const float c0 = d.Centre(0, x), cL = d.Centre(last, x);
    const std::int32_t end = (x ? work.Width : work.Height) - 1;
    lo = std::clamp(TruncToInt(std::min(c0, cL) - farHi), 0, std::max(end, 0));
    hi = std::clamp(TruncToInt(std::max(c0, cL) + farHi), 0, std::max(end, 0));
  };
  std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  extent(true, x0, x1);
  extent(false, y0, y1);
  if (x0 != x1 && y0 != y1) {
    // Not along one edge (a segment beside the paper always is): dab by dab.
    for (std::int64_t k = 0; k < d.count; ++k) MoveEnvironment(sampleAt(k));
    return;
  }
  const bool column = x0 == x1;
  const std::int32_t lo = column ? y0 : x0, hi = column ? y1 : x1;
  const std::vector<std::int32_t>& starts = EdgeLine(work, column, column ? x0 : y0);
  const std::int32_t end = (column ? work.Height : work.Width) - 1;
  const auto runOf = [&](double v) {
    const std::int32_t pos = std::clamp(TruncToInt(v), 0, std::max(end, 0));
    return std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin();
  };
  if (runOf(lo) == runOf(hi)) {
    MoveEnvironmentRepeated(sampleAt(0), d.count);
    return;
  }
  const bool alongX = !column;
  const auto farAt = [&](std::int64_t k) { return double{d.Size(k)} + 1.0; };
  const double perDab = last > 0 ? (double{d.Centre(last, alongX)} - d.Centre(0, alongX)) / last : 0.0;
  const double farPerDab = last > 0 ? (farL - far0) / static_cast<double>(last) : 0.0;
  std::int64_t k = 0;
  while (k < d.count) {
    const float cA = d.Centre(k, alongX);
    const double fA = farAt(k);
    const auto oneColour = [&](std::int64_t e) {
      const float cB = d.Centre(e, alongX);
      const double fB = farAt(e);
      const double cLo = std::min(cA, cB), cHi = std::max(cA, cB);
      const double fLo = std::min(fA, fB), fHi = std::max(fA, fB);
      return runOf(cLo) == runOf(cHi) && runOf(cLo + fLo) == runOf(cHi + fHi) &&
             runOf(cLo - fHi) == runOf(cHi - fLo);
    };
    // Where the first of the three places leaves its run, at the rates of the whole segment.
    double ahead = static_cast<double>(d.count);
    for (const double side : {-1.0, 0.0, 1.0}) {
      const double v = cA + side * fA, rate = perDab + side * farPerDab;
      const auto run = runOf(v);
      double room = -1.0;
      if (rate > 0.0 && run < static_cast<std::ptrdiff_t>(starts.size()))
        room = starts[static_cast<std::size_t>(run)] - v;
      else if (rate < 0.0 && run > 0)
        room = v - starts[static_cast<std::size_t>(run - 1)];
      if (room >= 0.0) ahead = std::min(ahead, room / std::fabs(rate));
    }
    const std::int64_t e = LastHolding(k, d.count, k + static_cast<std::int64_t>(ahead), oneColour);
    MoveEnvironmentRepeated(sampleAt(k), e - k + 1);
    k = e + 1;
  }
}

}  // namespace vt
