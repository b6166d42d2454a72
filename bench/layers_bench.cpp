// Layer stack: compositing overhead over the bare tile composite, merges, reordering,
// the memory an empty stack costs, and the undo snapshot of a stroke against copying the
// stroke's pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "layers/layer_mng.h"
#include "raster/composite.h"

namespace vt {
namespace {

constexpr int kSide = 2048;

// Resident set of this process in bytes.
std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// Paints every layer fully with a noisy pattern so that every tile exists.
void PaintAll(TLayerMng& m) {
  std::mt19937 rng(1);
  for (int i = 0; i <= m.TopIndex; ++i) {
    TBlockImage& b = m.LayerAt(i).Block();
    b.AllocateAll();
    for (int y = 0; y < kSide; y += 7)
      for (int x = 0; x < kSide; x += 5) b.SetPixel(x, y, rng() | 0xFF000000u);
  }
}

TLayerMng* PaintedStack(int mode) {
  static TLayerMng* stacks[3] = {};
  if (!stacks[mode]) {
    auto* m = new TLayerMng(kSide, kSide);
    m->SetMode(0, mode);
    for (int i = 1; i < 24; ++i) m->AddLayer(mode);
    PaintAll(*m);
    stacks[mode] = m;
  }
  return stacks[mode];
}

// The stack's CompositeRect against the same 24 blocks composited directly.
void BM_StackComposite(benchmark::State& state) {
  TLayerMng& m = *PaintedStack(0);
  for (int i = 0; i < 24; ++i) m.SetOpacity(i, static_cast<std::uint8_t>(state.range(0)));
  TPX out;
  out.SetSize(kSide, kSide);
  for (auto _ : state) m.CompositeRect(out, {0, 0, kSide, kSide});
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_StackComposite)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_BareTileComposite(benchmark::State& state) {
  TLayerMng& m = *PaintedStack(0);
  std::vector<TCompositeLayer> list;
  for (int i = 0; i < 24; ++i)
    list.push_back({&m.LayerAt(i).Block(), 0, static_cast<std::uint8_t>(state.range(0))});
  TPX out;
  out.SetSize(kSide, kSide);
  for (auto _ : state) CompositeRect(out, 0xFFFFFFFFu, list, {0, 0, kSide, kSide});
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_BareTileComposite)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_MergeVisible24(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TLayerMng m(kSide, kSide);
    for (int i = 1; i < 24; ++i) m.AddLayer(1);
    m.SetMode(0, 1);
    PaintAll(m);
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.MergeVisible());
  }
}
BENCHMARK(BM_MergeVisible24)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MoveLayerAcross24(benchmark::State& state) {
  TLayerMng& m = *PaintedStack(0);
  bool up = true;
  for (auto _ : state) {
    m.MoveLayer(up ? 0 : 23, up ? 23 : 0);
    up = !up;
  }
}
BENCHMARK(BM_MoveLayerAcross24)->Unit(benchmark::kMillisecond);

// An empty 5000 x 5000 stack of 24 layers: reported bytes and resident-set growth.
void BM_EmptyStackMemory(benchmark::State& state) {
  for (auto _ : state) {
    const std::int64_t before = ResidentBytes();
    auto* m = new TLayerMng(5000, 5000);
    for (int i = 1; i < 24; ++i) m->AddLayer(0);
    const std::int64_t after = ResidentBytes();
    state.counters["reported_KB"] = static_cast<double>(m->PaperBytes() + m->PaperUndoBytes()) / 1024;
    state.counters["rss_growth_KB"] = static_cast<double>(after - before) / 1024;
    delete m;
  }
}
BENCHMARK(BM_EmptyStackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The undo snapshot a stroke's end takes of its rectangle on a fully painted layer, for
// strokes from a dab to the whole paper: microseconds per tile the rectangle touches,
// beside copying the rectangle's pixels out of the layer (what a snapshot holding its own
// pixels would cost at the least).
void BM_StrokeSnapshot(benchmark::State& state) {
  TLayerMng& m = *PaintedStack(0);
  TLayer& layer = m.LayerAt(3);
  const auto side = static_cast<std::int32_t>(state.range(0));
  const std::int32_t x = side >= kSide ? 0 : 37, y = side >= kSide ? 0 : 21;
  const std::int32_t w = std::min(side, kSide - x), h = std::min(side, kSide - y);
  const std::int64_t tiles = TBlock::NumTileSteps(x, y, w, h);
  TPX pixels;
  pixels.SetSize(w, h);
  // Both are timed here, one right after the other, so that they share the machine's load.
  const auto now = [] { return std::chrono::steady_clock::now(); };
  std::chrono::duration<double, std::micro> snapshot{0}, copy{0};
  for (auto _ : state) {
    const auto t0 = now();
    layer.SnapshotRect(x, y, w, h);
    const auto t1 = now();
    layer.Block().CopyToImage(pixels, x, y, w, h, 0, 0);
    copy += now() - t1;
    snapshot += t1 - t0;
  }
  layer.ResetUndo();
  const double perTile = 1.0 / static_cast<double>(state.iterations() * tiles);
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["snapshot_us_per_tile"] = snapshot.count() * perTile;
  state.counters["pixel_copy_us_per_tile"] = copy.count() * perTile;
  state.counters["snapshot_vs_pixel_copy"] = snapshot.count() / copy.count();
}
BENCHMARK(BM_StrokeSnapshot)->Arg(40)->Arg(300)->Arg(1000)->Arg(kSide);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
