// Event files in the program: export from the File menu, import through the playback
// options, the replay in the update pass with its wait, stop and captions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

#include "document/event_file.h"
#include "tests/support/sample_drawing.h"
#include "tests/ui/ui_fixture.h"
#include "ui/file_commands.h"
#include "ui/form_event_mul.h"
#include "ui/pen_window2.h"

namespace vt {
namespace {

using test::TRecord;

// Reads a whole file into bytes; a file that cannot be opened, such as one never written, gives an
// empty vector.
std::vector<std::uint8_t> ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return {a.begin(), a.end()};
}

// An open failure fails the test, but ASSERT returns only from this helper, so the caller carries
// on.
void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The composite's colour pixels as an image, for comparing with a written picture.
QImage CompositeOf(TDrawWindow& w) {
  // An opaque alpha byte is ORed into each pixel, so equality with pictures converted to
  // Format_RGB32 depends on colour alone.
  QImage out(w.Paper().Width(), w.Paper().Height(), QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, 0xFF000000u | w.Paper().Composite.PixelAt(x, y));
  return out;
}

// Every file dialog the program opens goes through the hook set here, so tests choose files by
// setting dialogAnswer and then check which dialog kinds were asked for.
class ReplayTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    main->SetFileDialogHook([this](TFileDialogKind kind, const QString&, const QString& name) {
      dialogs.push_back(kind);
      presetNames << name;
      return dialogAnswer;
    });
  }

  // A recorded drawing written as an event file: every brush kind, fills, layers.
  QString SampleFile(int width, int height, int strokes) {
    TDrawDocument doc;
    test::RecordSampleDrawing(doc, width, height, strokes);
    std::vector<std::uint8_t> bytes;
    // Export adds the two 0xFF end-marker bytes after the records, which is why histories are
    // later compared with the file minus two bytes.
    EXPECT_TRUE(ExportEventStream(doc.StrokeStreams[0], bytes));
    // Every call writes the same name, so a second sample in one test replaces the first.
    const QString path = dir.filePath("sample.wpe");
    WriteBytes(path, bytes);
    return path;
  }

  TFormEventMul* Options() { return main->findChild<TFormEventMul*>("FormEventMul"); }

  // Answers the playback options: actual size, or scaled with the list's item.
  void AnswerOptions(int factorItem, bool ok = true) {
    TFormEventMul* d = Options();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    // A negative item leaves the radio group alone, and the reopening test shows it starts at
    // actual size; otherwise the scaled button is clicked first because the factor list stays
    // disabled until it is checked.
    if (factorItem >= 0) {
      d->findChild<QRadioButton*>("RadioGroup1Item1")->click();
      d->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(factorItem);
    }
    QTest::mouseClick(d->findChild<QPushButton*>(ok ? "ButtonOK" : "ButtonCancel"), Qt::LeftButton);
  }

  // Imports a file at actual size with "EventWait" on, as a person with the wait switched
  // on does; the replay waits for the first pass. The window replaying it, or null.
  TDrawWindow* ImportWaited(const QString& file) {
    // With the wait on, replay steps follow the fixture's clock: a pass applies a step only once 8
    // ms have passed, as the stop test shows.
    main->SetEventWait(true);
    main->Files().AskImportEvents(file);
    AnswerOptions(-1);
    return main->ActiveDrawWindow();
  }

  // Runs update passes, stepping the clock, until the active window's replay ends.
  void ReplayToEnd(std::uint32_t msPerPass = 1, int maxPasses = 200000) {
    TDrawWindow* w = main->ActiveDrawWindow();
    ASSERT_NE(w, nullptr);
    // The clock advances before each pass so that waited replays make progress; the pass limit
    // stops a replay that never ends from hanging, and the assertion below then fails the test.
    for (int i = 0; i < maxPasses && w->Document().Playing; ++i) {
      clock.Advance(msPerPass);
      main->UpdatePass();
    }
    ASSERT_FALSE(w->Document().Playing);
  }

  // Picks the text in the program's current language, decoded from UTF-8 for comparison with
  // titles and messages.
  QString Text(const TUiText& t) const { return QString::fromUtf8(t.In(main->Language())); }

  QTemporaryDir dir;
  QString dialogAnswer;
  std::vector<TFileDialogKind> dialogs;
  QStringList presetNames;
};

TEST_F(ReplayTest, ImportAtScaleTwoPaintsWhatTheCommandLineRendersAndEndsAsAnOrdinaryDocument) {
  const QString file = SampleFile(90, 70, 10);
  dialogAnswer = file;
  main->findChild<QAction*>("EventImportItem")->trigger();
  // Item 1 of the factor list is 2.0, so the 90 x 70 paper becomes 180 x 140.
  AnswerOptions(1);  // "2.0"
  TDrawWindow* w = main->ActiveDrawWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Document().Playing);
  EXPECT_EQ(w->Paper().Width(), 180);  // the new-paper event ran at once, scaled
  EXPECT_EQ(w->Paper().Height(), 140);
  main->UpdateMenuItems();
  // While playing, only stopping is offered; saving and exporting a half-replayed history are not.
  EXPECT_TRUE(main->findChild<QAction*>("EventStopItem")->isEnabled());
  EXPECT_FALSE(main->findChild<QAction*>("FileSaveItem")->isEnabled());
  EXPECT_FALSE(main->findChild<QAction*>("EventExportItem")->isEnabled());
  ReplayToEnd();

  const QString rendered = dir.filePath("cli.bmp");
  QProcess cli;
  // The command-line renderer draws the same file at scale 2; its bitmap must match the replayed
  // composite in every pixel.
  cli.start(VT_CLI, {"render", file, rendered, "--scale", "2"});
  ASSERT_TRUE(cli.waitForFinished(60000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const QImage expected = QImage(rendered).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(expected.size(), QSize(180, 140));
  const QImage shown = CompositeOf(*w);
  int differing = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 180; ++x) differing += expected.pixel(x, y) != shown.pixel(x, y);
  EXPECT_EQ(differing, 0);

  // The finished text sits between " : " separators, and the title ends with a time in [ms].
  EXPECT_TRUE(w->windowTitle().contains(" : <" + Text(txt::ReplayFinished) + " : ")) << w->windowTitle().toStdString();
  EXPECT_TRUE(w->windowTitle().endsWith("[ms]>"));
  main->UpdateMenuItems();
  EXPECT_FALSE(main->findChild<QAction*>("EventStopItem")->isEnabled());
  EXPECT_TRUE(main->findChild<QAction*>("FileSaveItem")->isEnabled());
  EXPECT_FALSE(main->UpdateTimer()->isActive());  // nothing left to do
  // The history is the replayed records without the end marker; drawing continues it.
  const std::vector<std::uint8_t> original = ReadBytes(file);
  const TMyMemory& history = w->Document().StrokeStreams[0].Stream();
  // The kept history equals the file without its two end-marker bytes, byte for byte.
  ASSERT_EQ(static_cast<std::size_t>(history.Size()), original.size() - 2);
  EXPECT_TRUE(std::equal(history.Memory(), history.Memory() + history.Size(), original.begin()));
}

TEST_F(ReplayTest, TheOptionsReopenAtActualSizeWithTwoPreselectedInTheDisabledListAndCancelOpensNothing) {
  const QString file = SampleFile(40, 30, 2);
  // Two rounds check that the form resets: round one leaves item 3 chosen, yet round two again
  // opens at actual size showing 2.0.
  for (int round = 0; round < 2; ++round) {
    main->Files().AskImportEvents(file);
    TFormEventMul* d = Options();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), Text(txt::EventMulCaption));
    auto* list = d->findChild<QComboBox*>("ComboBox1");
    EXPECT_TRUE(d->findChild<QRadioButton*>("RadioGroup1Item0")->isChecked());
    EXPECT_EQ(list->currentText(), "2.0");
    EXPECT_FALSE(list->isEnabled());
    d->findChild<QRadioButton*>("RadioGroup1Item1")->click();
    EXPECT_TRUE(list->isEnabled());
    list->setCurrentIndex(3);
    // Scale follows the radio group: item 3 gives 4.0 while scaled, and actual size gives 1.0
    // without changing the list.
    EXPECT_FLOAT_EQ(d->Scale(), 4.0f);
    d->findChild<QRadioButton*>("RadioGroup1Item0")->click();
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FLOAT_EQ(d->Scale(), 1.0f);
    d->findChild<QRadioButton*>("RadioGroup1Item1")->click();
    // Round one presses OK scaled with item 3 still chosen, importing at 4.0; round two cancels.
    QTest::mouseClick(d->findChild<QPushButton*>(round == 0 ? "ButtonOK" : "ButtonCancel"), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
  }
  // The first round imported at 4.0; the cancelled one opened nothing.
  ASSERT_EQ(main->DrawWindows().size(), 1);
  // 40 x 4.0 = 160 pixels wide, from the first round alone.
  EXPECT_EQ(main->DrawWindows()[0]->Paper().Width(), 160);
}

TEST_F(ReplayTest, TheStatusBarShowsTheReplaysProgressUntilItEnds) {
  const QString file = SampleFile(60, 50, 6);
  TDrawWindow* w = ImportWaited(file);
  ASSERT_NE(w, nullptr);
  QProgressBar* bar = main->ProgressBar();
  ASSERT_TRUE(bar->isVisible());
  int last = bar->value();
  // Stops once the bar reaches half or the replay ends; each pass must leave the bar at or above
  // its previous value.
  for (int i = 0; i < 100000 && w->Document().Playing && bar->value() < 50; ++i) {
    clock.Advance(8);
    main->UpdatePass();
    EXPECT_GE(bar->value(), last);
    last = bar->value();
  }
  EXPECT_GE(last, 50);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->text().startsWith(Text(txt::ProgressReplaying))) << bar->text().toStdString();
  ReplayToEnd(8);
  // The bar is hidden again once the replay has ended.
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(ReplayTest, StopFinishesTheStrokeInReplayThenCutsTheHistoryAtItsEnd) {
  const QString file = SampleFile(60, 50, 6);
  TDrawWindow* w = ImportWaited(file);
  ASSERT_NE(w, nullptr);
  TEventPacket& stream = w->Document().StrokeStreams[0];
  // With the wait on, a pass before 8 ms have passed applies nothing, and the timer is
  // set for when the next step is due rather than spinning.
  const std::int32_t at = stream.Stream().ReadPosition();
  // 3 ms is short of the 8 ms step, so the pass applies nothing and sets the timer for the
  // remaining 8 - 3 = 5 ms.
  clock.Advance(3);
  main->UpdatePass();
  EXPECT_EQ(stream.Stream().ReadPosition(), at);
  EXPECT_EQ(main->UpdateTimer()->interval(), 5);
  // Step on until a stroke is half replayed.
  for (int i = 0; i < 10000 && !stream.InStroke(); ++i) {
    clock.Advance(8);
    main->UpdatePass();
  }
  for (int i = 0; i < 3; ++i) {
    clock.Advance(8);
    main->UpdatePass();
  }
  ASSERT_TRUE(stream.InStroke());
  main->UpdateMenuItems();
  // Stopping does not cut at once; the following passes finish the stroke in progress before the
  // replay ends.
  main->findChild<QAction*>("EventStopItem")->trigger();
  ReplayToEnd(8);

  const std::vector<std::uint8_t> original = ReadBytes(file);
  const TMyMemory& history = stream.Stream();
  // The history is a prefix of the file and shorter than the whole file minus its end marker.
  ASSERT_LT(static_cast<std::size_t>(history.Size()), original.size() - 2);
  EXPECT_TRUE(std::equal(history.Memory(), history.Memory() + history.Size(), original.begin()));
  // The history ends on a whole record: the stroke under way was finished first.
  const std::vector<TRecord> records = test::Records(stream);
  std::size_t length = 0;
  std::int32_t count = 0;
  // Putting the end marker back lets ValidateEvents check that the history ends on a record
  // boundary.
  std::vector<std::uint8_t> cut(history.Memory(), history.Memory() + history.Size());
  cut.push_back(0xFF);
  cut.push_back(0xFF);
  EXPECT_TRUE(TEventPacket::ValidateEvents(cut.data(), cut.size(), length, count));
  ASSERT_FALSE(records.empty());
  EXPECT_LE(records.back().code, 4);
  // A stopped replay shows the plain caption and the stopped text in angle brackets, with no
  // timing.
  EXPECT_EQ(w->windowTitle(), QString::fromStdString(w->Paper().CaptionText()) + " <" +
                                  Text(txt::ReplayStopped) + ">");
  EXPECT_FALSE(main->UpdateTimer()->isActive());
  // The stopped document is an ordinary one: a new stroke follows the cut.
  const std::int32_t before = history.Size();
  // Drawing after the stop appends to the same history, so its size grows.
  Mouse(QEvent::MouseButtonPress, Client(10, 10), Qt::LeftButton);
  for (int x = 11; x <= 40; ++x) Mouse(QEvent::MouseMove, Client(x, 10), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(40, 10), Qt::LeftButton, Qt::NoButton);
  EXPECT_GT(history.Size(), before);
}

TEST_F(ReplayTest, ExportFromADrawnDocumentAndImportGiveTheSamePixels) {
  TDrawWindow* drawn = OpenPaper(120, 80);
  // The export's preset name comes from this file name with the folder dropped and the extension
  // replaced: picture.wpb gives picture.wpe.
  drawn->Paper().FileName = "/tmp/somewhere/picture.wpb";
  for (int y : {20, 45, 60}) {
    Mouse(QEvent::MouseButtonPress, Client(10, y), Qt::LeftButton);
    // Moves every 2 pixels from 11 to 99 with y drifting down by x / 10, so each stroke slopes.
    for (int x = 11; x <= 100; x += 2) Mouse(QEvent::MouseMove, Client(x, y + x / 10), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Client(100, y + 10), Qt::LeftButton, Qt::NoButton);
  }
  const QImage expected = CompositeOf(*drawn);
  const TMyMemory& history = drawn->Document().StrokeStreams[0].Stream();
  const std::vector<std::uint8_t> before(history.Memory(), history.Memory() + history.Size());

  dialogAnswer = dir.filePath("out.wpe");
  main->UpdateMenuItems();
  ASSERT_TRUE(main->findChild<QAction*>("EventExportItem")->isEnabled());
  main->findChild<QAction*>("EventExportItem")->trigger();
  ASSERT_EQ(dialogs.back(), TFileDialogKind::SaveEvents);
  EXPECT_EQ(presetNames.back(), "picture.wpe");
  EXPECT_EQ(messages.back(), Text(txt::EventsExported));
  std::vector<std::uint8_t> written = ReadBytes(dialogAnswer);
  std::vector<std::uint8_t> withEnd = before;
  withEnd.push_back(0xFF);
  withEnd.push_back(0xFF);
  // The exported file is the history followed by the two 0xFF end-marker bytes.
  EXPECT_EQ(written, withEnd);
  // The history goes on without the end marker.
  EXPECT_EQ(std::vector<std::uint8_t>(history.Memory(), history.Memory() + history.Size()), before);

  // Importing at actual size opens a second window, whose replayed composite must equal the drawn
  // one.
  main->Files().AskImportEvents(dialogAnswer);
  AnswerOptions(-1);
  ReplayToEnd();
  TDrawWindow* replayed = main->ActiveDrawWindow();
  ASSERT_NE(replayed, drawn);
  EXPECT_EQ(CompositeOf(*replayed), expected);
}

TEST_F(ReplayTest, RefusedFilesSayWhyInTheCurrentLanguageAndOpenNothing) {
  // English is set so that the refusal texts match the literal strings.
  main->SetLanguage(TLanguage::English);
  TEventPacket layerFirst;
  // A layer record with no new paper before it; with the end marker written, the import refuses
  // it.
  layerFirst.RecordLayerNew(0);
  layerFirst.WriteEnd();
  TDrawDocument doc;
  test::RecordSampleDrawing(doc, 40, 30, 3);
  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(ExportEventStream(doc.StrokeStreams[0], whole));
  // Cut inside the first stroke record (the sample's strokes follow its layer records).
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const std::vector<std::uint8_t> layerBytes(layerFirst.Stream().Memory(),
                                             layerFirst.Stream().Memory() + layerFirst.Stream().Size());
  for (const Case& c : {Case{"layer.wpe", layerBytes, "Aborted, because of dangerous data!"},
                        Case{"cut.wpe", cut, "Aborted, because of dangerous data!"},
                        Case{"empty.wpe", {}, "Aborted, because of dangerous data!"},
                        Case{"missing.wpe", {}, "Can not find file!"}}) {
    const QString path = dir.filePath(c.name);
    // The missing case is never written, so the import meets a path that does not exist.
    if (std::string(c.name) != "missing.wpe") WriteBytes(path, c.bytes);
    messages.clear();
    main->Files().AskImportEvents(path);
    AnswerOptions(-1);
    // Each case must raise exactly one message and open no window.
    EXPECT_EQ(messages, QStringList{c.message}) << c.name;
    EXPECT_TRUE(main->DrawWindows().isEmpty()) << c.name;
  }
  EXPECT_FALSE(main->UpdateTimer()->isActive());
}

TEST_F(ReplayTest, ThePenWindowShowsTheReplayedBrushWithoutChangingTheProgramsBrush) {
  TDrawDocument doc;
  TEventArgs a;
  a.w = 80;
  a.h = 60;
  // The new-paper command runs first so the recorded stroke has an 80 x 60 paper.
  doc.Paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::PaperNew, a);
  TStroke water;
  test::SetSampleBrush(water, TBrushKind::Watercolor, 0x2080E0, 12.0f, 0);
  test::DrawRecordedStroke(doc.Paper, doc.StrokeStreams[0], water, test::Wave(10, 30, 50, 5));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ExportEventStream(doc.StrokeStreams[0], bytes));
  const QString path = dir.filePath("water.wpe");
  WriteBytes(path, bytes);

  const std::uint32_t colour = main->Brush().Colour();
  const TBrushKind kind = main->Brush().Kind();
  auto* pen = main->findChild<TPenWindow2*>();
  ASSERT_NE(pen, nullptr);
  ASSERT_NE(ImportWaited(path), nullptr);
  clock.Advance(8);
  // After one 8 ms step the pen window's title names the replayed brush kind, while the program's
  // own brush keeps its colour and kind.
  main->UpdatePass();  // the stroke's first record
  const QString waterName = QString::fromUtf8(txt::PenKindNames[static_cast<int>(TBrushKind::Watercolor)].In(main->Language()));
  EXPECT_TRUE(pen->windowTitle().contains(waterName)) << pen->windowTitle().toStdString();
  EXPECT_EQ(main->Brush().Colour(), colour);
  EXPECT_EQ(main->Brush().Kind(), kind);
  ReplayToEnd(8);
  EXPECT_FALSE(pen->windowTitle().contains(waterName));
}

TEST_F(ReplayTest, AReplayingWindowCanBeClosedAndOnlyTheActiveWindowKeepsTheLoopRunning) {
  const QString file = SampleFile(200, 150, 40);
  main->Files().AskImportEvents(file);
  AnswerOptions(-1);
  TDrawWindow* replaying = main->ActiveDrawWindow();
  ASSERT_TRUE(replaying->Document().Playing);
  // With the wait off, a replaying active window makes the timer run at interval 0, one pass after
  // another.
  main->ChooseSchedule();
  EXPECT_TRUE(main->UpdateTimer()->isActive());
  EXPECT_EQ(main->UpdateTimer()->interval(), 0);
  // Another document in front: the replay waits and nothing spins.
  OpenPaper(50, 50);
  // With another document in front, the replay pauses and the timer stops.
  main->ChooseSchedule();
  EXPECT_FALSE(main->UpdateTimer()->isActive());
  EXPECT_TRUE(replaying->Document().Playing);
  main->DocumentArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(replaying->parentWidget()));
  main->ChooseSchedule();
  EXPECT_TRUE(main->UpdateTimer()->isActive());
  main->UpdatePass();
  answer = true;
  main->CloseDrawWindow(replaying);
  // Two rounds of event processing let the close complete before the windows are counted.
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(main->DrawWindows().size(), 1);
  main->ChooseSchedule();
  // The remaining document is not replaying, so the timer stays off.
  EXPECT_FALSE(main->UpdateTimer()->isActive());
}

TEST_F(ReplayTest, EventWaitIsACheckedMenuItemKeptInTheSettings) {
  QAction* wait = main->findChild<QAction*>("EventWaitItem");
  ASSERT_NE(wait, nullptr);
  EXPECT_FALSE(wait->isChecked());
  wait->trigger();
  EXPECT_TRUE(main->EventWait());
  EXPECT_TRUE(wait->isChecked());
  main->close();
  // Destroying the main window stores the setting; a new main window on the same settings and
  // clock reads it back and checks its menu item.
  main.reset();
  EXPECT_TRUE(settings.ReadBool(kSettingsRootKey, "EventWait", false));
  TVTMain again(settings, &clock);
  EXPECT_TRUE(again.EventWait());
  EXPECT_TRUE(again.findChild<QAction*>("EventWaitItem")->isChecked());
}

TEST_F(ReplayTest, ExportIsOfferedOnlyForAHistoryThatCanBeImportedAgain) {
  TDrawWindow* w = OpenPaper(40, 40);
  main->UpdateMenuItems();
  QAction* item = main->findChild<QAction*>("EventExportItem");
  EXPECT_TRUE(item->isEnabled());
  // ExportBlocked and Playing each turn the export item off on their own; both are cleared before
  // exporting.
  w->Paper().ExportBlocked = true;
  main->UpdateMenuItems();
  EXPECT_FALSE(item->isEnabled());
  w->Paper().ExportBlocked = false;
  w->Document().Playing = true;
  main->UpdateMenuItems();
  EXPECT_FALSE(item->isEnabled());
  w->Document().Playing = false;
  // A history holding only the new paper exports as its 6 bytes and the end marker.
  dialogAnswer = dir.filePath("only-paper.wpe");
  main->UpdateMenuItems();
  item->trigger();
  EXPECT_EQ(ReadBytes(dialogAnswer).size(), 8u);
}

}  // namespace
}  // namespace vt
