/*
 * Keeps the recent-files list in memory and mirrors it to eight settings entries. The constructor
 * reads them once, and each change rewrites every entry, writing empty strings past the list's end
 * so names from a longer list do not come back on the next read.
 */
#include "document/recent_files.h"

#include <algorithm>

namespace vt {

namespace {

const std::string kRecentKey = std::string(kSettingsRootKey) + "\\Recent";

// Entry names count from 1, so index 0 is File1.
std::string EntryName(std::size_t i) { return "File" + std::to_string(i + 1); }

}  // namespace

TRecentFiles::TRecentFiles(TSettingsStore& settings) : settings_(settings) {
  for (std::size_t i = 0; i < MaxCount; ++i) {
    const std::string path = settings_.ReadString(kRecentKey, EntryName(i), "");
    if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
    paths_.push_back(path);
  }
}

void TRecentFiles::Add(const std::string& path) {
  // A path longer than kMaxStringBytes is refused before the list or the store is touched.
  if (path.empty() || path.size() > TSettingsStore::kMaxStringBytes) return;
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > MaxCount) paths_.resize(MaxCount);
  Store();
}

void TRecentFiles::Remove(const std::string& path) {
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  Store();
}

void TRecentFiles::Clear() {
  paths_.clear();
  Store();
}

void TRecentFiles::Store() {
  for (std::size_t i = 0; i < MaxCount; ++i)
    settings_.WriteString(kRecentKey, EntryName(i), i < paths_.size() ? paths_[i] : std::string());
}

}  // namespace vt
