#include "layers/select_mng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "raster/dab.h"

namespace vt {
namespace {

// The polygon fill written the plain way: every edge against every line, all crossings
// sorted and paired. A crossing beside the paper counts by its side only; the run it
// opens (closes) starts (ends) at the paper's edge or where the farthest crossing on that
// side reaches into the paper with its half-slope shift.
void ReferencePass(TBlockChannel& mask, const std::vector<TPointI>& pts, bool vertical, std::int64_t from,
                   std::int64_t to, double limit) {
  struct TEdge {
    double s0, t0, s1, t1, shift;
  };
  std::vector<TEdge> edges;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    double s0 = vertical ? pts[i].x : pts[i].y, t0 = vertical ? pts[i].y : pts[i].x;
    double s1 = vertical ? pts[i + 1].x : pts[i + 1].y, t1 = vertical ? pts[i + 1].y : pts[i + 1].x;
    if (s0 == s1) continue;
    (s0 > s1 ? s0 : s1) -= 0.01;
    const double slope = std::fabs((t1 - t0) / (s1 - s0));
    // Flat by the paper's axes, measured after the lowering.
    const double ds = std::fabs(s1 - s0), dt = std::fabs(t1 - t0);
    const bool flat = vertical ? ds >= dt : dt >= ds;
    edges.push_back({s0, t0, s1, t1, flat ? slope / 2 : 0.0});
  }
  for (std::int64_t line = from; line <= to; ++line) {
    struct TCross {
      double t, shift;
      std::size_t edge;
    };
    std::vector<TCross> inside;
    int left = 0, right = 0;
    double leftReach = 0, rightReach = limit;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const TEdge& e = edges[i];
      const double lo = std::min(e.s0, e.s1), hi = std::max(e.s0, e.s1);
      double sum = 0;
      int n = 0;
      for (int q = 0; q < 4; ++q) {
        const double v = static_cast<double>(line) + q * 0.25;
        if (v < lo || v > hi) continue;
        sum += e.t0 + (v - e.s0) * (e.t1 - e.t0) / (e.s1 - e.s0);
        ++n;
      }
      if (n == 0) continue;
      const double t = sum / n;
      if (t < 0) {
        ++left;
        leftReach = std::max(leftReach, t + e.shift);
      } else if (t > limit) {
        ++right;
        rightReach = std::min(rightReach, t - e.shift);
      } else {
        inside.push_back({t, e.shift, i});
      }
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [](const TCross& a, const TCross& b) { return a.t < b.t; });
    // The sequence: an opening mark when the left count is odd, the inside crossings, a
    // closing mark when anything lies on the right; paired in order.
    std::vector<double> ends;
    if (left % 2 == 1) ends.push_back(leftReach);
    for (const TCross& c : inside) ends.push_back(ends.size() % 2 == 0 ? c.t + c.shift : c.t - c.shift);
    if (right > 0 && ends.size() % 2 == 1) ends.push_back(rightReach);
    for (std::size_t k = 0; k + 1 < ends.size(); k += 2)
      if (ends[k + 1] > ends[k])
        MaskSpan(mask, vertical ? TSpanOrientation::Vertical : TSpanOrientation::Horizontal,
                 static_cast<std::int32_t>(line), 255, true, 1.0f, static_cast<float>(ends[k]),
                 static_cast<float>(ends[k + 1]));
  }
}

void ReferencePolygon(TBlockChannel& mask, const std::vector<TPointI>& points) {
  std::vector<TPointI> pts(points);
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
  const auto clampTo = [](std::int64_t v, std::int64_t hi) { return std::clamp<std::int64_t>(v, 0, hi); };
  ReferencePass(mask, pts, false, clampTo(minY, mask.Height), clampTo(maxY, mask.Height), mask.Width);
  ReferencePass(mask, pts, true, clampTo(minX, mask.Width), clampTo(maxX, mask.Width), mask.Height);
}

void ExpectSameAsReference(const std::vector<TPointI>& pts, int w, int h) {
  TBlockChannel fast, plain;
  fast.SetSize(w, h);
  plain.SetSize(w, h);
  TSelectMng::RasterizePolygon(fast, pts);
  ReferencePolygon(plain, pts);
  int shown = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (fast.MaskAt(x, y) != plain.MaskAt(x, y) && shown++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(fast.MaskAt(x, y)) << " instead of "
                      << int(plain.MaskAt(x, y));
  ASSERT_EQ(shown, 0);
}

// Random outlines in ranges around a 97 x 71 paper: wholly inside, reaching a little past
// its edges, and thrown across the whole coordinate range, where most crossings lie beside
// the paper and are only counted.
TEST(PolygonRaster, EqualsThePlainFillForRandomOutlines) {
  struct TRange {
    int lo, hi, vertices;
  };
  const TRange ranges[] = {{0, 70, 5},      {0, 96, 40},         {-30, 130, 12},
                           {-200, 300, 60}, {-32768, 32767, 30}, {-32768, 32767, 400}};
  std::mt19937 rng(22);
  for (const TRange& r : ranges) {
    std::uniform_int_distribution<int> coord(r.lo, r.hi);
    for (int round = 0; round < 40; ++round) {
      std::vector<TPointI> pts(static_cast<std::size_t>(r.vertices));
      for (TPointI& p : pts) p = {coord(rng), coord(rng)};
      SCOPED_TRACE(::testing::Message() << "range " << r.lo << ".." << r.hi << " round " << round);
      ExpectSameAsReference(pts, 97, 71);
    }
  }
}

// Long, nearly flat edges that lie beside the paper or cross its edge: their shift is
// large, so whether it is applied before or after the paper's edge shows.
TEST(PolygonRaster, EqualsThePlainFillForFlatEdgesAtThePaperEdge) {
  const std::vector<std::vector<TPointI>> shapes{
      {{-1000, 0}, {100, 0}, {100, 10}, {-1000, 1}}, {{-5000, 3}, {40, 2}, {30, 60}, {-4000, 61}},
      {{200, 5}, {20, 6}, {25, 50}, {5000, 40}},     {{-32768, -5}, {32767, 80}, {32767, 81}, {-32768, -4}},
      {{-3, -3}, {120, 1}, {118, 90}, {-2, 70}},
  };
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameAsReference(shapes[i], 97, 71);
  }
}

// The paper's left part lies inside this outline; its slanting left edge is far outside
// and long, so its crossings are far left of the paper. Every row it spans is covered
// from the paper's edge on: a crossing beside the paper must not push the run inward.
TEST(PolygonRaster, ARowInsideTheOutlineIsCoveredFromThePaperEdge) {
  TBlockChannel mask;
  mask.SetSize(120, 40);
  TSelectMng::RasterizePolygon(mask, std::vector<TPointI>{{-1000, 0}, {100, 0}, {100, 10}, {-1000, 1}});
  for (int y = 1; y < 9; ++y)
    for (int x = 0; x < 99; ++x) ASSERT_EQ(mask.MaskAt(x, y), 255) << x << "," << y;
  EXPECT_EQ(mask.MaskAt(110, 5), 0);
  EXPECT_EQ(mask.MaskAt(50, 20), 0);
}

// The worst outlines a record can carry: 65,535 vertices swinging between far corners, on
// a paper big enough that rows times edges would be billions of crossings, but only a few
// of them fall inside it.
TEST(PolygonRaster, FarOutlinesOfTheLargestCountStillFillExactly) {
  std::vector<TPointI> zigzag, fan;
  for (int i = 0; i < 65535; ++i) {
    zigzag.push_back(i % 2 == 0 ? TPointI{-32767, -32767} : TPointI{-32757, 32767});
    fan.push_back(i % 2 == 0 ? TPointI{-32767, -32767 + (i * 7) % 65000}
                             : TPointI{32767, 32767 - (i * 13) % 65000});
  }
  zigzag.push_back({-32767, 32767});
  TBlockChannel mask;
  mask.SetSize(2000, 2000);
  TSelectMng::RasterizePolygon(mask, zigzag);
  EXPECT_EQ(mask.TileCount(), 0);
  ExpectSameAsReference(fan, 64, 48);
}

}  // namespace
}  // namespace vt
