#pragma once

#include "brush/ms_clock.h"
#include "brush/my_memory.h"
#include "net/send_queue.h"
#include "net/transport.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt {

enum TSocketState : std::uint8_t { ssIdle = 0, ssReady = 1, ssConnecting = 2, ssClosed = 3, ssFailed = 4 };

enum TMessageType : std::int32_t {
  mtData = 0,
  mtWelcome = 1,
  mtHello = 2,
  mtKeepAlive = 3,
  mtMemberList = 4,
  mtChat = 5,
  // Host to a newcomer, right after its join reply: for each slot, how many bytes of that
  // slot's data come first as the session so far (see TMySocket) before its live data.
  mtCatchUp = 6,
};

// One copy's part in a network session, as host (slot 0, relaying for up to seven
// clients) or as client. Every message is a 16-byte header (type, sender, destination,
// payload length: little-endian int32) and up to 4080 payload bytes. The payloads of data
// messages are collected per sending slot in its DataStream.
//
// Bytes from the network are untrusted: a header with an unknown type, a length that does
// not fit its type, or a slot number outside the session closes that connection (on the
// host that client only; on a client the session fails with ssFailed).
//
// The host takes part in a newcomer's join but does not decide it: until its owner
// admits the newcomer (Admit), nothing the newcomer writes is relayed or applied and
// nothing of the other members reaches it; it receives only what the host addresses to
// it (the welcome, the join reply) and the member lists. What the members relay from its
// accept on waits for it and follows once it is admitted. A refused newcomer (Refuse) is
// closed once everything addressed to it has been handed to the transport.
//
// The host also guards itself: a newcomer not admitted within kJoinMs of its accept, a
// member silent for kSilenceMs (every member sends a keep-alive every kKeepAliveMs), and
// a connection with more than kMaxBacklog bytes of messages for it queued are closed,
// each with a notice to the owner.
//
// A newcomer sees the session from its start, not only from its join: the host keeps the
// data of every slot as it handled it (its own broadcast data in slot 0), notes at the
// accept how much each slot holds, and once the newcomer is admitted sends it, after the
// join reply, a catch-up announcement (mtCatchUp: eight byte counts) and then those bytes
// as data messages in the name of each slot, slot 0 first, before anything relayed from
// the accept on. Each slot's data thus reaches the newcomer whole and in order; the
// counts tell it which of the first bytes are the past. A slot's own earlier occupants
// are left out: the newcomer resets that block of layers itself.
//
// Callbacks run inside the socket's handlers; they may call the socket but must not
// destroy it.
class TMySocket : private TTransportEvents {
 public:
  static constexpr std::int32_t kSlotCount = 8;
  static constexpr std::int32_t kHeaderSize = 16;
  static constexpr std::int32_t kMaxPayload = 4080;
  static constexpr std::int32_t kFieldBytes = 16;
  static constexpr std::int32_t kHelloBytes = 2 * kFieldBytes;
  static constexpr std::int32_t kMemberListBytes = kSlotCount * 2 * kFieldBytes;
  static constexpr std::int32_t kCatchUpBytes = kSlotCount * 4;
  // What the host keeps of one slot's data for newcomers. A slot that outgrows it stops
  // being kept, and later newcomers get none of it (only its live data).
  static constexpr std::int64_t kMaxLogBytes = std::int64_t{1} << 30;
  // Catch-up bytes handed to one connection per Pump at most.
  static constexpr std::int32_t kCatchUpBatch = 262144;
  // A chat line is taken from a zero-filled 1024-byte buffer: at most 1023 bytes of text.
  static constexpr std::int32_t kMaxChatBytes = 1023;
  static constexpr std::uint32_t kKeepAliveMs = 30000;
  static constexpr std::uint32_t kJoinBusyMs = 30000;
  // A newcomer says hello within this time of its accept (a hello takes one round trip),
  // and its owner decides on it within twice this time.
  static constexpr std::uint32_t kJoinMs = 5000;
  // Three keep-alives missed in a row.
  static constexpr std::uint32_t kSilenceMs = 3 * kKeepAliveMs;
  // Bytes queued for one connection beyond which it is dropped: far more than a member
  // drawing by hand falls behind by, and a bound on what a member that stops reading
  // costs the host.
  static constexpr std::int64_t kMaxBacklog = 1 << 20;
  static constexpr std::int32_t kQueueBytes = 65536;
  // At most this many bytes of whole queued messages go to one connection per Pump.
  static constexpr std::int32_t kSendBatch = 32768;
  // Received bytes are taken in chunks and parsed at once, so a receive buffer holds at
  // most one chunk and one partial message.
  static constexpr std::int32_t kReadChunk = 8192;
  static constexpr std::int32_t kReceiveBytes = 16384;

  // Why the host closed or refused a connection.
  enum class TNoticeKind : std::uint8_t {
    RefusedBusy,  // accepted while another join was in progress: closed at once
    RefusedFull,  // accepted with every slot taken: closed at once
    NoJoin,       // no hello within kJoinMs of the accept, or no decision within twice that
    Silent,       // nothing received for kSilenceMs
    Backlog,      // more than kMaxBacklog bytes queued for it: it does not read
    BadMessage,   // a header it may not send
  };
  struct TNotice {
    TNoticeKind Kind;
    std::int32_t Slot;  // -1 for a connection refused at its accept
    std::string Address;
    std::string Name;
  };
  // One departure as the host saw it: who left and how many members remained.
  struct TDeparture {
    std::int32_t Slot = 0;
    std::string Name;
    std::string Address;
    std::int32_t MemberCount = 0;
    // It had said hello: a connection that never did was no member to speak of.
    bool Greeted = false;
  };

  TMySocket(std::unique_ptr<TTransport> transport, TMsClock& clock);
  ~TMySocket() override;
  TMySocket(const TMySocket&) = delete;
  TMySocket& operator=(const TMySocket&) = delete;

  // Becomes host on the port (0: any free port, see ListenPort). False, with state
  // ssFailed, when the port cannot be opened.
  bool Standby(std::uint16_t port, const std::string& userName, const std::string& password);
  // Becomes a client of the host at a dotted IPv4 address. False, with state ssFailed,
  // when the address is not one.
  bool Connect(const std::string& address, std::uint16_t port, const std::string& userName,
               const std::string& password);
  void Close();

  // Queues one message, its length clamped to 0..4080; returns the length queued.
  std::int32_t SendMessage(std::int32_t type, std::int32_t destination, std::int32_t len, const void* data);
  std::int32_t SendData(std::int32_t destination, const void* data, std::int32_t len);
  void SendMemberList();
  void SendChat(const std::string& text);
  // Sends at most one queued message to each connection, and the keep-alive.
  void Pump();

  std::int32_t DataAvailable(std::int32_t slot) const;
  // Copies n bytes of the slot's stream and returns n; when fewer are unread, copies
  // nothing and returns how many are.
  std::int32_t ReadData(std::int32_t slot, void* buffer, std::int32_t n);

  bool IsActive(std::int32_t slot) const;
  // Host: the client in the slot has sent its hello since it was accepted.
  bool HasGreeted(std::int32_t slot) const;
  // Host: the owner accepted the join of the client in the slot.
  bool IsAdmitted(std::int32_t slot) const;
  // Host: the join of the client in the slot is accepted; from now on it is a member.
  void Admit(std::int32_t slot);
  // Host: the join is refused; the connection closes once what is queued for it is sent.
  void Refuse(std::int32_t slot);
  std::string GetAddress(std::int32_t slot) const;
  std::string GetName(std::int32_t slot) const;
  std::string GetPassword(std::int32_t slot) const;
  std::string TakeChat(std::int32_t slot);

  void AckJoin() { --joinsPending_; }
  // Acknowledges the oldest departure not yet acknowledged.
  void AckLeave();
  // Host: the oldest departure not yet acknowledged (valid while LeavesPending > 0).
  const TDeparture& PendingDeparture() const;
  void SetJoinBusy(bool busy) { joinBusy_ = busy; }
  void SetOnChat(std::function<void()> callback) { onChat_ = std::move(callback); }
  void SetOnChange(std::function<void()> callback) { onChange_ = std::move(callback); }
  void SetOnNotice(std::function<void(const TNotice&)> callback) { onNotice_ = std::move(callback); }

  TSocketState State() const { return state_; }
  std::int32_t OwnId() const { return ownId_; }
  bool IsHost() const { return isHost_; }
  bool Established() const { return established_; }
  bool JoinBusy() const { return joinBusy_; }
  std::int32_t MemberCount() const { return memberCount_; }
  std::int32_t JoinsPending() const { return joinsPending_; }
  std::int32_t LeavesPending() const { return leavesPending_; }
  std::int32_t LastJoinedSlot() const { return lastJoinedSlot_; }
  std::int32_t LastLeftSlot() const { return lastLeftSlot_; }
  const std::string& LastLeftAddress() const { return lastLeftAddress_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }
  std::int64_t BytesSent() const { return bytesSent_; }
  std::int64_t BytesReceived() const { return bytesReceived_; }
  std::uint16_t ListenPort() const { return transport_->ListenPort(); }
  // Bytes queued that some connection has still to send.
  std::int32_t SendQueueSize() const;
  // Host: some newcomer has catch-up data still to be sent.
  bool CatchUpPending() const;
  // Client: whether the host's catch-up announcement has come, and how many of the first
  // bytes of a slot's data it announced as the session before this copy joined.
  bool CatchUpKnown() const { return catchUpKnown_; }
  std::int32_t CatchUpBytes(std::int32_t slot) const;
  // Host: bytes of a slot's data kept for newcomers.
  std::int64_t LogBytes(std::int32_t slot) const;
  // Bytes the send queue holds in memory.
  std::int64_t SendQueueHeld() const { return sendQueue_.Held(); }

 private:
  struct THeader {
    std::int32_t Type;
    std::int32_t Sender;
    std::int32_t Destination;
    std::int32_t Len;
  };
  // Where a connection stands in SendQueue: Pos is the next byte to send or examine;
  // while Pos < MessageEnd a run of messages went out in part and its rest comes first.
  struct TCursor {
    std::int64_t Pos = 0;
    std::int64_t MessageEnd = 0;
  };
  // Which messages a cursor passes to its connection.
  enum class TRoute : std::uint8_t { Client, Member, Newcomer };
  struct TSlot {
    // Host: everything for this client; it waits at the accept until the client is admitted.
    TCursor Send;
    // Host: what a newcomer may receive before it is admitted (see Passes).
    TCursor Early;
    TMyMemory DataStream{kQueueBytes};
    // Host: bytes received on this client's connection, not yet parsed.
    TMyMemory Received{kReceiveBytes};
    bool Active = false;
    bool Greeted = false;
    bool Admitted = false;
    bool Refused = false;
    // Host: a refused client is closed once its early cursor has passed this position.
    std::int64_t CloseAt = 0;
    // Host: the end of the queue when the client was admitted; its early cursor sends
    // what was queued for it until then before the rest follows.
    std::int64_t AdmittedAt = 0;
    // Host: bytes of messages queued for this client that its cursor has not yet begun
    // to send (its own messages, and those for others, do not count).
    std::int64_t Queued = 0;
    std::uint32_t AcceptedAt = 0;
    std::uint32_t LastHeard = 0;
    TConnection Connection = -1;
    std::string Address;
    std::string Name;
    std::string Password;
    std::string ChatText;
    // Host: this newcomer's catch-up: for each slot, the length of the slot's log at the
    // accept; the slot and log position sent next (CatchUpSlot == kSlotCount: nothing to
    // send); a batch of messages taken in part by the transport.
    std::array<std::int64_t, kSlotCount> CatchUpCut{};
    std::int32_t CatchUpSlot = kSlotCount;
    std::int64_t CatchUpPos = 0;
    std::vector<std::uint8_t> CatchUpOut;
    std::size_t CatchUpOutPos = 0;
  };

  void TransportAccepted(TConnection connection) override;
  void TransportConnected(TConnection connection) override;
  void TransportReadable(TConnection connection) override;
  void TransportDisconnected(TConnection connection) override;
  void TransportFailed(TConnection connection) override;

  // Forgets any earlier session and its callbacks before a new one starts.
  void BeginSession(const std::string& userName, const std::string& password, bool host);
  void ResetSession();
  std::int32_t SlotOf(TConnection connection) const;
  std::int32_t FreeSlot() const;
  void Receive(TConnection connection, TMyMemory& buffer, std::int32_t slot);
  // Parses whole messages; false when the connection was closed for a bad header.
  bool Parse(TMyMemory& buffer, std::int32_t slot);
  bool Acceptable(const THeader& header, std::int32_t slot) const;
  void Handle(const THeader& header, const std::uint8_t* payload, std::int32_t slot);
  void HandleMemberList(const std::uint8_t* payload);
  // Closes a client's connection and lets it depart, telling the owner why.
  void Drop(std::int32_t slot, TNoticeKind why);
  void Reject(std::int32_t slot);
  void Depart(std::int32_t slot);
  void Fail();
  void PumpSlot(std::int32_t slot);
  // Host: sends the next catch-up bytes; false once the catch-up is complete.
  bool PumpCatchUp(std::int32_t slot);
  bool FillCatchUp(std::int32_t slot);
  static void ForgetCatchUp(TSlot& s);
  void KeepData(std::int32_t slot, const void* data, std::int32_t len);
  static bool ForSlot(const std::uint8_t* header, std::int32_t slot);
  void Enqueue(const void* part1, std::int32_t n1, const void* part2, std::int32_t n2);
  // An admitted client's early cursor still has to finish.
  static bool EarlyPending(const TSlot& s);
  void PumpCursor(TCursor& cursor, TConnection connection, std::int32_t slot, TRoute route);
  bool Passes(const std::uint8_t* header, std::int64_t pos, std::int32_t slot, TRoute route) const;
  // Host: the time limits and the backlog bound of every client.
  void Guard();
  std::int64_t LowestCursor() const;
  void TrimSendQueue();
  void Notify(const std::function<void()>& callback);
  void Tell(TNoticeKind kind, std::int32_t slot, const std::string& address);

  std::unique_ptr<TTransport> transport_;
  TMsClock& clock_;
  std::int32_t ownId_ = 0;
  TSocketState state_ = ssIdle;
  bool isHost_ = false;
  bool established_ = false;
  std::uint32_t lastKeepAlive_ = 0;
  std::uint32_t lastClientKeepAlive_ = 0;
  bool joinBusy_ = false;
  std::uint32_t joinTime_ = 0;
  std::string password_;
  std::string userName_;
  std::int32_t memberCount_ = 0;
  std::int32_t joinsPending_ = 0;
  std::int32_t leavesPending_ = 0;
  std::string lastLeftAddress_;
  std::int32_t lastJoinedSlot_ = 0;
  std::int32_t lastLeftSlot_ = 0;
  std::deque<TDeparture> departures_;
  TConnection clientConnection_ = -1;
  TCursor clientSend_;
  std::array<TSlot, kSlotCount> slots_;
  std::int64_t bytesSent_ = 0;
  std::int64_t bytesReceived_ = 0;
  TSendQueue sendQueue_;
  TMyMemory receiveBuffer_{kQueueBytes};
  // Host: every slot's data as handled, for newcomers; a slot past kMaxLogBytes stops.
  std::array<std::vector<std::uint8_t>, kSlotCount> log_;
  std::array<bool, kSlotCount> logFull_{};
  // Client: the host's catch-up announcement.
  std::array<std::int32_t, kSlotCount> catchUp_{};
  bool catchUpKnown_ = false;
  std::function<void()> onChat_;
  std::function<void()> onChange_;
  std::function<void(const TNotice&)> onNotice_;
  // Advanced whenever a session starts or is closed, so that a handler notices when a
  // callback ended the session under it.
  std::uint32_t generation_ = 0;
};

}  // namespace vt
