// Headless replay of a generated drawing: a 2000 x 2000 paper, 8 layers of mixed modes,
// 5,000 pen strokes of 60 points at widths 2 to 40, 500 watercolour strokes, rectangle
// and polygon fills and layer operations. Two drawings share every stroke and differ only
// in the layer each stroke goes to: one changes layer at every stroke (chosen at random,
// as in a shared drawing, where the copies replay the members' strokes in turn), the
// other every 50 strokes, as one painter keeps to a layer for a while. Reports stroke
// points per second against the goal, the every-stroke replay against the every-50 one
// measured in the same iteration, and the peak resident memory against the layers' own
// painted tiles plus one composite.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "document/draw_document.h"
#include "document/replay_driver.h"
#include "bench/support/generated_stroke.h"

namespace vt {
namespace {

constexpr int kSide = 2000;
constexpr int kPenStrokes = 5000;
constexpr int kWaterStrokes = 500;
constexpr int kPointsPerStroke = 60;
constexpr double kGoalPointsPerSecond = 150000.0;
constexpr double kPoints = static_cast<double>(kPenStrokes + kWaterStrokes) * kPointsPerStroke;

void RecordStroke(TEventPacket& p, std::mt19937& rng, std::uint16_t kind, float width, std::uint8_t layer) {
  bench::RecordGeneratedStroke(p, rng, kind, width, layer, kSide, kPointsPerStroke);
}

// strokesPerLayer 0: a layer chosen at random for every stroke, from a generator of its
// own so that both drawings have the same strokes.
std::vector<std::uint8_t> GenerateDrawing(int strokesPerLayer) {
  TEventPacket p;
  std::mt19937 rng(5), layers(17);
  p.RecordPaperNew(kSide, kSide);
  for (std::uint8_t mode : {0, 1, 2, 0, 1, 0, 2}) p.RecordLayerNew(mode);
  for (int s = 0; s < kPenStrokes + kWaterStrokes; ++s) {
    const bool water = s % 11 == 10;
    const float width = 2.0f + static_cast<float>(rng() % 39);
    const auto layer =
        static_cast<std::uint8_t>(strokesPerLayer > 0 ? (s / strokesPerLayer) % 8 : layers() % 8);
    RecordStroke(p, rng, water ? 1 : 0, width, layer);
    if (s % 250 == 0) {
      const auto x = static_cast<std::int32_t>(rng() % (kSide - 300)),
                 y = static_cast<std::int32_t>(rng() % (kSide - 300));
      p.RecordRectFill(static_cast<std::uint8_t>(rng() % 8), x, y, 300, 200, rng() & 0xFFFFFF);
      const std::vector<TPointI> poly{{x, y}, {x + 250, y + 40}, {x + 120, y + 280}};
      p.RecordPolygonFill(static_cast<std::uint8_t>(rng() % 8), rng() & 0xFFFFFF, poly);
      p.RecordLayerOpacity(static_cast<std::uint8_t>(rng() % 8),
                           static_cast<std::uint8_t>(128 + rng() % 128));
      p.RecordLayerOp(TEventKind::LayerUndo, static_cast<std::uint8_t>(rng() % 8));
      p.RecordLayerVisible(static_cast<std::uint8_t>(rng() % 8), true);
    }
  }
  p.WriteEnd();
  return {p.Stream().Memory(), p.Stream().Memory() + p.Stream().Size()};
}

double ResidentMB(const char* field) {
  // VmHWM (peak) and VmRSS (now) from the process status, in MB.
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  double kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n + 1);
  std::fclose(f);
  return kb / 1024.0;
}

// Processor seconds of this thread: the machine may be shared, and the replay is single
// threaded.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Replays the drawing into a fresh document; the processor seconds it took, and the
// layers' painted tile bytes at the end.
double Replay(const std::vector<std::uint8_t>& file, benchmark::State& state,
              std::int64_t* layerBytes = nullptr) {
  const double start = ThreadSeconds();
  TDrawDocument doc;
  if (!ReplayHeadless(doc, file.data(), file.size(), 1.0f)) state.SkipWithError("refused");
  const double seconds = ThreadSeconds() - start;
  if (layerBytes != nullptr && doc.Paper.LayerManager) {
    const TLayerMng& m = *doc.Paper.LayerManager;
    *layerBytes = 0;
    for (std::int32_t i = 0; i <= m.TopIndex; ++i) *layerBytes += m.LayerAt(i).Block().MemoryBytes();
  }
  return seconds;
}

// The layer changes at every stroke. Runs first, so that the process's peak memory is
// this replay's; the every-50 drawing is replayed after it as the baseline.
void BM_ReplayHeadlessLayerEveryStroke(benchmark::State& state) {
  const std::vector<std::uint8_t> file = GenerateDrawing(0);
  const std::vector<std::uint8_t> baselineFile = GenerateDrawing(50);
  const double startMB = ResidentMB("VmRSS:");
  double seconds = 0, baselineSeconds = 0, peakMB = 0;
  std::int64_t layerBytes = 0;
  for (auto _ : state) {
    seconds += Replay(file, state, &layerBytes);
    peakMB = ResidentMB("VmHWM:");
    baselineSeconds += Replay(baselineFile, state);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double painted = static_cast<double>(layerBytes) / (1024.0 * 1024.0);
  const double composite = static_cast<double>(kSide) * kSide * 4 / (1024.0 * 1024.0);
  state.counters["points_per_s"] = kPoints * iterations / seconds;
  state.counters["goal_points_per_s"] = kGoalPointsPerSecond;
  state.counters["every50_points_per_s"] = kPoints * iterations / baselineSeconds;
  state.counters["vs_every50"] = baselineSeconds / seconds;
  state.counters["peak_rss_MB"] = peakMB;
  state.counters["start_rss_MB"] = startMB;
  state.counters["painted_plus_composite_MB"] = painted + composite;
  state.counters["peak_growth_vs_painted"] = (peakMB - startMB) / (painted + composite);
}
BENCHMARK(BM_ReplayHeadlessLayerEveryStroke)->Unit(benchmark::kMillisecond)->Iterations(1);

// The layer changes every 50 strokes.
void BM_ReplayHeadless(benchmark::State& state) {
  const std::vector<std::uint8_t> file = GenerateDrawing(50);
  for (auto _ : state) Replay(file, state);
  state.counters["points_per_s"] = benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["goal_points_per_s"] = kGoalPointsPerSecond;
  state.counters["peak_rss_MB"] = ResidentMB("VmHWM:");
}
BENCHMARK(BM_ReplayHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
