/*
 * Keeps journals as files in one folder, each opened by Create under an exclusive non-blocking
 * flock and only then emptied, and wrapped in TPosixJournalFile. That object writes with pwrite on
 * the caller's thread, while flushes to the disk run on a thread started by the first RequestSync;
 * the two sides share requested_, idle_ and stop_ under mutex_, and the flushed token is published
 * through the atomic synced_. Orphans tells journals of ended runs from live ones by trying the
 * same lock. Whole-file reads, durable writes and existence checks go through a TPosixFileStore on
 * paths built by Path.
 */
#include "platform/posix_journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vt {

namespace {

class TPosixJournalFile : public TJournalFile {
 public:
  explicit TPosixJournalFile(int fd) : fd_(fd) {}

  // stop_ is set under the mutex so the syncer cannot miss it between its predicate check and its
  // wait; the join comes before close so fdatasync never runs on a closed or reused descriptor.
  ~TPosixJournalFile() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (syncer_.joinable()) syncer_.join();
    ::close(fd_);  // also releases the lock
  }

  bool Append(std::span<const std::uint8_t> bytes) override {
    // end_ moves only after the whole write, so a failed append leaves it in place and the next
    // append writes over the partial bytes at the same offset.
    if (!WriteAt(end_, bytes)) return false;
    end_ += bytes.size();
    return true;
  }

  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // An explicit offset keeps writes independent of the descriptor's position; a short write
      // resumes at offset + done.
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void RequestSync(std::uint64_t token) override {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Taking the maximum means a late, smaller token never lowers a request already made.
      requested_ = std::max(requested_, token);
      // The syncer thread starts lazily, on the first request only.
      if (!syncer_.joinable()) syncer_ = std::thread([this] { SyncLoop(); });
      // A flush already waiting for its second takes the new request with it: the thread
      // is woken only when it sleeps without one, so a stroke never pays for a switch.
      wake = idle_;
      idle_ = false;
    }
    if (wake) wake_.notify_all();
  }

  std::uint64_t SyncedToken() const override { return synced_.load(); }

  // Flushes on the caller's thread and leaves synced_ untouched.
  bool SyncNow() override { return ::fdatasync(fd_) == 0; }

 private:
  void SyncLoop() {
    using Clock = std::chrono::steady_clock;
    // Starting one second in the past makes the first wait_until's deadline already passed, so the
    // first flush waits for nothing.
    Clock::time_point last = Clock::now() - std::chrono::seconds(1);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      // idle_ is true only while waiting for a request; during the one-second wait it is false,
      // and new requests just raise requested_, read at the next flush.
      idle_ = true;
      wake_.wait(lock, [this] { return stop_ || requested_ > synced_.load(); });
      idle_ = false;
      if (stop_) return;
      // At most one flush a second while the journal keeps changing.
      if (wake_.wait_until(lock, last + std::chrono::seconds(1), [this] { return stop_; })) return;
      const std::uint64_t token = requested_;
      // Unlocked during fdatasync so RequestSync never waits for the disk.
      lock.unlock();
      const bool ok = ::fdatasync(fd_) == 0;
      last = Clock::now();
      lock.lock();
      // After a failed flush requested_ stays above synced_, so the loop retries a second later.
      if (ok) synced_.store(token);
    }
  }

  int fd_;
  std::uint64_t end_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread syncer_;
  bool stop_ = false;
  bool idle_ = false;
  std::uint64_t requested_ = 0;
  std::atomic<std::uint64_t> synced_{0};
};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether no process holds the file's lock (the file is then not in use).
bool Unheld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace

TPosixJournalFolder::TPosixJournalFolder(std::string folder) : folder_(std::move(folder)) {}

std::unique_ptr<TJournalFile> TPosixJournalFolder::Create(const std::string& name) {
  const int fd = ::open(Path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Truncating only after the lock keeps a journal held by another process intact; Create then
  // returns nullptr.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TPosixJournalFile>(fd);
}

std::vector<std::string> TPosixJournalFolder::Orphans() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return names;
  const std::string suffix = kJournalSuffix;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A journal being replaced when the program ended: the old one is still in place.
    if (EndsWith(name, suffix + ".new") && Unheld(Path(name))) ::unlink(Path(name).c_str());
    if (EndsWith(name, suffix) && Unheld(Path(name))) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool TPosixJournalFolder::ReadAll(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  return store_.ReadAll(Path(name), maxBytes, out);
}

bool TPosixJournalFolder::WriteDurably(const std::string& name, std::span<const std::uint8_t> bytes) {
  return store_.WriteDurably(Path(name), bytes);
}

bool TPosixJournalFolder::Rename(const std::string& from, const std::string& to) {
  return ::rename(Path(from).c_str(), Path(to).c_str()) == 0;
}

bool TPosixJournalFolder::Remove(const std::string& name) {
  // A name already missing counts as removed.
  return ::unlink(Path(name).c_str()) == 0 || errno == ENOENT;
}

bool TPosixJournalFolder::Exists(const std::string& name) { return ::access(Path(name).c_str(), F_OK) == 0; }

}  // namespace vt
