// The crash harness's child: draws the workload of a seed event by event through the
// journal the program uses, and after each event the journal has taken prints the
// history's length. It runs until it is killed (or the workload ends).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/journal.h"
#include "platform/posix_journal_folder.h"
#include "tests/support/journal_workload.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string folderPath = argv[1];
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int events = std::atoi(argv[3]);
  vt::TPosixJournalFolder folder(folderPath);
  vt::TDrawDocument doc;
  vt::TJournal journal(folder, "doc-" + std::to_string(seed));
  for (int i = 0; i < events; ++i) {
    vt::test::JournalWorkloadEvent(doc, seed, i);
    // Every third drawing is a paper whose pixels came from outside its events: its
    // journal starts from a snapshot.
    if (i == 0 && seed % 3 == 0) doc.Paper.SetExportBlocked(true);
    if (!journal.CatchUp(doc, static_cast<std::uint32_t>(i))) return 3;
    std::printf("%d\n", doc.StrokeStreams[0].Stream().Size());
    std::fflush(stdout);
  }
  return 0;
}
