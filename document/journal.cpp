#include "document/journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/native_file.h"

namespace vt {

namespace {

// The header: magic, flags, base length, snapshot size and checksum, the length of the
// document's name, the confirmed seal, the latest seal, the name, then the header's own
// checksum (over the first 32 bytes and the name). The records follow.
constexpr char kMagic[8] = {'V', 'T', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::size_t kFixedHeader = 64;
constexpr std::size_t kConfirmedSeal = 32;
constexpr std::size_t kLatestSeal = 48;
constexpr std::size_t kSealBytes = 16;
constexpr std::uint32_t kHasSnapshot = 1;
constexpr std::uint32_t kSecondSnapshot = 2;
// Every undo ring was empty when the snapshot was taken: no later undo reaches before it.
constexpr std::uint32_t kRingsEmpty = 4;
constexpr std::size_t kMaxNameBytes = 4096;

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Get32(p)) | static_cast<std::uint64_t>(Get32(p + 4)) << 32;
}

std::array<std::uint8_t, kSealBytes> SealBytes(std::uint32_t seq, std::uint32_t length, std::uint32_t crc) {
  std::array<std::uint8_t, kSealBytes> s{};
  Put32(s.data(), seq);
  Put32(s.data() + 4, length);
  Put32(s.data() + 8, crc);
  Put32(s.data() + 12, Crc32({s.data(), 12}));
  return s;
}

std::string JournalFile(const std::string& name) { return name + kJournalSuffix; }
std::string SnapshotFile(const std::string& name, int side) { return name + (side ? ".b.wpb" : ".a.wpb"); }

// Whether the bytes are whole records of known kinds, none of them the end marker, the
// first a new paper when `fromNewPaper`.
bool WholeRecords(std::span<const std::uint8_t> bytes, bool fromNewPaper) {
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    const TRecordSpan r = CheckRecord(bytes.data() + at, bytes.size() - at);
    if (r.check != TRecordCheck::Complete || r.code == static_cast<std::uint16_t>(TEventKind::EndOfEvents) ||
        r.code == static_cast<std::uint16_t>(TEventKind::PaperNewAlt))
      return false;
    if (first && fromNewPaper && r.code != static_cast<std::uint16_t>(TEventKind::PaperNew)) return false;
    first = false;
    at += r.length;
  }
  return true;
}

// The history a journal follows: the paper's own stream, or on a shared paper the
// session's merged history, which grows by whole records only.
const TEventPacket& HistoryOf(const TDrawDocument& doc) {
  return doc.Paper.NetMode != 0 ? doc.MergedStream : doc.StrokeStreams[0];
}

// Whether the history alone rebuilds the picture: it begins with a new paper and no
// pixels came from outside the events.
bool HistoryRebuildsPicture(const TDrawDocument& doc) {
  const TMyMemory& m = HistoryOf(doc).Stream();
  if ((doc.Paper.ExportBlocked && doc.Paper.NetMode == 0) || m.Size() < 2) return false;
  const TRecordSpan r = CheckRecord(m.Memory(), static_cast<std::size_t>(m.Size()));
  return r.check == TRecordCheck::Complete && r.code == static_cast<std::uint16_t>(TEventKind::PaperNew);
}

struct THeader {
  std::uint32_t flags = 0;
  std::uint32_t base = 0;
  std::uint64_t snapshotSize = 0;
  std::uint32_t snapshotCrc = 0;
  std::string documentName;
  std::size_t bodyOffset = 0;
};

std::vector<std::uint8_t> EncodeHeader(const THeader& h) {
  const std::string name = h.documentName.substr(0, kMaxNameBytes);
  std::vector<std::uint8_t> out(kFixedHeader + name.size() + 4, 0);
  std::memcpy(out.data(), kMagic, 8);
  Put32(out.data() + 8, h.flags);
  Put32(out.data() + 12, h.base);
  Put64(out.data() + 16, h.snapshotSize);
  Put32(out.data() + 24, h.snapshotCrc);
  Put32(out.data() + 28, static_cast<std::uint32_t>(name.size()));
  std::memcpy(out.data() + kFixedHeader, name.data(), name.size());
  std::uint32_t crc = Crc32({out.data(), 32});
  crc = Crc32({out.data() + kFixedHeader, name.size()}, crc);
  Put32(out.data() + kFixedHeader + name.size(), crc);
  return out;
}

bool DecodeHeader(std::span<const std::uint8_t> bytes, THeader& h) {
  if (bytes.size() < kFixedHeader + 4 || std::memcmp(bytes.data(), kMagic, 8) != 0) return false;
  const std::uint32_t nameBytes = Get32(bytes.data() + 28);
  if (nameBytes > kMaxNameBytes || bytes.size() < kFixedHeader + nameBytes + 4) return false;
  std::uint32_t crc = Crc32({bytes.data(), 32});
  crc = Crc32({bytes.data() + kFixedHeader, nameBytes}, crc);
  if (crc != Get32(bytes.data() + kFixedHeader + nameBytes)) return false;
  h.flags = Get32(bytes.data() + 8);
  h.base = Get32(bytes.data() + 12);
  h.snapshotSize = Get64(bytes.data() + 16);
  h.snapshotCrc = Get32(bytes.data() + 24);
  h.documentName.assign(reinterpret_cast<const char*>(bytes.data() + kFixedHeader), nameBytes);
  h.bodyOffset = kFixedHeader + nameBytes + 4;
  if (!(h.flags & kHasSnapshot) && h.base != 0) return false;
  return true;
}

struct TSeal {
  bool valid = false;
  std::uint32_t seq = 0, length = 0, crc = 0;
};

TSeal ReadSeal(const std::uint8_t* p) {
  TSeal s;
  if (Crc32({p, 12}) != Get32(p + 12)) return s;
  s.valid = true;
  s.seq = Get32(p);
  s.length = Get32(p + 4);
  s.crc = Get32(p + 8);
  return s;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& table = CrcTable();
  crc = ~crc;
  for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// ---- Writing ------------------------------------------------------------------------------

TJournal::TJournal(TJournalFolder& folder, std::string name) : folder_(folder), name_(std::move(name)) {}

TJournal::~TJournal() = default;

bool TJournal::Start(const TDrawDocument& doc, TSnapshot snapshotKind) {
  const TMyMemory& history = HistoryOf(doc).Stream();
  const auto size = static_cast<std::uint32_t>(history.Size());
  THeader header;
  header.documentName = doc.Paper.FileName;
  int side = snapshotSide_;
  const bool withSnapshot = snapshotKind != TSnapshot::None;
  if (snapshotKind == TSnapshot::Keep) {
    // The snapshot on disk still holds the start: only the header changes.
    header.flags = headerFlags_;
    header.base = base_;
    header.snapshotSize = snapshotSize_;
    header.snapshotCrc = snapshotCrc_;
  } else if (snapshotKind == TSnapshot::New) {
    // The new snapshot takes the other name: the journal on disk keeps naming the old
    // one until the new journal has replaced it.
    side = hasSnapshot_ ? 1 - snapshotSide_ : 0;
    std::vector<std::uint8_t> snapshot;
    if (!EncodeNative(doc.Paper, HistoryOf(doc), snapshot) ||
        !folder_.WriteDurably(SnapshotFile(name_, side), snapshot))
      return false;
    header.flags = kHasSnapshot | (side ? kSecondSnapshot : 0);
    bool ringsEmpty = true;
    if (const TLayerMng* m = doc.Paper.LayerManager.get())
      for (std::int32_t i = 0; i <= m->TopIndex; ++i) ringsEmpty = ringsEmpty && !m->CanUndo(i);
    if (ringsEmpty) header.flags |= kRingsEmpty;
    header.base = size;
    header.snapshotSize = snapshot.size();
    header.snapshotCrc = Crc32(snapshot);
  }
  const std::string fresh = JournalFile(name_) + ".new";
  std::unique_ptr<TJournalFile> file = folder_.Create(fresh);
  if (!file) return false;
  const std::vector<std::uint8_t> head = EncodeHeader(header);
  const std::span<const std::uint8_t> body(history.Memory() + header.base, size - header.base);
  const std::uint32_t crc = Crc32(body);
  const auto seal = SealBytes(1, static_cast<std::uint32_t>(body.size()), crc);
  std::vector<std::uint8_t> sealed = head;
  std::copy(seal.begin(), seal.end(), sealed.begin() + kConfirmedSeal);
  std::copy(seal.begin(), seal.end(), sealed.begin() + kLatestSeal);
  if (!file->Append(sealed) || !file->Append(body) || !file->SyncNow() ||
      !folder_.Rename(fresh, JournalFile(name_))) {
    file.reset();
    folder_.Remove(fresh);
    return false;
  }
  if (snapshotKind == TSnapshot::New && hasSnapshot_ && side != snapshotSide_)
    folder_.Remove(SnapshotFile(name_, snapshotSide_));
  if (!withSnapshot && hasSnapshot_) folder_.Remove(SnapshotFile(name_, snapshotSide_));
  file_ = std::move(file);
  hasSnapshot_ = withSnapshot;
  snapshotSide_ = side;
  documentName_ = doc.Paper.FileName;
  followsMerged_ = doc.Paper.NetMode != 0;
  broken_ = false;
  base_ = header.base;
  headerFlags_ = header.flags;
  snapshotSize_ = header.snapshotSize;
  snapshotCrc_ = header.snapshotCrc;
  journaled_ = size;
  bodyOffset_ = head.size();
  crc_ = crc;
  seq_ = 1;
  unsynced_.clear();
  return true;
}

bool TJournal::Seal() {
  // The oldest state the disk has confirmed becomes the confirmed seal.
  const std::uint64_t synced = file_->SyncedToken();
  std::size_t confirmed = 0;
  while (confirmed < unsynced_.size() && unsynced_[confirmed].seq <= synced) ++confirmed;
  if (confirmed > 0) {
    const TSealState& s = unsynced_[confirmed - 1];
    if (!file_->WriteAt(kConfirmedSeal, SealBytes(s.seq, s.length, s.crc))) return false;
    unsynced_.erase(unsynced_.begin(), unsynced_.begin() + static_cast<std::ptrdiff_t>(confirmed));
  }
  ++seq_;
  const std::uint32_t length = journaled_ - base_;
  if (!file_->WriteAt(kLatestSeal, SealBytes(seq_, length, crc_))) return false;
  unsynced_.push_back({seq_, length, crc_});
  // A document drawn on for hours without a sync confirmed would grow the list; the
  // latest few states are all the confirmed seal can use.
  if (unsynced_.size() > 4096) unsynced_.erase(unsynced_.begin(), unsynced_.begin() + 2048);
  file_->RequestSync(seq_);
  return true;
}

void TJournal::Fail(std::uint32_t nowMs) {
  // What is on disk still describes the events before the failure; the next start
  // writes the journal whole.
  file_.reset();
  broken_ = true;
  failedAt_ = nowMs;
}

bool TJournal::CatchUp(const TDrawDocument& doc, std::uint32_t nowMs) {
  const TEventPacket& stream = HistoryOf(doc);
  // A replay's stream holds what is still to come: it is written once the replay ends.
  if (doc.Playing || stream.InStroke() || !doc.Paper.Ready) return Working();
  if (broken_ && nowMs - failedAt_ < RetryMs) return false;
  const auto size = static_cast<std::uint32_t>(stream.Stream().Size());
  const bool needSnapshot = !HistoryRebuildsPicture(doc);
  TSnapshot kind = needSnapshot ? TSnapshot::New : TSnapshot::None;
  // A shared paper that went offline (its host was lost) follows its own stream from
  // then on: a different history, so the journal starts again.
  bool restart = !file_ || size < journaled_ || (needSnapshot && !hasSnapshot_) ||
                 followsMerged_ != (doc.Paper.NetMode != 0);
  // A new name (the document was saved) keeps the snapshot the records start from.
  if (!restart && doc.Paper.FileName != documentName_) {
    restart = true;
    if (hasSnapshot_) kind = TSnapshot::Keep;
  }
  if (restart) {
    if (!Start(doc, kind)) {
      Fail(nowMs);
      return false;
    }
    return true;
  }
  if (size == journaled_) return true;
  const std::span<const std::uint8_t> added(stream.Stream().Memory() + journaled_, size - journaled_);
  if (!file_->Append(added)) {
    Fail(nowMs);
    return false;
  }
  crc_ = Crc32(added, crc_);
  journaled_ = size;
  if (!Seal()) {
    Fail(nowMs);
    return false;
  }
  return true;
}

void TJournal::Discard() {
  file_.reset();
  RemoveJournal(folder_, name_);
  hasSnapshot_ = false;
}

// ---- Start-up -----------------------------------------------------------------------------

std::vector<TJournalInfo> FindJournals(TJournalFolder& folder) {
  std::vector<TJournalInfo> found;
  const std::string suffix = kJournalSuffix;
  for (const std::string& file : folder.Orphans()) {
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    TJournalInfo info;
    info.name = file.substr(0, file.size() - suffix.size());
    std::vector<std::uint8_t> bytes;
    THeader header;
    if (folder.ReadAll(file, kMaxJournalBytes, bytes) && DecodeHeader(bytes, header))
      info.documentName = header.documentName;
    found.push_back(std::move(info));
  }
  std::sort(found.begin(), found.end(), [](const TJournalInfo& a, const TJournalInfo& b) { return a.name < b.name; });
  return found;
}

TRecoveryResult RecoverJournal(TJournalFolder& folder, const std::string& name, TDrawDocument& doc) {
  TRecoveryResult result;
  std::vector<std::uint8_t> bytes;
  THeader header;
  if (!folder.ReadAll(JournalFile(name), kMaxJournalBytes, bytes) || !DecodeHeader(bytes, header)) return result;
  result.documentName = header.documentName;
  const bool snapshot = header.flags & kHasSnapshot;
  const std::span<const std::uint8_t> body(bytes.data() + header.bodyOffset, bytes.size() - header.bodyOffset);

  // The latest seal that holds, else the confirmed one.
  const TSeal seals[2] = {ReadSeal(bytes.data() + kLatestSeal), ReadSeal(bytes.data() + kConfirmedSeal)};
  const TSeal* chosen = nullptr;
  bool damaged = false;
  for (const TSeal& s : seals) {
    const bool holds = s.valid && s.length <= body.size() && Crc32(body.first(s.length)) == s.crc &&
                       WholeRecords(body.first(s.length), !snapshot);
    if (holds && (!chosen || s.seq > chosen->seq)) chosen = &s;
  }
  // A seal newer than the one used that does not hold: its records were damaged.
  for (const TSeal& s : seals)
    if (s.valid && chosen && s.seq > chosen->seq) damaged = true;
  if (!chosen) {
    if (!snapshot) return result;
    damaged = true;
  }

  TEventPacket& history = doc.StrokeStreams[0];
  if (snapshot) {
    std::vector<std::uint8_t> image;
    const std::string file = SnapshotFile(name, (header.flags & kSecondSnapshot) ? 1 : 0);
    // The snapshot must be the very file the journal was started from.
    if (!folder.ReadAll(file, kMaxJournalBytes, image) || image.size() != header.snapshotSize ||
        Crc32(image) != header.snapshotCrc)
      return result;
    if (DecodeNative(image, doc.Paper, history, header.documentName) != TLoadOutcome::Ok) return result;
    // Reading a native file ends its history with the empty undo rings it brings; the
    // live document had the same empty rings when the snapshot was taken.
    const TMyMemory& m = history.Stream();
    const auto undoClear = static_cast<std::uint16_t>(TEventKind::UndoClearAll);
    if (static_cast<std::uint32_t>(m.Size()) == header.base + 2 &&
        (m.Memory()[header.base] | m.Memory()[header.base + 1] << 8) == undoClear)
      history.Stream().SetSize(static_cast<std::int32_t>(header.base));
    if (static_cast<std::uint32_t>(m.Size()) != header.base) return result;
  }
  const std::span<const std::uint8_t> records = chosen ? body.first(chosen->length) : body.first(0);
  history.Stream().SetSize(static_cast<std::int32_t>(header.base));
  history.Stream().WriteBytes(records.data(), static_cast<std::int32_t>(records.size()));
  history.Stream().RewindRead();
  history.Stream().SkipRead(static_cast<std::int32_t>(header.base));
  TPaper& paper = doc.Paper;
  paper.SetDeferDisplay(true);
  bool undoLost = false;
  while (history.Stream().Remaining() > 0) {
    const std::int32_t before = history.Stream().ReadPosition();
    // An undo after the snapshot that finds its ring empty may have reached back before
    // the snapshot, whose rings are not kept: the picture may differ from the one lost.
    if (snapshot && !(header.flags & kRingsEmpty) && !history.InStroke() && history.Stream().Remaining() >= 3) {
      const std::uint8_t* p = history.Stream().ReadPointer();
      if ((p[0] | p[1] << 8) == static_cast<std::uint16_t>(TEventKind::LayerUndo) && doc.Paper.LayerManager &&
          doc.Paper.LayerManager->InRange(p[2]) && !doc.Paper.LayerManager->CanUndo(p[2]))
        undoLost = true;
    }
    const TApplyResult r = paper.ApplyEvent(history, doc.StrokeEngines[0]);
    if (!r.continues || (history.Stream().ReadPosition() == before && !history.InStroke())) break;
  }
  paper.SetDeferDisplay(false);
  if (!paper.Ready || history.InStroke() || history.Stream().Remaining() != 0) return result;
  paper.FileName = header.documentName;
  paper.RecompositeAll();
  paper.UpdatePreview();

  result.outcome = damaged || undoLost ? TRecoveryOutcome::Part : TRecoveryOutcome::Whole;
  return result;
}

void RemoveJournal(TJournalFolder& folder, const std::string& name) {
  folder.Remove(JournalFile(name));
  folder.Remove(JournalFile(name) + ".new");
  folder.Remove(SnapshotFile(name, 0));
  folder.Remove(SnapshotFile(name, 1));
}

std::string SetAsideJournal(TJournalFolder& folder, const std::string& name) {
  const std::string kept = name + ".damaged";
  folder.Rename(JournalFile(name), kept + kJournalSuffix + ".kept");
  for (int side = 0; side < 2; ++side)
    if (folder.Exists(SnapshotFile(name, side))) folder.Rename(SnapshotFile(name, side), SnapshotFile(kept, side));
  return kept + kJournalSuffix + ".kept";
}

}  // namespace vt
