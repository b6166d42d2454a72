#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "brush/settings_store.h"

namespace vt {

// The files last opened or saved, newest first, at most MaxCount of them, kept in the
// settings store as File1..File8 under the program's "Recent" key.
class TRecentFiles {
 public:
  static constexpr std::size_t MaxCount = 8;

  // Reads the list; empty, repeated and overlong entries are dropped.
  explicit TRecentFiles(TSettingsStore& settings);

  const std::vector<std::string>& Paths() const { return paths_; }
  // Puts the path first; an entry already listed moves up, and the oldest beyond eight
  // leaves. Stored at once.
  void Add(const std::string& path);
  // A file found missing when chosen leaves the list.
  void Remove(const std::string& path);
  void Clear();

 private:
  void Store();

  TSettingsStore& settings_;
  std::vector<std::string> paths_;
};

}  // namespace vt
