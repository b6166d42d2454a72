#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "brush/stroke.h"
#include "brush/tool_mode.h"
#include "document/pen_pipeline.h"
#include "document/ui_text.h"
#include "document/journal.h"
#include "platform/posix_file_store.h"
#include "platform/posix_journal_folder.h"
#include "platform/qt_pressure_source.h"
#include "platform/qt_clock.h"
#include "ui/draw_window_host.h"
#include "ui/paper_dialog_host.h"
#include "ui/texts.h"
#include "ui/tool_window_host.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;

namespace vt {

class TCursors;
class TDrawWindow;
class TEzHelpWindow;
class TColorWindow;
class TLayerWindow;
class TToolWindow;
class TPenWindow2;
class TPreviewWindow;
class TToolsWindow;
class TFileCommands;
class TNewWindow;
class TSizeWindow;
class TResoWindow;
class TFormEventMul;
class TEnvWindow;
class TSelectWindow;
class TChatWindow;
class TNetWindow;

// Which file dialog a command wants; tests answer them without a dialog.
enum class TFileDialogKind { OpenBitmap, SaveBitmap, SaveCopy, OpenEvents, SaveEvents, ExportPng, ExportOra };

// The frame window: the menus, the status bar, a multiple-document area holding the
// document windows, the live brush with the pen routines and the tool state, and the
// update pass. It owns the settings store the program reads and writes.
class TVTMain : public QMainWindow, public TDrawWindowHost, public TPaperDialogHost, public TToolWindowHost {
  Q_OBJECT

 public:
  // Tests pass a clock they step; the program uses the system's monotonic clock.
  // The full-screen size decides the placement clamp and the grey margin; an invalid size
  // asks the screen.
  explicit TVTMain(TSettingsStore& settings, TMsClock* clock = nullptr, QWidget* parent = nullptr,
                   QSize screenSize = QSize());
  ~TVTMain() override;

  static QString ProductTitle();
  // The per-user data folder: autosave, captures' default folder, MYPOINT.CUR.
  static QString DataFolder();

  QMdiArea* DocumentArea() const { return documentArea_; }
  TDrawWindow* ActiveDrawWindow() const override;
  QList<TDrawWindow*> DrawWindows() const;
  // A new, empty document window (no paper yet), placed as the n-th window; or a window
  // showing a document it is given.
  TDrawWindow* NewDrawWindow(std::shared_ptr<TDrawDocument> document = nullptr);
  // The window of a shared drawing's paper, placed, fitted and shown.
  TDrawWindow* OpenSharedWindow(std::shared_ptr<TDrawDocument> document);
  // The exchange replayed records into the shared window: what they painted is shown; with
  // refresh the layers changed and the whole view is painted again.
  void SharedPaperReplayed(TDrawWindow& window, bool refresh);
  TNetWindow& NetWindow() { return *netWindow_; }
  TChatWindow& ChatWindow() { return *chatWindow_; }
  // Closes every document window whose paper is shared (the Network menu's end command).
  void FinishNetworking();
  void CloseDrawWindow(TDrawWindow* window);

  // First activation: language, preset 0, recovery of the autosave file, then the files
  // named on the command line or dropped, in order.
  void StartUp(const QStringList& files);
  // Opens a file by its extension (.wpb, .bmp, .jpg/.jpeg, .png, .ora, .wpe).
  void OpenByExtension(const QString& path);
  // A file a later start of the program handed over: opened at once, or as soon as no
  // modal dialog is open.
  void OpenHandedOver(const QString& path);

  // 0 Japanese, 1 English: every window's texts change at once; any other value changes
  // nothing and returns false.
  bool SetLanguage(int language);
  void SetLanguage(TLanguage language);
  TTexts& Texts() override { return texts_; }
  void ShowHelpWindow();
  TFileCommands& Files() { return *files_; }
  TFileStore& FileStore() { return fileStore_; }
  std::int32_t JpegQuality();
  TFormEventMul& EventOptions() { return *eventOptions_; }
  TEnvWindow& EnvWindow() { return *envWindow_; }
  TSelectWindow& SelectWindow() { return *selectWindow_; }
  // Whether a replay waits 8 ms between steps (the View menu's check).
  bool EventWait() const { return eventWait_; }
  void SetEventWait(bool wait);
  // An imported event file began to play in the window: the update pass takes it over.
  void ReplayStarted(TDrawWindow& window);
  // The window's journal takes what its history gained (after every stroke, command, open,
  // save); the first failure to write it is told once.
  void JournalCatchUp(TDrawWindow& window);
  // The folder of the documents' journals.
  static QString JournalFolder();
  // The status bar's progress bar follows the replay in the active window, and hides
  // when there is none.
  void ShowReplayProgress();
  QProgressBar* ProgressBar() const { return progress_; }

  // Tests replace the modal parts: message boxes and file dialogs.
  using TMessageHook = std::function<bool(TMessageKind, const QString&)>;
  using TFileDialogHook = std::function<QString(TFileDialogKind, const QString& folder, const QString& name)>;
  void SetMessageHook(TMessageHook hook) { messageHook_ = std::move(hook); }
  void SetFileDialogHook(TFileDialogHook hook) { fileDialogHook_ = std::move(hook); }
  QString AskFileName(TFileDialogKind kind, const QString& folder, const QString& name);
  // The full-screen size for placement and margins; tests fix it.
  void SetScreenSize(QSize size) { screenSize_ = size; }
  QSize ScreenSize() const;
  // What the update pass has to do: nothing (its timer stops), a pass every 20 ms
  // (autosave waiting for a quiet spell, a shared paper), or passes back to back (a replay
  // in the active window; with the wait on, one pass per step every 8 ms).
  // A shared drawing with something to replay or send asks for a pass every replay
  // interval; an idle one asks for none (the socket's reports and the network window's
  // timer start passes).
  enum class TUpdateNeed { None, Periodic, Exchange, Continuous };
  TUpdateNeed UpdateNeed() const;
  // Stops and starts the update pass as the documents need it.
  void ChooseSchedule();
  bool UpdatePending() const;
  const QTimer* UpdateTimer() const { return updateTimer_; }
  // One pass of the update loop.
  void UpdatePass();
  // The program's key table, for keys a document window passes on.
  // The window is the active document window, or null when the key came from a tool
  // window with no document open.
  void KeyCommand(TDrawWindow* window, int key, Qt::KeyboardModifiers modifiers);
  // The windows Tab hides and shows together.
  void RegisterToolWindow(QWidget* window);
  void ToggleToolWindows();
  bool ToolWindowsHidden() const { return toolWindowsHidden_; }
  // Runs the enabling rules of every menu now (they also run when a menu opens).
  void UpdateMenuItems();

  // --- TDrawWindowHost ---
  TStroke& Brush() override { return penStroke_; }
  TPenPipeline& Pen() override { return pen_; }
  TToolMode& Tools() override { return tools_; }
  TMsClock& Clock() override { return clock_; }
  TQtPressureSource* Tablet() override { return &tablet_; }
  void TabletProximity(bool near, QPointingDevice::PointerType type) override;
  void MouseInputSeen() override;
  bool MainActive() override;
  void HandleKey(TDrawWindow& from, int key, Qt::KeyboardModifiers modifiers) override;
  void BrushColourPicked(std::uint32_t colour) override;
  void BrushWidthChanged() override;
  void PaperReplaced(TDrawWindow& from) override;
  void ViewChanged(TDrawWindow& from) override;
  void DocumentActivity(TDrawWindow& from) override;
  QCursor CursorFor(TToolCursor cursor) override;
  std::int32_t ScreenMargin() override;
  TLanguage Language() const override { return texts_.Language(); }
  bool Message(TMessageKind kind, const QString& text) override;
  void SharedWindowClosing(TDrawWindow& from) override;

  // --- TToolWindowHost ---
  void ToolWindowKey(QKeyEvent* event) override;
  void PaperChanged() override;
  void BrushChanged() override;
  void ActivateMain() override;

  // --- TPaperDialogHost ---
  TDrawDocument* ActiveDocument() override;
  void OpenNewPaper(std::int32_t width, std::int32_t height) override;
  void PaperSizeChanged() override;
  TSettingsStore& Settings() override { return settings_; }

 signals:
  // The active document, its layers or the brush changed: the brush and colour windows
  // show the new state.
  void ToolWindowsRefresh();
  // The active document or its layers changed: the layer window shows them.
  void LayersRefresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolWindows();
  // The Window menu's item of each tool window, by name.
  std::vector<std::pair<std::string, TToolWindow*>> ToolWindowItems() const;
  // The menus' captions and the language items' checks.
  void SetTexts(TLanguage language);
  QAction* AddItem(QMenu* menu, const char* name, const TUiText& text, std::function<void()> action,
                   const QKeySequence& shortcut = {});
  void RestorePlacement();
  void SavePlacement();
  // A paper-wide command of the Edit menu on the active document.
  void PaperWide(TEventKind kind, bool fitAndCentre);
  void PaperColour();
  void SelectionCommand(TDrawWindow& window, bool fill);
  void SwitchBrushKind(TBrushKind kind);
  void StepPreset(std::int32_t delta);
  void SelectTool(TToolType type);
  void OpenWebPage(const char* path);
  void ArrangeWindows(int how);
  bool Playing() const;
  // The active document window when a paper-wide command may act on it: a paper, no
  // replay, not shared, no stroke open.
  TDrawWindow* EditableDocument() const;
  // The pen left the tablet: the eraser end's brush switch ends.
  void PenLeft();
  void OpenWaitingFiles();
  // At start-up: offers to rebuild the documents whose journals a program that did not end
  // normally left behind. Returns whether there were any.
  bool RecoverJournals();
  // The replay steps of one update pass in the active window: with the wait on, one step
  // once 8 ms have passed; otherwise steps until a few milliseconds of work are done, so
  // that the window stays responsive while a long file replays at the core's pace.
  void ReplayPass(TDrawWindow& window);
  // The environment window's OK: the new quality and tablet mapping take effect.
  void EnvironmentApplied();

  TSettingsStore& settings_;
  TQtClock systemClock_;
  TMsClock& clock_;
  TPosixFileStore fileStore_;
  TStroke penStroke_;
  TPenPipeline pen_;
  TQtPressureSource tablet_;
  TToolMode tools_;
  TTexts texts_;
  QMdiArea* documentArea_ = nullptr;
  QTimer* updateTimer_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  // The recent-files menu lists the current list each time it opens.
  void RebuildRecentMenu();
  std::map<std::string, QAction*> items_;
  std::map<std::string, std::pair<QMenu*, const TUiText*>> menus_;
  std::map<QAction*, const TUiText*> itemTexts_;
  std::unique_ptr<TFileCommands> files_;
  std::unique_ptr<TCursors> cursors_;
  TNewWindow* newWindow_ = nullptr;
  TSizeWindow* sizeWindow_ = nullptr;
  TResoWindow* resoWindow_ = nullptr;
  TEzHelpWindow* helpWindow_ = nullptr;
  TPenWindow2* penWindow_ = nullptr;
  TColorWindow* colorWindow_ = nullptr;
  TLayerWindow* layerWindow_ = nullptr;
  TPreviewWindow* previewWindow_ = nullptr;
  TToolsWindow* toolsWindow_ = nullptr;
  TFormEventMul* eventOptions_ = nullptr;
  TEnvWindow* envWindow_ = nullptr;
  TSelectWindow* selectWindow_ = nullptr;
  TChatWindow* chatWindow_ = nullptr;
  TNetWindow* netWindow_ = nullptr;
  bool eventWait_ = false;
  TPosixJournalFolder journalFolder_;
  std::map<const TDrawWindow*, std::unique_ptr<TJournal>> journals_;
  bool journalOffTold_ = false;
  // The colour the colour window last showed for a replayed stroke.
  std::uint32_t replayColour_ = 0;
  QTimer* layerRefresh_ = nullptr;
  TMessageHook messageHook_;
  TFileDialogHook fileDialogHook_;
  QSize screenSize_;
  bool closing_ = false;
  QStringList handedOver_;
  std::vector<QPointer<QWidget>> toolWindows_;
  std::vector<QPointer<QWidget>> hiddenByTab_;
  bool toolWindowsHidden_ = false;
};

}  // namespace vt
