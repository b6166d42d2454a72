#pragma once

#include "brush/my_memory.h"
#include "document/draw_document.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vt {

class TMySocket;
class TNetSession;

// The network steps of one idle pass of a shared drawing: the connection check, the
// round-robin receive and replay of the other members' streams, the session history,
// the status line and the sending of the own stream.
//
// Bytes from another member pass a gate before they reach that member's packet: only
// whole records that a member may perform in a shared drawing get through (strokes and
// layer edits on its own block of layers; the host may also set the state of any layer,
// which it does for every join). Everything the paper would ignore in a shared drawing
// (paper and layer-structure commands, end markers) is dropped there too, and so is a
// selection mask record whose coverage is malformed (no file could hold it), so the
// session history holds exactly what was applied and replays to the same picture. A
// stream that reaches a code outside the record table has lost its framing for good;
// the rest of it is discarded.
//
// A newcomer first catches up: the first bytes of each member's stream that the host
// announced as the session before the join are applied at once, slot 0 (the host, whose
// records also set the state of the others' layers) first, in slices of kCatchUpSliceMs,
// rather than one event per replay interval. Records of that past on the newcomer's own
// block are dropped: the newcomer resets its block itself as it joins.
class TEventExchange {
 public:
  TEventExchange();

  void IdlePass(TNetSession& session);
  // At the end of a shared drawing: replays everything received from the others that is
  // whole (what arrived just before a host went away included) and brings the session
  // history up to date, so that the picture and the history hold all of it.
  void Drain(TNetSession& session);
  // Sends the next piece of the own stream, as the end of an idle pass does.
  void SendOwn(TNetSession& session) { SendOwnStream(session); }
  // Forgets the streams of a previous shared drawing.
  void Reset();
  // Newcomer: takes the catch-up the host announced, for every member but the own one.
  void BeginCatchUp(const TMySocket& socket, std::int32_t own);
  bool CatchingUp() const { return catchingUp_; }
  // While catching up: whether a pass can make progress now (more applying to do, or
  // bytes of the member it waits for have come).
  bool CatchUpReady(const TMySocket& socket) const;

  static constexpr std::uint32_t kCatchUpSliceMs = 16;

  std::int32_t MemberIndex() const { return memberIndex_; }
  // Bytes of a member taken from the socket but not yet whole records.
  std::int32_t Pending(std::int32_t member) const;
  // Bytes of a member taken from the socket since the drawing began on this copy.
  std::int64_t Taken(std::int32_t member) const {
    return member >= 0 && member < Slots ? taken_[static_cast<std::size_t>(member)] : 0;
  }
  bool Broken(std::int32_t member) const { return broken_[static_cast<std::size_t>(member)]; }
  // Records of other members that the gate dropped.
  std::int32_t Dropped() const { return dropped_; }
  const std::string& Status() const { return status_; }
  // Replayed records that changed the layers or the whole view: a window showing the
  // paper repaints all of it when this count moves.
  std::int32_t Refreshes() const { return refreshes_; }

  // Replay interval in ms for a member limit: one event of one peer per interval.
  static std::uint32_t ReplayInterval(std::int32_t maxMembers);
  // End of the next piece of the own stream to send from `from`: whole records up to
  // 4080 bytes, or 4080 bytes of a record longer than that.
  static std::int32_t ChunkEnd(const TMyMemory& stream, std::int32_t from, std::int32_t end);
  // Whether member may perform the record (at least its first three bytes) in a shared
  // drawing with the given block size.
  static bool Admissible(std::int32_t member, std::int32_t layersPerMember, const std::uint8_t* record,
                         std::uint16_t code);

 private:
  static constexpr std::int32_t Slots = TDrawDocument::Slots;

  bool ConnectionLost(TNetSession& session);
  void ReceiveAndReplay(TNetSession& session, std::int32_t own);
  bool Advance(TNetSession& session, std::int32_t own);
  // Takes up to `limit` bytes of a member from the socket through the gate.
  void Take(TNetSession& session, std::int32_t member, std::int32_t limit = INT32_MAX);
  void CatchUpPass(TNetSession& session, std::int32_t own);
  static bool ApplyWhole(TDrawDocument& document, std::int32_t member, bool& refresh,
                         const std::function<bool()>& late);
  void Admit(TDrawDocument& document, std::int32_t member, std::int32_t layersPerMember);
  static void UpdateHistory(TDrawDocument& document, std::int32_t own);
  void UpdateStatus(TNetSession& session, std::int32_t own);
  static void SendOwnStream(TNetSession& session);

  std::int32_t memberIndex_ = 0;
  std::array<std::unique_ptr<TMyMemory>, Slots> staging_;
  std::array<bool, Slots> broken_{};
  std::int32_t dropped_ = 0;
  std::array<std::int64_t, Slots> taken_{};
  // Newcomer: catch-up bytes of each member still to take; the member waited for; whether
  // the last pass stopped for time rather than for want of bytes.
  std::array<std::int32_t, Slots> catchUpLeft_{};
  bool catchingUp_ = false;
  std::int32_t catchUpOwn_ = -1;
  std::int32_t catchUpMember_ = 0;
  bool catchUpBusy_ = false;
  std::int32_t refreshes_ = 0;
  std::string status_;
};

}  // namespace vt
