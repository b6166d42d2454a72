#include "platform/posix_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vt {

namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::atomic<unsigned> temporaryCounter{0};

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id in a temporary's name "NAME.tmp-PID-N" written for `name`, or 0 when the
// entry is not one of them.
pid_t TemporaryOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".tmp-";
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = entry.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash + 1 == entry.size() ||
      dash - prefix.size() > 9)
    return 0;
  for (std::size_t i = prefix.size(); i < entry.size(); ++i)
    if (i != dash && (entry[i] < '0' || entry[i] > '9')) return 0;
  return static_cast<pid_t>(std::strtol(entry.c_str() + prefix.size(), nullptr, 10));
}

bool ProcessGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

ssize_t TPosixFileStore::WriteSome(int fd, const std::uint8_t* data, std::size_t n) {
  return ::write(fd, data, n);
}

int TPosixFileStore::SyncFile(int fd) { return ::fsync(fd); }

int TPosixFileStore::RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int TPosixFileStore::SyncFolder(int fd) { return ::fsync(fd); }

bool TPosixFileStore::WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int TPosixFileStore::CreateTemporary(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool TPosixFileStore::SyncParent(const std::string& path) {
  const int fd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot flush a folder; the rename is then as durable as they allow.
  const bool ok = SyncFolder(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

void TPosixFileStore::RemoveStaleTemporaries(const std::string& path) {
  DIR* dir = ::opendir(ParentOf(path).c_str());
  if (!dir) return;
  const std::string name = NameOf(path);
  const std::string folder = ParentOf(path);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = TemporaryOwner(entry->d_name, name);
    // Only plain files of processes that no longer run: a save in progress in another copy
    // of the program keeps its file.
    if (owner == 0 || owner == ::getpid() || !ProcessGone(owner)) continue;
    const std::string stale = folder + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
  ::closedir(dir);
}

bool TPosixFileStore::WriteDurably(const std::string& path, std::span<const std::uint8_t> bytes) {
  // A save killed between creating its temporary and renaming it leaves the temporary
  // behind, possibly as large as the file; the next save of the same file clears it away.
  RemoveStaleTemporaries(path);
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) return false;
  // A replaced file keeps its permissions.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, bytes) && SyncFile(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || RenameFile(temporary, path) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return SyncParent(path);
}

bool TPosixFileStore::ReadAll(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes;
  std::vector<std::uint8_t> bytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (ok) out = std::move(bytes);
  return ok;
}

bool TPosixFileStore::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace vt
