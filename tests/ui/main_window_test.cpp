/*
 * Drives the main window as a user would, through menu items, keys, mouse events, drops and hooked
 * dialogs, and checks papers, files, settings and recorded history. Most tests run on
 * TMainFixture, whose window, settings store, recorded messages and kinds, answer flag and clock
 * the tests read and set. Trigger refreshes menu enablement before it fires an item, so a disabled
 * item fails the test instead of silently doing nothing. File dialogs are replaced by
 * SetFileDialogHook, which returns the path the dialog would have given. Message texts are
 * compared with the program's Japanese strings.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDate>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStatusBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include "brush/memory_settings_store.h"
#include "document/autosave.h"
#include "tests/ui/ui_fixture.h"
#include "ui/file_commands.h"
#include "ui/new_window.h"
#include "ui/size_window.h"

namespace vt {
namespace {

using test::TRecord;

TEST(VTMain, OpensTitledWithAnEmptyDocumentAreaAndClosesCleanly) {
  TMemorySettingsStore settings;
  auto* window = new TVTMain(settings);
  // WA_DeleteOnClose frees the window when close succeeds, so the test does not delete it itself.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), QString("vellumTide " VT_VERSION));
  ASSERT_NE(window->DocumentArea(), nullptr);
  EXPECT_TRUE(window->DocumentArea()->subWindowList().isEmpty());
  EXPECT_TRUE(window->close());
  QApplication::processEvents();
}

TEST(VTMain, StoredPlacementIsPulledBackOntoTheScreen) {
  struct Case {
    int left, top, width, height;
    QRect expected;
  };
  // The full screen is 1600 x 1200: a left beyond 1200 or a top beyond 900 starts at 0.
  for (const Case& c :
       {Case{-30, 40, 800, 600, {0, 40, 800, 600}}, Case{100, -5, 8000, 9000, {100, 0, 5000, 5000}},
        Case{1201, 901, 640, 480, {0, 0, 640, 480}}, Case{1200, 900, 640, 480, {1200, 900, 640, 480}}}) {
    TMemorySettingsStore settings;
    settings.WriteBool(kSettingsRootKey, "Maximized", false);
    settings.WriteInteger(kSettingsRootKey, "WinLeft", c.left);
    settings.WriteInteger(kSettingsRootKey, "WinTop", c.top);
    settings.WriteInteger(kSettingsRootKey, "WinWidth", c.width);
    settings.WriteInteger(kSettingsRootKey, "WinHeight", c.height);
    // The screen size is passed in as 1600x1200. For -30,40 only the left is pulled to 0. A width
    // of 8000 and a height of 9000 are cut to 5000 each, not to the screen. 1201,901 starts at
    // 0,0, while 1200,900 is kept, so the limits themselves still count as on screen.
    TVTMain window(settings, nullptr, nullptr, QSize(1600, 1200));
    EXPECT_EQ(window.geometry(), c.expected) << c.left << "," << c.top;
    EXPECT_FALSE(window.isMaximized());
  }
  TMemorySettingsStore fresh;
  // A fresh store has no Maximized value, and the window then starts maximized.
  TVTMain window(fresh);
  EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
}

class MainWindowTest : public test::TMainFixture {
 protected:
  // Returns null when no action has that object name.
  QAction* Item(const char* name) { return main->findChild<QAction*>(name); }

  // Runs a menu item as a click on it does.
  void Trigger(const char* name) {
    // Enablement changes only when UpdateMenuItems runs, so without this call the check below
    // could read stale states.
    main->UpdateMenuItems();
    QAction* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isEnabled()) << name;
    item->trigger();
  }

  template <typename T>
  T* Child(QWidget* w, const char* name) {
    // A missing child is reported by name as a test failure.
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  void Type(QWidget* dialog, const char* edit, const QString& keys) {
    QLineEdit* e = Child<QLineEdit>(dialog, edit);
    // Selecting all first makes the typed keys replace the edit's text instead of adding to it.
    e->selectAll();
    QTest::keyClicks(e, keys);
  }
};

TEST_F(MainWindowTest, TheNewPaperAndSizeDialogsWorkThroughTheMenu) {
  Trigger("FileNewItem");
  auto* dialog = main->findChild<TNewWindow*>("NewWindow");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  Type(dialog, "EditWidth", "12345");
  Type(dialog, "EditHeight", "320");
  Child<QPushButton>(dialog, "ButtonOK")->click();
  TDrawWindow* window = main->ActiveDrawWindow();
  ASSERT_NE(window, nullptr);
  // The typed width 12345 is cut to 5000, the same limit the stored window placement gets.
  EXPECT_EQ(window->Paper().Width(), 5000);
  EXPECT_EQ(window->Paper().Height(), 320);
  EXPECT_EQ(window->windowTitle().toStdString(), window->Paper().CaptionText());

  // Paint a mark, then grow the paper anchored at the bottom right.
  window->Paper().LayerManager->FillRect(0, 0, 0, 10, 10, 0x102030);
  Trigger("PaperResizeItem");
  auto* size = main->findChild<TSizeWindow*>("SizeWindow");
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(size->isVisible());
  // The click at 6,6 lands on the radio button's indicator, which sets the anchor to the bottom
  // right.
  QTest::mouseClick(Child<QRadioButton>(size, "RadioBottomRight"), Qt::LeftButton, {}, QPoint(6, 6));
  Type(size, "EditWidth", "5000");
  Type(size, "EditHeight", "400");
  Child<QPushButton>(size, "ButtonOK")->click();
  EXPECT_EQ(window->Paper().Height(), 400);
  // The height grows from 320 to 400 anchored at the bottom, so the mark drawn at y 0 to 10 moves
  // down by 80: the old pixel (5,5) is now at (5,85). The width stays 5000, so x does not change.
  EXPECT_EQ(window->Paper().Composite.PixelAt(5, 85) & 0xFFFFFF, 0x102030u);
  const std::vector<TRecord> records = test::Records(window->Document().StrokeStreams[0]);
  ASSERT_GE(records.size(), 2u);
  // The resize is recorded, and an UndoClearAll record follows it as the last record.
  EXPECT_EQ(records[records.size() - 2].code, static_cast<std::uint16_t>(TEventKind::PaperResize));
  EXPECT_EQ(records.back().code, static_cast<std::uint16_t>(TEventKind::UndoClearAll));
}

TEST_F(MainWindowTest, SavingAndOpeningKeepThePictureAndItsHistory) {
  QTemporaryDir folder;
  TDrawWindow* window = OpenPaper(120, 90);
  main->Brush().SetColour(0x2050A0);
  Mouse(QEvent::MouseButtonPress, Client(10, 40), Qt::LeftButton);
  for (int x = 12; x < 100; x += 2) Mouse(QEvent::MouseMove, Client(x, 40), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(100, 40), Qt::LeftButton, Qt::NoButton);

  const QString path = folder.filePath("drawing.wpb");
  QString offeredName;
  main->SetFileDialogHook([&](TFileDialogKind kind, const QString&, const QString& name) {
    EXPECT_EQ(kind, TFileDialogKind::SaveBitmap);
    offeredName = name;
    return path;
  });
  // The paper is still NONAME, so Ctrl+S behaves as Save As and offers the pattern *.wpb.
  QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);  // NONAME: save as
  EXPECT_EQ(offeredName, "*.wpb");
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(messages.back(), "画像を保存しました");
  EXPECT_EQ(window->Paper().FileName, path.toStdString());
  // The folder of the saved file is kept under Path for later dialogs.
  EXPECT_EQ(settings.ReadString(kSettingsRootKey, "Path", ""), folder.path().toStdString());

  // Opening the file that is already open creates a second window; the existing one is not reused.
  main->OpenByExtension(path);
  TDrawWindow* opened = main->ActiveDrawWindow();
  ASSERT_NE(opened, window);
  EXPECT_EQ(test::Pixels(opened->Paper().Composite), test::Pixels(window->Paper().Composite));
  // The history comes back: the stroke, then the mark that undo was dropped.
  const std::vector<TRecord> records = test::Records(opened->Document().StrokeStreams[0]);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].code, static_cast<std::uint16_t>(TEventKind::StrokePen));
  EXPECT_EQ(main->DocumentArea()->subWindowList().size(), 2);
}

TEST_F(MainWindowTest, AFailedSaveKeepsTheDocumentAndSaysSo) {
  QTemporaryDir folder;
  QFile plain(folder.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // Places nothing can be written to: a folder of the kernel's, a "folder" that is a
  // file, and (where permissions bind, not for root) a read-only folder.
  QStringList targets{"/proc/vellumtide-test.wpb", folder.filePath("plain/picture.wpb")};
  const QString readOnly = folder.filePath("readonly");
  QDir().mkpath(readOnly);
  // With write permission removed, only the owner can read and enter the folder.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
  // Root ignores permissions, so the read-only folder is tried only for other users.
  if (::geteuid() != 0) targets << readOnly + "/picture.wpb";

  TDrawWindow* window = OpenPaper(60, 40);
  // The history's size is taken before any save attempt, so the loop can check that a failed save
  // appends nothing.
  const std::int32_t streamSize = window->Document().StrokeStreams[0].Stream().Size();
  for (const QString& target : targets) {
    messages.clear();
    kinds.clear();
    main->SetFileDialogHook([&](TFileDialogKind, const QString&, const QString&) { return target; });
    Trigger("FileSaveAsItem");
    ASSERT_EQ(messages.size(), 1) << target.toStdString();
    EXPECT_EQ(kinds.front(), TMessageKind::Error);
    EXPECT_TRUE(messages.front().contains(QString::fromUtf8(txt::SaveFailed.ja)))
        << messages.front().toStdString();
    EXPECT_TRUE(messages.front().contains(target));
    EXPECT_EQ(window->Paper().FileName, "NONAME");
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(window->Document().StrokeStreams[0].Stream().Size(), streamSize);
  }
  // Write permission is restored so that QTemporaryDir can remove the folder.
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(MainWindowTest, AFileHandedOverWaitsWhileADialogIsOpen) {
  QTemporaryDir folder;
  OpenPaper(30, 20);
  const QString path = folder.filePath("handed.wpb");
  main->SetFileDialogHook([&](TFileDialogKind, const QString&, const QString&) { return path; });
  // Saving first creates the file that is handed over below.
  Trigger("FileSaveAsItem");
  QDialog question(main.get());
  question.setModal(true);
  question.show();
  // While a modal dialog is open, the handed-over file waits and nothing opens yet.
  main->OpenHandedOver(path);
  EXPECT_EQ(main->DrawWindows().size(), 1);
  question.close();
  // Once the dialog closes, the waiting file opens within 2000 ms.
  QTRY_COMPARE_WITH_TIMEOUT(main->DrawWindows().size(), 2, 2000);
  EXPECT_EQ(main->ActiveDrawWindow()->Paper().FileName, path.toStdString());
}

TEST_F(MainWindowTest, OpeningWhatIsNotAPictureSaysSoAndOpensNothing) {
  QTemporaryDir folder;
  QFile junk(folder.filePath("junk.wpb"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("JUNKJUNKJUNK");
  junk.close();
  main->OpenByExtension(junk.fileName());
  // The messages come in call order: the unknown content first, then the missing file.
  main->OpenByExtension(folder.filePath("missing.bmp"));
  EXPECT_TRUE(main->DocumentArea()->subWindowList().isEmpty());
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "未知の形式です！");
  EXPECT_EQ(messages[1], "ファイルが見つかりません！");
}

TEST_F(MainWindowTest, ClosingAsksAndNoKeepsEverything) {
  // No documents: the program closes without asking.
  {
    TMemorySettingsStore s;
    TVTMain bare(s);
    int asked = 0;
    // The comma expression counts the question and then answers it with true.
    bare.SetMessageHook([&](TMessageKind, const QString&) { return ++asked, true; });
    bare.show();
    EXPECT_TRUE(bare.close());
    EXPECT_EQ(asked, 0);
  }
  OpenPaper(50, 50);
  answer = false;
  // Closing a paper asks first; with the answer false the paper stays.
  main->ActiveDrawWindow()->parentWidget()->close();
  EXPECT_EQ(messages.back(), "本当に閉じますか？");
  EXPECT_EQ(main->DocumentArea()->subWindowList().size(), 1);
  // Closing the program asks its own question, so a refused paper close and a refused program
  // close are separate checks.
  EXPECT_FALSE(main->close());
  EXPECT_EQ(messages.back(), "アプリケーションを終了しますか？");
  EXPECT_TRUE(main->isVisible());
  answer = true;
  // A close that goes through writes the placement back: Maximized false and the current width.
  EXPECT_TRUE(main->close());
  EXPECT_FALSE(settings.ReadBool(kSettingsRootKey, "Maximized", true));
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "WinWidth", 0), main->geometry().width());
}

TEST_F(MainWindowTest, TheUpdateTimerRunsOnlyWhileWorkWaits) {
  TDrawWindow* window = OpenPaper(40, 40);
  main->ChooseSchedule();
  EXPECT_FALSE(main->UpdateTimer()->isActive());  // an idle document costs nothing
  window->Document().Playing = true;
  main->ChooseSchedule();
  EXPECT_TRUE(main->UpdateTimer()->isActive());
  // An interval of 0 runs the update each time the event loop is idle, which is what playback
  // uses.
  EXPECT_EQ(main->UpdateTimer()->interval(), 0);
  window->Document().Playing = false;
  main->ChooseSchedule();
  EXPECT_FALSE(main->UpdateTimer()->isActive());
}

TEST_F(MainWindowTest, TabHidesAndShowsTheToolWindowsTogetherAndTheirKeysReachTheKeyTable) {
  // StartUp shows the tool windows, which the visibility checks below need.
  main->StartUp({});
  TDrawWindow* window = OpenPaper(40, 30);
  QWidget* brush = main->findChild<QWidget*>("PenWindow2");
  QWidget* colour = main->findChild<QWidget*>("ColorWindow");
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(colour, nullptr);
  ASSERT_TRUE(brush->isVisible() && colour->isVisible());
  Trigger("ColorWinItem");  // the menu hides one
  EXPECT_FALSE(colour->isVisible());
  Key(QEvent::KeyPress, Qt::Key_Tab);
  EXPECT_FALSE(brush->isVisible());
  EXPECT_TRUE(main->ToolWindowsHidden());
  // Tab reaches the key table here and does not move focus out of the paper.
  EXPECT_EQ(main->ActiveDrawWindow(), window) << "Tab is not a focus move in the paper";
  Key(QEvent::KeyPress, Qt::Key_Tab);
  EXPECT_TRUE(brush->isVisible());
  EXPECT_FALSE(colour->isVisible()) << "only what Tab hid comes back";
  Trigger("ShowAllToolItem");
  EXPECT_TRUE(colour->isVisible());

  // A key typed in a tool window is a command of the program: F picks the eraser.
  QTest::keyClick(brush, Qt::Key_F);
  EXPECT_EQ(main->Brush().Kind(), TBrushKind::Eraser);
  QTest::keyClick(colour, Qt::Key_A);
  EXPECT_EQ(main->Brush().Kind(), TBrushKind::Pen);
}

TEST(ToolWindowPlaces, StoredPlacesOffEveryScreenArePulledBackAndWrittenBackAtTheEnd) {
  TMemorySettingsStore settings;
  settings.WriteInteger(kSettingsRootKey, "PenX", -5000);
  settings.WriteInteger(kSettingsRootKey, "PenY", 40);
  settings.WriteInteger(kSettingsRootKey, "ColorX", 100);
  settings.WriteInteger(kSettingsRootKey, "ColorY", 90000);
  // Each tool window gets at least one coordinate far off any screen.
  settings.WriteInteger(kSettingsRootKey, "LayerX", 70000);
  settings.WriteInteger(kSettingsRootKey, "LayerY", -70000);
  auto main = std::make_unique<TVTMain>(settings);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* name : {"PenWindow2", "ColorWindow", "LayerWindow"}) {
    auto* w = main->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size()))) << name;
  }
  // The brush window's y of 40 was on screen and is kept; only its x is pulled in.
  EXPECT_EQ(main->findChild<QWidget*>("PenWindow2")->y(), 40);  // the part that was on screen stays
  // The places are written back when the program ends.
  main.reset();
  EXPECT_GE(settings.ReadInteger(kSettingsRootKey, "PenX", -1), screen.left());
  EXPECT_LE(settings.ReadInteger(kSettingsRootKey, "ColorY", 90000), screen.bottom());
}

TEST_F(MainWindowTest, TheLayerWindowShowsANewPaperAtOnceAndForgetsAClosedOne) {
  auto* status = main->findChild<QWidget*>("LayerWindow")->findChild<QStatusBar*>("StatusBar1");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->currentMessage().isEmpty());
  OpenPaper(64, 64);
  EXPECT_TRUE(status->currentMessage().startsWith("Layer: ")) << status->currentMessage().toStdString();
  main->ActiveDrawWindow()->parentWidget()->close();
  // QTRY_VERIFY is used because the paper is not removed at once after its frame closes.
  QTRY_VERIFY(status->currentMessage().isEmpty());
}

TEST_F(MainWindowTest, MenuItemsFollowTheActiveDocument) {
  main->UpdateMenuItems();
  for (const char* name :
       {"FileSaveItem", "FileCloseItem", "UndoItem", "PasteItem", "ZoomInItem", "CopyItem"})
    EXPECT_FALSE(Item(name)->isEnabled()) << name;
  EXPECT_TRUE(Item("FileOpenItem")->isEnabled());
  TDrawWindow* window = OpenPaper(80, 60);
  main->UpdateMenuItems();
  for (const char* name : {"FileSaveItem", "FileCloseItem", "PasteItem", "ZoomInItem", "CopyItem"})
    EXPECT_TRUE(Item(name)->isEnabled()) << name;
  EXPECT_FALSE(Item("UndoItem")->isEnabled());  // nothing to undo yet
  // During playback, editing and saving items are disabled even with a paper open.
  window->Document().Playing = true;
  main->UpdateMenuItems();
  for (const char* name : {"FileSaveItem", "UndoItem", "PasteItem", "PaperResizeItem", "RotateLeftItem"})
    EXPECT_FALSE(Item(name)->isEnabled()) << name;
  window->Document().Playing = false;
}

TEST_F(MainWindowTest, TheUpdatePassAutosavesAfterFiftyStrokesAndAQuietSpellAndStartUpRecovers) {
  const QString autosave = TVTMain::DataFolder() + "/" + kAutosaveFileName;
  QFile::remove(autosave);
  TDrawWindow* window = OpenPaper(100, 60);
  // 51 strokes pass the fifty-stroke count that makes an autosave due.
  for (int i = 0; i < 51; ++i) {
    Mouse(QEvent::MouseButtonPress, Client(5, 5 + i), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Client(50, 5 + i), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Client(60, 5 + i), Qt::LeftButton, Qt::NoButton);
  }
  ASSERT_EQ(window->Document().StrokeCounter, 51);
  // The timer runs only while something waits.
  EXPECT_EQ(main->UpdateNeed(), TVTMain::TUpdateNeed::Periodic);
  EXPECT_TRUE(main->UpdateTimer()->isActive());
  EXPECT_EQ(main->UpdateTimer()->interval(), 20);
  // The fixture's clock is moved forward by hand: after 4000 ms nothing is saved yet, and after
  // 5500 ms in total the file exists.
  clock.Advance(4000);
  main->UpdatePass();
  EXPECT_FALSE(QFileInfo::exists(autosave)) << "the pen was used too recently";
  clock.Advance(1500);
  main->UpdatePass();
  ASSERT_TRUE(QFileInfo::exists(autosave));
  // Once the save is done nothing is pending, and the timer stops.
  EXPECT_FALSE(main->UpdatePending());
  EXPECT_FALSE(main->UpdateTimer()->isActive());

  // A start that finds the file left behind restores it as a new, unnamed paper.
  TMemorySettingsStore s;
  // Japanese is set true so the recovery notice can be compared with its Japanese text.
  s.WriteBool(kSettingsRootKey, "Japanese", true);
  TVTMain next(s);
  QStringList shown;
  next.SetMessageHook([&](TMessageKind, const QString& text) { return shown << text, true; });
  // StartUp finds the file in the same data folder, because main.cpp gives the whole process one
  // data folder.
  next.StartUp({});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], QString::fromUtf8(txt::RecoveryNotice.ja));
  TDrawWindow* restored = next.ActiveDrawWindow();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->Paper().FileName, "NONAME");
  EXPECT_EQ(test::Pixels(restored->Paper().Composite), test::Pixels(window->Paper().Composite));
  // The replacement hook lets the close question through without adding to shown.
  next.SetMessageHook([](TMessageKind, const QString&) { return true; });
  next.close();
  EXPECT_FALSE(QFileInfo::exists(autosave)) << "a normal end removes it";
}

TEST_F(MainWindowTest, PicturesGoOutAsBitmapsAndComeBackAsUnexportablePapers) {
  QTemporaryDir folder;
  TDrawWindow* window = OpenPaper(90, 70);
  window->Paper().LayerManager->FillRect(0, 10, 10, 30, 20, 0x0080FF);
  // The picture is exported and the pixels are compared after FullRedraw.
  window->FullRedraw();
  const QString bmp = folder.filePath("copy.bmp");
  main->SetFileDialogHook([&](TFileDialogKind kind, const QString&, const QString& name) {
    EXPECT_EQ(kind, TFileDialogKind::SaveCopy);
    EXPECT_EQ(name, "");  // an unnamed paper offers no name
    return bmp;
  });
  Trigger("FileSaveCopyItem");
  ASSERT_TRUE(QFileInfo::exists(bmp));
  // A saved copy leaves FileName as NONAME.
  EXPECT_EQ(window->Paper().FileName, "NONAME");  // a copy does not rename the document

  // Importing asks first; No opens nothing.
  answer = false;
  // With the answer false, the question is still asked, but no window opens.
  main->OpenByExtension(bmp);
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::ExportBlockQuestion.ja));
  EXPECT_EQ(main->DocumentArea()->subWindowList().size(), 1);
  answer = true;
  main->OpenByExtension(bmp);
  TDrawWindow* imported = main->ActiveDrawWindow();
  ASSERT_NE(imported, window);
  // A paper imported from a bitmap is marked ExportBlocked.
  EXPECT_TRUE(imported->Paper().ExportBlocked);
  EXPECT_EQ(imported->Paper().Width(), 90);
  EXPECT_EQ(test::Pixels(imported->Paper().Composite), test::Pixels(window->Paper().Composite));
}

TEST_F(MainWindowTest, TheClipboardTakesTheWholePaperAndPasteAsksBeforeBlockingExport) {
  TDrawWindow* window = OpenPaper(64, 48);
  window->Paper().LayerManager->FillRect(0, 0, 0, 64, 48, 0x336699);
  Trigger("CopyItem");
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(64, 48));
  EXPECT_EQ(copied.pixel(30, 30) & 0xFFFFFF, 0x336699u);

  // Clipboard text without an image is refused with a message, and ExportBlocked stays false.
  QGuiApplication::clipboard()->setText("no picture");
  Trigger("PasteItem");
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::ClipboardNotBitmap.ja));
  EXPECT_FALSE(window->Paper().ExportBlocked);

  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(QColor(0xAA, 0x11, 0x22));
  QGuiApplication::clipboard()->setImage(picture);
  Trigger("PasteItem");
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::ExportBlockQuestion.ja));
  EXPECT_TRUE(window->Paper().ExportBlocked);
  // The 20x10 image is pasted at the top left: (5,5) takes its colour, while (30,30), outside it,
  // keeps the earlier fill.
  EXPECT_EQ(window->Paper().Composite.PixelAt(5, 5) & 0xFFFFFF, 0xAA1122u);
  EXPECT_EQ(window->Paper().Composite.PixelAt(30, 30) & 0xFFFFFF, 0x336699u);
  // Undo takes the pasted pixels back.
  Trigger("UndoItem");
  EXPECT_EQ(window->Paper().Composite.PixelAt(5, 5) & 0xFFFFFF, 0x336699u);
}

TEST_F(MainWindowTest, CapturesOfOneDayAreNumberedFromZero) {
  QTemporaryDir folder;
  settings.WriteString(kSettingsRootKey, "Path", folder.path().toStdString());
  OpenPaper(30, 20);
  Trigger("CaptureSaveItem");
  Trigger("CaptureSaveItem");
  const QDate d = QDate::currentDate();
  // Captures are named year-month-day-N.bmp in the Path folder, with numbers that are not
  // zero-padded. Two captures on one day give N values 0 and 1.
  const QString stem = folder.path() + QString("/%1-%2-%3-").arg(d.year()).arg(d.month()).arg(d.day());
  EXPECT_TRUE(QFileInfo::exists(stem + "0.bmp"));
  EXPECT_TRUE(QFileInfo::exists(stem + "1.bmp"));
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::Captured.ja) + " - " + stem + "1.bmp");
}

TEST_F(MainWindowTest, DroppedFilesOpenInOrderAndADoubleClickOnTheFrameAsksForOne) {
  QTemporaryDir folder;
  TDrawWindow* first = OpenPaper(40, 30);
  const QString native = folder.filePath("a.wpb");
  main->SetFileDialogHook([&](TFileDialogKind, const QString&, const QString&) { return native; });
  Trigger("FileSaveAsItem");
  main->SetFileDialogHook(
      [&](TFileDialogKind, const QString&, const QString&) { return folder.filePath("b.bmp"); });
  Trigger("FileSaveCopyItem");
  // The paper is closed so the dropped native file opens as a new window.
  first->parentWidget()->close();

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(native), QUrl::fromLocalFile(folder.filePath("b.bmp"))});
  // A drop is delivered only after the drag entered and was accepted.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main.get(), &drop);
  const QList<TDrawWindow*> windows = main->DrawWindows();
  ASSERT_EQ(windows.size(), 2) << messages.join(" / ").toStdString();
  // Windows appear in the order of the dropped URLs; the bitmap comes second and is marked
  // ExportBlocked.
  EXPECT_EQ(windows[0]->Paper().FileName, native.toStdString());
  EXPECT_TRUE(windows[1]->Paper().ExportBlocked);

  int asked = 0;
  main->SetFileDialogHook([&](TFileDialogKind kind, const QString&, const QString&) {
    EXPECT_EQ(kind, TFileDialogKind::OpenBitmap);
    return ++asked, QString();
  });
  // Minimizing every paper leaves the top-right corner of the frame empty, so the double-click
  // lands on the frame itself.
  for (QMdiSubWindow* sub : main->DocumentArea()->subWindowList()) sub->showMinimized();
  QWidget* frame = main->DocumentArea()->viewport();
  // A double-click on the empty frame asks for a bitmap to open; the hook's empty path opens
  // nothing.
  QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 5, 5));
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace vt
