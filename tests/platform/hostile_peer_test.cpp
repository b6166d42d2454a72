// Hostile peers against the real host over TCP on 127.0.0.1: plain sockets that send
// garbage, forged headers, drawing without a join, a hello one byte at a time, never
// read, or come and go. Two legitimate members (the host and one client) draw all along;
// each case ends by checking that they kept drawing, that both copies and both histories
// show one picture, and that the host's memory stayed bounded. Every loop is bounded in
// count and in wall time.
#include "net/net_session.h"
#include "platform/qt_transport.h"
#include "tests/support/drawing.h"
#include "tests/support/net_world.h"
#include "tests/support/raw_tcp.h"
#include "tests/support/socket_cases.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace vt {
namespace {

using test::TRawTcp;

constexpr std::int64_t kGarbageBytes = std::int64_t{1} << 30;
constexpr std::int64_t kGarbagePerConnection = 8 << 20;
constexpr auto kAttackLimit = std::chrono::seconds(90);
// What the host may hold beyond its session's own needs, whatever the attack.
constexpr std::int64_t kMemoryBound = 64 << 20;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed memory in quarantine: resident size says nothing there.
constexpr bool kMeasureResident = false;
#else
constexpr bool kMeasureResident = true;
#endif

std::unique_ptr<TTransport> Loopback() { return std::make_unique<TQtTransport>(true); }
void PumpQt() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

class HostilePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    THostParams params;
    params.Port = 0;
    params.Password = "pw";
    params.Width = 200;
    params.Height = 150;
    params.MaxMembers = 3;
    params.LayersPerMember = 1;
    host_ = &world_.Host(params);
    ASSERT_NE(host_->Session.Socket(), nullptr);
    port_ = host_->Session.Socket()->ListenPort();
    member_ = &world_.Client(port_, "A", "pw");
    ASSERT_TRUE(world_.RunUntil([&] { return world_.Joined(); }, std::chrono::seconds(20)));
    host_->Artist = std::make_unique<THeadlessArtist>(TArtistParams{1000000, 12, 10, 30, 1});
    member_->Artist = std::make_unique<THeadlessArtist>(TArtistParams{1000000, 12, 10, 30, 2});
    world_.RunRounds(200);
    strokesBefore_ = {host_->Artist->StrokesDrawn(), member_->Artist->StrokesDrawn()};
    residentBefore_ = test::ResidentBytes();
  }

  TMySocket& HostSocket() { return *host_->Session.Socket(); }

  // Rounds of the session with one attack step each, until the step reports it is done;
  // false when the wall-time limit came first.
  bool Attack(const std::function<bool()>& step) {
    std::int64_t rounds = 0;
    return test::RunUntil(
        [&] {
          world_.Step();
          peakQueue_ = std::max(peakQueue_, HostSocket().SendQueueHeld());
          if (++rounds % 256 == 0) peakResident_ = std::max(peakResident_, test::ResidentBytes());
        },
        step, kAttackLimit);
  }

  // Waits (in session rounds) until the host has closed a raw connection.
  bool UntilClosed(TRawTcp& raw) {
    return Attack([&] {
      raw.Poll();
      return raw.ClosedByPeer();
    });
  }

  // A raw connection that has read its welcome; the slot it was given, or -1.
  std::int32_t Welcomed(TRawTcp& raw) {
    const bool welcomed = Attack([&] {
      raw.Poll();
      return raw.Received().size() >= 20 || raw.ClosedByPeer();
    });
    if (!welcomed || raw.Received().size() < 20) return -1;
    return Frames(raw.Received())[0].Payload[0];
  }

  bool Logged(const std::string& line) { return host_->Observer.Logged(line); }

  std::size_t LinesWith(const std::string& part) {
    std::size_t n = 0;
    for (const auto& line : host_->Observer.LogLines) n += line.find(part) != std::string::npos;
    return n;
  }

  // Nothing of one copy is on its way to the other and each has applied all of it.
  bool Settled() {
    for (TNetMember* m : {host_, member_}) {
      TDrawDocument* document = m->Document();
      TMySocket* socket = m->Session.Socket();
      if (document == nullptr || socket == nullptr) return false;
      const TMyMemory& own = document->OwnStream().Stream();
      if (own.Size() != m->Session.OwnBytesSent() || socket->SendQueueSize() != 0) return false;
      if (document->MergedPositions[static_cast<std::size_t>(m->OwnMember())] != own.Size()) return false;
    }
    for (auto [me, other] : {std::pair{host_, member_}, std::pair{member_, host_}}) {
      const auto i = static_cast<std::size_t>(other->OwnMember());
      const TEventPacket& packet = me->Document()->StrokeStreams[i];
      const TMyMemory& stream = packet.Stream();
      if (stream.Size() != other->Document()->OwnStream().Stream().Size() ||
          stream.ReadPosition() != stream.Size() || packet.InStroke() ||
          me->Document()->MergedPositions[i] != stream.Size())
        return false;
    }
    return true;
  }

  // The goal of every case: the host survived, both members kept drawing through the
  // attack, and both copies and both histories show one picture.
  void ExpectMembersUnharmed() {
    ASSERT_NE(host_->Document(), nullptr);
    ASSERT_NE(member_->Document(), nullptr);
    // A join still finishing (it waits for the host's stroke) ends within rounds.
    EXPECT_TRUE(
        world_.RunUntil([&] { return host_->Session.NetPhase() == npRunning; }, std::chrono::seconds(10)));
    EXPECT_EQ(member_->Session.NetPhase(), npRunning);
    EXPECT_GT(host_->Artist->StrokesDrawn(), strokesBefore_[0]);
    EXPECT_GT(member_->Artist->StrokesDrawn(), strokesBefore_[1]);
    for (TNetMember* m : {host_, member_}) {
      m->Artist->Finish(*m->Document());
      m->Artist.reset();
    }
    ASSERT_TRUE(world_.RunUntil([&] { return Settled(); }, std::chrono::seconds(60)));
    // Nothing of a connection that is gone reached either copy.
    for (std::size_t slot = 2; slot < TDrawDocument::Slots; ++slot) {
      if (HostSocket().IsActive(static_cast<std::int32_t>(slot))) continue;
      EXPECT_EQ(host_->Document()->StrokeStreams[slot].Stream().Size(), 0) << slot;
      EXPECT_EQ(member_->Document()->StrokeStreams[slot].Stream().Size(), 0) << slot;
    }
    host_->Document()->Paper.RecompositeAll();
    member_->Document()->Paper.RecompositeAll();
    const auto picture = test::Pixels(host_->Document()->Paper.Composite);
    EXPECT_TRUE(test::Pixels(member_->Document()->Paper.Composite) == picture);
    EXPECT_NE(picture, std::vector<std::uint32_t>(picture.size(), 0xFFFFFFu));
    for (TNetMember* m : {member_, host_}) {
      m->Observer.HistoryFile =
          (std::filesystem::temp_directory_path() /
           ("vt_hostile_" + std::to_string(getpid()) + "_" + std::to_string(m->OwnMember()) + ".wpe"))
              .string();
      m->Session.CloseSharedDrawing();
      ASSERT_FALSE(m->Observer.Events.empty());
      EXPECT_EQ(m->Observer.Events.back(), "inform:イベントデータを保存しました。");
      TEventPacket history;
      ASSERT_TRUE(history.LoadEventFile(m->Observer.HistoryFile));
      TPaper paper;
      TStroke brush;
      test::ReplayAll(paper, history, brush);
      EXPECT_TRUE(test::Pixels(paper.Composite) == picture) << m->Observer.HistoryFile;
      std::filesystem::remove(m->Observer.HistoryFile);
    }
    EXPECT_LE(peakQueue_, TMySocket::kMaxBacklog + 2 * TSendQueue::kChunkBytes);
    if (kMeasureResident && residentBefore_ > 0) {
      EXPECT_LT(peakResident_ - residentBefore_, kMemoryBound);
    }
  }

  TNetWorld world_{Loopback, PumpQt};
  TNetMember* host_ = nullptr;
  TNetMember* member_ = nullptr;
  std::uint16_t port_ = 0;
  std::array<std::int32_t, 2> strokesBefore_{};
  std::int64_t residentBefore_ = 0;
  std::int64_t peakResident_ = 0;
  std::int64_t peakQueue_ = 0;
};

TEST_F(HostilePeerTest, GarbageOverManyConnections) {
  std::mt19937 random(21);
  std::vector<std::uint8_t> garbage(TRawTcp::kChunk);
  std::unique_ptr<TRawTcp> raw;
  std::int64_t sent = 0, onThis = 0;
  std::int32_t connections = 0;
  const bool done = Attack([&] {
    if (!raw || !raw->Open() || onThis >= kGarbagePerConnection) {
      if (sent >= kGarbageBytes) return true;
      raw = std::make_unique<TRawTcp>(port_);
      ++connections;
      onThis = 0;
      for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());
    }
    const std::int64_t taken = raw->Send(garbage.data(), garbage.size());
    if (taken > 0) {
      sent += taken;
      onThis += taken;
    }
    raw->Poll();
    return false;
  });
  raw.reset();
  RecordProperty("garbage_bytes", std::to_string(sent));
  RecordProperty("connections", std::to_string(connections));
  EXPECT_TRUE(done) << sent << " bytes over " << connections << " connections in the time allowed";
  EXPECT_GT(connections, 10);
  EXPECT_GT(LinesWith("不正なデータを受信したため切断"), 0u);
  EXPECT_EQ(LinesWith("が退室"), 0u);  // none of them was ever a member
  ExpectMembersUnharmed();
}

// Headers no client may send, each on a fresh connection: before its hello, and after a
// hello with a wrong password. Each connection is closed and nothing else changes.
TEST_F(HostilePeerTest, ForgedLengthTypeSenderAndDestinationFields) {
  struct TForged {
    std::int32_t type, sender, destination, len;
    std::size_t payload;
  };
  constexpr std::int32_t kOwn = INT_MIN;  // stands for the connection's own slot
  const std::vector<TForged> cases = {
      {mtData, kOwn, -1, TMySocket::kMaxPayload + 1, 16},
      {mtData, kOwn, -1, INT_MAX, 16},
      {mtData, kOwn, -1, -1, 0},
      {mtData, kOwn, -1, INT_MIN, 0},
      {6, kOwn, -1, 4, 4},
      {-1, kOwn, -1, 4, 4},
      {INT_MAX, kOwn, 0, 0, 0},
      {mtData, 0, -1, 4, 4},
      {mtData, 1, -1, 4, 4},
      {mtData, 8, -1, 4, 4},
      {mtData, -1, -1, 4, 4},
      {mtData, kOwn, 8, 4, 4},
      {mtData, kOwn, -2, 4, 4},
      {mtData, kOwn, INT_MAX, 4, 4},
      {mtHello, kOwn, 0, 31, 31},
      {mtHello, kOwn, -1, 32, 32},
      {mtWelcome, kOwn, 0, 4, 4},
      {mtMemberList, kOwn, -1, 256, 256},
      {mtKeepAlive, kOwn, -1, 4, 4},
      {mtChat, kOwn, 9, 2, 2},
  };
  for (const bool afterHello : {false, true}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "case " << i << (afterHello ? " after hello" : ""));
      const TForged& c = cases[i];
      TRawTcp raw(port_);
      const std::int32_t slot = Welcomed(raw);
      ASSERT_GT(slot, 0);
      if (afterHello) {
        ASSERT_TRUE(raw.SendAll(HelloFrame(slot, "FORGER", "nope")));
      }
      raw.SendAll(Frame(c.type, c.sender == kOwn ? slot : c.sender, c.destination,
                        std::vector<std::uint8_t>(c.payload, 0x41), c.len));
      ASSERT_TRUE(UntilClosed(raw));
      for (const TWireFrame& frame : Frames(raw.Received())) EXPECT_EQ(frame.Sender, 0);
    }
  }
  EXPECT_EQ(HostSocket().MemberCount(), 2);
  ExpectMembersUnharmed();
}

// Drawing in its own name from a client that never said hello, and from one the host
// refused, flooded until the host closes it: no copy applies any of it, and neither
// receives anything of the members' drawing.
TEST_F(HostilePeerTest, UnauthenticatedAndRefusedClientsSendingDrawing) {
  for (const char* password : {static_cast<const char*>(nullptr), "nope"}) {
    SCOPED_TRACE(password == nullptr ? "no hello" : "wrong password");
    TRawTcp raw(port_);
    const std::int32_t slot = Welcomed(raw);
    ASSERT_GT(slot, 0);
    TEventPacket fill;
    fill.RecordRectFill(static_cast<std::uint8_t>(slot), 0, 0, 200, 150, 0x000000);
    const std::vector<std::uint8_t> drawing(fill.Stream().Memory(),
                                            fill.Stream().Memory() + fill.Stream().Size());
    if (password != nullptr) {
      ASSERT_TRUE(raw.SendAll(HelloFrame(slot, "INTRUDER", password)));
    }
    std::int32_t frames = 0;
    ASSERT_TRUE(Attack([&] {
      if (frames < 100000 && raw.SendAll(Frame(mtData, slot, -1, drawing))) ++frames;
      raw.Poll();
      return raw.ClosedByPeer();
    }));
    EXPECT_GT(frames, 0);
    for (const TWireFrame& frame : Frames(raw.Received())) {
      EXPECT_EQ(frame.Sender, 0);
      EXPECT_FALSE(frame.Type == mtData && frame.Destination == -1);
    }
  }
  EXPECT_TRUE(Logged("<127.0.0.1 : 不正なデータを受信したため切断>"));
  EXPECT_TRUE(Logged("<INTRUDER(127.0.0.1) の入場を拒否 : パスワード不一致>"));
  ExpectMembersUnharmed();
}

// Three clients at once sending their hello a byte every 200 ms: the first one holds the
// join only for a few seconds, the others are refused at once with a line that says why,
// and then a member can join.
TEST_F(HostilePeerTest, SlowLorisHello) {
  std::vector<std::unique_ptr<TRawTcp>> slow;
  std::vector<std::size_t> next(3, 0);
  for (int i = 0; i < 3; ++i) slow.push_back(std::make_unique<TRawTcp>(port_));
  std::int64_t rounds = 0;
  ASSERT_TRUE(Attack([&] {
    ++rounds;
    bool allClosed = true;
    for (std::size_t i = 0; i < slow.size(); ++i) {
      TRawTcp& raw = *slow[i];
      raw.Poll();
      if (raw.ClosedByPeer()) continue;
      allClosed = false;
      if (rounds % 100 == 0 && raw.Received().size() >= 20) {
        const std::vector<std::uint8_t> hello =
            HelloFrame(Frames(raw.Received())[0].Payload[0], "SLOW", "pw");
        if (next[i] < hello.size()) raw.Send(hello.data() + next[i]++, 1);
      }
    }
    return allClosed;
  }));
  EXPECT_EQ(LinesWith("入場手続きが時間内に終わらないため切断"), 1u);
  EXPECT_EQ(LinesWith("の接続を拒否 : 他の入場を処理中"), 2u);
  EXPECT_FALSE(HostSocket().JoinBusy());
  TNetMember& late = world_.Client(port_, "B", "pw");
  ASSERT_TRUE(
      world_.RunUntil([&] { return late.Session.NetPhase() == npRunning && late.Document() != nullptr; },
                      std::chrono::seconds(20)));
  ExpectMembersUnharmed();
}

// A client that joins properly and then never reads nor writes again: the host keeps
// only what is bounded for it and drops it once it has been silent too long.
TEST_F(HostilePeerTest, NeverReadingMember) {
  TRawTcp mute(port_);
  const std::int32_t slot = Welcomed(mute);
  ASSERT_GT(slot, 0);
  ASSERT_TRUE(mute.SendAll(HelloFrame(slot, "MUTE", "pw")));
  const std::uint32_t greeted = world_.Clock.NowMs();
  ASSERT_TRUE(Attack([&] { return HostSocket().IsAdmitted(slot); }));
  ASSERT_TRUE(Attack([&] { return !HostSocket().IsActive(slot); }));
  EXPECT_GE(world_.Clock.NowMs() - greeted, TMySocket::kSilenceMs);
  EXPECT_TRUE(Logged("<MUTE(127.0.0.1) : 90秒間応答がないため切断>"));
  EXPECT_TRUE(Attack([&] { return Logged("<MUTE が退室 : 現在2人>"); }));
  ExpectMembersUnharmed();
}

// Fifty clients that come and go at every stage of a join; afterwards a member joins.
TEST_F(HostilePeerTest, FiftyConnectCloseCycles) {
  for (int cycle = 0; cycle < 50; ++cycle) {
    SCOPED_TRACE(cycle);
    TRawTcp raw(port_);
    const int stage = cycle % 4;
    if (stage == 0) {
      ASSERT_TRUE(Attack([&] { return HostSocket().MemberCount() == 3; }));  // accepted
    }
    if (stage > 0) {
      const std::int32_t slot = Welcomed(raw);
      ASSERT_GT(slot, 0);
      if (stage == 2) raw.SendAll(HelloFrame(slot, "GONE", "nope"));
      if (stage == 3) {
        raw.SendAll(HelloFrame(slot, "BRIEF", "pw"));
        ASSERT_TRUE(Attack([&] { return HostSocket().IsAdmitted(slot); }));
      }
    }
    raw.Close();
    ASSERT_TRUE(Attack([&] { return HostSocket().MemberCount() == 2 && !HostSocket().JoinBusy(); }));
  }
  TNetMember& late = world_.Client(port_, "B", "pw");
  ASSERT_TRUE(
      world_.RunUntil([&] { return late.Session.NetPhase() == npRunning && late.Document() != nullptr; },
                      std::chrono::seconds(20)));
  ExpectMembersUnharmed();
}

// Over real TCP, with the kernel's buffers between: a member that stops reading while
// another streams at full speed is dropped at its bound, and the third gets everything.
TEST(HostileSocketTest, NeverReadingMemberIsDroppedAtItsBound) {
  TFakeClock clock;
  TSessionHarness harness(
      Loopback, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }, clock);
  ASSERT_TRUE(harness.StartHost());
  TMySocket& host = harness.Host();
  std::vector<TMySocket::TNotice> notices;
  host.SetOnNotice([&](const TMySocket::TNotice& notice) { notices.push_back(notice); });
  ASSERT_TRUE(harness.Join("A"));
  ASSERT_TRUE(harness.Join("B"));
  TRawTcp mute(host.ListenPort());
  ASSERT_TRUE(harness.RunUntil([&] {
    mute.Poll();
    return mute.Received().size() >= 20;
  }));
  const std::int32_t slot = Frames(mute.Received())[0].Payload[0];
  ASSERT_TRUE(mute.SendAll(HelloFrame(slot, "MUTE", "")));
  ASSERT_TRUE(harness.RunUntil([&] { return host.HasGreeted(slot); }));
  host.Admit(slot);
  host.SetJoinBusy(false);
  TMySocket& a = harness.Client(0);
  TMySocket& b = harness.Client(1);
  const std::int64_t total = 64 << 20;
  const std::vector<std::uint8_t> block(TMySocket::kMaxPayload, 3);
  std::vector<std::uint8_t> sink(1 << 20);
  std::int64_t queued = 0, got = 0, peak = 0;
  ASSERT_TRUE(harness.RunUntil(
      [&] {
        while (queued < total && a.SendQueueSize() < (1 << 16))
          queued += a.SendData(-1, block.data(), TMySocket::kMaxPayload);
        const std::int32_t n = std::min<std::int32_t>(b.DataAvailable(a.OwnId()), 1 << 20);
        if (n > 0) got += b.ReadData(a.OwnId(), sink.data(), n);
        const std::int32_t h = std::min<std::int32_t>(host.DataAvailable(a.OwnId()), 1 << 20);
        if (h > 0) host.ReadData(a.OwnId(), sink.data(), h);
        peak = std::max(peak, host.SendQueueHeld());
        return got >= total;
      },
      std::chrono::seconds(120)));
  EXPECT_FALSE(host.IsActive(slot));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Kind, TMySocket::TNoticeKind::Backlog);
  EXPECT_LE(peak, TMySocket::kMaxBacklog + 2 * TSendQueue::kChunkBytes);
}

}  // namespace
}  // namespace vt
