// Session socket over real loopback TCP in one process. Each figure has its baseline
// beside it: the same bytes over the bare transport, without framing or relaying.
#include "bench/support/qt_benchmark_main.h"
#include "net/my_socket.h"
#include "platform/qt_clock.h"
#include "platform/qt_transport.h"
#include "tests/support/raw_tcp.h"
#include "tests/support/session_harness.h"
#include "tests/support/wire_frames.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace vt {
namespace {

constexpr std::int64_t kStreamBytes = 16 << 20;
constexpr int kLatencySamples = 200;

void PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A bare transport pair: the listening side counts what arrives.
class TBarePair : public TTransportEvents {
 public:
  TBarePair() : server_(true), client_(true) {
    server_.SetEvents(this);
    client_.SetEvents(this);
    server_.Listen(0);
    out_ = client_.Connect("127.0.0.1", server_.ListenPort());
    while (in_ < 0 || !up_) PumpEvents();
  }
  ~TBarePair() override {
    server_.SetEvents(nullptr);
    client_.SetEvents(nullptr);
  }
  std::int32_t Send(const std::uint8_t* data, std::int32_t n) { return client_.Send(out_, data, n); }
  std::int64_t Received() const { return received_; }

  void TransportAccepted(TConnection c) override { in_ = c; }
  void TransportConnected(TConnection) override { up_ = true; }
  void TransportReadable(TConnection c) override {
    std::uint8_t sink[65536];
    for (std::int32_t n; (n = server_.Read(c, sink, sizeof sink)) > 0;) received_ += n;
  }
  void TransportDisconnected(TConnection) override {}
  void TransportFailed(TConnection) override {}

 private:
  TQtTransport server_;
  TQtTransport client_;
  TConnection in_ = -1;
  TConnection out_ = -1;
  bool up_ = false;
  std::int64_t received_ = 0;
};

// Baseline: 16 MB through one bare loopback connection in 4096-byte writes.
void BM_BareLoopbackThroughput(benchmark::State& state) {
  for (auto _ : state) {
    TBarePair pair;
    const std::vector<std::uint8_t> block(4096, 1);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t sent = 0;
    while (pair.Received() < kStreamBytes) {
      while (sent < kStreamBytes) {
        const std::int32_t taken = pair.Send(
            block.data(), static_cast<std::int32_t>(std::min<std::int64_t>(4096, kStreamBytes - sent)));
        if (taken <= 0) break;
        sent += taken;
      }
      PumpEvents();
    }
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = kStreamBytes / 1048576.0 / seconds;
  }
}

// A client that joined properly and then never reads again: it holds a slot until the
// host drops it at its bound.
struct TStalledMember {
  std::unique_ptr<test::TRawTcp> Raw;
  std::int32_t Slot = -1;
};

TStalledMember JoinStalled(TSessionHarness& session, const std::string& name) {
  TStalledMember member;
  member.Raw = std::make_unique<test::TRawTcp>(session.Host().ListenPort());
  session.RunUntil([&] {
    member.Raw->Poll();
    return member.Raw->Received().size() >= 20;
  });
  if (member.Raw->Received().size() < 20) return member;
  member.Slot = Frames(member.Raw->Received())[0].Payload[0];
  member.Raw->SendAll(HelloFrame(member.Slot, name, ""));
  session.RunUntil([&] { return session.Host().HasGreeted(member.Slot); });
  session.Host().Admit(member.Slot);
  session.Host().SetJoinBusy(false);
  return member;
}

// Host and three clients; each client streams 16 MB to all, as fast as the others take
// it (a client queues more only while each of the others is less than a quarter of a
// connection's bound behind it, so that no receiver is dropped for falling behind). MB/s
// is what every receiving client gets (32 MB each, from the other two) per second. With
// stalled members, that many more clients joined and then stopped reading.
double RelaySeconds(std::int32_t stalledMembers, std::int64_t& hostPeakBytes) {
  TQtClock clock;
  TSessionHarness session([] { return std::make_unique<TQtTransport>(true); }, PumpEvents, clock);
  session.StartHost();
  for (const char* name : {"A", "B", "C"}) session.Join(name);
  std::vector<TStalledMember> stalled;
  for (std::int32_t i = 0; i < stalledMembers; ++i) stalled.push_back(JoinStalled(session, "MUTE"));
  std::vector<std::uint8_t> block(TMySocket::kMaxPayload, 2);
  std::vector<std::int64_t> queued(3, 0);
  // got[j][i]: bytes client j has received from client i.
  std::vector<std::vector<std::int64_t>> got(3, std::vector<std::int64_t>(3, 0));
  std::vector<std::uint8_t> sink(1 << 20);
  hostPeakBytes = 0;
  const auto start = std::chrono::steady_clock::now();
  auto behind = [&](std::size_t i) {
    std::int64_t most = 0;
    for (std::size_t j = 0; j < 3; ++j)
      if (j != i) most = std::max(most, queued[i] - got[j][i]);
    return most;
  };
  auto done = [&] {
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < 3; ++i)
        if (i != j && got[j][i] < kStreamBytes) return false;
    return true;
  };
  while (!done()) {
    for (std::size_t i = 0; i < 3; ++i) {
      TMySocket& client = session.Client(i);
      while (queued[i] < kStreamBytes && client.SendQueueSize() < (1 << 16) &&
             behind(i) < TMySocket::kMaxBacklog / 4) {
        queued[i] += client.SendData(-1, block.data(),
                                     static_cast<std::int32_t>(std::min<std::int64_t>(
                                         TMySocket::kMaxPayload, kStreamBytes - queued[i])));
      }
      for (std::size_t from = 0; from < 3; ++from) {
        const std::int32_t slot = session.Client(from).OwnId();
        const std::int32_t n =
            std::min<std::int32_t>(client.DataAvailable(slot), static_cast<std::int32_t>(sink.size()));
        if (n > 0) got[i][from] += client.ReadData(slot, sink.data(), n);
      }
    }
    for (std::int32_t slot = 1; slot <= 3; ++slot) {
      const std::int32_t n =
          std::min<std::int32_t>(session.Host().DataAvailable(slot), static_cast<std::int32_t>(sink.size()));
      if (n > 0) session.Host().ReadData(slot, sink.data(), n);
    }
    session.Step();
    hostPeakBytes = std::max(hostPeakBytes, session.Host().SendQueueHeld());
  }
  return Seconds(start);
}

void BM_RelayThroughput(benchmark::State& state) {
  for (auto _ : state) {
    std::int64_t peak = 0;
    const double seconds = RelaySeconds(0, peak);
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = 2 * kStreamBytes / 1048576.0 / seconds;
    state.counters["host_queue_peak_KB"] = static_cast<double>(peak) / 1024.0;
  }
}

// The same relay with four members that stopped reading: the others must not be slowed,
// nor the host's queue grow past one connection's bound. vs_no_stalled is the ratio to
// the plain relay measured right before it.
void BM_RelayThroughputWithStalledMembers(benchmark::State& state) {
  for (auto _ : state) {
    std::int64_t peak = 0, plainPeak = 0;
    const double plain = RelaySeconds(0, plainPeak);
    const double seconds = RelaySeconds(4, peak);
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = 2 * kStreamBytes / 1048576.0 / seconds;
    state.counters["vs_no_stalled"] = plain / seconds;
    state.counters["host_queue_peak_KB"] = static_cast<double>(peak) / 1024.0;
  }
}

// Resident memory while member A streams 16 MB to all and B reads it, with or without
// hostile peers: five clients that joined and stopped reading, and garbage on one new
// connection after another (up to 1 MB each) all along.
struct TMemoryRun {
  std::int64_t Growth = 0;  // peak resident bytes over those at the start
  std::int32_t Hostile = 0;
};

TMemoryRun HostMemoryRun(bool hostile) {
  malloc_trim(0);
  TMemoryRun run;
  TQtClock clock;
  TSessionHarness session([] { return std::make_unique<TQtTransport>(true); }, PumpEvents, clock);
  session.StartHost();
  session.Join("A");
  session.Join("B");
  const std::int64_t start = test::ResidentBytes();
  std::vector<TStalledMember> stalled;
  if (hostile) {
    for (int i = 0; i < 5; ++i) stalled.push_back(JoinStalled(session, "MUTE"));
    run.Hostile = 5;
  }
  TMySocket& a = session.Client(0);
  TMySocket& b = session.Client(1);
  std::mt19937 random(7);
  std::vector<std::uint8_t> garbage(test::TRawTcp::kChunk);
  std::unique_ptr<test::TRawTcp> raw;
  std::int64_t onRaw = 0;
  const std::vector<std::uint8_t> block(TMySocket::kMaxPayload, 5);
  std::vector<std::uint8_t> sink(1 << 20);
  std::int64_t queued = 0, got = 0, peak = start;
  for (std::int64_t loop = 0; got < kStreamBytes; ++loop) {
    while (queued < kStreamBytes && a.SendQueueSize() < (1 << 16) &&
           queued - got < TMySocket::kMaxBacklog / 4)
      queued += a.SendData(-1, block.data(), TMySocket::kMaxPayload);
    const std::int32_t n = std::min<std::int32_t>(b.DataAvailable(a.OwnId()), 1 << 20);
    if (n > 0) got += b.ReadData(a.OwnId(), sink.data(), n);
    const std::int32_t h = std::min<std::int32_t>(session.Host().DataAvailable(a.OwnId()), 1 << 20);
    if (h > 0) session.Host().ReadData(a.OwnId(), sink.data(), h);
    if (hostile) {
      if (!raw || !raw->Open() || onRaw >= (1 << 20)) {
        raw = std::make_unique<test::TRawTcp>(session.Host().ListenPort());
        ++run.Hostile;
        onRaw = 0;
        for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
      }
      const std::int64_t taken = raw->Send(garbage.data(), garbage.size());
      if (taken > 0) onRaw += taken;
    }
    session.Step();
    if (loop % 64 == 0) peak = std::max(peak, test::ResidentBytes());
  }
  run.Growth = std::max<std::int64_t>(peak - start, 0);
  return run;
}

// Baseline: the same stream without hostile peers, measured right before.
void BM_HostMemoryPerHostileConnection(benchmark::State& state) {
  for (auto _ : state) {
    const TMemoryRun plain = HostMemoryRun(false);
    const TMemoryRun hostile = HostMemoryRun(true);
    const double extra = static_cast<double>(hostile.Growth - plain.Growth);
    state.counters["baseline_growth_MB"] = static_cast<double>(plain.Growth) / 1048576.0;
    state.counters["hostile_growth_MB"] = static_cast<double>(hostile.Growth) / 1048576.0;
    state.counters["hostile_connections"] = hostile.Hostile;
    state.counters["extra_KB_per_connection"] = extra / 1024.0 / std::max(hostile.Hostile, 1);
    state.counters["extra_MB"] = extra / 1048576.0;
  }
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Baseline: 100 bytes through a bare loopback connection, send to arrival.
void BM_BareLoopbackLatency(benchmark::State& state) {
  for (auto _ : state) {
    TBarePair pair;
    const std::vector<std::uint8_t> message(100, 3);
    std::vector<double> samples;
    for (int i = 0; i < kLatencySamples; ++i) {
      const std::int64_t target = pair.Received() + 100;
      const auto start = std::chrono::steady_clock::now();
      pair.Send(message.data(), 100);
      while (pair.Received() < target) PumpEvents();
      samples.push_back(Seconds(start));
    }
    state.SetIterationTime(Median(samples));
    state.counters["median_us"] = Median(samples) * 1e6;
  }
}

// 100 bytes from client A to client B through the host, send to arrival.
void BM_RelayLatency(benchmark::State& state) {
  for (auto _ : state) {
    TQtClock clock;
    TSessionHarness session([] { return std::make_unique<TQtTransport>(true); }, PumpEvents, clock);
    session.StartHost();
    for (const char* name : {"A", "B", "C"}) session.Join(name);
    TMySocket& a = session.Client(0);
    TMySocket& b = session.Client(1);
    const std::vector<std::uint8_t> message(100, 4);
    std::vector<std::uint8_t> sink(100);
    std::vector<double> samples;
    for (int i = 0; i < kLatencySamples; ++i) {
      const auto start = std::chrono::steady_clock::now();
      a.SendData(-1, message.data(), 100);
      session.RunUntil([&] { return b.DataAvailable(a.OwnId()) >= 100; });
      samples.push_back(Seconds(start));
      b.ReadData(a.OwnId(), sink.data(), 100);
    }
    state.SetIterationTime(Median(samples));
    state.counters["median_us"] = Median(samples) * 1e6;
  }
}

BENCHMARK(BM_BareLoopbackThroughput)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayThroughput)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostMemoryPerHostileConnection)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayThroughputWithStalledMembers)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopbackLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt

VT_QT_BENCHMARK_MAIN()
