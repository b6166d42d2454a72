#include "net/my_socket.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vt {

namespace {

std::int32_t LoadInt(const std::uint8_t* p) {
  const std::uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  return static_cast<std::int32_t>(value);
}

void StoreInt(std::uint8_t* p, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Text of a fixed field: up to the first zero byte or the end of the field.
std::string FieldText(const std::uint8_t* field, std::int32_t size) {
  const auto* end = std::find(field, field + size, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

// Zero-filled field holding the start of the text.
void PutField(std::uint8_t* field, std::int32_t size, const std::string& text) {
  std::memset(field, 0, static_cast<std::size_t>(size));
  std::memcpy(field, text.data(), std::min(text.size(), static_cast<std::size_t>(size)));
}

bool IsSlot(std::int32_t n) { return n >= 0 && n < TMySocket::kSlotCount; }

// Payload length that a message type requires, or -1 when any length up to 4080 is fine.
std::int32_t FixedLength(std::int32_t type) {
  switch (type) {
    case mtWelcome:
    case mtKeepAlive:
      return 4;
    case mtHello:
      return TMySocket::kHelloBytes;
    case mtMemberList:
      return TMySocket::kMemberListBytes;
    case mtCatchUp:
      return TMySocket::kCatchUpBytes;
    default:
      return -1;
  }
}

}  // namespace

TMySocket::TMySocket(std::unique_ptr<TTransport> transport, TMsClock& clock)
    : transport_(std::move(transport)), clock_(clock), lastKeepAlive_(clock.NowMs()) {
  transport_->SetEvents(this);
}

TMySocket::~TMySocket() {
  transport_->SetEvents(nullptr);
  transport_->CloseAll();
}

void TMySocket::ResetSession() {
  ++generation_;
  bytesSent_ = bytesReceived_ = 0;
  established_ = false;
  sendQueue_.Clear();
  receiveBuffer_.Clear();
  clientSend_ = {};
  departures_.clear();
  for (TSlot& slot : slots_) {
    slot.Send = {};
    slot.Early = {};
    slot.AdmittedAt = 0;
    slot.Queued = 0;
    slot.DataStream.Clear();
    slot.Received.Clear();
    slot.Active = false;
    slot.Greeted = false;
    slot.Admitted = false;
    slot.Refused = false;
    slot.Connection = -1;
    slot.ChatText.clear();
    ForgetCatchUp(slot);
  }
  for (auto& log : log_) std::vector<std::uint8_t>().swap(log);
  logFull_ = {};
  catchUp_ = {};
  catchUpKnown_ = false;
}

void TMySocket::ForgetCatchUp(TSlot& s) {
  s.CatchUpCut = {};
  s.CatchUpSlot = kSlotCount;
  s.CatchUpPos = 0;
  std::vector<std::uint8_t>().swap(s.CatchUpOut);
  s.CatchUpOutPos = 0;
}

void TMySocket::KeepData(std::int32_t slot, const void* data, std::int32_t len) {
  if (!isHost_ || !IsSlot(slot) || len <= 0 || logFull_[slot]) return;
  std::vector<std::uint8_t>& log = log_[slot];
  if (static_cast<std::int64_t>(log.size()) + len > kMaxLogBytes) {
    logFull_[slot] = true;
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  log.insert(log.end(), bytes, bytes + len);
}

void TMySocket::BeginSession(const std::string& userName, const std::string& password, bool host) {
  Close();
  onChat_ = nullptr;
  onChange_ = nullptr;
  onNotice_ = nullptr;
  userName_ = userName;
  password_ = password;
  ResetSession();
  ownId_ = 0;
  isHost_ = host;
  memberCount_ = host ? 1 : 0;
}

bool TMySocket::Standby(std::uint16_t port, const std::string& userName, const std::string& password) {
  BeginSession(userName, password, true);
  joinsPending_ = leavesPending_ = 0;
  slots_[0].Active = true;
  slots_[0].Admitted = true;
  slots_[0].Name = userName;
  slots_[0].Password = password;
  const bool listening = transport_->Listen(port);
  state_ = listening ? ssReady : ssFailed;
  return listening;
}

bool TMySocket::Connect(const std::string& address, std::uint16_t port, const std::string& userName,
                        const std::string& password) {
  BeginSession(userName, password, false);
  clientConnection_ = transport_->Connect(address, port);
  state_ = clientConnection_ >= 0 ? ssConnecting : ssFailed;
  return clientConnection_ >= 0;
}

void TMySocket::Close() {
  ++generation_;
  transport_->CloseAll();
  clientConnection_ = -1;
  for (TSlot& slot : slots_) slot.Connection = -1;
}

void TMySocket::Fail() {
  Close();
  state_ = ssFailed;
}

std::int32_t TMySocket::SendMessage(std::int32_t type, std::int32_t destination, std::int32_t len,
                                    const void* data) {
  len = std::clamp(len, 0, kMaxPayload);
  std::uint8_t header[kHeaderSize];
  StoreInt(header, type);
  StoreInt(header + 4, ownId_);
  StoreInt(header + 8, destination);
  StoreInt(header + 12, len);
  Enqueue(header, kHeaderSize, data, data != nullptr ? len : 0);
  return len;
}

std::int32_t TMySocket::SendData(std::int32_t destination, const void* data, std::int32_t len) {
  if (len <= 0) return 0;
  const std::int32_t queued = SendMessage(mtData, destination, len, data);
  // What the host draws for everyone is kept for newcomers, like what it relays.
  if (destination == -1) KeepData(ownId_, data, queued);
  return queued;
}

void TMySocket::SendMemberList() {
  std::uint8_t list[kMemberListBytes] = {};
  for (std::int32_t i = 0; i < kSlotCount; ++i) {
    if (!slots_[i].Active) continue;
    PutField(list + 2 * kFieldBytes * i, kFieldBytes, slots_[i].Name);
    PutField(list + 2 * kFieldBytes * i + kFieldBytes, kFieldBytes, slots_[i].Address);
  }
  SendMessage(mtMemberList, -1, kMemberListBytes, list);
}

void TMySocket::SendChat(const std::string& text) {
  SendMessage(mtChat, -1, static_cast<std::int32_t>(std::min<std::size_t>(text.size(), kMaxPayload)),
              text.data());
}

void TMySocket::Notify(const std::function<void()>& callback) {
  if (callback) callback();
}

void TMySocket::Tell(TNoticeKind kind, std::int32_t slot, const std::string& address) {
  if (!onNotice_) return;
  onNotice_(TNotice{kind, slot, address, IsSlot(slot) ? slots_[slot].Name : std::string()});
}

// ---- Sending ----

void TMySocket::Pump() {
  const std::uint32_t generation = generation_;
  const std::uint32_t now = clock_.NowMs();
  if (isHost_ && established_ && now - lastKeepAlive_ > kKeepAliveMs) {
    const std::uint8_t zero[4] = {};
    SendMessage(mtKeepAlive, -1, 4, zero);
    lastKeepAlive_ = now;
  }
  // A member shows the host that it is there even while it does not draw.
  if (!isHost_ && established_ && state_ == ssReady && now - lastClientKeepAlive_ > kKeepAliveMs) {
    const std::uint8_t zero[4] = {};
    SendMessage(mtKeepAlive, 0, 4, zero);
    lastClientKeepAlive_ = now;
  }
  if (isHost_) {
    Guard();
    for (std::int32_t i = 1; i < kSlotCount && generation == generation_; ++i) {
      if (slots_[i].Active && slots_[i].Connection >= 0) PumpSlot(i);
    }
  } else if (clientConnection_ >= 0 && state_ != ssClosed && state_ != ssFailed) {
    PumpCursor(clientSend_, clientConnection_, -1, TRoute::Client);
  }
  TrimSendQueue();
}

// A newcomer gets only what it may have before it is admitted. Once admitted, what was
// queued for it until then (its join reply) goes first, then everything from its accept on.
void TMySocket::PumpSlot(std::int32_t slot) {
  TSlot& s = slots_[slot];
  if (!s.Admitted) {
    PumpCursor(s.Early, s.Connection, slot, TRoute::Newcomer);
    if (s.Refused && s.Early.Pos >= s.CloseAt && s.Early.Pos >= s.Early.MessageEnd) {
      transport_->CloseConnection(s.Connection);
      Depart(slot);
    }
  } else if (EarlyPending(s)) {
    PumpCursor(s.Early, s.Connection, slot, TRoute::Newcomer);
  } else if (s.CatchUpSlot >= kSlotCount || !PumpCatchUp(slot)) {
    PumpCursor(s.Send, s.Connection, slot, TRoute::Member);
  }
}

// Up to kCatchUpBatch bytes of the newcomer's catch-up; false once all of it is out, so
// that the live messages follow in the same call.
bool TMySocket::PumpCatchUp(std::int32_t slot) {
  TSlot& s = slots_[slot];
  for (std::int32_t sent = 0; sent < kCatchUpBatch;) {
    if (s.CatchUpOutPos >= s.CatchUpOut.size() && !FillCatchUp(slot)) return false;
    const auto n = static_cast<std::int32_t>(s.CatchUpOut.size() - s.CatchUpOutPos);
    const std::int32_t taken = transport_->Send(s.Connection, s.CatchUpOut.data() + s.CatchUpOutPos, n);
    if (taken <= 0) return true;
    s.CatchUpOutPos += static_cast<std::size_t>(taken);
    bytesSent_ += taken;
    sent += taken;
    if (taken < n) return true;
  }
  return true;
}

// The next messages of the catch-up, up to kSendBatch bytes: data in the name of the slot
// whose log they come from, addressed to the newcomer. False when nothing is left.
bool TMySocket::FillCatchUp(std::int32_t slot) {
  TSlot& s = slots_[slot];
  s.CatchUpOut.clear();
  s.CatchUpOutPos = 0;
  while (static_cast<std::int32_t>(s.CatchUpOut.size()) + kHeaderSize < kSendBatch) {
    while (s.CatchUpSlot < kSlotCount && s.CatchUpPos >= s.CatchUpCut[s.CatchUpSlot]) {
      ++s.CatchUpSlot;
      s.CatchUpPos = 0;
    }
    if (s.CatchUpSlot >= kSlotCount) break;
    const std::vector<std::uint8_t>& log = log_[s.CatchUpSlot];
    const auto len = static_cast<std::int32_t>(
        std::min<std::int64_t>(kMaxPayload, s.CatchUpCut[s.CatchUpSlot] - s.CatchUpPos));
    std::uint8_t header[kHeaderSize];
    StoreInt(header, mtData);
    StoreInt(header + 4, s.CatchUpSlot);
    StoreInt(header + 8, slot);
    StoreInt(header + 12, len);
    s.CatchUpOut.insert(s.CatchUpOut.end(), header, header + kHeaderSize);
    const auto* from = log.data() + s.CatchUpPos;
    s.CatchUpOut.insert(s.CatchUpOut.end(), from, from + len);
    s.CatchUpPos += len;
  }
  if (!s.CatchUpOut.empty()) return true;
  ForgetCatchUp(s);
  return false;
}

bool TMySocket::CatchUpPending() const {
  if (!isHost_) return false;
  for (std::int32_t i = 1; i < kSlotCount; ++i) {
    const TSlot& s = slots_[i];
    if (s.Active && s.Connection >= 0 && s.Admitted && s.CatchUpSlot < kSlotCount) return true;
  }
  return false;
}

std::int32_t TMySocket::CatchUpBytes(std::int32_t slot) const {
  return IsSlot(slot) ? catchUp_[static_cast<std::size_t>(slot)] : 0;
}

std::int64_t TMySocket::LogBytes(std::int32_t slot) const {
  return IsSlot(slot) ? static_cast<std::int64_t>(log_[static_cast<std::size_t>(slot)].size()) : 0;
}

// A message addressed to the client in slot, whichever cursor takes it there.
bool TMySocket::ForSlot(const std::uint8_t* header, std::int32_t slot) {
  const std::int32_t sender = LoadInt(header + 4);
  const std::int32_t destination = LoadInt(header + 8);
  return sender != slot && (destination == -1 || destination == slot);
}

// Appends a message whose header starts part1; on the host, counts it for every client
// it is addressed to.
void TMySocket::Enqueue(const void* part1, std::int32_t n1, const void* part2, std::int32_t n2) {
  sendQueue_.Append(part1, n1, part2, n2);
  if (!isHost_) return;
  const auto* header = static_cast<const std::uint8_t*>(part1);
  for (std::int32_t i = 1; i < kSlotCount; ++i) {
    TSlot& s = slots_[i];
    if (s.Active && s.Connection >= 0 && ForSlot(header, i)) s.Queued += n1 + n2;
  }
}

// Whether the message at pos goes to the connection of slot by this route.
bool TMySocket::Passes(const std::uint8_t* header, std::int64_t pos, std::int32_t slot, TRoute route) const {
  const std::int32_t type = LoadInt(header);
  const std::int32_t sender = LoadInt(header + 4);
  const std::int32_t destination = LoadInt(header + 8);
  switch (route) {
    case TRoute::Client:
      return true;
    case TRoute::Newcomer:
      return sender == 0 && (destination == slot || type == mtMemberList || type == mtKeepAlive);
    case TRoute::Member:
      if (sender == slot || (destination != -1 && destination != slot)) return false;
      // What the early cursor passed on before the admission is not sent twice.
      return !(pos < slots_[slot].Early.Pos && Passes(header, pos, slot, TRoute::Newcomer));
  }
  return false;
}

// One message (or the rest of one sent in part) for a connection. On the host, messages
// the route does not pass are passed over without counting as the message of this call.
void TMySocket::PumpCursor(TCursor& cursor, TConnection connection, std::int32_t slot, TRoute route) {
  std::int32_t contiguous = 0;
  while (cursor.Pos >= cursor.MessageEnd) {
    if (cursor.Pos >= sendQueue_.End()) return;
    const std::uint8_t* header = sendQueue_.At(cursor.Pos, contiguous);
    const std::int64_t end = cursor.Pos + kHeaderSize + LoadInt(header + 12);
    if (route == TRoute::Member && ForSlot(header, slot)) slots_[slot].Queued -= end - cursor.Pos;
    if (Passes(header, cursor.Pos, slot, route)) {
      cursor.MessageEnd = end;
    } else {
      cursor.Pos = end;
    }
  }
  // A message lies within one chunk of the queue, so its rest is contiguous. The messages
  // right behind it that pass too go in the same call while they lie in the same chunk,
  // up to kSendBatch bytes: one write for many small messages, and still a bounded one.
  const std::uint8_t* bytes = sendQueue_.At(cursor.Pos, contiguous);
  const std::int64_t chunkEnd = cursor.Pos + contiguous;
  while (cursor.MessageEnd + kHeaderSize <= chunkEnd && cursor.MessageEnd - cursor.Pos < kSendBatch) {
    const std::uint8_t* next = bytes + (cursor.MessageEnd - cursor.Pos);
    const std::int64_t end = cursor.MessageEnd + kHeaderSize + LoadInt(next + 12);
    if (end > chunkEnd || end - cursor.Pos > kSendBatch || !Passes(next, cursor.MessageEnd, slot, route))
      break;
    if (route == TRoute::Member) slots_[slot].Queued -= end - cursor.MessageEnd;
    cursor.MessageEnd = end;
  }
  const auto n =
      static_cast<std::int32_t>(std::min<std::int64_t>(contiguous, cursor.MessageEnd - cursor.Pos));
  const std::int32_t taken = transport_->Send(connection, bytes, n);
  if (taken <= 0) return;
  cursor.Pos += taken;
  bytesSent_ += taken;
}

// The time limits and the bound of what is queued for each client; see the class comment.
void TMySocket::Guard() {
  const std::uint32_t generation = generation_;
  const std::uint32_t now = clock_.NowMs();
  for (std::int32_t i = 1; i < kSlotCount && generation == generation_; ++i) {
    TSlot& s = slots_[i];
    if (!s.Active || s.Connection < 0) continue;
    const std::uint32_t age = now - s.AcceptedAt;
    if (!s.Admitted && s.Refused && age > 2 * kJoinMs) {
      // A refused newcomer that does not take its reply.
      transport_->CloseConnection(s.Connection);
      Depart(i);
    } else if (!s.Admitted && (s.Greeted ? age > 2 * kJoinMs : age > kJoinMs)) {
      Drop(i, TNoticeKind::NoJoin);
    } else if (s.Admitted && now - s.LastHeard > kSilenceMs) {
      Drop(i, TNoticeKind::Silent);
    } else if (s.Queued > kMaxBacklog) {
      Drop(i, TNoticeKind::Backlog);
    }
  }
}

std::int64_t TMySocket::LowestCursor() const {
  std::int64_t low = sendQueue_.End();
  if (isHost_) {
    for (std::int32_t i = 1; i < kSlotCount; ++i) {
      const TSlot& s = slots_[i];
      if (!s.Active || s.Connection < 0) continue;
      low = std::min(low, s.Send.Pos);
      if (!s.Admitted || EarlyPending(s)) low = std::min(low, s.Early.Pos);
    }
  } else if (clientConnection_ >= 0) {
    low = std::min(low, clientSend_.Pos);
  }
  return low;
}

std::int32_t TMySocket::SendQueueSize() const {
  return static_cast<std::int32_t>(std::min<std::int64_t>(sendQueue_.End() - LowestCursor(), INT32_MAX));
}

// Drops what every connection has sent: the queue holds only what some connection still
// has to send (and at most one chunk more), never the whole session's traffic.
void TMySocket::TrimSendQueue() { sendQueue_.Trim(LowestCursor()); }

// ---- Connections ----

std::int32_t TMySocket::SlotOf(TConnection connection) const {
  for (std::int32_t i = 1; i < kSlotCount; ++i) {
    if (slots_[i].Active && slots_[i].Connection == connection) return i;
  }
  return -1;
}

std::int32_t TMySocket::FreeSlot() const {
  for (std::int32_t i = 1; i < kSlotCount; ++i) {
    if (!slots_[i].Active) return i;
  }
  return -1;
}

void TMySocket::TransportAccepted(TConnection connection) {
  const std::uint32_t now = clock_.NowMs();
  if (joinBusy_ && now - joinTime_ > kJoinBusyMs) joinBusy_ = false;
  const std::int32_t slot = FreeSlot();
  if (!isHost_ || memberCount_ >= kSlotCount || joinBusy_ || slot < 0) {
    const std::string address = transport_->RemoteAddress(connection);
    transport_->CloseConnection(connection);
    if (isHost_) Tell(joinBusy_ ? TNoticeKind::RefusedBusy : TNoticeKind::RefusedFull, -1, address);
    return;
  }
  joinTime_ = now;
  state_ = ssConnecting;
  joinBusy_ = true;
  TSlot& newcomer = slots_[slot];
  newcomer.Active = true;
  newcomer.Greeted = false;
  newcomer.Admitted = false;
  newcomer.Refused = false;
  newcomer.AcceptedAt = newcomer.LastHeard = now;
  newcomer.AdmittedAt = 0;
  newcomer.Queued = 0;
  newcomer.Connection = connection;
  newcomer.Address = transport_->RemoteAddress(connection);
  newcomer.Name.clear();
  newcomer.Password.clear();
  newcomer.ChatText.clear();
  newcomer.Received.Clear();
  // The newcomer receives only what is queued from now on, and what the slots hold so far
  // as its catch-up (its own slot's former members excepted).
  newcomer.Send = newcomer.Early = {sendQueue_.End(), sendQueue_.End()};
  ForgetCatchUp(newcomer);
  for (std::int32_t i = 0; i < kSlotCount; ++i)
    newcomer.CatchUpCut[i] = i == slot || logFull_[i] ? 0 : static_cast<std::int64_t>(log_[i].size());
  std::uint8_t payload[4];
  StoreInt(payload, slot);
  SendMessage(mtWelcome, slot, 4, payload);
  Pump();
  ++memberCount_;
  ++joinsPending_;
  lastJoinedSlot_ = slot;
  SendMemberList();
  Notify(onChange_);
}

void TMySocket::TransportConnected(TConnection connection) {
  if (connection == clientConnection_) state_ = ssConnecting;
}

void TMySocket::TransportDisconnected(TConnection connection) {
  if (isHost_) {
    const std::int32_t slot = SlotOf(connection);
    if (slot > 0) Depart(slot);
  } else if (connection == clientConnection_) {
    clientConnection_ = -1;
    state_ = ssClosed;
  }
}

void TMySocket::TransportFailed(TConnection connection) {
  if (isHost_ ? SlotOf(connection) > 0 : connection == clientConnection_) Fail();
}

void TMySocket::Depart(std::int32_t slot) {
  TSlot& departed = slots_[slot];
  // The join this newcomer was in is over: the next one may begin.
  if (!departed.Admitted && !departed.Refused) joinBusy_ = false;
  departed.Active = false;
  departed.Admitted = false;
  departed.Refused = false;
  departed.Connection = -1;
  departed.Received.Clear();
  departed.Send = departed.Early = {};
  departed.AdmittedAt = 0;
  departed.Queued = 0;
  ForgetCatchUp(departed);
  --memberCount_;
  ++leavesPending_;
  lastLeftAddress_ = departed.Address;
  lastLeftSlot_ = slot;
  departures_.push_back({slot, departed.Name, departed.Address, memberCount_, departed.Greeted});
  SendMemberList();
  Notify(onChange_);
}

void TMySocket::Drop(std::int32_t slot, TNoticeKind why) {
  const std::uint32_t generation = generation_;
  Tell(why, slot, slots_[slot].Address);
  if (generation != generation_ || slots_[slot].Connection < 0) return;
  transport_->CloseConnection(slots_[slot].Connection);
  Depart(slot);
}

void TMySocket::Reject(std::int32_t slot) {
  if (!isHost_) {
    Fail();
    return;
  }
  Drop(slot, TNoticeKind::BadMessage);
}

void TMySocket::Admit(std::int32_t slot) {
  if (!isHost_ || slot <= 0 || !IsSlot(slot) || !slots_[slot].Active || slots_[slot].Refused) return;
  TSlot& s = slots_[slot];
  // The announcement goes with the join reply, before the catch-up itself.
  std::uint8_t counts[kCatchUpBytes];
  for (std::int32_t i = 0; i < kSlotCount; ++i) StoreInt(counts + 4 * i, static_cast<std::int32_t>(s.CatchUpCut[i]));
  SendMessage(mtCatchUp, slot, kCatchUpBytes, counts);
  s.CatchUpSlot = 0;
  s.CatchUpPos = 0;
  s.Admitted = true;
  s.AdmittedAt = sendQueue_.End();
}

bool TMySocket::EarlyPending(const TSlot& s) {
  return s.Early.Pos < s.Early.MessageEnd || s.Early.Pos < s.AdmittedAt;
}

void TMySocket::Refuse(std::int32_t slot) {
  if (!isHost_ || slot <= 0 || !IsSlot(slot) || !slots_[slot].Active || slots_[slot].Admitted) return;
  slots_[slot].Refused = true;
  slots_[slot].CloseAt = sendQueue_.End();
}

void TMySocket::AckLeave() {
  --leavesPending_;
  if (!departures_.empty()) departures_.pop_front();
}

const TMySocket::TDeparture& TMySocket::PendingDeparture() const {
  static const TDeparture none;
  return departures_.empty() ? none : departures_.front();
}

// ---- Receiving ----

void TMySocket::TransportReadable(TConnection connection) {
  if (isHost_) {
    const std::int32_t slot = SlotOf(connection);
    if (slot < 0) return;
    state_ = ssReady;
    ownId_ = 0;
    Receive(connection, slots_[slot].Received, slot);
  } else if (connection == clientConnection_) {
    Receive(connection, receiveBuffer_, 0);
  }
}

void TMySocket::Receive(TConnection connection, TMyMemory& buffer, std::int32_t slot) {
  const std::uint32_t generation = generation_;
  for (std::int32_t n = transport_->BytesAvailable(connection); n > 0;
       n = transport_->BytesAvailable(connection)) {
    const std::int32_t chunk = std::min(n, kReadChunk);
    buffer.Reserve(chunk);
    const std::int32_t got = transport_->Read(connection, buffer.WritePointer(), chunk);
    if (got <= 0) break;
    buffer.SkipWrite(got);
    bytesReceived_ += got;
    if (isHost_) slots_[slot].LastHeard = clock_.NowMs();
    if (!Parse(buffer, slot) || generation != generation_) return;
    if (isHost_ && slots_[slot].Connection != connection) return;
    buffer.Compact();
    // What was relayed may have put a connection past its bound: checked per chunk, so
    // no connection's backlog overshoots it by more than one chunk.
    if (isHost_) {
      Guard();
      if (generation != generation_ || slots_[slot].Connection != connection) return;
    }
  }
}

bool TMySocket::Acceptable(const THeader& header, std::int32_t slot) const {
  if (header.Type < mtData || header.Type > mtCatchUp) return false;
  if (header.Len < 0 || header.Len > kMaxPayload) return false;
  const std::int32_t fixed = FixedLength(header.Type);
  if (fixed >= 0 && header.Len != fixed) return false;
  if (header.Destination < -1 || header.Destination >= kSlotCount) return false;
  if (isHost_) {
    // A client writes only data, chat, its hello (first of all) and keep-alives to the
    // host, always in its own name.
    if (header.Sender != slot) return false;
    if (!slots_[slot].Greeted && header.Type != mtHello) return false;
    return header.Type == mtData || header.Type == mtChat ||
           ((header.Type == mtHello || header.Type == mtKeepAlive) && header.Destination == 0);
  }
  if (!IsSlot(header.Sender) || header.Type == mtHello) return false;
  return (header.Type != mtWelcome && header.Type != mtMemberList && header.Type != mtCatchUp) ||
         header.Sender == 0;
}

bool TMySocket::Parse(TMyMemory& buffer, std::int32_t slot) {
  const std::uint32_t generation = generation_;
  while (buffer.Remaining() >= kHeaderSize) {
    const std::uint8_t* at = buffer.ReadPointer();
    const THeader header{LoadInt(at), LoadInt(at + 4), LoadInt(at + 8), LoadInt(at + 12)};
    if (!Acceptable(header, slot)) {
      buffer.Clear();
      Reject(slot);
      return false;
    }
    if (buffer.Remaining() < kHeaderSize + header.Len) break;
    if (header.Type == mtWelcome && !(LoadInt(at + kHeaderSize) >= 1 && IsSlot(LoadInt(at + kHeaderSize)))) {
      buffer.Clear();
      Reject(slot);
      return false;
    }
    buffer.SkipRead(kHeaderSize + header.Len);
    if (isHost_) {
      const TSlot& from = slots_[slot];
      // Drawing and chat count only from a member; a client greets once.
      const bool drawingOrChat = header.Type == mtData || header.Type == mtChat;
      if ((drawingOrChat && !from.Admitted) || (header.Type == mtHello && from.Greeted)) continue;
      // Relayed unchanged, so the sender field still names the member that wrote it.
      if (header.Destination != 0) Enqueue(at, kHeaderSize + header.Len, nullptr, 0);
    }
    Handle(header, at + kHeaderSize, slot);
    if (generation != generation_) return false;
  }
  return true;
}

void TMySocket::Handle(const THeader& header, const std::uint8_t* payload, std::int32_t slot) {
  switch (header.Type) {
    case mtData:
      slots_[header.Sender].DataStream.WriteBytes(payload, header.Len);
      KeepData(header.Sender, payload, header.Len);
      break;
    case mtCatchUp:
      for (std::int32_t i = 0; i < kSlotCount; ++i)
        catchUp_[static_cast<std::size_t>(i)] = std::max(LoadInt(payload + 4 * i), 0);
      catchUpKnown_ = true;
      break;
    case mtWelcome: {
      ownId_ = LoadInt(payload);
      std::uint8_t hello[kHelloBytes];
      PutField(hello, kFieldBytes, userName_);
      PutField(hello + kFieldBytes, kFieldBytes, password_);
      SendMessage(mtHello, 0, kHelloBytes, hello);
      lastClientKeepAlive_ = clock_.NowMs();
      established_ = true;
      state_ = ssReady;
      break;
    }
    case mtHello:
      slots_[slot].Name = FieldText(payload, kFieldBytes);
      slots_[slot].Password = FieldText(payload + kFieldBytes, kFieldBytes);
      slots_[slot].Greeted = true;
      established_ = true;
      state_ = ssReady;
      SendMemberList();
      Notify(onChange_);
      break;
    case mtMemberList:
      HandleMemberList(payload);
      break;
    case mtChat:
      slots_[header.Sender].ChatText = FieldText(payload, std::min(header.Len, kMaxChatBytes));
      Notify(onChat_);
      break;
    default:  // mtKeepAlive: nothing to do
      break;
  }
}

void TMySocket::HandleMemberList(const std::uint8_t* payload) {
  memberCount_ = 0;
  for (std::int32_t i = 0; i < kSlotCount; ++i) {
    TSlot& slot = slots_[i];
    slot.Name = FieldText(payload + 2 * kFieldBytes * i, kFieldBytes);
    slot.Address = FieldText(payload + 2 * kFieldBytes * i + kFieldBytes, kFieldBytes);
    slot.Active = !slot.Name.empty();
    if (slot.Active) ++memberCount_;
  }
  Notify(onChange_);
}

// ---- Slot access ----

std::int32_t TMySocket::DataAvailable(std::int32_t slot) const {
  return IsSlot(slot) ? slots_[slot].DataStream.Remaining() : 0;
}

std::int32_t TMySocket::ReadData(std::int32_t slot, void* buffer, std::int32_t n) {
  if (!IsSlot(slot)) return 0;
  TMyMemory& stream = slots_[slot].DataStream;
  if (!stream.ReadBytes(buffer, n)) return stream.Remaining();
  // Once everything is taken the stream starts over: it holds only unread bytes.
  if (stream.Remaining() == 0) stream.Clear();
  return n;
}

bool TMySocket::IsActive(std::int32_t slot) const { return IsSlot(slot) && slots_[slot].Active; }

bool TMySocket::HasGreeted(std::int32_t slot) const {
  return IsSlot(slot) && slots_[slot].Active && slots_[slot].Greeted;
}

bool TMySocket::IsAdmitted(std::int32_t slot) const {
  return IsSlot(slot) && slots_[slot].Active && slots_[slot].Admitted;
}

std::string TMySocket::GetAddress(std::int32_t slot) const {
  return IsSlot(slot) ? slots_[slot].Address : "";
}

std::string TMySocket::GetName(std::int32_t slot) const { return IsSlot(slot) ? slots_[slot].Name : ""; }

std::string TMySocket::GetPassword(std::int32_t slot) const {
  return IsSlot(slot) ? slots_[slot].Password : "";
}

std::string TMySocket::TakeChat(std::int32_t slot) {
  if (!IsSlot(slot)) return "";
  std::string text;
  text.swap(slots_[slot].ChatText);
  return text;
}

}  // namespace vt
