#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "document/journal.h"
#include "platform/posix_file_store.h"

namespace vt {

// Journals in a folder of a POSIX file system. Each open journal holds an exclusive
// advisory lock (flock), so a second running copy never writes or recovers a journal of
// the first. Writes go straight to the operating system; the flush to the disk runs on a
// thread of the file's own, at most once a second, so painting never waits for the disk.
class TPosixJournalFolder : public TJournalFolder {
 public:
  explicit TPosixJournalFolder(std::string folder);

  std::unique_ptr<TJournalFile> Create(const std::string& name) override;
  std::vector<std::string> Orphans() override;
  bool ReadAll(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& out) override;
  bool WriteDurably(const std::string& name, std::span<const std::uint8_t> bytes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& name) override;
  bool Exists(const std::string& name) override;

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  TPosixFileStore store_;
};

}  // namespace vt
