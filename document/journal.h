#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/draw_document.h"
#include "document/file_store.h"

namespace vt {

// A document's journal: the events of its history appended as they complete, so that a
// program that dies loses at most the stroke in progress. A journal holds the whole
// history from the new paper, which rebuilds the picture, undo steps included. A paper
// whose pixels came from outside its events (an imported or pasted picture, a file whose
// history is broken) starts its journal from a snapshot instead: a native file of the
// paper and its history written beside it. A snapshot holds no undo rings, so the journal
// never starts again from a later one: undo steps recorded after it would replay against
// rings the snapshot does not have.
//
// The file: a header naming the document and the snapshot (its size and checksum), two
// seals, then the event records as the history holds them. A seal gives a length of the
// records and their checksum. The latest seal is rewritten after every append; the other
// is rewritten once the disk has confirmed an earlier state, so that after a power cut
// one of the two still describes records that reached the disk. Recovery takes the
// longest sealed run of whole records whose checksum holds; anything after it (a record
// cut by the crash) is dropped.

// An open journal file. Writes reach the operating system before the calls return.
class TJournalFile {
 public:
  virtual ~TJournalFile() = default;
  virtual bool Append(std::span<const std::uint8_t> bytes) = 0;
  virtual bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Asks for everything written so far to reach the disk, at most once a second and
  // without waiting for it; `token` comes back from SyncedToken once it has.
  virtual void RequestSync(std::uint64_t token) = 0;
  virtual std::uint64_t SyncedToken() const = 0;
  // Waits until everything written so far is on the disk.
  virtual bool SyncNow() = 0;
};

// The folder the journals and their snapshots live in.
class TJournalFolder {
 public:
  virtual ~TJournalFolder() = default;
  // A new, empty file of that name (replacing one there), held locked by this process
  // until it is closed. Null when it cannot be made or another process holds it.
  virtual std::unique_ptr<TJournalFile> Create(const std::string& name) = 0;
  // The names of journal files that no running process holds.
  virtual std::vector<std::string> Orphans() = 0;
  virtual bool ReadAll(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& out) = 0;
  virtual bool WriteDurably(const std::string& name, std::span<const std::uint8_t> bytes) = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& name) = 0;
  virtual bool Exists(const std::string& name) = 0;
};

inline constexpr const char* kJournalSuffix = ".wpj";
// Journals and snapshots larger than this are not read back.
inline constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 31;

// CRC-32 (the one of zip and PNG), continuing from crc.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

class TJournal {
 public:
  // How long a journal that could not be written waits before it tries again.
  static constexpr std::uint32_t RetryMs = 10000;

  TJournal(TJournalFolder& folder, std::string name);
  ~TJournal();
  TJournal(const TJournal&) = delete;
  TJournal& operator=(const TJournal&) = delete;

  // Writes what the document's history gained since the last call, when it ends on a
  // whole event and no replay is running. On a shared paper the history is the session's
  // merged history; a recovery rebuilds it as a paper of this copy alone. The first call starts the journal: from the new
  // paper when the history rebuilds the picture, else from a snapshot. A paper whose
  // pixels came from outside its events since then (a pasted picture), a history that
  // shrank or a document saved under a new name start it again. Returns false while the
  // journal cannot be written; it starts again, whole, at a call RetryMs later.
  bool CatchUp(const TDrawDocument& doc, std::uint32_t nowMs);
  // A normal close: the journal and its snapshot go.
  void Discard();

  bool Working() const { return file_ != nullptr && !broken_; }
  bool Started() const { return file_ != nullptr; }
  const std::string& Name() const { return name_; }
  // Bytes of history the journal holds beyond its snapshot.
  std::uint32_t Journaled() const { return journaled_ - base_; }

 private:
  enum class TSnapshot { None, New, Keep };
  bool Start(const TDrawDocument& doc, TSnapshot snapshot);
  bool Seal();
  void Fail(std::uint32_t nowMs);

  TJournalFolder& folder_;
  std::string name_;
  std::unique_ptr<TJournalFile> file_;
  std::string documentName_;
  bool followsMerged_ = false;
  bool hasSnapshot_ = false;
  bool broken_ = false;
  std::uint32_t failedAt_ = 0;
  int snapshotSide_ = 0;  // which of the two snapshot names is in use
  std::uint32_t base_ = 0;       // history bytes the snapshot holds
  std::uint32_t headerFlags_ = 0;
  std::uint64_t snapshotSize_ = 0;
  std::uint32_t snapshotCrc_ = 0;
  std::uint32_t journaled_ = 0;  // history bytes written (snapshot and journal)
  std::uint64_t bodyOffset_ = 0;
  std::uint32_t crc_ = 0;        // of the records written
  std::uint32_t seq_ = 0;
  // Seals written but not yet confirmed on the disk, oldest first: sequence, length, crc.
  struct TSealState {
    std::uint32_t seq, length, crc;
  };
  std::vector<TSealState> unsynced_;
};

// A journal found at start-up: its file name and the name of its document.
struct TJournalInfo {
  std::string name;
  std::string documentName;
};
// The journals no running copy holds, with readable headers first; a journal whose
// header cannot be read is listed with an empty document name.
std::vector<TJournalInfo> FindJournals(TJournalFolder& folder);

enum class TRecoveryOutcome {
  Whole,      // every sealed record was recovered
  Part,       // the records after a damaged part could not be trusted and were left out,
              // or an undo reached back before the snapshot and could not be redone
  Untrusted,  // nothing could be trusted: the document is untouched
};
struct TRecoveryResult {
  TRecoveryOutcome outcome = TRecoveryOutcome::Untrusted;
  std::string documentName;
};
// Rebuilds a new, empty document from the journal's snapshot and records (the paper's
// display is composited once at the end). A snapshot that is not the one the journal
// names, a damaged header, records that are not whole events: Untrusted, and the
// document is to be thrown away.
TRecoveryResult RecoverJournal(TJournalFolder& folder, const std::string& name, TDrawDocument& doc);
// Removes a journal and its snapshots.
void RemoveJournal(TJournalFolder& folder, const std::string& name);
// Renames a journal (and its snapshots) that could not be trusted so that it is kept for
// the user but not offered again; returns the journal's new name.
std::string SetAsideJournal(TJournalFolder& folder, const std::string& name);

}  // namespace vt
