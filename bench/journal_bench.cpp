// The journal beside the drawing it protects, in the same run:
// - a stroke of 60 points at WIDTH 8 on a 2000 x 2000 paper with 8 layers, rendered and
//   recorded; beside it the journal taking that stroke (append and seal, the flush to the
//   disk left to its own thread);
// - the recovery of a journal of 5,000 such strokes beside a headless replay of the same
//   history, and the journal's size beside the history's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/journal.h"
#include "document/replay_driver.h"
#include "platform/posix_journal_folder.h"
#include "tests/support/drawing.h"
#include "tests/support/sample_drawing.h"

namespace vt {
namespace {

constexpr std::int32_t kSide = 2000;
constexpr std::int32_t kPoints = 60;
constexpr std::int32_t kRecoveryStrokes = 5000;

// BM_RecoverJournal fills these and main prints them after every run. A zero means the figure was
// never measured, and main skips its line.
struct TFigures {
  double recoveryS = 0, replayS = 0;
  std::uint64_t journalBytes = 0, historyBytes = 0;
} figures;

// A scratch folder removed at the end.
struct TScratch {
  std::string path;
  TScratch() {
    // VT_BENCH_DIR picks the parent folder, and mkdtemp replaces the trailing XXXXXX in the
    // NUL-ended writable copy.
    std::string base = std::getenv("VT_BENCH_DIR") ? std::getenv("VT_BENCH_DIR") : "/tmp";
    std::string templ = base + "/vt-journal-bench.XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back(0);
    path = ::mkdtemp(name.data()) ? name.data() : "/tmp";
  }
  ~TScratch() { std::filesystem::remove_all(path); }
};

// PaperNew followed by seven LayerNew commands gives a paper of 8 layers, each with its own fresh
// arguments.
void NewPaper(TDrawDocument& doc) {
  TEventArgs a;
  a.w = kSide;
  a.h = kSide;
  doc.Paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::PaperNew, a);
  for (int i = 0; i < 7; ++i) {
    a = {};
    a.layer = i % 3;
    doc.Paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::LayerNew, a);
  }
}

void Stroke(TDrawDocument& doc, std::mt19937& rng) {
  TStroke b;
  // The brush gets a random 24-bit colour and WIDTH 8. The wave starts at x from 0 to 1799 and y
  // from 20 to 1979, with kPoints points.
  test::SetSampleBrush(b, TBrushKind::Pen, rng() & 0xFFFFFF, 8.0f, static_cast<std::int32_t>(rng() % 8));
  test::DrawRecordedStroke(doc.Paper, doc.StrokeStreams[0], b,
                           test::Wave(static_cast<std::int32_t>(rng() % (kSide - 200)),
                                      20 + static_cast<std::int32_t>(rng() % (kSide - 40)), kPoints, 3));
}

// The whole rendered and recorded stroke is timed automatically.
void BM_StrokeRendered(benchmark::State& state) {
  TDrawDocument doc;
  NewPaper(doc);
  std::mt19937 rng(1);
  for (auto _ : state) Stroke(doc, rng);
}

void BM_StrokeJournaled(benchmark::State& state) {
  TScratch scratch;
  TPosixJournalFolder folder(scratch.path);
  TDrawDocument doc;
  NewPaper(doc);
  TJournal journal(folder, "bench");
  // The first catch-up covers the paper setup, so each timed call afterwards takes only the stroke
  // drawn just before it.
  journal.CatchUp(doc, 0);
  std::mt19937 rng(1);
  // Only the journal's part is timed: the stroke is drawn between the timed parts.
  for (auto _ : state) {
    Stroke(doc, rng);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = journal.CatchUp(doc, 0);
    // The iteration's time is the journal call alone; main registers this benchmark with
    // UseManualTime so this figure is the one reported.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) state.SkipWithError("journal failed");
  }
  journal.Discard();
}

void BM_RecoverJournal(benchmark::State& state) {
  TScratch scratch;
  TPosixJournalFolder folder(scratch.path);
  TDrawDocument doc;
  NewPaper(doc);
  std::mt19937 rng(2);
  {
    // The journal is dropped at the end of the scope without Discard, so big.wpj stays on disk for
    // the recovery below.
    TJournal journal(folder, "big");
    for (int i = 0; i < kRecoveryStrokes; ++i) {
      Stroke(doc, rng);
      journal.CatchUp(doc, 0);
    }
  }  // left behind as a crash leaves it
  const TMyMemory& history = doc.StrokeStreams[0].Stream();
  figures.historyBytes = static_cast<std::uint64_t>(history.Size());
  // The journal file is the name passed to TJournal plus ".wpj".
  figures.journalBytes = std::filesystem::file_size(scratch.path + "/big.wpj");
  std::vector<std::uint8_t> file(history.Memory(), history.Memory() + history.Size());
  file.push_back(0xFF);
  file.push_back(0xFF);
  // main registers this with Iterations(1), so the figures come from a single recovery and a
  // single replay.
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    TDrawDocument back;
    // Only a Whole recovery counts. Any other outcome marks the run as an error, but the replay is
    // still timed.
    if (RecoverJournal(folder, "big", back).outcome != TRecoveryOutcome::Whole) state.SkipWithError("not recovered");
    auto t1 = std::chrono::steady_clock::now();
    TDrawDocument replayed;
    ReplayHeadless(replayed, file.data(), file.size(), 1.0f);
    auto t2 = std::chrono::steady_clock::now();
    figures.recoveryS = std::chrono::duration<double>(t1 - t0).count();
    figures.replayS = std::chrono::duration<double>(t2 - t1).count();
  }
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::vector<benchmark::BenchmarkReporter::Run> runs;
  // The reporter keeps a copy of every run for the summary and then prints it as the console
  // reporter would.
  struct TCollect : benchmark::ConsoleReporter {
    std::vector<Run>* out;
    void ReportRuns(const std::vector<Run>& r) override {
      for (const Run& run : r) out->push_back(run);
      ConsoleReporter::ReportRuns(r);
    }
  } reporter;
  reporter.out = &runs;
  benchmark::RegisterBenchmark("BM_StrokeRendered", vt::BM_StrokeRendered)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_StrokeJournaled", vt::BM_StrokeJournaled)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime();
  benchmark::RegisterBenchmark("BM_RecoverJournal", vt::BM_RecoverJournal)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double rendered = 0, journaled = 0;
  for (const auto& r : runs) {
    // The journaled run is matched by prefix, so any suffix added to the registered name still
    // matches.
    if (r.run_name.function_name == "BM_StrokeRendered") rendered = r.GetAdjustedRealTime();
    if (r.run_name.function_name.rfind("BM_StrokeJournaled", 0) == 0) journaled = r.GetAdjustedRealTime();
  }
  std::printf("\nJournal against the drawing (same run):\n");
  // The summary line needs both runs. For example, 500 us rendered and 8 us journaled gives 1.6 %,
  // which meets the 2 % goal.
  if (rendered > 0 && journaled > 0)
    std::printf("  a stroke of 60 points at WIDTH 8: rendered %.1f us, journaled %.2f us = %.2f %% (goal < 2 %%): %s\n",
                rendered, journaled, 100 * journaled / rendered, journaled < 0.02 * rendered ? "met" : "NOT met");
  // This line is printed only when BM_RecoverJournal ran and timed a replay.
  if (vt::figures.replayS > 0)
    std::printf("  recovery of %d strokes: %.2f s, headless replay of the same history %.2f s: ratio %.2f\n",
                vt::kRecoveryStrokes, vt::figures.recoveryS, vt::figures.replayS,
                vt::figures.recoveryS / vt::figures.replayS);
  // The difference is signed, so a journal smaller than the history shows as negative.
  if (vt::figures.historyBytes > 0)
    std::printf("  journal %llu bytes for a history of %llu bytes: %lld bytes more\n",
                static_cast<unsigned long long>(vt::figures.journalBytes),
                static_cast<unsigned long long>(vt::figures.historyBytes),
                static_cast<long long>(vt::figures.journalBytes) - static_cast<long long>(vt::figures.historyBytes));
  benchmark::Shutdown();
  return 0;
}
