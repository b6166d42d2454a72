// PNG and OpenRaster through the File menu, the recent-files list, and long file work
// off the window's thread.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "document/recent_files.h"
#include "tests/ui/ui_fixture.h"
#include "ui/background_work.h"
#include "ui/file_commands.h"

namespace vt {
namespace {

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
  void Trigger(const char* name) {
    main->UpdateMenuItems();
    QAction* item = main->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isEnabled()) << name;
    item->trigger();
  }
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
  window->Paper().FileName = dir.filePath("drawing.wpb").toStdString();

  answerPath = dir.filePath("out.ora");
  Trigger("ExportOraItem");
  answerPath = dir.filePath("out.png");
  Trigger("ExportPngItem");
  ASSERT_EQ(dialogs, (std::vector<TFileDialogKind>{TFileDialogKind::ExportOra, TFileDialogKind::ExportPng}));
  EXPECT_EQ(presets, (QStringList{"drawing.ora", "drawing.png"}));
  EXPECT_EQ(window->Paper().FileName, dir.filePath("drawing.wpb").toStdString());  // an export renames nothing

  for (const char* name : {"out.ora", "out.png"}) {
    SCOPED_TRACE(name);
    const int before = Windows();
    main->OpenByExtension(dir.filePath(name));
    ASSERT_EQ(Windows(), before + 1);
    TDrawWindow* opened = main->ActiveDrawWindow();
    EXPECT_TRUE(opened->Paper().ExportBlocked);
    EXPECT_EQ(opened->Paper().Width(), 90);
    EXPECT_EQ(test::Pixels(opened->Paper().Composite), test::Pixels(window->Paper().Composite));
  }
  const TLayerMng& back = *main->ActiveDrawWindow()->Paper().LayerManager;
  EXPECT_EQ(back.TopIndex, 0);  // the PNG: one layer
  main->OpenByExtension(dir.filePath("out.ora"));
  const TLayerMng& ora = *main->ActiveDrawWindow()->Paper().LayerManager;
  ASSERT_EQ(ora.TopIndex, 2);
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
    EXPECT_TRUE(messages.back().startsWith(Text(*c.reason))) << messages.back().toStdString();
  }
}

TEST_F(FileFormatsTest, RecentFilesListNewestFirstAndDropAMissingOneWhenChosen) {
  TDrawWindow* window = OpenPaper(40, 30);
  const QString a = dir.filePath("a.wpb"), b = dir.filePath("b.ora"), c = dir.filePath("c.png");
  for (const QString& path : {a, b, c}) {
    answerPath = path;
    Trigger("FileSaveAsItem");
  }
  EXPECT_EQ(window->Paper().FileName, c.toStdString());
  main->OpenByExtension(a);  // opened again: first
  EXPECT_EQ(RecentItems(), (QStringList{"&1 " + a, "&2 " + c, "&3 " + b}));

  // Choosing a file that has gone says so, opens nothing and drops it.
  QFile::remove(b);
  const int before = Windows();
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

}  // namespace
}  // namespace vt
