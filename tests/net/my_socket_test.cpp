/*
 * Runs the shared socket session cases over an in-memory network and adds tests specific to
 * TMySocket. TMemoryEnv makes every transport on one TMemoryNetwork and records each, so a test
 * can reach a transport by creation order to limit its sends or receives. MySocketTest uses the
 * harness and test clock from SocketSessionCases to join clients to a host, run rounds until a
 * condition holds and move timers forward. MySocketGuardTest drives the host from raw peers that
 * write frames by hand and records every notice the host raises. One test checks TSendQueue on its
 * own.
 */
#include "net/my_socket.h"
#include "net/memory_transport.h"
#include "net/send_queue.h"
#include "tests/support/socket_cases.h"

namespace vt {
namespace {

struct TMemoryEnv {
  TMemoryNetwork network;
  std::vector<TMemoryTransport*> made;
  // The pointer is kept before ownership moves to the caller, so made holds the transports in the
  // order Make was called.
  std::unique_ptr<TTransport> Make() {
    auto transport = std::make_unique<TMemoryTransport>(network);
    made.push_back(transport.get());
    return transport;
  }
  void PumpEvents() { network.Deliver(); }
};

// Registers the typed suite SocketSessionCases under the prefix Memory, so every shared case also
// runs on the in-memory network.
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, SocketSessionCases, TMemoryEnv);

class MySocketTest : public SocketSessionCases<TMemoryEnv> {
 protected:
  // madeIndex is creation order in env_.made: index 0 is the first transport made.
  TMemoryTransport& TransportOf(std::size_t madeIndex) { return *env_.made[madeIndex]; }
};

// Slots are given in join order (1 and 2, with the host at 0); JoinsPending counts joins until
// AckJoin takes one off, 2 becoming 1.
TEST_F(MySocketTest, JoinGivesSlotsNamesAndMemberLists) {
  int changes = 0;
  Host().SetOnChange([&] { ++changes; });
  ASSERT_TRUE(harness_.Join("ALICE", "pw1"));
  ASSERT_TRUE(harness_.Join("BOB", "pw2"));
  TMySocket& alice = harness_.Client(0);
  TMySocket& bob = harness_.Client(1);
  ASSERT_TRUE(harness_.RunUntil([&] { return alice.MemberCount() == 3; }));
  EXPECT_EQ(alice.OwnId(), 1);
  EXPECT_EQ(bob.OwnId(), 2);
  EXPECT_EQ(Host().MemberCount(), 3);
  EXPECT_EQ(Host().JoinsPending(), 2);
  EXPECT_EQ(Host().GetPassword(1), "pw1");
  EXPECT_EQ(Host().GetPassword(2), "pw2");
  EXPECT_EQ(Host().GetAddress(2), "127.0.0.1");
  EXPECT_EQ(alice.GetName(0), "HOST");
  EXPECT_EQ(alice.GetName(2), "BOB");
  EXPECT_EQ(alice.GetAddress(2), "127.0.0.1");
  EXPECT_EQ(alice.GetPassword(2), "");  // passwords never travel in the member list
  EXPECT_EQ(alice.State(), ssReady);
  EXPECT_GE(changes, 4);  // each accept and each hello
  Host().AckJoin();
  EXPECT_EQ(Host().JoinsPending(), 1);
}

TEST_F(MySocketTest, DepartureIsTrackedByConnectionNotAddress) {
  ASSERT_TRUE(harness_.Join("A"));
  ASSERT_TRUE(harness_.Join("B"));
  harness_.RemoveClient(0);  // both came from 127.0.0.1; only slot 1 leaves
  ASSERT_TRUE(harness_.RunUntil([&] { return Host().LeavesPending() == 1; }));
  EXPECT_FALSE(Host().IsActive(1));
  EXPECT_TRUE(Host().IsActive(2));
  EXPECT_EQ(Host().LastLeftSlot(), 1);
  EXPECT_EQ(Host().LastLeftAddress(), "127.0.0.1");
  EXPECT_EQ(Host().GetName(1), "A");  // kept for the departure notice
  EXPECT_EQ(Host().MemberCount(), 2);
  TMySocket& b = harness_.Client(0);
  ASSERT_TRUE(harness_.RunUntil([&] { return b.MemberCount() == 2; }));
  // The freed slot is given again, without the old name.
  Host().SetJoinBusy(false);
  TMySocket& c = harness_.AddClient("C");
  ASSERT_TRUE(harness_.RunUntil([&] { return c.OwnId() == 1 && Host().GetName(1) == "C"; }));
}

// Twenty messages of i * 13 bytes make 13 * 210 = 2730 bytes; with 7- and 5-byte sends every frame
// is split many times, yet the bytes must arrive whole and in order, and the chat sent after them
// must come through intact.
TEST_F(MySocketTest, PartialSendsKeepTheFraming) {
  ASSERT_TRUE(harness_.Join("A"));
  ASSERT_TRUE(harness_.Join("B"));
  TransportOf(0).SetSendLimit(7);  // the host's connections take 7 bytes per send
  TransportOf(1).SetSendLimit(5);  // so does client A's
  std::vector<std::uint8_t> expected;
  for (std::uint8_t i = 1; i <= 20; ++i) {
    const std::vector<std::uint8_t> data(i * 13u, i);
    harness_.Client(0).SendData(-1, data.data(), static_cast<std::int32_t>(data.size()));
    expected.insert(expected.end(), data.begin(), data.end());
  }
  harness_.Client(0).SendChat("after the data");
  ASSERT_TRUE(WaitForData({&harness_.Client(1)}, 1, static_cast<std::int32_t>(expected.size())));
  EXPECT_EQ(Take(harness_.Client(1), 1), expected);
  ASSERT_TRUE(harness_.RunUntil([&] { return harness_.Client(1).TakeChat(1) == "after the data"; }));
}

// A send limit of 0 blocks every send; nothing arrives in 50 rounds, and the 3 bytes arrive only
// after the limit is raised, so they were held, not dropped.
TEST_F(MySocketTest, BlockedSendStaysQueued) {
  ASSERT_TRUE(harness_.Join("A"));
  TransportOf(0).SetSendLimit(0);
  const std::uint8_t data[3] = {1, 2, 3};
  Host().SendData(1, data, 3);
  harness_.RunRounds(50);
  EXPECT_EQ(harness_.Client(0).DataAvailable(0), 0);
  TransportOf(0).SetSendLimit(1 << 20);
  ASSERT_TRUE(WaitForData({&harness_.Client(0)}, 0, 3));
}

// The second advance of exactly kKeepAliveMs adds no bytes beyond the 20 of the first interval, so
// reaching the interval exactly is not enough to send again.
TEST_F(MySocketTest, KeepAliveEveryThirtySecondsOnceEstablished) {
  ASSERT_TRUE(harness_.Join("A"));
  harness_.RunRounds(20);
  TMySocket& a = harness_.Client(0);
  const std::int64_t before = a.BytesReceived();
  clock_.Advance(TMySocket::kKeepAliveMs + 1);
  harness_.RunRounds(20);
  EXPECT_EQ(a.BytesReceived() - before, 20);
  clock_.Advance(TMySocket::kKeepAliveMs);
  harness_.RunRounds(20);
  EXPECT_EQ(a.BytesReceived() - before, 20);
  EXPECT_EQ(a.State(), ssReady);
}

// Asking for 8 when 5 are waiting returns 5 but copies nothing (out[0] stays 0); asking for 2
// copies and consumes them, leaving 3. An unknown slot (9) or -1 gives 0.
TEST_F(MySocketTest, ReadDataCopiesAllOrNothing) {
  ASSERT_TRUE(harness_.Join("A"));
  const std::uint8_t data[5] = {1, 2, 3, 4, 5};
  harness_.Client(0).SendData(0, data, 5);
  ASSERT_TRUE(WaitForData({&Host()}, 1, 5));
  std::uint8_t out[8] = {};
  EXPECT_EQ(Host().ReadData(1, out, 8), 5);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Host().ReadData(1, out, 2), 2);
  EXPECT_EQ(Host().DataAvailable(1), 3);
  EXPECT_EQ(Host().ReadData(9, out, 1), 0);
  EXPECT_EQ(Host().DataAvailable(-1), 0);
  EXPECT_FALSE(Host().IsActive(8));
}

// Each round reads everything client 1 received so the receiver never backs up; a peak below four
// times kQueueBytes after 1000 full blocks shows bytes leave the queues once sent.
TEST_F(MySocketTest, QueuesHoldOnlyUnsentBytes) {
  ASSERT_TRUE(harness_.Join("A"));
  ASSERT_TRUE(harness_.Join("B"));
  std::vector<std::uint8_t> block(TMySocket::kMaxPayload, 3);
  std::int32_t peak = 0;
  for (int i = 0; i < 1000; ++i) {  // about 4 MB through the host
    harness_.Client(0).SendData(-1, block.data(), TMySocket::kMaxPayload);
    harness_.RunRounds(3);
    Take(harness_.Client(1), 1);
    peak = std::max({peak, Host().SendQueueSize(), harness_.Client(0).SendQueueSize()});
  }
  EXPECT_LT(peak, 4 * TMySocket::kQueueBytes);
}

// Three failures: Standby on a port the host already holds, Connect with an empty address, both
// failing at once; a Connect to a port with no listener is accepted first and fails later, during
// the rounds.
TEST_F(MySocketTest, StandbyAndConnectFailuresAreReported) {
  TMySocket other(env_.Make(), clock_);
  EXPECT_FALSE(other.Standby(Host().ListenPort(), "H", ""));  // port taken
  EXPECT_EQ(other.State(), ssFailed);
  TMySocket client(env_.Make(), clock_);
  EXPECT_FALSE(client.Connect("", 1, "G", ""));
  EXPECT_EQ(client.State(), ssFailed);
  ASSERT_TRUE(client.Connect("127.0.0.1", 1, "G", ""));  // nobody listens there
  ASSERT_TRUE(harness_.RunUntil([&] { return client.State() == ssFailed; }));
}

TEST_F(MySocketTest, HostLeavingClosesTheClient) {
  ASSERT_TRUE(harness_.Join("A"));
  Host().Close();
  ASSERT_TRUE(harness_.RunUntil([&] { return harness_.Client(0).State() == ssClosed; }));
}

// Headers a client may not send: each closes that client alone.
TEST_F(MySocketTest, HostRejectsBadHeadersFromAClient) {
  // Cases are picked by index below: 6 and 7 get their own four bytes at offset 4, every other
  // case a shared value.
  const std::vector<std::vector<std::uint8_t>> cases = {
      Frame(6, 1, -1, {0}),
      Frame(-1, 1, -1, {0}),
      Frame(mtData, 1, -1, {}, -1),
      Frame(mtData, 1, -1, {}, TMySocket::kMaxPayload + 1),
      Frame(mtData, 1, 8, {1}),
      Frame(mtData, 1, -2, {1}),
      Frame(mtData, 2, -1, {1}),  // written in another member's name
      Frame(mtData, -1, -1, {1}),
      Frame(mtWelcome, 1, 0, {1, 0, 0, 0}),
      Frame(mtMemberList, 1, -1, std::vector<std::uint8_t>(256, 65)),
      Frame(mtKeepAlive, 1, -1, {0, 0, 0, 0}),
      Frame(mtHello, 1, 0, std::vector<std::uint8_t>(31, 65)),
      Frame(mtHello, 1, -1, std::vector<std::uint8_t>(32, 65)),  // would relay the password
  };
  // A takes slot 1 first, so each raw peer comes in after it; the checks on slot 2 show nothing
  // from a bad frame reached the host or A.
  ASSERT_TRUE(harness_.Join("A"));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Each raw peer holds the join lock until it is closed, so the lock is released before the
    // next peer connects.
    Host().SetJoinBusy(false);
    TRawPeer peer(env_.Make());
    peer.Connect(Host().ListenPort());
    // Twenty received bytes are taken as the welcome being in, as in MySocketGuardTest::Connect.
    ASSERT_TRUE(harness_.RunUntil([&] { return peer.Received().size() >= 20; }));
    const std::int32_t before = Host().LeavesPending();
    std::vector<std::uint8_t> bytes = cases[i];
    // Four bytes at offset 4 are overwritten before sending: cases 6 and 7 get their own values
    // and every other case gets the same one.
    std::memcpy(bytes.data() + 4, i == 6 ? "\x03\0\0\0" : i == 7 ? "\xff\xff\xff\xff" : "\x02\0\0\0", 4);
    peer.Send(bytes);
    ASSERT_TRUE(harness_.RunUntil([&] { return peer.Closed(); }));
    // Each rejected peer adds exactly one pending leave, while the member count stays at the host
    // and A, and A's name is untouched.
    EXPECT_EQ(Host().LeavesPending(), before + 1);
    EXPECT_EQ(Host().MemberCount(), 2);
    EXPECT_EQ(Host().DataAvailable(2), 0);
    EXPECT_EQ(harness_.Client(0).DataAvailable(2), 0);
    EXPECT_EQ(Host().GetName(1), "A");
  }
  EXPECT_EQ(harness_.Client(0).State(), ssReady);
}

// Headers a host may not send: each makes the client's session fail.
TEST_F(MySocketTest, ClientFailsOnBadHeadersFromTheHost) {
  // Each case is sent by a fresh raw peer that listens as a host, to a fresh client.
  const std::vector<std::vector<std::uint8_t>> cases = {
      Frame(9, 0, -1, {0}),
      Frame(mtData, 0, -1, {}, 5000),
      Frame(mtData, -1, -1, {1}),
      Frame(mtData, 8, -1, {1}),
      Frame(mtChat, 0, 9, {65}),
      Frame(mtWelcome, 1, 1, {1, 0, 0, 0}),
      Frame(mtWelcome, 0, 1, {0, 0, 0, 0}),
      Frame(mtWelcome, 0, 1, {8, 0, 0, 0}),
      Frame(mtWelcome, 0, 1, {1, 0, 0}, 4),  // the fourth byte arrives with the next case
      Frame(mtHello, 0, 0, std::vector<std::uint8_t>(32, 65)),
      Frame(mtMemberList, 0, -1, std::vector<std::uint8_t>(255, 65)),
      Frame(mtMemberList, 3, -1, std::vector<std::uint8_t>(256, 65)),
      Frame(mtKeepAlive, 0, -1, {0, 0}),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    TRawPeer host(env_.Make());
    ASSERT_TRUE(host.Listen());
    TMySocket client(env_.Make(), clock_);
    client.Connect("127.0.0.1", host.Port(), "G", "");
    ASSERT_TRUE(harness_.RunUntil([&] { return host.Connected(); }));
    host.Send(cases[i]);
    if (i == 8) host.Send(Frame(mtData, -1, -1, {1}));  // completes the welcome with its byte
    ASSERT_TRUE(harness_.RunUntil([&] {
      // This client is not in the harness, so the predicate pumps it by hand on every round.
      client.Pump();
      return client.State() == ssFailed;
    }));
    // A failed session must not have passed any payload from the host (slot 0) on to data.
    EXPECT_EQ(client.DataAvailable(0), 0);
  }
}

// A raw client that has read its welcome; Slot is the slot it was given.
struct TRawClient {
  // Slot stays 0 when the welcome never arrives, because Connect reads it only after 20 bytes are
  // in.
  explicit TRawClient(std::unique_ptr<TTransport> transport) : Peer(std::move(transport)) {}
  TRawPeer Peer;
  std::int32_t Slot = 0;
};

class MySocketGuardTest : public MySocketTest {
 protected:
  void SetUp() override {
    MySocketTest::SetUp();
    // Every notice is recorded so tests can count and inspect them; the looping test clears them
    // on each pass.
    Host().SetOnNotice([this](const TMySocket::TNotice& notice) { notices_.push_back(notice); });
  }
  // Connects a raw client and runs until its welcome is in.
  std::unique_ptr<TRawClient> Connect() {
    auto client = std::make_unique<TRawClient>(env_.Make());
    client->Peer.Connect(Host().ListenPort());
    EXPECT_TRUE(harness_.RunUntil([&] { return client->Peer.Received().size() >= 20; }));
    // The slot is the first payload byte of the first frame received.
    if (client->Peer.Received().size() >= 20) client->Slot = Frames(client->Peer.Received())[0].Payload[0];
    return client;
  }
  // A raw client that said hello and was admitted, as its owner admits a member.
  std::unique_ptr<TRawClient> Member(const std::string& name) {
    auto client = Connect();
    client->Peer.Send(HelloFrame(client->Slot, name, ""));
    EXPECT_TRUE(harness_.RunUntil([&] { return Host().HasGreeted(client->Slot); }));
    // Admitting and then releasing the join lock lets the next Connect or Join be accepted at
    // once.
    Host().Admit(client->Slot);
    Host().SetJoinBusy(false);
    return client;
  }
  std::vector<TMySocket::TNotice> notices_;
};

// A newcomer that does not say hello in time, however it stalls, is closed and the join
// lock goes with it: the next client joins at once.
TEST_F(MySocketGuardTest, NewcomerWithoutHelloIsClosedAndTheNextJoinsAtOnce) {
  // Two ways to stall: send nothing, or send one byte of the hello per second; the loop advances
  // kJoinMs in 1000 ms steps, and one more millisecond passes the limit.
  for (const bool trickle : {false, true}) {
    SCOPED_TRACE(trickle);
    notices_.clear();
    auto stalling = Connect();
    EXPECT_TRUE(Host().JoinBusy());
    const std::vector<std::uint8_t> hello = HelloFrame(stalling->Slot, "SLOW", "");
    // Exactly at the limit it still waits; one byte of the hello a second is no hello.
    for (std::uint32_t ms = 0; ms < TMySocket::kJoinMs; ms += 1000) {
      if (trickle) stalling->Peer.Send({hello[ms / 1000]});
      clock_.Advance(1000);
      harness_.RunRounds(5);
    }
    EXPECT_FALSE(stalling->Peer.Closed());
    clock_.Advance(1);
    ASSERT_TRUE(harness_.RunUntil([&] { return stalling->Peer.Closed(); }));
    EXPECT_FALSE(Host().JoinBusy());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].Kind, TMySocket::TNoticeKind::NoJoin);
    EXPECT_EQ(notices_[0].Address, "127.0.0.1");
    // On the trickle pass the member who joined on the first pass is still there, so two members
    // instead of one.
    EXPECT_EQ(Host().MemberCount(), trickle ? 2 : 1);
    ASSERT_TRUE(harness_.Join(trickle ? "NEXT2" : "NEXT1"));
  }
}

// Members show they are there with a keep-alive; one that sends nothing for longer than
// three of them is dropped.
TEST_F(MySocketGuardTest, SilentMemberIsDroppedAndAQuietOneIsNot) {
  ASSERT_TRUE(harness_.Join("QUIET"));
  auto silent = Member("SILENT");
  // The loop stops short of kSilenceMs; the 10001 ms after it carries the silent member just past
  // the limit, while QUIET keeps itself alive through the harness.
  for (std::uint32_t ms = 0; ms < TMySocket::kSilenceMs - 10000; ms += 10000) {
    clock_.Advance(10000);
    harness_.RunRounds(5);
  }
  EXPECT_FALSE(silent->Peer.Closed());
  clock_.Advance(10001);
  ASSERT_TRUE(harness_.RunUntil([&] { return silent->Peer.Closed(); }));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].Kind, TMySocket::TNoticeKind::Silent);
  EXPECT_EQ(notices_[0].Name, "SILENT");
  EXPECT_TRUE(Host().IsActive(1));
  EXPECT_EQ(harness_.Client(0).State(), ssReady);
  // The dropped member's name is still available through PendingDeparture for the departure
  // notice.
  EXPECT_EQ(Host().PendingDeparture().Name, "SILENT");
}

// A member that stops reading costs the host at most the bound; then it is dropped, and
// the others get everything at full pace.
TEST_F(MySocketGuardTest, NeverReadingMemberIsDroppedAndTheOthersAreNotSlowed) {
  ASSERT_TRUE(harness_.Join("A"));
  ASSERT_TRUE(harness_.Join("B"));
  auto stalled = Member("STALLED");
  // The last transport made belongs to the stalled member; with a 64 KiB receive limit and the
  // peer stalled, host sends to it pile up.
  TransportOf(env_.made.size() - 1).SetReceiveLimit(64 * 1024);
  stalled->Peer.Stall(true);
  TMySocket& a = harness_.Client(0);
  TMySocket& b = harness_.Client(1);
  const std::vector<std::uint8_t> block(TMySocket::kMaxPayload, 7);
  // Three times the backlog in full blocks, so the stalled member's backlog must cross kMaxBacklog
  // during the loop.
  const std::int32_t blocks = 3 * static_cast<std::int32_t>(TMySocket::kMaxBacklog / TMySocket::kMaxPayload);
  std::int64_t peak = 0, got = 0;
  for (std::int32_t i = 0; i < blocks; ++i) {
    a.SendData(-1, block.data(), TMySocket::kMaxPayload);
    harness_.RunRounds(2);
    got += static_cast<std::int64_t>(Take(b, 1).size());
    // The peak is bounded by kMaxBacklog plus two chunks, and the queue is empty at the end, so
    // the dropped member's bytes are released.
    peak = std::max(peak, Host().SendQueueHeld());
  }
  ASSERT_TRUE(harness_.RunUntil([&] {
    got += static_cast<std::int64_t>(Take(b, 1).size());
    // Every block must still reach B, so the stall does not cost the other members any data.
    return got == std::int64_t{blocks} * TMySocket::kMaxPayload;
  }));
  EXPECT_TRUE(stalled->Peer.Closed());
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].Kind, TMySocket::TNoticeKind::Backlog);
  EXPECT_EQ(notices_[0].Name, "STALLED");
  EXPECT_LE(peak, TMySocket::kMaxBacklog + 2 * TSendQueue::kChunkBytes);
  EXPECT_EQ(Host().SendQueueSize(), 0);
}

// Before its owner decides, a newcomer gets only what is addressed to it and the member
// lists, and what it writes goes nowhere. Admitted, it then gets what the members relayed
// since its accept; refused, it is closed once its reply is out.
TEST_F(MySocketGuardTest, NothingPassesToOrFromANewcomerUntilItIsAdmitted) {
  // One pass admits the newcomer and the other refuses it; each pass joins its own harness client
  // as the member that draws.
  for (const bool admit : {true, false}) {
    SCOPED_TRACE(admit);
    ASSERT_TRUE(harness_.Join(admit ? "A1" : "A2"));
    TMySocket& a = harness_.Client(harness_.ClientCount() - 1);
    auto newcomer = Connect();
    const std::int32_t slot = newcomer->Slot;
    newcomer->Peer.Send(HelloFrame(slot, "NEW", "pw"));
    ASSERT_TRUE(harness_.RunUntil([&] { return Host().HasGreeted(slot); }));
    // The newcomer's data and chat, and A's drawing, are all sent before the decision; none may
    // cross in either direction.
    newcomer->Peer.Send(Frame(mtData, slot, -1, {9, 9, 9}));
    newcomer->Peer.Send(Frame(mtChat, slot, -1, {'h', 'i'}));
    const std::uint8_t drawing[5] = {1, 2, 3, 4, 5};
    a.SendData(-1, drawing, 5);
    harness_.RunRounds(30);
    EXPECT_EQ(Host().DataAvailable(slot), 0);
    EXPECT_EQ(a.DataAvailable(slot), 0);
    EXPECT_EQ(a.TakeChat(slot), "");
    // Until admitted, every frame the newcomer received came from the host and was a welcome or a
    // member list.
    for (const TWireFrame& frame : Frames(newcomer->Peer.Received())) {
      EXPECT_EQ(frame.Sender, 0);
      EXPECT_TRUE(frame.Type == mtWelcome || frame.Type == mtMemberList) << frame.Type;
    }
    const std::uint8_t reply[4] = {7, 0, 0, 0};
    // The host's reply is queued to the newcomer before the decision; admitted or refused, the
    // newcomer still receives it.
    Host().SendData(slot, reply, 4);
    if (admit) {
      Host().Admit(slot);
      ASSERT_TRUE(harness_.RunUntil([&] {
        const auto frames = Frames(newcomer->Peer.Received());
        return !frames.empty() && frames.back().Sender == a.OwnId();
      }));
      std::vector<std::int32_t> senders;
      for (const TWireFrame& frame : Frames(newcomer->Peer.Received()))
        if (frame.Type == mtData) senders.push_back(frame.Sender);
      EXPECT_EQ(senders, (std::vector<std::int32_t>{0, a.OwnId()}));  // the reply first
      newcomer->Peer.Send(Frame(mtData, slot, -1, {8}));
      ASSERT_TRUE(WaitForData({&a}, slot, 1));
      // Dropping the raw client closes its peer, and the host must then mark the slot inactive.
      newcomer.reset();
      ASSERT_TRUE(harness_.RunUntil([&] { return !Host().IsActive(slot); }));
    } else {
      // The newcomer is closed only after its reply goes out, so the last frame it received
      // carries the reply.
      Host().Refuse(slot);
      ASSERT_TRUE(harness_.RunUntil([&] { return newcomer->Peer.Closed(); }));
      const auto frames = Frames(newcomer->Peer.Received());
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(frames.back().Payload, std::vector<std::uint8_t>(reply, reply + 4));
      EXPECT_FALSE(Host().IsActive(slot));
      EXPECT_EQ(Host().PendingDeparture().Name, "NEW");
    }
    // Releases the join lock so the next pass can connect.
    Host().SetJoinBusy(false);
  }
}

// Forty messages of 16 + 3984 = 4000 bytes end at 160000; At must give each message in one
// contiguous piece. Trim(100000) keeps the chunk holding 100000, so Begin falls within one chunk
// below it, and message 25 starts at 25 * 4000 = 100000. After a full trim End keeps counting
// (160010), and only Clear resets it to 0.
TEST(SendQueueTest, MessagesStayWholeAndTrimmingDropsOnlyWhatEveryReaderPassed) {
  TSendQueue queue;
  std::vector<std::uint8_t> message(4000);
  for (std::int32_t i = 0; i < 40; ++i) {
    std::fill(message.begin(), message.end(), static_cast<std::uint8_t>(i));
    queue.Append(message.data(), 16, message.data() + 16, 4000 - 16);
  }
  EXPECT_EQ(queue.End(), 160000);
  for (std::int64_t at = 0; at < queue.End(); at += 4000) {
    std::int32_t contiguous = 0;
    const std::uint8_t* bytes = queue.At(at, contiguous);
    ASSERT_NE(bytes, nullptr);
    EXPECT_GE(contiguous, 4000) << at;  // never split over two chunks
    EXPECT_EQ(bytes[3999], at / 4000);
  }
  queue.Trim(100000);
  EXPECT_LE(queue.Begin(), 100000);
  EXPECT_GT(queue.Begin(), 100000 - TSendQueue::kChunkBytes);
  std::int32_t contiguous = 0;
  EXPECT_EQ(queue.At(100000, contiguous)[0], 25);
  EXPECT_EQ(queue.At(queue.Begin() - 1, contiguous), nullptr);
  queue.Trim(queue.End());
  EXPECT_EQ(queue.Held(), 0);
  queue.Append(message.data(), 10);
  EXPECT_EQ(queue.End(), 160010);
  queue.Clear();
  EXPECT_EQ(queue.End(), 0);
}

// Calling Standby again on the host drops the OnChange callback set before it, so the join that
// follows counts nothing.
TEST_F(MySocketTest, StandbyClearsCallbacks) {
  int calls = 0;
  Host().SetOnChange([&] { ++calls; });
  ASSERT_TRUE(Host().Standby(0, "HOST", ""));
  ASSERT_TRUE(harness_.Join("A"));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vt
