// PNG and OpenRaster through the File menu, the recent-files list, and long file work
// off the window's thread.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "document/native_file.h"
#include "document/recent_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/background_work.h"
#include "ui/draw_window.h"
#include "ui/file_commands.h"

namespace vt {
namespace {

// Replaces the file dialog with a hook that records each dialog kind and preset name, then answers
// with answerPath; set answerPath before each trigger.
class FileFormatsTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    test::TMainFixture::SetUp();
    main->SetFileDialogHook([this](TFileDialogKind kind, const QString&, const QString& name) {
      dialogs.push_back(kind);
      presets << name;
      return answerPath;
    });
  }
  // Menu states are refreshed first, so an item that is disabled in the current state fails the
  // test instead of being triggered.
  void Trigger(const char* name) {
    main->UpdateMenuItems();
    QAction* item = main->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isEnabled()) << name;
    item->trigger();
  }
  // Emitting aboutToShow makes the menu rebuild its entries, and only actions named RecentItem…
  // count, leaving out other actions such as the clear item.
  QStringList RecentItems() {
    QMenu* menu = main->findChild<QMenu*>("RecentMenu");
    EXPECT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
      if (a->objectName().startsWith("RecentItem")) texts << a->text();
    return texts;
  }
  QString Text(const TUiText& t) const { return QString::fromUtf8(t.In(main->Language())); }
  int Windows() const { return static_cast<int>(main->DocumentArea()->subWindowList().size()); }

  QTemporaryDir dir;
  QString answerPath;
  std::vector<TFileDialogKind> dialogs;
  QStringList presets;
};

// A native file of three layers: strokes on the bottom, strokes in add mode at half
// opacity, hidden, and noise on top, which codes as literals and takes the decoder longest.
std::vector<std::uint8_t> LayeredNativeFile(std::int32_t width, std::int32_t height) {
  // The document's own paper and first stream hold both the pixels and the history that
  // EncodeNative writes.
  TDrawDocument doc;
  doc.Paper.SetDeferDisplay(true);
  TEventArgs a;
  a.w = width;
  a.h = height;
  // PaperNew is recorded first, then two LayerNew events give layers 1 and 2 above layer 0.
  doc.Paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::PaperNew, a);
  for (int layer = 1; layer <= 2; ++layer) {
    a = {};
    a.layer = static_cast<std::uint8_t>(layer - 1);
    doc.Paper.Command(doc.StrokeStreams[0], doc.StrokeEngines[0], TEventKind::LayerNew, a);
  }
  for (int layer = 0; layer <= 1; ++layer) {
    TStroke brush;
    brush.SetKind(TBrushKind::Pen);
    brush.SetLayer(layer);
    brush.SetWIDTH(12.0f);
    brush.SetColour(layer == 0 ? 0x2050A0u : 0x603010u);
    // Strokes are drawn on layers 0 and 1, 40 pixels apart vertically, so each layer holds
    // recorded history and distinct pixels.
    test::DrawRecordedStroke(doc.Paper, doc.StrokeStreams[0], brush,
                             test::Wave(20, height / 3 + layer * 40, width / 4 - 10, 4));
  }
  TLayerMng& layers = *doc.Paper.LayerManager;
  layers.SetMode(1, 1);
  layers.SetOpacity(1, 128);
  layers.SetVisible(1, false);
  TPX noise;
  noise.SetSize(width, height);
  // A fixed seed makes the noise, and so the encoded bytes, the same on every run; each pixel is
  // opaque with a random colour.
  std::mt19937 rng(5);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) noise.Row(y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
  layers.LoadLayerFromImage(2, noise);
  layers.SetOpacity(2, 40);
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(EncodeNative(doc.Paper, doc.StrokeStreams[0], bytes));
  return bytes;
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Encodes the document again, so two documents can be compared byte for byte on everything the
// file stores.
std::vector<std::uint8_t> Saved(TDrawDocument& doc) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(EncodeNative(doc.Paper, doc.StrokeStreams[0], bytes));
  return bytes;
}

TEST_F(FileFormatsTest, ExportedPngAndOpenRasterOpenAgainAsThePicture) {
  TDrawWindow* window = OpenPaper(90, 70);
  TLayerMng& layers = *window->Paper().LayerManager;
  layers.FillRect(0, 10, 10, 30, 20, 0x0080FF);
  layers.AddLayer(1);
  layers.FillRect(1, 20, 5, 40, 40, 0x402010);
  layers.SetOpacity(1, 100);
  layers.AddLayer(2);
  layers.FillRect(2, 0, 30, 90, 10, 0x101010);
  layers.SetVisible(2, false);
  window->Paper().RecompositeAll();
  // A file name is set, so the export dialogs get presets built from it.
  window->Paper().FileName = dir.filePath("drawing.wpb").toStdString();

  answerPath = dir.filePath("out.ora");
  Trigger("ExportOraItem");
  answerPath = dir.filePath("out.png");
  Trigger("ExportPngItem");
  ASSERT_EQ(dialogs, (std::vector<TFileDialogKind>{TFileDialogKind::ExportOra, TFileDialogKind::ExportPng}));
  // The presets keep the base name and swap in the export extension.
  EXPECT_EQ(presets, (QStringList{"drawing.ora", "drawing.png"}));
  EXPECT_EQ(window->Paper().FileName, dir.filePath("drawing.wpb").toStdString());  // an export renames nothing

  for (const char* name : {"out.ora", "out.png"}) {
    SCOPED_TRACE(name);
    const int before = Windows();
    main->OpenByExtension(dir.filePath(name));
    ASSERT_EQ(Windows(), before + 1);
    TDrawWindow* opened = main->ActiveDrawWindow();
    // Pictures opened from exports are expected to have export blocked.
    EXPECT_TRUE(opened->Paper().ExportBlocked);
    EXPECT_EQ(opened->Paper().Width(), 90);
    EXPECT_EQ(test::Pixels(opened->Paper().Composite), test::Pixels(window->Paper().Composite));
  }
  const TLayerMng& back = *main->ActiveDrawWindow()->Paper().LayerManager;
  // The PNG opened last is active, and it carries a single layer.
  EXPECT_EQ(back.TopIndex, 0);  // the PNG: one layer
  main->OpenByExtension(dir.filePath("out.ora"));
  const TLayerMng& ora = *main->ActiveDrawWindow()->Paper().LayerManager;
  ASSERT_EQ(ora.TopIndex, 2);
  // OpenRaster keeps the layer mode, opacity and visibility of each layer.
  EXPECT_EQ(ora.LayerAt(1).Mode, 1);
  EXPECT_EQ(ora.LayerAt(1).Opacity, 100);
  EXPECT_EQ(ora.LayerAt(2).Mode, 2);
  EXPECT_FALSE(ora.LayerAt(2).Visible);
}

TEST_F(FileFormatsTest, ARefusedFileSaysWhyAndOpensNothing) {
  struct Case {
    const char* file;
    const TUiText* reason;
  };
  // The corpus folder comes from a build-time macro, so the test reads the same sample files on
  // every build.
  const QString corpus = QStringLiteral(VT_FUZZ_CORPUS_DIR);
  for (const Case& c : {Case{"ora/bad_path_outside.ora", &txt::OraUnsafePath},
                        Case{"ora/bad_huge_size.ora", &txt::PictureTooLarge},
                        Case{"ora/bad_no_mimetype.ora", &txt::OraNotOpenRaster},
                        Case{"ora/bad_broken_xml.ora", &txt::OraDamaged},
                        Case{"png/bad_huge_dimensions.png", &txt::PictureTooLarge},
                        Case{"png/bad_truncated.png", &txt::ReadFailed}}) {
    SCOPED_TRACE(c.file);
    messages.clear();
    main->OpenByExtension(corpus + "/" + c.file);
    EXPECT_EQ(Windows(), 0);
    ASSERT_FALSE(messages.isEmpty());
    // startsWith is used, so a message may add details after the reason.
    EXPECT_TRUE(messages.back().startsWith(Text(*c.reason))) << messages.back().toStdString();
  }
}

TEST_F(FileFormatsTest, RecentFilesListNewestFirstAndDropAMissingOneWhenChosen) {
  TDrawWindow* window = OpenPaper(40, 30);
  const QString a = dir.filePath("a.wpb"), b = dir.filePath("b.ora"), c = dir.filePath("c.png");
  // Each Save As renames the paper and adds the path to the recent list, so c, saved last, becomes
  // the file name.
  for (const QString& path : {a, b, c}) {
    answerPath = path;
    Trigger("FileSaveAsItem");
  }
  EXPECT_EQ(window->Paper().FileName, c.toStdString());
  main->OpenByExtension(a);  // opened again: first
  // Entries carry "&n " accelerator prefixes, newest first: a was opened last, then c and b from
  // the saves.
  EXPECT_EQ(RecentItems(), (QStringList{"&1 " + a, "&2 " + c, "&3 " + b}));

  // Choosing a file that has gone says so, opens nothing and drops it.
  QFile::remove(b);
  const int before = Windows();
  // RecentItem3 is b, the file just removed.
  main->findChild<QAction*>("RecentItem3")->trigger();
  EXPECT_EQ(Windows(), before);
  EXPECT_TRUE(messages.back().startsWith(Text(txt::FileNotFound)));
  EXPECT_EQ(RecentItems(), (QStringList{"&1 " + a, "&2 " + c}));
  // A present one opens.
  main->findChild<QAction*>("RecentItem2")->trigger();
  EXPECT_EQ(Windows(), before + 1);
  EXPECT_EQ(main->ActiveDrawWindow()->Paper().FileName, c.toStdString());
  // The list lives in the settings store.
  EXPECT_EQ(TRecentFiles(settings).Paths(), (std::vector<std::string>{c.toStdString(), a.toStdString()}));
  main->findChild<QAction*>("RecentClearItem")->trigger();
  EXPECT_TRUE(RecentItems().isEmpty());
}

TEST_F(FileFormatsTest, LongWorkRunsOffTheWindowThreadWhileTimersAndADialogRun) {
  const std::thread::id windowThread = std::this_thread::get_id();
  std::thread::id workThread;
  std::atomic<bool> finished{false};
  bool dialogSeen = false;
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    if (auto* d = main->findChild<QProgressDialog*>("ProgressDialog"); d && d->isVisible()) {
      dialogSeen = true;
      EXPECT_EQ(d->labelText(), "Saving big.ora");
    }
  });
  tick.start(20);
  // The work sleeps 300 ms past the dialog delay, so the progress dialog must appear, and the 20
  // ms timer has time for more than 5 ticks. The checks after this call expect the work to have
  // finished by the time it returns.
  RunInBackground(main.get(), "Saving big.ora", [&] {
    workThread = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(kBackgroundDialogDelayMs + 300));
    finished = true;
  });
  EXPECT_TRUE(finished);
  EXPECT_NE(workThread, windowThread);
  EXPECT_GT(ticks, 5);  // the event loop kept turning
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(main->findChild<QProgressDialog*>("ProgressDialog"), nullptr);  // gone afterwards
}

// The window is only made for a document already decoded, and the event loop turns while
// the decoder works; the window shows what decoding into a window's document on this
// thread showed: pixels, layers, history, preview, caption and view.
TEST_F(FileFormatsTest, ANativeFileDecodesAwayFromTheWindowAndOpensAsBefore) {
  const QString path = dir.filePath("big.wpb");
  // At 2400×1800 with a noise layer, decoding takes long enough for timer ticks to run while it
  // works.
  const std::vector<std::uint8_t> bytes = LayeredNativeFile(2400, 1800);
  WriteFile(path, bytes);

  TDrawWindow* reference = main->NewDrawWindow();
  TDrawDocument& old = reference->Document();
  // The reference is decoded on this thread into a window's document, giving the result the
  // background open must match.
  ASSERT_EQ(DecodeNative(bytes, old.Paper, old.StrokeStreams[0], path.toStdString()), TLoadOutcome::Ok);
  reference->PlaceForNewPaper();

  int ticksWhileWorking = 0;
  bool readyWhenShown = false;
  QTimer tick;
  // A precise 1 ms timer makes at least one tick likely while the progress dialog exists.
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (main->findChild<QProgressDialog*>("ProgressDialog")) ++ticksWhileWorking;
  });
  QObject::connect(main->DocumentArea(), &QMdiArea::subWindowActivated, [&](QMdiSubWindow* sub) {
    auto* w = sub ? qobject_cast<TDrawWindow*>(sub->widget()) : nullptr;
    // Readiness is captured at activation time, so a window shown before decoding finished would
    // fail.
    if (w && w != reference) readyWhenShown = w->Paper().Ready && w->Paper().Width() == 2400;
  });
  tick.start(1);
  main->OpenByExtension(path);
  tick.stop();

  ASSERT_EQ(Windows(), 2);
  TDrawWindow* opened = main->ActiveDrawWindow();
  ASSERT_NE(opened, reference);
  EXPECT_TRUE(readyWhenShown);
  EXPECT_GT(ticksWhileWorking, 0);
  EXPECT_TRUE(messages.isEmpty());
  TDrawDocument& doc = opened->Document();
  EXPECT_EQ(Saved(doc), Saved(old));  // layers, modes, opacities, visibility, history
  EXPECT_EQ(doc.StrokeStreams[0].Stream().Size(), old.StrokeStreams[0].Stream().Size());
  EXPECT_EQ(test::Pixels(doc.Paper.Composite), test::Pixels(old.Paper.Composite));
  EXPECT_EQ(test::Pixels(doc.Paper.PreviewImage), test::Pixels(old.Paper.PreviewImage));
  EXPECT_EQ(doc.Paper.ExportBlocked, old.Paper.ExportBlocked);
  EXPECT_EQ(doc.Paper.LayerManager->ActiveIndex, old.Paper.LayerManager->ActiveIndex);
  EXPECT_EQ(doc.Paper.Display.ZoomFactor(), old.Paper.Display.ZoomFactor());
  EXPECT_EQ(opened->windowTitle(), reference->windowTitle());
  EXPECT_TRUE(RecentItems().value(0).endsWith(path));
}

// What a damaged native file shows, and whether a window opens for it.
TEST_F(FileFormatsTest, DamagedNativeFilesSayWhatTheyAlwaysSaid) {
  const std::vector<std::uint8_t> good = LayeredNativeFile(60, 40);
  // The history length is read little-endian from bytes 24–27, and the history fills the last
  // historyLength bytes of the file. For example, bytes 0x10, 0x02, 0, 0 give 0x0210 = 528.
  const std::uint32_t historyLength = good[24] | good[25] << 8 | good[26] << 16 | good[27] << 24;
  std::vector<std::uint8_t> broken = good;
  broken[good.size() - historyLength] = 0x01;  // the history no longer starts with a new paper
  // The first 200 bytes of a valid file are kept, which is expected to be reported as an unknown
  // format.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 200);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wpb"));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;  // none: the path is a folder
    const TUiText* message;           // null: none
    bool opens;
  };
  const Case cases[] = {{"good.wpb", good, nullptr, true},
                        {"broken.wpb", broken, &txt::BrokenHistory, true},
                        {"cut.wpb", cut, &txt::UnknownFormat, false},
                        {"folder.wpb", {}, &txt::ReadFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    // Only the folder case has no bytes, and its directory was already made above.
    if (!c.bytes.empty()) WriteFile(path, c.bytes);
    messages.clear();
    const int before = Windows();
    main->OpenByExtension(path);
    // The window count must rise by exactly one for an opening case and stay the same otherwise.
    ASSERT_EQ(Windows(), before + (c.opens ? 1 : 0));
    if (c.message) {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_TRUE(messages[0].startsWith(Text(*c.message))) << messages[0].toStdString();
    } else {
      EXPECT_TRUE(messages.isEmpty());
    }
    if (!c.opens) continue;
    TDrawWindow* opened = main->ActiveDrawWindow();
    EXPECT_EQ(opened->Paper().FileName, path.toStdString());
    // A broken history still opens, but with export blocked and an empty stream; the good file
    // keeps both its history and its right to export.
    EXPECT_EQ(opened->Paper().ExportBlocked, c.message != nullptr);
    EXPECT_EQ(opened->Document().StrokeStreams[0].Stream().Size() == 0, c.message != nullptr);
  }
}

}  // namespace
}  // namespace vt
