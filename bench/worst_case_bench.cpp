// One record of every kind at the extremes of its fields, applied to a 3000 x 3000 paper
// of 24 layers painted all over, the way the program applies it: ApplyEvent, and the full
// refresh the record asks for. Each case reports its time as a multiple of one full
// recomposite of the same paper measured in the same run (counter x_recomposite), both
// in processor time. The goal is at most 4 recomposites for a record, unless its visible
// work is genuinely larger. A record whose effect changes the paper (a new size, fewer
// layers) gets a fresh paper for every iteration, built outside the timing.
//
// BM_HostileReplay replays the hostile files in tests/data whole, headless, as an import
// does; each should finish within 2 s. BM_ResizeCycles replays a paper growing to
// 3000 x 3000 with 23 layers, turned negative (about 1 GB of tiles) and shrunk again, ten
// times, and reports the resident memory left afterwards beside the final paper's own
// figures.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/draw_document.h"
#include "document/replay_driver.h"

#ifndef VT_TEST_DATA_DIR
#define VT_TEST_DATA_DIR "tests/data"
#endif

namespace vt {
namespace {

constexpr std::int32_t kSide = 3000;
constexpr std::int32_t kLayers = 24;
constexpr std::int32_t kFar = 32767;
constexpr std::int32_t kMaxCount = 65535;

// The paper every case starts from: 24 layers of the three blend modes, each filled with
// its own colour and crossed by a rectangle of another, so every tile of every layer is
// live and no layer is uniform.
std::unique_ptr<TDrawDocument> BuildPaper() {
  auto doc = std::make_unique<TDrawDocument>();
  TPaper& paper = doc->Paper;
  paper.Init("worst", kSide, kSide);
  TLayerMng& m = *paper.LayerManager;
  for (std::int32_t i = 1; i < kLayers; ++i) m.AddLayer(i % 3);
  for (std::int32_t i = 0; i < kLayers; ++i) {
    const auto c = static_cast<std::uint32_t>(0x405060 + i * 0x030507);
    m.FillRect(i, 0, 0, kSide, kSide, c);
    m.FillRect(i, 100 * i, 50 * i, 1200, 900, c ^ 0x7F7F7F);
    m.SetOpacity(i, static_cast<std::uint8_t>(160 + i * 4));
  }
  m.SetActive(kLayers - 1);
  paper.RecompositeAll();
  return doc;
}

// Processor time of this thread: the machine may be shared, and a record and its baseline
// must be measured alike.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& fn) {
  const double t0 = CpuSeconds();
  fn();
  return CpuSeconds() - t0;
}

// Applies every step of the stream as the update pass does: a full refresh whenever a
// step asks for one.
void ApplyAll(TDrawDocument& doc, TEventPacket& stream) {
  TPaper& paper = doc.Paper;
  while (true) {
    const TApplyResult r = paper.ApplyEvent(stream, doc.StrokeEngines[0]);
    if (r.needsRefresh) {
      paper.RecompositeAll();
      paper.UpdatePreview();
    }
    if (!r.continues) break;
    if (!stream.InStroke() && !stream.RecordComplete()) break;
  }
}

TStrokeParams WidestBrush(std::uint8_t layer) {
  TStrokeParams p;
  p.layer = layer;
  p.colour = 0x123456;
  p.ifSIZE = p.ifTRANSPARENCY = p.ifEDGE = true;
  p.MIN = 255.99f;
  p.WIDTH = 255.99f;
  p.GAMMA = 1.0f;
  p.EFFECT = 100.0f;
  p.ENV = 100.0f;
  p.SPEED = 255.99f;
  return p;
}

// Points of a stroke or polygon that swing between two far places: every segment is as
// long as the field allows.
std::vector<TPointI> Zigzag(TPointI a, TPointI b, std::int32_t n) {
  std::vector<TPointI> v;
  v.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) v.push_back(i % 2 == 0 ? a : b);
  return v;
}

// At full pressure, or with a pressure that changes at every point (so that a dab size
// following the pressure differs from dab to dab all along the stroke).
void RecordStroke(TEventPacket& p, std::uint16_t kind, const std::vector<TPointI>& pts, bool pressureChanges = false) {
  const auto pressure = [&](std::size_t i) {
    return pressureChanges ? 0.05f + 0.95f * static_cast<float>((i * 37) % 101) / 100.0f : 1.0f;
  };
  p.RecordStrokeBegin(kind, WidestBrush(kLayers - 1), pts[0].x, pts[0].y, pressure(0));
  for (std::size_t i = 1; i < pts.size(); ++i) p.RecordStrokePoint(pts[i].x, pts[i].y, pressure(i));
  p.RecordStrokeEnd();
}

// A star of n vertices: every edge runs from far outside the paper to far outside on the
// other side, crossing it, so every row of the paper is crossed by thousands of edges.
std::vector<TPointI> Star(std::int32_t n) {
  std::vector<TPointI> v;
  v.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t t = (i * 7919) % 4096;
    v.push_back(i % 2 == 0 ? TPointI{-kFar, -kFar + t * 16} : TPointI{kFar, kFar - t * 16});
  }
  return v;
}

struct TCase {
  const char* name;
  bool changesPaper;  // needs a fresh paper for every iteration
  std::function<void(TEventPacket&)> record;
};

std::vector<TCase> Cases() {
  const std::uint8_t top = kLayers - 1;
  const TPointI farA{-kFar, -kFar}, farB{kFar, -kFar};
  return {
      {"StrokePen_far_outside_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 0, Zigzag(farA, farB, kMaxCount + 1)); }},
      {"StrokeWatercolour_far_outside_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 1, Zigzag(farA, farB, kMaxCount + 1)); }},
      // Beside the right edge, which the top layer's rectangle crosses: the watercolour's
      // dabs there sample an edge of more than one colour.
      {"StrokeWatercolour_far_outside_uneven_edge_65535", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 1, Zigzag({kFar, -kFar}, {kFar, kFar}, kMaxCount + 1));
       }},
      {"StrokeWatercolour_far_outside_pressure_changing_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 1, Zigzag(farA, farB, kMaxCount + 1), true); }},
      {"StrokeWatercolour_far_outside_uneven_edge_pressure_changing_65535", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 1, Zigzag({kFar, -kFar}, {kFar, kFar}, kMaxCount + 1), true);
       }},
      {"StrokeBlur_far_outside_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 2, Zigzag(farA, farB, kMaxCount + 1)); }},
      {"StrokeEraser_far_outside_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 3, Zigzag(farA, farB, kMaxCount + 1)); }},
      {"StrokeNewBlur_far_outside_65535", false,
       [=](TEventPacket& p) { RecordStroke(p, 4, Zigzag(farA, farB, kMaxCount + 1)); }},
      {"StrokePen_one_diagonal_widest", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 0, {{-kFar, -kFar}, {kFar, kFar}});
       }},
      {"StrokeWatercolour_one_diagonal_widest", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 1, {{-kFar, -kFar}, {kFar, kFar}});
       }},
      {"StrokeBlur_one_diagonal_widest", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 2, {{-kFar, -kFar}, {kFar, kFar}});
       }},
      {"StrokeEraser_one_diagonal_widest", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 3, {{-kFar, -kFar}, {kFar, kFar}});
       }},
      {"StrokeNewBlur_one_diagonal_widest", false,
       [=](TEventPacket& p) {
         RecordStroke(p, 4, {{-kFar, -kFar}, {kFar, kFar}});
       }},
      {"StraightLine_diagonal_widest", false,
       [=](TEventPacket& p) { p.RecordStraightLine(WidestBrush(top), 0, -kFar, -kFar, kFar, kFar); }},
      {"LayerNew", true, [](TEventPacket& p) { p.RecordLayerNew(0); }},
      {"LayerDelete", true, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerDelete, 0); }},
      {"LayerCombineVisible", true, [](TEventPacket& p) { p.RecordBare(TEventKind::LayerCombineVisible); }},
      {"LayerDuplicate", true, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerDuplicate, 0); }},
      {"LayerMove", false, [=](TEventPacket& p) { p.RecordLayerMove(0, top); }},
      {"LayerMergeDown", true, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerMergeDown, top); }},
      {"LayerUndo_whole_layer", true,
       [=](TEventPacket& p) {
         p.RecordLayerOp(TEventKind::LayerNegative, top);
         p.RecordLayerOp(TEventKind::LayerUndo, top);
       }},
      {"LayerSelect", false, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerSelect, 0); }},
      {"LayerVisible", false, [=](TEventPacket& p) { p.RecordLayerVisible(0, true); }},
      {"LayerOpacity", false, [=](TEventPacket& p) { p.RecordLayerOpacity(0, 255); }},
      {"LayerType", false, [=](TEventPacket& p) { p.RecordLayerType(0, 2); }},
      {"LayerSolo", true, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerSolo, 0); }},
      {"LayerFlipVertical", false,
       [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerFlipVertical, 0); }},
      {"LayerFlipHorizontal", false,
       [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerFlipHorizontal, 0); }},
      {"LayerRotate180", false, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerRotate180, 0); }},
      {"LayerNegative", false, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::LayerNegative, 0); }},
      {"SelectionClear", true, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::SelectionClear, 0); }},
      {"SelectionFill", false, [=](TEventPacket& p) { p.RecordSelectionFill(0, 0xABCDEF); }},
      {"LayerOffset_far", true, [=](TEventPacket& p) { p.RecordLayerOffset(0, -kFar, kFar); }},
      {"LayerOffset_one", false, [=](TEventPacket& p) { p.RecordLayerOffset(0, 1, -1); }},
      {"RectClear_widest", true, [=](TEventPacket& p) { p.RecordRectClear(0, -kFar, -kFar, kFar, kFar); }},
      {"RectFill_widest", false,
       [=](TEventPacket& p) { p.RecordRectFill(0, -kFar, -kFar, kFar, kFar, 0x224466); }},
      {"PolygonFill_star_65535", false,
       [=](TEventPacket& p) { p.RecordPolygonFill(0, 0x336699, Star(kMaxCount)); }},
      {"PolygonClear_star_65535", false, [=](TEventPacket& p) { p.RecordPolygonClear(0, Star(kMaxCount)); }},
      {"PolygonFill_far_outside_65535", false,
       [=](TEventPacket& p) {
         p.RecordPolygonFill(0, 0x336699, Zigzag({-kFar, -kFar}, {-kFar + 10, kFar}, kMaxCount));
       }},
      {"PaperColour", false, [](TEventPacket& p) { p.RecordPaperColour(0xFEDCBA); }},
      {"PaperNew_largest", true, [](TEventPacket& p) { p.RecordPaperNew(65535, 65535); }},
      {"PaperResize_largest", true, [](TEventPacket& p) { p.RecordPaperResize(65535, 65535, 4); }},
      {"PaperResize_smallest", true, [](TEventPacket& p) { p.RecordPaperResize(1, 1, 4); }},
      {"PaperResolution_largest", true, [](TEventPacket& p) { p.RecordPaperResolution(65535, 65535); }},
      {"PaperResolution_smallest", true, [](TEventPacket& p) { p.RecordPaperResolution(1, 1); }},
      {"ImageRotateRight", true, [](TEventPacket& p) { p.RecordBare(TEventKind::ImageRotateRight); }},
      {"ImageRotateLeft", true, [](TEventPacket& p) { p.RecordBare(TEventKind::ImageRotateLeft); }},
      {"UndoClearAll", false, [](TEventPacket& p) { p.RecordBare(TEventKind::UndoClearAll); }},
      {"UndoClearLayer", false, [=](TEventPacket& p) { p.RecordLayerOp(TEventKind::UndoClearLayer, 0); }},
      {"VisibleFlipVertical", false, [](TEventPacket& p) { p.RecordBare(TEventKind::VisibleFlipVertical); }},
      {"VisibleFlipHorizontal", false,
       [](TEventPacket& p) { p.RecordBare(TEventKind::VisibleFlipHorizontal); }},
      {"VisibleRotate180", false, [](TEventPacket& p) { p.RecordBare(TEventKind::VisibleRotate180); }},
      {"VisibleNegative", false, [](TEventPacket& p) { p.RecordBare(TEventKind::VisibleNegative); }},
  };
}

TDrawDocument& SharedPaper() {
  static std::unique_ptr<TDrawDocument> doc = BuildPaper();
  return *doc;
}

void RunCase(benchmark::State& state, const TCase& c) {
  std::unique_ptr<TDrawDocument> own;
  double recomposite = 0, applied = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (c.changesPaper || !own) own = c.changesPaper ? BuildPaper() : nullptr;
    TDrawDocument& doc = own ? *own : SharedPaper();
    // The baseline: one full recomposite of this very paper, just before the record.
    recomposite += Seconds([&] { doc.Paper.RecompositeAll(); });
    TEventPacket stream;
    c.record(stream);
    stream.WriteEnd();
    state.ResumeTiming();
    applied += Seconds([&] { ApplyAll(doc, stream); });
    ++n;
  }
  state.counters["x_recomposite"] = applied / recomposite;
  state.counters["recomposite_ms"] = recomposite / static_cast<double>(n) * 1000.0;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReplayFile(benchmark::State& state, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  for (auto _ : state) {
    TDrawDocument doc;
    if (!ReplayHeadless(doc, bytes.data(), bytes.size(), 1.0f)) state.SkipWithError("refused");
  }
}

std::int64_t ResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

void BM_ResizeCycles(benchmark::State& state) {
  TEventPacket p;
  p.RecordPaperNew(100, 100);
  for (std::int32_t i = 1; i < kLayers - 1; ++i) p.RecordLayerNew(static_cast<std::uint8_t>(i % 3));
  for (std::int32_t c = 0; c < 10; ++c) {
    p.RecordPaperResize(kSide, kSide, 4);
    p.RecordBare(TEventKind::VisibleNegative);
    p.RecordPaperResize(100 + c, 100, 0);
  }
  p.WriteEnd();
  std::int64_t paper = 0, resident = 0;
  for (auto _ : state) {
    TDrawDocument doc;
    if (!ReplayHeadless(doc, p.Stream().Memory(), static_cast<std::size_t>(p.Stream().Size()), 1.0f))
      state.SkipWithError("refused");
    paper = doc.Paper.MemoryUsage();
    resident = ResidentBytes();
  }
  state.counters["resident_MB_after"] = static_cast<double>(resident) / 1048576.0;
  state.counters["final_paper_MB"] = static_cast<double>(paper) / 1048576.0;
}
BENCHMARK(BM_ResizeCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool kRegistered = [] {
  for (const TCase& c : Cases())
    benchmark::RegisterBenchmark((std::string("BM_Worst/") + c.name).c_str(),
                                 [c](benchmark::State& s) { RunCase(s, c); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(c.changesPaper ? 1 : 2);
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(VT_TEST_DATA_DIR, ec))
    if (e.path().filename().string().rfind("hostile_", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files)
    benchmark::RegisterBenchmark((std::string("BM_HostileReplay/") + f.filename().string()).c_str(),
                                 [f](benchmark::State& s) { ReplayFile(s, f); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return true;
}();

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
