// Opening a big native file in the program: a 5000 x 5000 paper (the largest a paper can
// be) of 8 layers, seven of filled shapes and one of noise, the picture a detailed
// painting at its largest. A timer ticks every millisecond while the File command opens
// the file; the longest gap between two ticks is how long the windows could not repaint.
// - Baseline: the file read in the background, then decoded into the new window's
//   document on the window's thread (the way the program opened it before).
// - Program: TFileCommands::OpenNative, which reads and decodes in the background and
//   opens the window for the decoded document.
// Both then place the window and start its journal on the window's thread, as the
// program does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "brush/memory_settings_store.h"
#include "document/draw_document.h"
#include "document/native_file.h"
#include "ui/background_work.h"
#include "ui/draw_window.h"
#include "ui/file_commands.h"
#include "ui/main_window.h"
#include "bench/support/program_rig.h"

namespace vt {
namespace {

constexpr int kSide = 5000;
constexpr int kLayers = 8;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::uint8_t> MakeFile() {
  TDrawDocument doc;
  TPaper& paper = doc.Paper;
  paper.SetDeferDisplay(true);
  TEventArgs a;
  a.w = kSide;
  a.h = kSide;
  paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::PaperNew, a);
  for (int i = 1; i < kLayers; ++i) {
    a = {};
    a.layer = static_cast<std::uint8_t>(i % 3);
    paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::LayerNew, a);
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 60; ++i) {
    a = {};
    a.layer = static_cast<std::int32_t>(rng() % (kLayers - 1));
    a.x = static_cast<std::int32_t>(rng() % 4500);
    a.y = static_cast<std::int32_t>(rng() % 4500);
    a.w = 1200;
    a.h = 900;
    a.colour = rng() & 0xFFFFFF;
    paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::RectFill, a);
  }
  TPX noise;
  noise.SetSize(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) noise.Row(y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
  paper.LayerManager->LoadLayerFromImage(kLayers - 1, noise);
  paper.LayerManager->SetOpacity(kLayers - 1, 60);
  std::vector<std::uint8_t> bytes;
  EncodeNative(paper, doc.StrokeStreams[0], bytes);
  return bytes;
}

struct TFigures {
  double longestStallMs[2] = {-1, -1};
  double openMs[2] = {-1, -1};
  double megabytes = 0;
} figures;

// How the program opened a native file before: read in the background, decoded here.
bool OpenOnWindowThread(TVTMain& main, const QString& path) {
  std::vector<std::uint8_t> bytes;
  bool read = false;
  RunInBackground(&main, "Opening " + QFileInfo(path).fileName(),
                  [&] { read = main.FileStore().ReadAll(path.toStdString(), kMaxNativeFileBytes, bytes); });
  TDrawWindow* window = main.NewDrawWindow();
  TDrawDocument& doc = window->Document();
  if (!read || DecodeNative(bytes, doc.Paper, doc.StrokeStreams[0], path.toStdString()) != TLoadOutcome::Ok)
    return false;
  window->PlaceForNewPaper();
  main.JournalCatchUp(*window);
  return true;
}

// Argument 0: the baseline; 1: the program.
void BM_OpenBigNative(benchmark::State& state) {
  const bool program = state.range(0) == 1;
  QTemporaryDir dir;
  const QString path = dir.filePath("big.wpb");
  {
    const std::vector<std::uint8_t> bytes = MakeFile();
    figures.megabytes = static_cast<double>(bytes.size()) / 1e6;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  double longest = 0, total = 0;
  for (auto _ : state) {
    TMemorySettingsStore settings;
    std::unique_ptr<TVTMain> main = bench::StartProgram(settings);
    QCoreApplication::processEvents();
    double last = Seconds(), stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const double now = Seconds();
      stall = std::max(stall, now - last);
      last = now;
    });
    tick.start(1);
    const double t0 = Seconds();
    last = t0;
    const bool ok = program ? main->Files().OpenNative(path) : OpenOnWindowThread(*main, path);
    const double t1 = Seconds();
    stall = std::max(stall, t1 - last);  // from the last tick to the return
    tick.stop();
    if (!ok) state.SkipWithError("open failed");
    longest = std::max(longest, stall);
    total += t1 - t0;
    state.SetIterationTime(t1 - t0);
    bench::EndProgram(main);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  figures.longestStallMs[program ? 1 : 0] = 1e3 * longest;
  figures.openMs[program ? 1 : 0] = 1e3 * total / n;
  state.counters["longest_stall_ms"] = 1e3 * longest;
}

void PrintSummary() {
  const double* s = figures.longestStallMs;
  const double* o = figures.openMs;
  if (s[0] < 0 || s[1] < 0) return;
  std::printf("\nOpening a %.0f MB native file of %dx%d, %d layers\n", figures.megabytes, kSide, kSide,
              kLayers);
  std::printf(
      "  longest stall of the event loop: %.0f ms decoding on the window's thread, %.0f ms in the "
      "program: %.2f of the baseline\n",
      s[0], s[1], s[1] / s[0]);
  std::printf("  whole open: %.0f ms and %.0f ms: %.2f of the baseline\n", o[0], o[1], o[1] / o[0]);
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  return vt::bench::RunProgramBenchmarks(
      argc, argv,
      [] {
        benchmark::RegisterBenchmark("BM_OpenBigNative", vt::BM_OpenBigNative)
            ->Arg(0)
            ->Arg(1)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      },
      vt::PrintSummary);
}
