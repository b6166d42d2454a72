// Polygon rasterization and stair smoothing of the selection manager.
#include "layers/select_mng.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/dab.h"

namespace vt {

namespace {

// One polygon edge seen by a scan pass: s is the scan axis (y in the horizontal pass,
// x in the vertical one), t the axis along which runs are drawn.
struct TScanEdge {
  double s0, t0, s1, t1;  // s already lowered by 0.01 at its larger end
  double slope;           // |dt / ds|
  bool flat;              // |x1 - x0| >= |y1 - y0| in paper axes, whatever the pass
  double shift;           // how far a run end at this edge moves inward: slope / 2 when flat
};

struct TCrossing {
  double t;
  std::int32_t edge;
  double shift;
};

// Builds the edges for a pass. Edges parallel to the scan lines never cross them.
std::vector<TScanEdge> ScanEdges(const std::vector<TPointI>& pts, bool vertical) {
  std::vector<TScanEdge> edges;
  edges.reserve(pts.size());
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const TPointI a = pts[i], b = pts[i + 1];
    double s0 = vertical ? a.x : a.y, t0 = vertical ? a.y : a.x;
    double s1 = vertical ? b.x : b.y, t1 = vertical ? b.y : b.x;
    if (s0 == s1) continue;
    if (s0 > s1)
      s0 -= 0.01;
    else
      s1 -= 0.01;
    TScanEdge e{};
    e.s0 = s0;
    e.t0 = t0;
    e.s1 = s1;
    e.t1 = t1;
    e.slope = std::fabs((t1 - t0) / (s1 - s0));
    const double ds = std::fabs(s1 - s0), dt = std::fabs(t1 - t0);
    e.flat = vertical ? ds >= dt : dt >= ds;
    e.shift = e.flat ? e.slope / 2 : 0.0;
    edges.push_back(e);
  }
  return edges;
}

// The mean crossing of the edge with the four quarter lines of scan line `line`, or false.
bool CrossLine(const TScanEdge& e, std::int64_t line, double& t) {
  const double lo = std::min(e.s0, e.s1), hi = std::max(e.s0, e.s1);
  double sum = 0;
  int count = 0;
  for (int q = 0; q < 4; ++q) {
    const double v = static_cast<double>(line) + q * 0.25;
    if (v < lo || v > hi) continue;
    sum += e.t0 + (v - e.s0) * (e.t1 - e.t0) / (e.s1 - e.s0);
    ++count;
  }
  if (count == 0) return false;
  t = sum / count;
  return true;
}

// Where one edge meets the lines of a pass, cut to the pass's lines [from, to]:
// crosses lines [first, last], every one of them; on lines [bandFirst, bandLast] its
// crossing may reach the paper (also by its shift) and is worked out exactly; on the
// others it lies wholly beside the paper and only its side counts.
struct TEdgeLines {
  std::int64_t first = 0, last = -1;
  std::int64_t bandFirst = 0, bandLast = -1;
};

TEdgeLines LinesOf(const TScanEdge& e, std::int64_t from, std::int64_t to, double limit) {
  TEdgeLines r;
  const double lo = std::min(e.s0, e.s1), hi = std::max(e.s0, e.s1);
  // A line crosses when one of v = line + q / 4 lies in [lo, hi]: the lines between the
  // first and last crossing ones all cross, since their own v = line does.
  std::int64_t first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(lo - 0.75)) - 1, from);
  std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(hi)) + 1, to);
  double t = 0;
  while (first <= last && !CrossLine(e, first, t)) ++first;
  while (last >= first && !CrossLine(e, last, t)) --last;
  if (first > last) return r;
  r.first = first;
  r.last = last;
  // The lines on which t may lie in [-shift - 1, limit + shift + 1], with a line to spare
  // on each side; t moves linearly along the edge.
  const double bandLo = -e.shift - 1, bandHi = limit + e.shift + 1;
  if (e.t1 == e.t0) {
    if (e.t0 >= bandLo && e.t0 <= bandHi) {
      r.bandFirst = first;
      r.bandLast = last;
    }
    return r;
  }
  const double k = (e.s1 - e.s0) / (e.t1 - e.t0);
  const double va = e.s0 + (bandLo - e.t0) * k, vb = e.s0 + (bandHi - e.t0) * k;
  const double vlo = std::max(std::min(va, vb), static_cast<double>(first) - 4);
  const double vhi = std::min(std::max(va, vb), static_cast<double>(last) + 4);
  if (vlo > vhi) return r;
  r.bandFirst = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(vlo)) - 2, first);
  r.bandLast = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(vhi)) + 1, last);
  return r;
}

// Insertion sort for a range that is almost in order; one that is not (more moves than a
// few per element) is sorted the ordinary way.
template <typename It, typename Less>
void SortNearlySorted(It begin, It end, Less less) {
  const std::ptrdiff_t n = end - begin;
  std::ptrdiff_t budget = 8 * n + 64;
  for (It i = begin + (n > 0 ? 1 : 0); i < end; ++i) {
    auto v = *i;
    It j = i;
    while (j > begin && less(v, *(j - 1))) {
      *j = *(j - 1);
      --j;
      if (--budget < 0) {
        *j = v;
        std::sort(begin, end, less);
        return;
      }
    }
    *j = v;
  }
}

// One scan pass over lines [from, to] (clamped to the paper), drawing runs whose ends
// are clamped to 0..limit.
//
// Crossings are paired in order along the line. A crossing beside the paper only decides
// by its side whether the paper's edge lies inside the outline: of those left of the
// paper only the count matters, and the run that starts beyond them starts at the paper's
// edge or where the farthest of them reaches into it with its shift (the same for the
// right side). Edges are therefore followed exactly only on the lines where they may
// reach the paper, and counted elsewhere, so the work grows with the lines times the
// crossings inside the paper, plus the number of edges.
void ScanPass(TBlockChannel& mask, const std::vector<TPointI>& pts, bool vertical, std::int64_t from,
              std::int64_t to, double limit) {
  if (from > to) return;
  const std::vector<TScanEdge> edges = ScanEdges(pts, vertical);
  const auto lines = static_cast<std::size_t>(to - from + 1);
  // Crossings beside the paper per line, as differences from the line before.
  std::vector<std::int32_t> leftDiff(lines + 1, 0), rightDiff(lines + 1, 0);
  const auto countSide = [&](const TScanEdge& e, std::int64_t a, std::int64_t b) {
    if (a > b) return;
    double t = 0;
    CrossLine(e, a + (b - a) / 2, t);
    auto& diff = t < 0 ? leftDiff : rightDiff;
    diff[static_cast<std::size_t>(a - from)] += 1;
    diff[static_cast<std::size_t>(b - from + 1)] -= 1;
  };
  // Edges bucketed by the first line they are followed on.
  std::vector<std::vector<std::int32_t>> starts(lines);
  std::vector<std::int64_t> bandEnd(edges.size(), -1);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const TEdgeLines r = LinesOf(edges[i], from, to, limit);
    if (r.first > r.last) continue;
    if (r.bandFirst > r.bandLast) {
      countSide(edges[i], r.first, r.last);
      continue;
    }
    countSide(edges[i], r.first, r.bandFirst - 1);
    countSide(edges[i], r.bandLast + 1, r.last);
    starts[static_cast<std::size_t>(r.bandFirst - from)].push_back(static_cast<std::int32_t>(i));
    bandEnd[i] = r.bandLast;
  }
  // The edges followed on the current line: those that crossed inside the paper on the
  // line before, in their order along it, then the others. Edges cross each other rarely
  // from one line to the next, so the crossings come out nearly sorted.
  std::vector<std::int32_t> active, rest;
  std::size_t ordered = 0;
  std::vector<TCrossing> crossings;
  std::int32_t leftCount = 0, rightCount = 0;
  const auto before = [](const TCrossing& a, const TCrossing& b) {
    return a.t < b.t || (a.t == b.t && a.edge < b.edge);
  };
  for (std::int64_t line = from; line <= to; ++line) {
    const auto at = static_cast<std::size_t>(line - from);
    leftCount += leftDiff[at];
    rightCount += rightDiff[at];
    std::size_t kept = 0, keptOrdered = 0;
    for (std::size_t j = 0; j < active.size(); ++j) {
      if (bandEnd[static_cast<std::size_t>(active[j])] < line) continue;
      if (j < ordered) ++keptOrdered;
      active[kept++] = active[j];
    }
    active.resize(kept);
    ordered = keptOrdered;
    const auto& fresh = starts[at];
    active.insert(active.end(), fresh.begin(), fresh.end());
    crossings.clear();
    rest.clear();
    std::int32_t left = leftCount, right = rightCount;
    double leftReach = 0, rightReach = limit;
    std::size_t split = 0;
    for (std::size_t j = 0; j < active.size(); ++j) {
      const std::int32_t i = active[j];
      const TScanEdge& e = edges[static_cast<std::size_t>(i)];
      double t = 0;
      const bool crosses = CrossLine(e, line, t);
      if (crosses && t >= 0 && t <= limit) {
        crossings.push_back({t, i, e.shift});
        if (j < ordered) split = crossings.size();
        continue;
      }
      rest.push_back(i);
      if (!crosses) continue;
      if (t < 0) {
        ++left;
        leftReach = std::max(leftReach, t + e.shift);
      } else {
        ++right;
        rightReach = std::min(rightReach, t - e.shift);
      }
    }
    // Ordered by position, equal positions in edge order (a stable sort of the edges).
    const auto mid = crossings.begin() + static_cast<std::ptrdiff_t>(split);
    SortNearlySorted(crossings.begin(), mid, before);
    std::sort(mid, crossings.end(), before);
    std::inplace_merge(crossings.begin(), mid, crossings.end(), before);
    active.clear();
    for (const TCrossing& c : crossings) active.push_back(c.edge);
    ordered = active.size();
    active.insert(active.end(), rest.begin(), rest.end());
    // An odd count on the left opens a run at the paper's edge; the right side closes the
    // last one.
    std::size_t k = 0;
    std::size_t n = crossings.size();
    double l = 0;
    bool open = left % 2 == 1;
    if (open) l = leftReach;
    while (true) {
      if (!open) {
        if (k >= n) break;
        l = crossings[k].t + crossings[k].shift;
        ++k;
        open = true;
        continue;
      }
      double r;
      if (k < n) {
        r = crossings[k].t - crossings[k].shift;
        ++k;
      } else if (right > 0) {
        r = rightReach;
      } else {
        break;
      }
      open = false;
      if (r > l)
        MaskSpan(mask, vertical ? TSpanOrientation::Vertical : TSpanOrientation::Horizontal,
                 static_cast<std::int32_t>(line), 255, true, 1.0f, static_cast<float>(l),
                 static_cast<float>(r));
      if (k >= n) break;
    }
  }
}

}  // namespace

void TSelectMng::RasterizePolygon(TBlockChannel& mask, std::span<const TPointI> points) {
  if (points.empty()) return;
  std::vector<TPointI> pts(points.begin(), points.end());
  pts.push_back(points.front());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 4) return;

  std::int64_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const TPointI& p : pts) {
    minX = std::min<std::int64_t>(minX, p.x);
    maxX = std::max<std::int64_t>(maxX, p.x);
    minY = std::min<std::int64_t>(minY, p.y);
    maxY = std::max<std::int64_t>(maxY, p.y);
  }
  const std::int64_t w = mask.Width, h = mask.Height;
  minX = std::clamp<std::int64_t>(minX, 0, w);
  maxX = std::clamp<std::int64_t>(maxX, 0, w);
  minY = std::clamp<std::int64_t>(minY, 0, h);
  maxY = std::clamp<std::int64_t>(maxY, 0, h);
  ScanPass(mask, pts, false, minY, maxY, static_cast<double>(w));
  ScanPass(mask, pts, true, minX, maxX, static_cast<double>(h));
}

namespace {

// A 0/255 source copied into a flat array over its live area, read as 0 elsewhere.
class TFlatMask {
 public:
  TFlatMask(const TBlockChannel& m, TIntRect area) : area_(area) {
    data_.assign(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h), 0);
    for (std::int32_t y = 0; y < area.h; ++y)
      for (std::int32_t x = 0; x < area.w; ++x)
        data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.w) + static_cast<std::size_t>(x)] =
            m.MaskAt(area.x + x, area.y + y);
  }
  std::uint8_t At(std::int32_t x, std::int32_t y) const {
    x -= area_.x;
    y -= area_.y;
    if (x < 0 || y < 0 || x >= area_.w || y >= area_.h) return 0;
    return data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(area_.w) +
                 static_cast<std::size_t>(x)];
  }
  // Tight bounds of the non-zero pixels; false when there are none.
  bool Bounds(TIntRect& r) const {
    std::int32_t x0 = area_.w, y0 = area_.h, x1 = -1, y1 = -1;
    for (std::int32_t y = 0; y < area_.h; ++y)
      for (std::int32_t x = 0; x < area_.w; ++x)
        if (data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(area_.w) +
                  static_cast<std::size_t>(x)]) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    if (x1 < 0) return false;
    r = {area_.x + x0, area_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
  }

 private:
  TIntRect area_;
  std::vector<std::uint8_t> data_;
};

// Ramps the staircase steps between lines v and v + 1 along an axis of `length` pixels.
// S(u, v) reads the source with u along the lines; Plot(u, v, opacity) blends the target.
template <typename Source, typename Plot>
void SmoothLinePair(std::int32_t v, std::int32_t length, Source S, Plot plot) {
  const auto ramp = [&](std::int32_t from, std::int32_t to, std::int32_t step, std::int32_t row) {
    const std::int32_t n = std::abs(to - from) + 1;
    const std::int32_t c = 255 / n;
    std::int32_t o = 255 - c;
    for (std::int32_t u = from;; u += step) {
      plot(u, row, o);
      o -= c;
      if (u == to) break;
    }
  };
  for (std::int32_t i = 0; i < length;) {
    const std::uint8_t tl = S(i - 1, v), tr = S(i, v), bl = S(i - 1, v + 1), br = S(i, v + 1);
    const bool stepA = tl == 255 && tr == 0 && bl == 255 && br == 255;
    const bool stepB = tl == 255 && tr == 255 && bl == 255 && br == 0;
    if (!stepA && !stepB) {
      ++i;
      continue;
    }
    std::int32_t k = i;
    while (S(k, v) == tr && S(k, v + 1) == br) ++k;
    ramp(i, k, 1, br == 255 ? v : v + 1);
    i = k;
  }
  for (std::int32_t j = length - 2; j >= 1;) {
    const std::uint8_t tl = S(j, v), tr = S(j + 1, v), bl = S(j, v + 1), br = S(j + 1, v + 1);
    const bool step =
        br == 255 && ((tl == 0 && tr == 255 && bl == 255) || (tl == 255 && tr == 255 && bl == 0));
    if (!step) {
      --j;
      continue;
    }
    std::int32_t b = j;
    while (b > 0 && S(b, v) == tl && S(b, v + 1) == bl) --b;
    ramp(j, b, -1, bl == 255 ? v : v + 1);
    j = b;
  }
}

}  // namespace

void TSelectMng::SmoothStairs(const TBlockChannel& source, TBlockChannel& target) {
  source.CombineMask(target, TMaskCombine::Copy, 0, 0, source.Width, source.Height, 0, 0);
  TIntRect live = source.UsedBounds();
  const std::int32_t x0 = std::max(live.x, 0), y0 = std::max(live.y, 0);
  const std::int32_t x1 = std::min(live.x + live.w, source.Width),
                     y1 = std::min(live.y + live.h, source.Height);
  if (x1 <= x0 || y1 <= y0) return;
  const TFlatMask flat(source, {x0, y0, x1 - x0, y1 - y0});
  TIntRect b;
  if (!flat.Bounds(b)) return;

  for (std::int32_t y = b.y; y < b.y + b.h; ++y)
    SmoothLinePair(
        y, source.Width, [&](std::int32_t u, std::int32_t v) { return flat.At(u, v); },
        [&](std::int32_t u, std::int32_t v, std::int32_t o) {
          target.BlendMask(u, v, static_cast<std::uint8_t>(o), 255);
        });
  for (std::int32_t x = b.x; x < b.x + b.w; ++x)
    SmoothLinePair(
        x, source.Height, [&](std::int32_t u, std::int32_t v) { return flat.At(v, u); },
        [&](std::int32_t u, std::int32_t v, std::int32_t o) {
          target.BlendMask(v, u, static_cast<std::uint8_t>(o), 255);
        });
}

}  // namespace vt
