// Four headless members of one shared drawing on a 3000 x 3000 paper in one process,
// each drawing 500 strokes, over the in-memory transport and over loopback TCP. The clock
// is stepped by hand (2 ms per round), so the replay interval paces the replay in
// simulated time while the processor time shows the cost of the work itself. Baseline:
// the same streams replayed offline on one paper; each copy's own processor time (its
// idle passes and its artist) is reported against it.
#include "bench/support/qt_benchmark_main.h"
#include "net/memory_transport.h"
#include "net/net_session.h"
#include "platform/qt_clock.h"
#include "platform/qt_transport.h"
#include "tests/support/drawing.h"
#include "tests/support/net_world.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace vt {
namespace {

constexpr std::int32_t kMembers = 4;
constexpr std::int32_t kStrokes = 500;
constexpr std::int32_t kPoints = 8;
constexpr std::int32_t kSide = 3000;

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A host on any free port for kMembers with two layers each, on a square paper.
THostParams HostParams(std::int32_t side) {
  THostParams params;
  params.Port = 0;
  params.MaxMembers = kMembers;
  params.LayersPerMember = 2;
  params.Width = side;
  params.Height = side;
  return params;
}

// Bytes this copy has received from others but not yet replayed.
std::int64_t Backlog(TNetMember& member) {
  TDrawDocument* document = member.Document();
  TMySocket* socket = member.Session.Socket();
  if (document == nullptr || socket == nullptr) return 0;
  std::int64_t bytes = 0;
  for (std::int32_t i = 0; i < TDrawDocument::Slots; ++i) {
    if (i == document->OwnSlot()) continue;
    bytes += socket->DataAvailable(i) + member.Session.Exchange().Pending(i) +
             document->StrokeStreams[static_cast<std::size_t>(i)].Stream().Remaining();
  }
  return bytes;
}

// The members' own streams replayed one after another on a fresh paper, in processor ms.
double OfflineReplayMs(TNetWorld& world) {
  const double start = TNetWorld::ThreadSeconds();
  TPaper paper;
  paper.SetDeferDisplay(true);
  TStroke brush;
  TEventPacket head;
  head.RecordPaperNew(kSide, kSide);
  for (std::int32_t i = 1; i < kMembers * 2; ++i) head.RecordLayerNew(0);
  head.WriteEnd();
  test::ReplayAll(paper, head, brush);
  for (auto& member : world.Members) {
    const TMyMemory& own = member->Document()->OwnStream().Stream();
    TEventPacket copy;
    copy.Stream().WriteBytes(own.Memory(), own.Size());
    copy.WriteEnd();
    test::ReplayAll(paper, copy, brush);
  }
  return (TNetWorld::ThreadSeconds() - start) * 1000.0;
}

void BM_FourMembersDraw500StrokesEach(benchmark::State& state, bool overTcp) {
  for (auto _ : state) {
    TMemoryNetwork network;
    TNetWorld world(
        [&]() -> std::unique_ptr<TTransport> {
          if (overTcp) return std::make_unique<TQtTransport>(true);
          return std::make_unique<TMemoryTransport>(network);
        },
        [&] {
          if (overTcp)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
          else
            network.Deliver();
        });
    TNetMember& host = world.Host(HostParams(kSide));
    const std::uint16_t port = host.Session.Socket()->ListenPort();
    for (std::int32_t i = 1; i < kMembers; ++i) {
      world.Client(port, std::string("M").append(std::to_string(i)), "");
      if (!world.RunUntil([&] { return world.Joined(); }, std::chrono::seconds(30))) {
        state.SkipWithError("join timed out");
        return;
      }
    }
    std::uint32_t seed = 11;
    for (auto& member : world.Members)
      member->Artist = std::make_unique<THeadlessArtist>(TArtistParams{kStrokes, kPoints, 2, 2, seed++});
    const std::uint32_t simStart = world.Clock.NowMs();
    world.TimeMembers = true;
    world.BusySeconds.assign(world.Members.size(), 0.0);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t backlog = 0;
    const bool drained = world.RunUntil(
        [&] {
          for (auto& member : world.Members) backlog = std::max(backlog, Backlog(*member));
          return world.Drained();
        },
        std::chrono::seconds(600));
    const double wallMs = Ms(start);
    if (!drained) {
      state.SkipWithError("did not drain");
      return;
    }
    const double baselineMs = OfflineReplayMs(world);
    state.counters["wall_ms"] = wallMs;
    state.counters["sim_ms"] = world.Clock.NowMs() - simStart;
    state.counters["offline_replay_ms"] = baselineMs;
    state.counters["wall_vs_offline"] = wallMs / baselineMs;
    double slowest = 0;
    for (std::size_t i = 0; i < world.BusySeconds.size(); ++i) {
      const double ms = world.BusySeconds[i] * 1000.0;
      slowest = std::max(slowest, ms);
      state.counters[std::string("copy_ms_m").append(std::to_string(i))] = ms;
    }
    state.counters["slowest_copy_vs_offline"] = slowest / baselineMs;
    state.counters["max_backlog_bytes"] = static_cast<double>(backlog);
    for (std::size_t i = 0; i < world.Members.size(); ++i) {
      state.counters[std::string("sent_bytes_m").append(std::to_string(i))] =
          static_cast<double>(world.Members[i]->Session.Socket()->BytesSent());
      state.counters[std::string("own_stream_bytes_m").append(std::to_string(i))] =
          static_cast<double>(world.Members[i]->Document()->OwnStream().Stream().Size());
    }
  }
}
BENCHMARK_CAPTURE(BM_FourMembersDraw500StrokesEach, memory, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourMembersDraw500StrokesEach, loopback_tcp, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A newcomer joins a session of 5,000 strokes of 60 points (half the host's, half a
// member's) on a 2000 x 2000 paper over loopback TCP. It keeps a display composite and
// runs on the real clock, as the program does, so its catch-up goes in slices with the
// picture shown after each. Measured from its "<接続完了>" until it has applied
// everything it received and shows the host's picture; baseline: the host's history
// replayed headless (no display) on one paper in the same run.
void BM_NewcomerCatchesUpOnFiveThousandStrokes(benchmark::State& state) {
  constexpr std::int32_t kSessionStrokes = 5000, kStrokePoints = 60, kSessionSide = 2000;
  for (auto _ : state) {
    TNetWorld world([] { return std::make_unique<TQtTransport>(true); },
                    [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    TNetMember& host = world.Host(HostParams(kSessionSide));
    const std::uint16_t port = host.Session.Socket()->ListenPort();
    TNetMember& member = world.Client(port, "M1", "");
    if (!world.RunUntil([&] { return world.Joined(); }, std::chrono::seconds(30))) {
      state.SkipWithError("join timed out");
      return;
    }
    // The drawing before the newcomer: both draw without pauses, in simulated time.
    host.Artist = std::make_unique<THeadlessArtist>(TArtistParams{kSessionStrokes / 2, kStrokePoints, 0, 0, 31});
    member.Artist = std::make_unique<THeadlessArtist>(TArtistParams{kSessionStrokes / 2, kStrokePoints, 0, 0, 32});
    if (!world.RunUntil([&] { return world.Drained(); }, std::chrono::seconds(1200))) {
      state.SkipWithError("the session did not drain");
      return;
    }
    TQtClock realClock;
    world.MemberClock = &realClock;
    world.DeferDisplay = false;
    TNetMember& late = world.Client(port, "LATE", "");
    if (!world.RunUntil([&] { return late.Document() != nullptr; }, std::chrono::seconds(30))) {
      state.SkipWithError("the newcomer did not join");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = TNetWorld::ThreadSeconds();
    double longestPassMs = 0, lateCpuMs = 0;
    std::int32_t passes = 0;
    auto lastTick = start;
    const bool caughtUp = test::RunUntil(
        [&] {
          QCoreApplication::processEvents(QEventLoop::AllEvents);
          if (Ms(lastTick) >= TNetSession::kJoinTimerMs) {
            lastTick = std::chrono::steady_clock::now();
            for (auto& m : world.Members) m->Session.JoinTimerStep();
          }
          host.Session.IdlePass();
          member.Session.IdlePass();
          const auto passStart = std::chrono::steady_clock::now();
          const double passCpu = TNetWorld::ThreadSeconds();
          late.Session.IdlePass();
          lateCpuMs += (TNetWorld::ThreadSeconds() - passCpu) * 1000.0;
          longestPassMs = std::max(longestPassMs, Ms(passStart));
          ++passes;
        },
        [&] {
          // Everything the host kept of the two drawing slots has been taken and applied.
          const TEventExchange& exchange = late.Session.Exchange();
          return !exchange.CatchingUp() && !late.Session.ExchangePending() &&
                 exchange.Taken(0) == host.Session.Socket()->LogBytes(0) &&
                 exchange.Taken(1) == host.Session.Socket()->LogBytes(1);
        },
        std::chrono::seconds(600));
    const double catchUpMs = Ms(start);
    const double catchUpCpuMs = (TNetWorld::ThreadSeconds() - cpuStart) * 1000.0;
    if (!caughtUp) {
      state.SkipWithError("the newcomer did not catch up");
      return;
    }
    // The baseline: the host's history on a paper without display.
    const double replayStart = TNetWorld::ThreadSeconds();
    TPaper paper;
    paper.SetDeferDisplay(true);
    TStroke brush;
    TEventPacket history;
    const TMyMemory& merged = host.Document()->MergedStream.Stream();
    history.Stream().WriteBytes(merged.Memory(), merged.Size());
    history.WriteEnd();
    test::ReplayAll(paper, history, brush);
    const double replayMs = (TNetWorld::ThreadSeconds() - replayStart) * 1000.0;
    paper.RecompositeAll();
    // The picture the newcomer shows, against the history's.
    if (test::Pixels(late.Document()->Paper.Composite) != test::Pixels(paper.Composite)) {
      state.SkipWithError("the newcomer shows another picture");
      return;
    }
    state.counters["catch_up_wall_ms"] = catchUpMs;
    state.counters["all_copies_cpu_ms"] = catchUpCpuMs;
    state.counters["newcomer_cpu_ms"] = lateCpuMs;
    state.counters["headless_replay_cpu_ms"] = replayMs;
    state.counters["newcomer_cpu_vs_replay"] = lateCpuMs / replayMs;
    state.counters["catch_up_wall_vs_replay"] = catchUpMs / replayMs;
    state.counters["longest_pass_ms"] = longestPassMs;
    state.counters["passes"] = passes;
    state.counters["history_bytes"] = static_cast<double>(merged.Size());
  }
}
BENCHMARK(BM_NewcomerCatchesUpOnFiveThousandStrokes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt

VT_QT_BENCHMARK_MAIN()
