/*
 * Tests the recent-files list: newest first, capped at eight entries, a re-added path moved to the
 * front instead of repeated, and an empty path ignored. Each change is written to the settings
 * store, so a new TRecentFiles over the same store reads back the same list.
 */
#include "document/recent_files.h"

#include <gtest/gtest.h>

#include "brush/memory_settings_store.h"

namespace vt {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFiles, NewestFirstAtMostEightAndAReopenedFileMovesUp) {
  TMemorySettingsStore settings;
  TRecentFiles recent(settings);
  EXPECT_TRUE(recent.Paths().empty());
  // Ten adds into eight slots push out 1.wpb and 2.wpb, the oldest two.
  for (int i = 1; i <= 10; ++i) recent.Add("/p/" + std::to_string(i) + ".wpb");
  EXPECT_EQ(recent.Paths(), (Paths{"/p/10.wpb", "/p/9.wpb", "/p/8.wpb", "/p/7.wpb", "/p/6.wpb", "/p/5.wpb",
                                   "/p/4.wpb", "/p/3.wpb"}));
  recent.Add("/p/5.wpb");
  // An empty path is expected to change nothing.
  recent.Add("");
  EXPECT_EQ(recent.Paths(), (Paths{"/p/5.wpb", "/p/10.wpb", "/p/9.wpb", "/p/8.wpb", "/p/7.wpb", "/p/6.wpb",
                                   "/p/4.wpb", "/p/3.wpb"}));
  // The order survives a restart through the settings store.
  EXPECT_EQ(TRecentFiles(settings).Paths(), recent.Paths());
}

TEST(RecentFiles, RemovedAndClearedEntriesStayGoneAfterARestart) {
  TMemorySettingsStore settings;
  {
    TRecentFiles recent(settings);
    for (const char* p : {"/a.png", "/b.ora", "/c.wpb"}) recent.Add(p);
    recent.Remove("/b.ora");
    // Removing a path that is not listed is a no-op.
    recent.Remove("/not/listed");
    EXPECT_EQ(recent.Paths(), (Paths{"/c.wpb", "/a.png"}));
  }
  TRecentFiles again(settings);
  EXPECT_EQ(again.Paths(), (Paths{"/c.wpb", "/a.png"}));
  again.Clear();
  EXPECT_TRUE(TRecentFiles(settings).Paths().empty());
}

TEST(RecentFiles, StoredGapsAndRepeatsAreDropped) {
  TMemorySettingsStore settings;
  // Entries are stored as File<n> values under the Recent key. The expected list keeps File3
  // despite the gap at File2, and leaves out File4, which repeats File1, and File9.
  const std::string key = std::string(kSettingsRootKey) + "\\Recent";
  settings.WriteString(key, "File1", "/x.wpb");
  settings.WriteString(key, "File3", "/y.wpb");
  settings.WriteString(key, "File4", "/x.wpb");
  settings.WriteString(key, "File9", "/beyond.wpb");
  EXPECT_EQ(TRecentFiles(settings).Paths(), (Paths{"/x.wpb", "/y.wpb"}));
}

}  // namespace
}  // namespace vt
