// Journals on the real file system: what a recovery rebuilds after a normal run, after
// damage of every kind, after a write failure, and after the process was killed at
// random moments while drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/journal.h"
#include "document/native_file.h"
#include "document/replay_driver.h"
#include "platform/posix_journal_folder.h"
#include "tests/support/journal_workload.h"

namespace vt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes HistoryOf(const TDrawDocument& doc) {
  const TMyMemory& m = doc.StrokeStreams[0].Stream();
  return {m.Memory(), m.Memory() + m.Size()};
}

// The composite a clean replay of the history gives.
std::vector<std::uint32_t> CleanReplay(Bytes history) {
  history.push_back(0xFF);
  history.push_back(0xFF);
  TDrawDocument doc;
  EXPECT_TRUE(ReplayHeadless(doc, history.data(), history.size(), 1.0f));
  return test::Pixels(doc.Paper.Composite);
}

Bytes ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return {a.begin(), a.end()};
}

void WriteFile(const QString& path, const Bytes& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = std::make_unique<TPosixJournalFolder>(dir.path().toStdString());
  }

  // Draws events [from, to) of the workload, the journal taking each one.
  void Draw(TDrawDocument& doc, TJournal& journal, std::int32_t from, std::int32_t to, std::uint32_t seed = 1) {
    for (std::int32_t i = from; i < to; ++i) {
      test::JournalWorkloadEvent(doc, seed, i);
      ASSERT_TRUE(journal.CatchUp(doc, static_cast<std::uint32_t>(i)));
    }
  }

  TRecoveryResult Recover(const std::string& name, TDrawDocument& doc) { return RecoverJournal(*folder, name, doc); }

  QString PathOf(const std::string& file) const { return dir.filePath(QString::fromStdString(file)); }

  QTemporaryDir dir;
  std::unique_ptr<TPosixJournalFolder> folder;
};

TEST_F(JournalTest, ARecoveryRebuildsEveryEventTheJournalTookFromNewPaperOrSnapshot) {
  struct Case {
    const char* what;
    bool blocked;  // pixels from outside the events: the journal starts from a snapshot
    bool saved;    // saved under a new name halfway
  };
  for (const Case& c : {Case{"new paper", false, false}, Case{"new paper, saved", false, true},
                        Case{"imported picture", true, false}, Case{"imported picture, saved", true, true}}) {
    SCOPED_TRACE(c.what);
    TDrawDocument doc;
    std::string name;
    {
      TJournal journal(*folder, "doc");
      test::JournalWorkloadEvent(doc, 1, 0);
      doc.Paper.SetExportBlocked(c.blocked);
      ASSERT_TRUE(journal.CatchUp(doc, 0));
      Draw(doc, journal, 1, 30);
      if (c.saved) doc.Paper.FileName = "/home/painter/picture.wpb";
      Draw(doc, journal, 30, 60);
      // The journal holds the history since its start and a small header, nothing more.
      const Bytes file = ReadFile(PathOf("doc.wpj"));
      EXPECT_EQ(file.size(), journal.Journaled() + 68u + doc.Paper.FileName.size());
      name = journal.Name();
    }  // the program ends without closing the document
    const std::vector<TJournalInfo> found = FindJournals(*folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, name);
    EXPECT_EQ(found[0].documentName, doc.Paper.FileName);
    TDrawDocument back;
    const TRecoveryResult r = Recover(name, back);
    EXPECT_EQ(r.outcome, TRecoveryOutcome::Whole);
    EXPECT_EQ(HistoryOf(back), HistoryOf(doc));
    EXPECT_EQ(test::Pixels(back.Paper.Composite), test::Pixels(doc.Paper.Composite));
    EXPECT_EQ(back.Paper.FileName, doc.Paper.FileName);
    EXPECT_EQ(back.Paper.ExportBlocked, c.blocked);
    RemoveJournal(*folder, name);
    EXPECT_TRUE(FindJournals(*folder).empty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"doc*"}, QDir::Files).isEmpty());
  }
}

// A shared paper journals the session's merged history; a recovery rebuilds it as a
// paper of this copy alone, painted as the history replays.
TEST_F(JournalTest, ASharedPaperJournalsTheMergedHistory) {
  TDrawDocument doc;
  {
    TJournal journal(*folder, "shared");
    // What this copy drew and the merged history the session keeps: here the same drawing.
    TDrawDocument source;
    for (std::int32_t i = 0; i < 25; ++i) test::JournalWorkloadEvent(source, 4, i);
    doc.Paper.Init("NONAME", test::kJournalPaperWidth, test::kJournalPaperHeight);
    doc.Paper.NetMode = 1;
    const TMyMemory& all = source.StrokeStreams[0].Stream();
    // The merged history arrives in pieces of whole records.
    std::size_t at = 0;
    while (at < static_cast<std::size_t>(all.Size())) {
      const TRecordSpan r = CheckRecord(all.Memory() + at, static_cast<std::size_t>(all.Size()) - at);
      ASSERT_EQ(r.check, TRecordCheck::Complete);
      doc.MergedStream.Stream().WriteBytes(all.Memory() + at, static_cast<std::int32_t>(r.length));
      at += r.length;
      ASSERT_TRUE(journal.CatchUp(doc, 0));
    }
    EXPECT_EQ(journal.Journaled(), static_cast<std::uint32_t>(all.Size()));
  }
  TDrawDocument back;
  ASSERT_EQ(Recover("shared", back).outcome, TRecoveryOutcome::Whole);
  const TMyMemory& m = doc.MergedStream.Stream();
  const Bytes merged(m.Memory(), m.Memory() + m.Size());
  EXPECT_EQ(HistoryOf(back), merged);
  EXPECT_EQ(back.Paper.NetMode, 0);
  EXPECT_EQ(test::Pixels(back.Paper.Composite), CleanReplay(merged));
}

TEST_F(JournalTest, AJournalInUseIsNotOfferedAndANormalCloseLeavesNothing) {
  TDrawDocument doc;
  auto journal = std::make_unique<TJournal>(*folder, "open");
  Draw(doc, *journal, 0, 10);
  EXPECT_TRUE(FindJournals(*folder).empty());  // held by this "running copy"
  journal->Discard();
  journal.reset();
  EXPECT_TRUE(FindJournals(*folder).empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(JournalTest, DamagedJournalsNeverRecoverAWrongPicture) {
  TDrawDocument doc;
  {
    TJournal journal(*folder, "doc");
    test::JournalWorkloadEvent(doc, 1, 0);
    doc.Paper.SetExportBlocked(true);  // the journal starts from a snapshot
    Draw(doc, journal, 1, 40);
  }
  const Bytes good = ReadFile(PathOf("doc.wpj"));
  const Bytes snapshot = ReadFile(PathOf("doc.a.wpb"));
  ASSERT_FALSE(good.empty());
  ASSERT_FALSE(snapshot.empty());
  // Another document's snapshot, under this journal's snapshot name.
  Bytes otherSnapshot;
  {
    TDrawDocument other;
    for (std::int32_t i = 0; i < 12; ++i) test::JournalWorkloadEvent(other, 2, i);
    ASSERT_TRUE(EncodeNative(other.Paper, other.StrokeStreams[0], otherSnapshot));
  }
  struct Case {
    const char* what;
    Bytes journal;
    Bytes snapshot;
    bool mayBePart;  // a damaged tail may still give the events before it
  };
  Bytes torn = good;
  torn.insert(torn.end(), {0x00, 0x00, 0x05});  // a record cut by the crash
  Bytes flippedBody = good;
  flippedBody[good.size() - 20] ^= 0x10;
  Bytes flippedHeader = good;
  flippedHeader[9] ^= 0x01;
  Bytes flippedName = good;
  flippedName[64] ^= 0x20;
  Bytes cut = good;
  cut.resize(good.size() - 7);
  Bytes hugeName = good;
  hugeName[28] = 0xFF;
  hugeName[29] = 0xFF;
  hugeName[30] = 0xFF;
  hugeName[31] = 0x7F;
  const std::vector<Case> cases = {
      {"torn last record", torn, snapshot, false},
      {"bit flipped in the records", flippedBody, snapshot, true},
      {"bit flipped in the header", flippedHeader, snapshot, false},
      {"bit flipped in the name", flippedName, snapshot, false},
      {"cut inside the sealed records", cut, snapshot, true},
      {"ten bytes", Bytes(good.begin(), good.begin() + 10), snapshot, false},
      {"empty", {}, snapshot, false},
      {"absurd name length", hugeName, snapshot, false},
      {"another document's snapshot", good, otherSnapshot, false},
      {"snapshot missing", good, {}, false},
      {"snapshot cut", good, Bytes(snapshot.begin(), snapshot.begin() + snapshot.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(PathOf("doc.wpj"), c.journal);
    if (c.snapshot.empty())
      QFile::remove(PathOf("doc.a.wpb"));
    else
      WriteFile(PathOf("doc.a.wpb"), c.snapshot);
    TDrawDocument back;
    const TRecoveryResult r = Recover("doc", back);
    if (std::string(c.what) == "torn last record") {
      // A record the crash cut is dropped; everything sealed before it comes back.
      ASSERT_EQ(r.outcome, TRecoveryOutcome::Whole);
      EXPECT_EQ(HistoryOf(back), HistoryOf(doc));
      continue;
    }
    ASSERT_NE(r.outcome, TRecoveryOutcome::Whole);
    if (r.outcome == TRecoveryOutcome::Part) {
      ASSERT_TRUE(c.mayBePart);
      // What comes back is the start of the true history, painted as a clean replay paints it.
      const Bytes h = HistoryOf(back), all = HistoryOf(doc);
      ASSERT_LE(h.size(), all.size());
      EXPECT_TRUE(std::equal(h.begin(), h.end(), all.begin()));
      EXPECT_EQ(test::Pixels(back.Paper.Composite), CleanReplay(h));
    }
  }
  // What could not be trusted is kept for the user under a name that is not offered again.
  WriteFile(PathOf("doc.wpj"), flippedHeader);
  WriteFile(PathOf("doc.a.wpb"), snapshot);
  const std::string kept = SetAsideJournal(*folder, "doc");
  EXPECT_TRUE(QFile::exists(PathOf(kept)));
  EXPECT_FALSE(QFile::exists(PathOf("doc.wpj")));
  EXPECT_TRUE(FindJournals(*folder).empty());
}

// A folder whose writes can be made to fail, as a full disk does.
class TFailingFolder : public TJournalFolder {
 public:
  explicit TFailingFolder(TJournalFolder& real) : real_(real) {}
  bool failing = false;

  std::unique_ptr<TJournalFile> Create(const std::string& name) override {
    if (failing) return nullptr;
    return std::make_unique<TFile>(*this, real_.Create(name));
  }
  std::vector<std::string> Orphans() override { return real_.Orphans(); }
  bool ReadAll(const std::string& n, std::size_t m, std::vector<std::uint8_t>& o) override { return real_.ReadAll(n, m, o); }
  bool WriteDurably(const std::string& n, std::span<const std::uint8_t> b) override {
    return !failing && real_.WriteDurably(n, b);
  }
  bool Rename(const std::string& f, const std::string& t) override { return real_.Rename(f, t); }
  bool Remove(const std::string& n) override { return real_.Remove(n); }
  bool Exists(const std::string& n) override { return real_.Exists(n); }

 private:
  class TFile : public TJournalFile {
   public:
    TFile(TFailingFolder& owner, std::unique_ptr<TJournalFile> real) : owner_(owner), real_(std::move(real)) {}
    bool Append(std::span<const std::uint8_t> b) override { return !owner_.failing && real_->Append(b); }
    bool WriteAt(std::uint64_t o, std::span<const std::uint8_t> b) override {
      return !owner_.failing && real_->WriteAt(o, b);
    }
    void RequestSync(std::uint64_t t) override { real_->RequestSync(t); }
    std::uint64_t SyncedToken() const override { return real_->SyncedToken(); }
    bool SyncNow() override { return !owner_.failing && real_->SyncNow(); }

   private:
    TFailingFolder& owner_;
    std::unique_ptr<TJournalFile> real_;
  };
  TJournalFolder& real_;
};

TEST_F(JournalTest, AFailedWriteTurnsTheJournalOffUntilWritingWorksAgain) {
  TFailingFolder failing(*folder);
  TDrawDocument doc;
  auto journal = std::make_unique<TJournal>(failing, "doc");
  for (std::int32_t i = 0; i < 10; ++i) {
    test::JournalWorkloadEvent(doc, 3, i);
    ASSERT_TRUE(journal->CatchUp(doc, 1000));
  }
  failing.failing = true;  // the disk is full
  test::JournalWorkloadEvent(doc, 3, 10);
  EXPECT_FALSE(journal->CatchUp(doc, 2000));
  EXPECT_FALSE(journal->Working());
  // Drawing goes on; the journal does not try again at once.
  failing.failing = false;
  test::JournalWorkloadEvent(doc, 3, 11);
  EXPECT_FALSE(journal->CatchUp(doc, 2000 + TJournal::RetryMs - 1));
  test::JournalWorkloadEvent(doc, 3, 12);
  EXPECT_TRUE(journal->CatchUp(doc, 2000 + TJournal::RetryMs));
  EXPECT_TRUE(journal->Working());
  journal.reset();  // the program dies
  TDrawDocument back;
  EXPECT_EQ(Recover("doc", back).outcome, TRecoveryOutcome::Whole);
  EXPECT_EQ(HistoryOf(back), HistoryOf(doc));
}

// Starts the child drawing the workload of `seed`; returns its pid and the read end of
// its output.
pid_t StartChild(const std::string& folderPath, std::uint32_t seed, int events, int& out) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    const std::string s = std::to_string(seed), n = std::to_string(events);
    ::execl(VT_JOURNAL_CHILD, VT_JOURNAL_CHILD, folderPath.c_str(), s.c_str(), n.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  out = pipeFds[0];
  return pid;
}

std::string ReadAllFrom(int fd) {
  std::string s;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

// Kills the child at random moments while it draws; each time, the recovery gives exactly
// the events the journal had taken (at least those the child reported), painted as a
// clean replay paints them, and never part of an event.
TEST_F(JournalTest, KilledAtRandomMomentsTheJournalRecoversExactlyTheFinishedEvents) {
  const char* countText = std::getenv("VT_JOURNAL_KILLS");
  const int kills = countText ? std::max(1, std::atoi(countText)) : 200;
  constexpr int kEvents = 400;
  std::mt19937 rng(20261212);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  int recovered = 0, nothingYet = 0;
  // How long the child takes to start; it grows when a kill came before the first event
  // (a slower build or a busy machine), so the kills keep landing inside the drawing.
  std::uint32_t startUpUs = 8000;
  for (int k = 0; k < kills && std::chrono::steady_clock::now() < deadline; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const std::uint32_t seed = 100 + static_cast<std::uint32_t>(k);
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    int out = -1;
    const pid_t pid = StartChild(run.path().toStdString(), seed, kEvents, out);
    ASSERT_GT(pid, 0);
    // Past the child's start-up, then anywhere in its drawing.
    std::this_thread::sleep_for(std::chrono::microseconds(startUpUs + rng() % 50000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string output = ReadAllFrom(out);
    // The last whole line: the history length the journal had taken for sure.
    std::size_t reported = 0;
    const std::size_t end = output.rfind('\n');
    if (end != std::string::npos) {
      const std::size_t start = output.rfind('\n', end - 1);
      reported = std::stoul(output.substr(start == std::string::npos ? 0 : start + 1, end));
    }

    TPosixJournalFolder found(run.path().toStdString());
    const std::vector<TJournalInfo> journals = FindJournals(found);
    if (journals.empty()) {
      ASSERT_EQ(reported, 0u) << "the child reported events but left no journal";
      ++nothingYet;
      startUpUs = std::min<std::uint32_t>(startUpUs * 3 / 2, 1000000);
      continue;
    }
    ASSERT_EQ(journals.size(), 1u);
    TDrawDocument back;
    const TRecoveryResult r = RecoverJournal(found, journals[0].name, back);
    if (r.outcome == TRecoveryOutcome::Untrusted) {
      // Only a journal killed while its very first records were being written.
      ASSERT_EQ(reported, 0u);
      ++nothingYet;
      startUpUs = std::min<std::uint32_t>(startUpUs * 3 / 2, 1000000);
      continue;
    }
    ASSERT_EQ(r.outcome, TRecoveryOutcome::Whole);
    const Bytes h = HistoryOf(back);
    ASSERT_GE(h.size(), reported);
    // The drawing as the child made it, event by event up to the recovered length: the
    // recovery must end exactly where an event ended.
    TDrawDocument expected;
    std::size_t made = 0;
    for (int i = 0; i < kEvents && made < h.size(); ++i) {
      test::JournalWorkloadEvent(expected, seed, i);
      made = static_cast<std::size_t>(expected.StrokeStreams[0].Stream().Size());
    }
    ASSERT_EQ(made, h.size()) << "recovered " << h.size() << " bytes: not the end of an event";
    ASSERT_EQ(h, HistoryOf(expected));
    ASSERT_EQ(test::Pixels(back.Paper.Composite), CleanReplay(h));
    ++recovered;
  }
  std::printf("journal crash harness: %d recoveries, %d killed before the first event\n", recovered, nothingYet);
  EXPECT_GT(recovered, 0);
}

}  // namespace
}  // namespace vt
