// An imported event file replayed in the program's window against the same file replayed
// headless in the same run, and the preview window's refresh on a big paper.
// - Replay: a generated 2000 x 2000 drawing of 8 layers and 5,000 pen strokes of 60
//   points at widths 2 to 40, the layer chosen anew for every stroke as the copies of a
//   shared drawing replay their members' strokes. Headless: ReplayHeadless (nothing
//   shown, the composite rebuilt once at the end). In the program: the file imported
//   into a document window with the tool windows shown, "EventWait" off, the real event
//   loop running the update pass, painting and the tool windows' refreshes; every return
//   of the event loop is timed, and the longest is what the user waits at worst for a
//   menu, a key or a repaint.
// - Preview: a 5000 x 5000 paper with 8 painted layers; the periodic refresh of the
//   preview window (the scaled picture and its frame, then the paint of the window), and
//   beside it the full rebuild of the scaled copy a size change or an opened file needs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "brush/memory_settings_store.h"
#include "document/draw_document.h"
#include "document/replay_driver.h"
#include "ui/draw_window.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "bench/support/generated_stroke.h"
#include "bench/support/program_rig.h"

namespace vt {
namespace {

constexpr int kSide = 2000;
constexpr int kLayers = 8;
constexpr int kStrokes = 5000;
constexpr int kPoints = 60;
constexpr int kPreviewSide = 5000;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::uint8_t> GenerateDrawing() {
  TEventPacket p;
  std::mt19937 rng(11);
  p.RecordPaperNew(kSide, kSide);
  for (std::uint8_t mode : {0, 1, 2, 0, 1, 0, 2}) p.RecordLayerNew(mode);
  for (int s = 0; s < kStrokes; ++s) {
    const auto layer = static_cast<std::uint8_t>(rng() % kLayers);
    const float width = 2.0f + static_cast<float>(rng() % 39);
    bench::RecordGeneratedStroke(p, rng, 0, width, layer, kSide, kPoints);
  }
  p.WriteEnd();
  return {p.Stream().Memory(), p.Stream().Memory() + p.Stream().Size()};
}

const std::vector<std::uint8_t>& Drawing() {
  static const std::vector<std::uint8_t> drawing = GenerateDrawing();
  return drawing;
}

struct TFigures {
  double headlessReal = 0, headlessCpu = 0;
  double windowReal = 0, windowCpu = 0;
  double longestLoopMs = 0;
  // The same by the process's CPU time: on a loaded machine the wall-clock figure also
  // holds the time other programs had the core.
  double longestLoopCpuMs = 0;
  double loopReturns = 0;
  double previewRefreshMs = -1, previewRefreshCpuMs = -1, previewRefreshMeanMs = -1;
  double previewRebuildMs = -1;
} figures;

std::unique_ptr<TVTMain> StartProgram(TSettingsStore& settings) {
  settings.WriteBool(kSettingsRootKey, "Maximized", false);
  settings.WriteInteger(kSettingsRootKey, "WinWidth", 1400);
  settings.WriteInteger(kSettingsRootKey, "WinHeight", 1000);
  std::unique_ptr<TVTMain> main = bench::StartProgram(settings);
  main->StartUp({});  // the tool windows show, as in the program
  QCoreApplication::processEvents();
  return main;
}

using bench::EndProgram;

void BM_ReplayHeadless(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = Drawing();
  for (auto _ : state) {
    TDrawDocument doc;
    const double r0 = Seconds(), c0 = CpuSeconds();
    if (!ReplayHeadless(doc, file.data(), file.size(), 1.0f)) state.SkipWithError("refused");
    figures.headlessReal = Seconds() - r0;
    figures.headlessCpu = CpuSeconds() - c0;
  }
  state.counters["points_per_s"] = benchmark::Counter(double{kStrokes} * kPoints,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReplayInWindow(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("drawing.wpe");
  {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(Drawing().data()), static_cast<qint64>(Drawing().size()));
  }
  for (auto _ : state) {
    TMemorySettingsStore settings;
    std::unique_ptr<TVTMain> main = StartProgram(settings);
    const double r0 = Seconds(), c0 = CpuSeconds();
    if (!main->Files().ImportEvents(path, 1.0f)) {
      state.SkipWithError("import refused");
      break;
    }
    TDrawWindow* w = main->ActiveDrawWindow();
    double longest = 0, longestCpu = 0;
    double returns = 0;
    while (w->Document().Playing) {
      const double t0 = Seconds(), c0 = CpuSeconds();
      const QString caption = w->windowTitle();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      const double spent = Seconds() - t0;
      const double spentCpu = CpuSeconds() - c0;
      longestCpu = std::max(longestCpu, spentCpu);
      if (spentCpu > 0.03 && qEnvironmentVariableIsSet("VT_BENCH_TRACE"))
        std::printf("pass %.0f at %.2f s: %.1f ms [%.1f CPU]%s, read %d of %d\n", returns, t0 - r0, 1e3 * spent,
                    1e3 * spentCpu, caption != w->windowTitle() ? " caption" : "",
                    w->Document().StrokeStreams[0].Stream().ReadPosition(),
                    w->Document().StrokeStreams[0].Stream().Size());
      longest = std::max(longest, spent);
      returns += 1;
    }
    figures.windowReal = Seconds() - r0;
    figures.windowCpu = CpuSeconds() - c0;
    figures.longestLoopMs = 1e3 * longest;
    figures.longestLoopCpuMs = 1e3 * longestCpu;
    figures.loopReturns = returns;
    EndProgram(main);
  }
  state.counters["points_per_s"] = benchmark::Counter(double{kStrokes} * kPoints,
                                                      benchmark::Counter::kIsIterationInvariantRate);
  state.counters["longest_loop_ms"] = figures.longestLoopMs;
}

void PaintLayers(TDrawDocument& doc) {
  TPaper& paper = doc.Paper;
  TEventArgs a;
  for (int i = 1; i < kLayers; ++i) {
    a = {};
    a.layer = static_cast<std::uint8_t>(i % 3);
    paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::LayerNew, a);
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) {
    a = {};
    a.layer = static_cast<std::int32_t>(rng() % kLayers);
    a.x = static_cast<std::int32_t>(rng() % 4000);
    a.y = static_cast<std::int32_t>(rng() % 4000);
    a.w = 1000;
    a.h = 800;
    a.colour = rng() & 0xFFFFFF;
    paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::RectFill, a);
  }
}

void BM_PreviewRefresh(benchmark::State& state) {
  TMemorySettingsStore settings;
  std::unique_ptr<TVTMain> main = StartProgram(settings);
  main->OpenNewPaper(kPreviewSide, kPreviewSide);
  TDrawWindow* w = main->ActiveDrawWindow();
  PaintLayers(w->Document());
  w->FullRedraw();
  auto* preview = main->findChild<TPreviewWindow*>();
  QCoreApplication::processEvents();
  double best = 1e9, bestCpu = 1e9, total = 0;
  int n = 0;
  for (auto _ : state) {
    // The view moves between refreshes, as it does while the user scrolls or a replay
    // paints: the frame is drawn anew each time.
    w->SetPositions({(n % 20) * 100, (n % 13) * 100});
    ++n;
    const double r0 = Seconds(), c0 = CpuSeconds();
    preview->ShowPreview();
    preview->PaintBox()->repaint();
    best = std::min(best, Seconds() - r0);
    total += Seconds() - r0;
    bestCpu = std::min(bestCpu, CpuSeconds() - c0);
  }
  figures.previewRefreshMs = 1e3 * best;
  figures.previewRefreshMeanMs = 1e3 * total / std::max(1, n);
  figures.previewRefreshCpuMs = 1e3 * bestCpu;
  const double r0 = Seconds();
  w->Paper().UpdatePreview();
  preview->ShowPreview();
  preview->PaintBox()->repaint();
  figures.previewRebuildMs = 1e3 * (Seconds() - r0);
  EndProgram(main);
}

void PrintSummary() {
  std::printf("\nReplay of %d strokes of %d points on %dx%d, %d layers, the layer changing every stroke\n",
              kStrokes, kPoints, kSide, kSide, kLayers);
  const double points = double{kStrokes} * kPoints;
  if (figures.headlessReal > 0 && figures.windowReal > 0) {
    std::printf("  headless:   %8.0f points/s [%8.0f by CPU time]\n", points / figures.headlessReal,
                points / figures.headlessCpu);
    std::printf("  in program: %8.0f points/s [%8.0f by CPU time]\n", points / figures.windowReal,
                points / figures.windowCpu);
    const double ratio = figures.headlessReal / figures.windowReal;
    std::printf("  the program replays at %.0f %% of the headless rate (goal >= 50 %%): %s\n", 100 * ratio,
                ratio >= 0.5 ? "met" : "NOT met");
    std::printf("  event loop returned %.0f times; the longest pass took %.1f ms [%.1f ms CPU] (goal < 50 ms): "
                "%s [%s]\n",
                figures.loopReturns, figures.longestLoopMs, figures.longestLoopCpuMs,
                figures.longestLoopMs < 50 ? "met" : "NOT met", figures.longestLoopCpuMs < 50 ? "met" : "NOT met");
  }
  if (figures.previewRefreshMs >= 0) {
    std::printf("Preview of a %dx%d paper: periodic refresh %.3f ms fastest [%.3f ms CPU], %.3f ms mean "
                "(goal < 10 ms): %s\n",
                kPreviewSide, kPreviewSide, figures.previewRefreshMs, figures.previewRefreshCpuMs,
                figures.previewRefreshMeanMs, figures.previewRefreshMeanMs < 10 ? "met" : "NOT met");
    std::printf("  full rebuild of the scaled copy (a new size or an opened file): %.1f ms\n",
                figures.previewRebuildMs);
  }
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  return vt::bench::RunProgramBenchmarks(
      argc, argv,
      [] {
        benchmark::RegisterBenchmark("BM_ReplayHeadless", vt::BM_ReplayHeadless)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_ReplayInWindow", vt::BM_ReplayInWindow)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_PreviewRefresh", vt::BM_PreviewRefresh)
            ->Iterations(200)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      },
      vt::PrintSummary);
}
