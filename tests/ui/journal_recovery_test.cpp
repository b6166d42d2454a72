// The journals in the program: a document drawn in a program that dies comes back at the
// next start; a journal that cannot be written is told once and drawing goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/ui/ui_fixture.h"

namespace vt {
namespace {

class JournalRecoveryTest : public test::TMainFixture {
 protected:
  void Stroke(int y) {
    Mouse(QEvent::MouseButtonPress, Client(10, y), Qt::LeftButton);
    for (int x = 11; x <= 90; x += 2) Mouse(QEvent::MouseMove, Client(x, y + x / 8), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Client(90, y + 11), Qt::LeftButton, Qt::NoButton);
  }

  // The journal folder as a crash leaves it: copied aside while the program runs, put
  // back once it has ended normally (which removes its journals).
  void KeepJournals(QTemporaryDir& aside) {
    const QDir folder(TVTMain::JournalFolder());
    for (const QString& f : folder.entryList(QDir::Files)) QFile::copy(folder.filePath(f), aside.filePath(f));
  }
  void PutBack(QTemporaryDir& aside) {
    const QDir from(aside.path());
    for (const QString& f : from.entryList(QDir::Files))
      QFile::copy(from.filePath(f), TVTMain::JournalFolder() + "/" + f);
  }
  void Restart() {
    main->close();
    main.reset();
    QApplication::processEvents();
    messages.clear();
    SetUp();
  }
  std::vector<std::uint8_t> History(TDrawWindow& w) {
    const TMyMemory& m = w.Document().StrokeStreams[0].Stream();
    return {m.Memory(), m.Memory() + m.Size()};
  }
  std::vector<std::uint32_t> Picture(TDrawWindow& w) { return test::Pixels(w.Paper().Composite); }
};

TEST_F(JournalRecoveryTest, ADocumentOfAProgramThatDiedComesBackWithEveryFinishedStroke) {
  main->SetLanguage(TLanguage::English);
  TDrawWindow* w = OpenPaper(120, 90);
  Stroke(20);
  Stroke(50);
  const auto history = History(*w);
  const auto picture = Picture(*w);
  QTemporaryDir aside;
  KeepJournals(aside);
  Restart();
  EXPECT_TRUE(QDir(TVTMain::JournalFolder()).entryList(QDir::Files).isEmpty());  // a normal end leaves none
  PutBack(aside);

  main->StartUp({});
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("The program did not end normally last time.")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("(untitled)"));
  ASSERT_EQ(main->DrawWindows().size(), 1);
  TDrawWindow* back = main->DrawWindows()[0];
  EXPECT_EQ(History(*back), history);
  EXPECT_EQ(Picture(*back), picture);
  // The recovered document journals on: the old journal went, a new one holds it.
  const QStringList files = QDir(TVTMain::JournalFolder()).entryList({"*.wpj"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_FALSE(QFile::exists(aside.filePath(files[0])));
}

TEST_F(JournalRecoveryTest, DecliningTheRecoveryRemovesTheJournals) {
  OpenPaper(60, 40);
  Stroke(10);
  QTemporaryDir aside;
  KeepJournals(aside);
  Restart();
  PutBack(aside);
  answer = false;
  main->StartUp({});
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(main->DrawWindows().isEmpty());
  EXPECT_TRUE(QDir(TVTMain::JournalFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(JournalRecoveryTest, AJournalThatCannotBeWrittenIsToldOnceAndDrawingGoesOn) {
  main->SetLanguage(TLanguage::English);
  // The journal folder's place is taken by a file: nothing can be written in it.
  const QString folder = TVTMain::JournalFolder();
  QDir(folder).removeRecursively();
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  TDrawWindow* w = OpenPaper(80, 60);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("The recovery record cannot be written"));
  Stroke(10);
  Stroke(30);
  EXPECT_EQ(messages.size(), 1);  // once
  EXPECT_GT(History(*w).size(), 100u);  // the strokes were drawn and recorded
  // Writing works again: after the retry interval the journal holds the whole history.
  QFile::remove(folder);
  QDir().mkpath(folder);
  clock.Advance(TJournal::RetryMs);
  Stroke(45);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(QDir(folder).entryList({"*.wpj"}, QDir::Files).size(), 1);
}

}  // namespace
}  // namespace vt
