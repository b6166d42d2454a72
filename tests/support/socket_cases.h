/*
 * Checks the session behaviour of TMySocket as a gtest typed suite that runs over whatever
 * transport an Env type supplies, with TRawPeer standing in for a client or host that writes
 * hand-built bytes. SocketSessionCases wraps a TSessionHarness fed by Env's Make and PumpEvents
 * and by a fake clock that starts at 5000. SetUp starts the host before every case. The cases then
 * drive all sockets through the harness's RunUntil and RunRounds and read per-slot data with Take
 * and WaitForData. The suite is only registered here, and gtest runs it once
 * INSTANTIATE_TYPED_TEST_SUITE_P names concrete Env types.
 */
#pragma once

#include "net/my_socket.h"
#include "tests/support/fake_clock.h"
#include "tests/support/session_harness.h"
#include "tests/support/wire_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// A peer that speaks raw bytes, to play a misbehaving client or host.
class TRawPeer : public TTransportEvents {
 public:
  // The peer is its own event sink, so Accepted, Connected, Readable and the close notifications
  // all land in the overrides below.
  explicit TRawPeer(std::unique_ptr<TTransport> transport) : transport_(std::move(transport)) {
    transport_->SetEvents(this);
  }
  // Clears the sink before the peer and its members go, so the transport holds no pointer to this
  // object while it is being destroyed.
  ~TRawPeer() override { transport_->SetEvents(nullptr); }

  // Only stores the handle; connected_ becomes true later, when the transport reports
  // TransportConnected.
  void Connect(std::uint16_t port) { connection_ = transport_->Connect("127.0.0.1", port); }
  bool Listen() { return transport_->Listen(0); }
  std::uint16_t Port() const { return transport_->ListenPort(); }
  // Loops because a transport may take fewer bytes than offered. A zero or negative return stops
  // the loop and silently drops the rest.
  void Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::int32_t taken =
          transport_->Send(connection_, bytes.data() + at, static_cast<std::int32_t>(bytes.size() - at));
      if (taken <= 0) return;
      at += static_cast<std::size_t>(taken);
    }
  }
  bool Connected() const { return connected_; }
  bool Closed() const { return closed_; }
  std::vector<std::uint8_t>& Received() { return received_; }

  // On the listening side the accepted connection replaces connection_, so Send and Connection
  // then refer to it.
  void TransportAccepted(TConnection connection) override {
    connection_ = connection;
    connected_ = true;
  }
  void TransportConnected(TConnection) override { connected_ = true; }
  // A stalled peer leaves what arrives unread, as a member that stopped reading.
  void Stall(bool stalled) { stalled_ = stalled; }
  TConnection Connection() const { return connection_; }

  // Drains everything readable, in chunks of up to 4096 bytes, until Read returns 0 or less. While
  // stalled, the bytes stay inside the transport.
  void TransportReadable(TConnection connection) override {
    if (stalled_) return;
    std::uint8_t chunk[4096];
    for (std::int32_t n; (n = transport_->Read(connection, chunk, sizeof chunk)) > 0;) {
      received_.insert(received_.end(), chunk, chunk + n);
    }
  }
  void TransportDisconnected(TConnection) override { closed_ = true; }
  void TransportFailed(TConnection) override { closed_ = true; }

 private:
  std::unique_ptr<TTransport> transport_;
  // -1 means no connection until Connect or TransportAccepted sets one.
  TConnection connection_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  bool stalled_ = false;
  std::vector<std::uint8_t> received_;
};

// The session behaviour of TMySocket, run over each transport by a typed test.
// Env provides Make() (a new transport) and PumpEvents() (run pending notifications).
template <class Env>
class SocketSessionCases : public ::testing::Test {
 protected:
  // The lambdas capture this. harness_ is declared after env_ and clock_, so both already exist
  // when the harness is built from them.
  SocketSessionCases() : harness_([this] { return env_.Make(); }, [this] { env_.PumpEvents(); }, clock_) {}

  void SetUp() override { ASSERT_TRUE(harness_.StartHost()); }

  // Sizes the buffer from DataAvailable, so one call reads everything queued for the slot at that
  // moment.
  std::vector<std::uint8_t> Take(TMySocket& socket, std::int32_t slot) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(socket.DataAvailable(slot)));
    socket.ReadData(slot, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
  }
  // Runs until every listed socket holds n bytes from slot.
  bool WaitForData(std::vector<TMySocket*> sockets, std::int32_t slot, std::int32_t n) {
    // Uses the harness's default limit of 5000 ms of wall-clock time. The check passes only when
    // every listed socket holds at least n bytes.
    return harness_.RunUntil([&] {
      for (TMySocket* s : sockets) {
        if (s->DataAvailable(slot) < n) return false;
      }
      return true;
    });
  }
  TMySocket& Host() { return harness_.Host(); }

  Env env_;
  TFakeClock clock_{5000};
  TSessionHarness harness_;
};

TYPED_TEST_SUITE_P(SocketSessionCases);

// The raw peer joins the host as a second member. The test waits until the peer holds at least 20
// bytes from the host before sending anything.
TYPED_TEST_P(SocketSessionCases, MessagesSplitAcrossReadsOrSharingOneReadParseAlike) {
  TRawPeer peer(this->env_.Make());
  peer.Connect(this->Host().ListenPort());
  ASSERT_TRUE(this->harness_.RunUntil(
      [&] { return this->Host().MemberCount() == 2 && peer.Received().size() >= 20; }));
  std::vector<std::uint8_t> stream = Frame(mtHello, 1, 0, std::vector<std::uint8_t>(32, 0));
  std::memcpy(stream.data() + 16, "RAW", 3);
  for (std::uint8_t i = 1; i <= 3; ++i) {
    // Payloads of 100, 200 and 300 bytes, filled with 1, 2 and 3. That gives 600 data bytes and a
    // stream of 48 + 648 = 696 bytes, sent as 100 pieces.
    const auto message = Frame(mtData, 1, 0, std::vector<std::uint8_t>(100u * i, i));
    stream.insert(stream.end(), message.begin(), message.end());
  }
  // First every message in pieces of 7 bytes, each piece read before the next is sent.
  for (std::size_t at = 0; at < stream.size(); at += 7) {
    const std::int64_t before = this->Host().BytesReceived();
    peer.Send(std::vector<std::uint8_t>(
        stream.begin() + static_cast<std::ptrdiff_t>(at),
        stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + 7, stream.size()))));
    // Waiting for BytesReceived to grow makes sure each piece is read separately before the next
    // piece is sent.
    ASSERT_TRUE(this->harness_.RunUntil([&] { return this->Host().BytesReceived() > before; }));
    // Admitted as its owner admits a newcomer once the hello is in.
    if (this->Host().HasGreeted(1)) this->Host().Admit(1);
  }
  // The name shows that the hello was reassembled from pieces that cut across its header and
  // fields.
  EXPECT_EQ(this->Host().GetName(1), "RAW");
  const auto split = this->Take(this->Host(), 1);
  // Then the same data messages in one write.
  peer.Send(std::vector<std::uint8_t>(stream.begin() + 48, stream.end()));
  ASSERT_TRUE(this->WaitForData({&this->Host()}, 1, 600));
  EXPECT_EQ(this->Take(this->Host(), 1), split);
  ASSERT_EQ(split.size(), 600u);
  // The first and last bytes come from the first and third messages, so their order survived.
  EXPECT_EQ(split[0], 1);
  EXPECT_EQ(split[599], 3);
}

// The joins take slots 1, 2 and 3 in order, which is why A's data is looked up under slot 1.
TYPED_TEST_P(SocketSessionCases, RelayToOneSlotAndToAllButTheSender) {
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(this->harness_.Join(name));
  TMySocket& a = this->harness_.Client(0);
  TMySocket& b = this->harness_.Client(1);
  TMySocket& c = this->harness_.Client(2);
  const std::vector<std::uint8_t> toAll(50, 0xA1);
  const std::vector<std::uint8_t> toB(30, 0xB2);
  EXPECT_EQ(a.SendData(-1, toAll.data(), 50), 50);
  EXPECT_EQ(a.SendData(b.OwnId(), toB.data(), 30), 30);
  // The host and b each expect 50 + 30 = 80 bytes, while c expects only the 50 sent to all.
  ASSERT_TRUE(this->WaitForData({&this->Host(), &b}, 1, 80));
  ASSERT_TRUE(this->WaitForData({&c}, 1, 50));
  // Extra rounds give any misrouted or duplicated bytes time to arrive, so the exact comparisons
  // below would catch them.
  this->harness_.RunRounds(20);
  std::vector<std::uint8_t> both = toAll;
  both.insert(both.end(), toB.begin(), toB.end());
  EXPECT_EQ(this->Take(this->Host(), 1), both);  // the host keeps every stream it relays
  EXPECT_EQ(this->Take(b, 1), both);
  EXPECT_EQ(this->Take(c, 1), toAll);
  EXPECT_EQ(a.DataAvailable(1), 0);  // never echoed to its sender
  // The host's own data reaches every client under slot 0.
  this->Host().SendData(-1, toB.data(), 30);
  ASSERT_TRUE(this->WaitForData({&a, &b, &c}, 0, 30));
}

// A newcomer receives each slot's data from the start of the session, announced as the
// past, then what follows live; what was addressed to one member only is not part of it.
TYPED_TEST_P(SocketSessionCases, LateClientReceivesThePastThenTheLiveData) {
  // A sends 64 bytes to all, and the host sends 64 to all plus 8 to slot 1 only, all before B
  // exists. B then expects 64 past bytes + 16 live bytes = 80 per slot, and none of the 8 private
  // bytes.
  ASSERT_TRUE(this->harness_.Join("A"));
  const std::vector<std::uint8_t> early(64, 1);
  const std::vector<std::uint8_t> privy(8, 7);
  const std::vector<std::uint8_t> late(16, 2);
  this->harness_.Client(0).SendData(-1, early.data(), 64);
  this->Host().SendData(-1, early.data(), 64);
  this->Host().SendData(1, privy.data(), 8);
  ASSERT_TRUE(this->WaitForData({&this->Host()}, 1, 64));
  ASSERT_TRUE(this->harness_.Join("B"));
  this->harness_.Client(0).SendData(-1, late.data(), 16);
  this->Host().SendData(-1, late.data(), 16);
  TMySocket& b = this->harness_.Client(1);
  ASSERT_TRUE(this->WaitForData({&b}, 1, 80));
  ASSERT_TRUE(this->WaitForData({&b}, 0, 80));
  this->harness_.RunRounds(20);
  ASSERT_TRUE(b.CatchUpKnown());
  EXPECT_EQ(b.CatchUpBytes(0), 64);
  EXPECT_EQ(b.CatchUpBytes(1), 64);
  // B's own slot has no past, because B joined after those sends.
  EXPECT_EQ(b.CatchUpBytes(b.OwnId()), 0);
  std::vector<std::uint8_t> whole = early;
  whole.insert(whole.end(), late.begin(), late.end());
  EXPECT_EQ(this->Take(b, 1), whole);
  EXPECT_EQ(this->Take(b, 0), whole);
  EXPECT_FALSE(this->Host().CatchUpPending());
}

TYPED_TEST_P(SocketSessionCases, EighthConnectionIsRefusedAndMemberCountStaysEight) {
  // Seven clients plus the host make eight members.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(this->harness_.Join("C" + std::to_string(i)));
  }
  EXPECT_EQ(this->Host().MemberCount(), 8);
  int changes = 0;
  // The callback is set only after the seven joins, so it counts only what the refused eighth
  // connection triggers.
  this->Host().SetOnChange([&] { ++changes; });
  TMySocket& eighth = this->harness_.AddClient("X");
  ASSERT_TRUE(this->harness_.RunUntil([&] { return eighth.State() == ssClosed; }));
  this->harness_.RunRounds(20);
  EXPECT_EQ(this->Host().MemberCount(), 8);
  EXPECT_EQ(this->Host().JoinsPending(), 7);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(eighth.Established());
  // The members are undisturbed.
  const std::uint8_t byte = 9;
  // Client(6) joined seventh, so it holds slot 7, and slot 7 is where Client(0) looks for the
  // byte.
  this->harness_.Client(6).SendData(-1, &byte, 1);
  ASSERT_TRUE(this->WaitForData({&this->harness_.Client(0)}, 7, 1));
}

TYPED_TEST_P(SocketSessionCases, JoinBusyRefusesUntilItExpires) {
  // AddClient, unlike Join, never calls SetJoinBusy(false), so the host's join lock stays set.
  TMySocket& a = this->harness_.AddClient("A");
  ASSERT_TRUE(this->harness_.RunUntil([&] { return this->harness_.Joined(a, "A"); }));
  // Admitted, but its join not yet complete: the lock stays.
  this->Host().Admit(a.OwnId());
  ASSERT_TRUE(this->Host().JoinBusy());
  this->clock_.Advance(TMySocket::kJoinBusyMs);  // exactly 30 s: still busy
  // With the clock at exactly kJoinBusyMs past the lock, a newcomer is still refused.
  TMySocket& refused = this->harness_.AddClient("B");
  ASSERT_TRUE(this->harness_.RunUntil([&] { return refused.State() == ssClosed; }));
  EXPECT_EQ(this->Host().MemberCount(), 2);
  this->clock_.Advance(1);
  // One more millisecond is enough: C is accepted and takes slot 2, so the refused B left no trace
  // behind.
  ASSERT_TRUE(this->harness_.Join("C"));  // accepted although nobody cleared the flag
  EXPECT_EQ(this->Host().MemberCount(), 3);
  EXPECT_EQ(this->Host().LastJoinedSlot(), 2);
}

TYPED_TEST_P(SocketSessionCases, ChatLineIsReplacedAndCut) {
  ASSERT_TRUE(this->harness_.Join("A"));
  ASSERT_TRUE(this->harness_.Join("B"));
  TMySocket& a = this->harness_.Client(0);
  TMySocket& b = this->harness_.Client(1);
  int chats = 0;
  b.SetOnChat([&] { ++chats; });
  // 200 bytes arrive whole at both the host and b, so that length is within the chat limit.
  const std::string first(200, 'x');
  a.SendChat(first);
  ASSERT_TRUE(this->harness_.RunUntil([&] { return chats == 1; }));
  EXPECT_EQ(this->Host().TakeChat(1), first);
  a.SendChat("second");
  ASSERT_TRUE(this->harness_.RunUntil([&] { return chats == 2; }));
  EXPECT_EQ(b.TakeChat(1), "second");  // replaced the line not yet taken
  // Taking the line empties it, and a second take returns the empty string.
  EXPECT_EQ(b.TakeChat(1), "");
  a.SendChat(std::string(3000, 'y'));
  ASSERT_TRUE(this->harness_.RunUntil([&] { return chats == 3; }));
  // The 3000-byte line arrives cut to kMaxChatBytes.
  EXPECT_EQ(b.TakeChat(1), std::string(TMySocket::kMaxChatBytes, 'y'));
}

TYPED_TEST_P(SocketSessionCases, SendDataQueuesAtMost4080Bytes) {
  ASSERT_TRUE(this->harness_.Join("A"));
  std::vector<std::uint8_t> data(10000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  TMySocket& a = this->harness_.Client(0);
  std::int32_t sent = 0;
  while (sent < 10000) {
    const std::int32_t n = a.SendData(-1, data.data() + sent, 10000 - sent);
    // Each call queues at most kMaxPayload bytes and returns how many it took. The loop therefore
    // makes ceil(10000 / kMaxPayload) calls, and the last one may be shorter.
    EXPECT_EQ(n, std::min(10000 - sent, TMySocket::kMaxPayload));
    sent += n;
  }
  ASSERT_TRUE(this->WaitForData({&this->Host()}, 1, 10000));
  EXPECT_EQ(this->Take(this->Host(), 1), data);
}

TYPED_TEST_P(SocketSessionCases, MalformedHeaderClosesOnlyItsConnection) {
  ASSERT_TRUE(this->harness_.Join("A"));
  TRawPeer peer(this->env_.Make());
  peer.Connect(this->Host().ListenPort());
  // A member count of 3 means the raw peer holds slot 2.
  ASSERT_TRUE(this->harness_.RunUntil(
      [&] { return this->Host().MemberCount() == 3 && peer.Received().size() >= 20; }));
  // The header says 5000 payload bytes but nothing follows it. The test expects the host to close
  // only this connection.
  peer.Send(Frame(mtData, 2, -1, {}, 5000));
  ASSERT_TRUE(this->harness_.RunUntil([&] { return peer.Closed(); }));
  EXPECT_EQ(this->Host().MemberCount(), 2);
  EXPECT_FALSE(this->Host().IsActive(2));
  EXPECT_EQ(this->Host().LastLeftSlot(), 2);
  TMySocket& a = this->harness_.Client(0);
  // A learns that a member left before it sends. Its byte to the host arrives under slot 1, which
  // shows A's connection is unaffected.
  ASSERT_TRUE(this->harness_.RunUntil([&] { return a.MemberCount() == 2; }));
  const std::uint8_t byte = 5;
  a.SendData(0, &byte, 1);
  ASSERT_TRUE(this->WaitForData({&this->Host()}, 1, 1));
  EXPECT_EQ(a.State(), ssReady);
}

// Every case name listed here must match a TYPED_TEST_P above, or gtest reports the registration
// as an error.
REGISTER_TYPED_TEST_SUITE_P(SocketSessionCases, MessagesSplitAcrossReadsOrSharingOneReadParseAlike,
                            RelayToOneSlotAndToAllButTheSender, LateClientReceivesThePastThenTheLiveData,
                            EighthConnectionIsRefusedAndMemberCountStaysEight, JoinBusyRefusesUntilItExpires,
                            ChatLineIsReplacedAndCut, SendDataQueuesAtMost4080Bytes,
                            MalformedHeaderClosesOnlyItsConnection);

}  // namespace vt
