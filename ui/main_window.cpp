/*
 * Runs the program's main window: it builds the document area, the status bar with a replay
 * progress bar, the tool windows and the menus, and sends menu commands, keys, drops and tablet
 * proximity to the active draw window or to the tool windows. Each draw window gets its own
 * journal in journals_, which is brought up to date after every recorded change and discarded when
 * the window is destroyed. One timer drives UpdatePass, which runs autosave, replay passes, the
 * network exchange and journal catch-up. ChooseSchedule sets that timer after any state change and
 * stops it when there is no work. closing_ stops the later refreshes once shutdown begins.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabletEvent>
#include <QTimer>
#include <QUrl>

#include "document/autosave.h"
#include "ui/chat_window.h"
#include "ui/cursors.h"
#include "ui/net_window.h"
#include "ui/draw_window.h"
#include "ui/color_window.h"
#include "ui/ez_help_window.h"
#include "ui/layer_window.h"
#include "ui/pen_window2.h"
#include "ui/preview_window.h"
#include "ui/tools_window.h"
#include "ui/env_window.h"
#include "ui/form_event_mul.h"
#include "ui/select_window.h"
#include "ui/file_commands.h"
#include "ui/new_window.h"
#include "ui/reso_window.h"
#include "ui/size_window.h"
#include "ui/wait_cursor.h"

namespace vt {

namespace {

// The maker's site; the menu's pages are paths below it.
constexpr const char* kWebSiteBase = "https://lanternworks.example/vellumTide";
// Files of one drop opened at most; the rest of a larger drop is left alone.
constexpr int kMaxDroppedFiles = 31;
// The update timer's interval for periodic and exchange work. A running replay uses 0 instead, or
// the time until its next step is due when event wait is on.
constexpr int kUpdateIntervalMs = 20;
// How long the pen rests before the layer window shows the new thumbnails.
constexpr int kToolRefreshMs = 500;
// Work one update pass gives a replay when it does not wait between steps: long enough
// to replay at the core's pace, short enough that input and painting are never held up.
constexpr qint64 kReplayPassNs = 8'000'000;

// Settings, journal folders and autosave paths take std::string, so paths and names are passed as
// UTF-8.
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

// Members are initialised in declaration order, and pen_ is built from penStroke_ and clock_, so
// both must be declared before it. clock_ binds to the given clock when one is passed and to
// systemClock_ otherwise.
TVTMain::TVTMain(TSettingsStore& settings, TMsClock* clock, QWidget* parent, QSize screenSize)
    : QMainWindow(parent),
      settings_(settings),
      clock_(clock ? *clock : systemClock_),
      pen_(penStroke_, clock_),
      journalFolder_(Utf8(JournalFolder())),
      screenSize_(screenSize) {
  setObjectName("VTMain");
  setWindowTitle(ProductTitle());
  // With input methods off, key presses reach the window as plain key events rather than composed
  // text, which the single-letter commands in KeyCommand rely on.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  documentArea_ = new QMdiArea(this);
  documentArea_->setObjectName("DocumentArea");
  documentArea_->setBackground(QColor(0x80, 0x80, 0x80));
  // The viewport is filtered so that a double click on the empty area can open the file dialog in
  // eventFilter.
  documentArea_->viewport()->installEventFilter(this);
  setCentralWidget(documentArea_);
  statusBar()->setObjectName("StatusBar");
  statusBar()->showMessage(QString());
  // The bar's range of 0 to 100 matches the percentage ShowReplayProgress sets. It stays hidden
  // unless the active window is replaying.
  progress_ = new QProgressBar(statusBar());
  progress_->setObjectName("ProgressBar");
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(240);
  statusBar()->addPermanentWidget(progress_);
  progress_->hide();
  setAcceptDrops(true);

  // The stroke starts as the pen with colour 0. StartUp later hands this kind to the brush window.
  penStroke_.SetColour(0);
  penStroke_.SetKind(TBrushKind::Pen);
  // The eraser end switches the brush through the brush window, which loads the kind's
  // selected preset.
  pen_.SelectKind = [this](TBrushKind kind) { SwitchBrushKind(kind); };

  // The timer is only started by ChooseSchedule, so no update pass runs before there is work.
  updateTimer_ = new QTimer(this);
  updateTimer_->setObjectName("UpdateTimer");
  updateTimer_->setInterval(kUpdateIntervalMs);
  connect(updateTimer_, &QTimer::timeout, this, &TVTMain::UpdatePass);

  // The running executable's path is stored under LastExecute on every start.
  settings_.WriteString(kSettingsRootKey, "LastExecute", Utf8(QCoreApplication::applicationFilePath()));
  files_ = std::make_unique<TFileCommands>(*this);
  cursors_ = std::make_unique<TCursors>(DataFolder());
  newWindow_ = new TNewWindow(*this, this);
  sizeWindow_ = new TSizeWindow(*this, this);
  resoWindow_ = new TResoWindow(*this, this);
  helpWindow_ = new TEzHelpWindow(texts_, this);
  eventOptions_ = new TFormEventMul(this);
  envWindow_ = new TEnvWindow(
      settings_, [this] { EnvironmentApplied(); }, this);
  // The mapping is read again in EnvironmentApplied whenever the settings window applies its
  // changes.
  tablet_.SetMapping(envWindow_->TabletMapping());
  // eventWait_ is read before CreateMenus because the View menu's check mark takes its first state
  // from it.
  eventWait_ = settings_.ReadBool(kSettingsRootKey, "EventWait", false);
  // A precise timer keeps the short and zero intervals of a replay from being coarsened.
  updateTimer_->setTimerType(Qt::PreciseTimer);
  // The tool windows exist before the menus and before the text registrations: selectWindow_ is
  // registered below, and the Window menu looks up these windows through ToolWindowItems.
  CreateToolWindows();
  CreateMenus();
  // SetTexts looks up JapaneseItem and EnglishItem in items_, so it is registered only after
  // CreateMenus has made them.
  texts_.Register(this, [this](TLanguage language) { SetTexts(language); });
  texts_.Register(newWindow_, [this](TLanguage language) { newWindow_->SetTexts(language); });
  texts_.Register(sizeWindow_, [this](TLanguage language) { sizeWindow_->SetTexts(language); });
  texts_.Register(resoWindow_, [this](TLanguage language) { resoWindow_->SetTexts(language); });
  texts_.Register(eventOptions_, [this](TLanguage language) { eventOptions_->SetTexts(language); });
  texts_.Register(envWindow_, [this](TLanguage language) { envWindow_->SetTexts(language); });
  texts_.Register(selectWindow_, [this](TLanguage language) { selectWindow_->SetTexts(language); });
  // Proximity events go to the application, never to a widget.
  qApp->installEventFilter(this);
  // Switching documents changes which commands apply, whether the progress bar shows, which window
  // replays and what the tool and layer windows display, so all of them are refreshed.
  connect(documentArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    UpdateMenuItems();
    ShowReplayProgress();
    ChooseSchedule();
    emit ToolWindowsRefresh();
    emit LayersRefresh();
  });
  // The placement is restored last, once every widget exists, followed by a first pass over the
  // menu states.
  RestorePlacement();
  UpdateMenuItems();
}

// The tool windows go first, while everything they use of the main window still exists.
TVTMain::~TVTMain() {
  // Setting closing_ first keeps the destroyed handlers of the document windows from queueing
  // refreshes, and keeps ChooseSchedule and OpenWaitingFiles idle while everything is torn down.
  closing_ = true;
  // The program ends normally: nothing is left to recover.
  for (auto& [window, journal] : journals_) journal->Discard();
  journals_.clear();
  // QPointer turns null for a window already deleted, and deleting null does nothing, so each tool
  // window is deleted at most once.
  for (QPointer<QWidget>& w : toolWindows_) delete w.data();
  // The session ends before the windows it reports to.
  delete netWindow_;
  netWindow_ = nullptr;
  delete chatWindow_;
  chatWindow_ = nullptr;
  // Document windows, too, go while the main window is whole: their destruction is
  // watched by it. Closed ones wait for deletion outside the area's list, so all of the
  // area's children are taken.
  const QList<QMdiSubWindow*> subs = documentArea_->findChildren<QMdiSubWindow*>();
  qDeleteAll(subs);
}

// Pairs each Window-menu item name with its tool window. The show, default-place, toggle and
// check-mark commands all walk this list and skip null entries.
std::vector<std::pair<std::string, TToolWindow*>> TVTMain::ToolWindowItems() const {
  return {{"BrushWinItem", penWindow_},
          {"ColorWinItem", colorWindow_},
          {"LayerWinItem", layerWindow_},
          {"PreviewWinItem", previewWindow_},
          {"ToolWinItem", toolsWindow_}};
}

// Builds the tool windows in dependency order and wires the two refresh signals to them.
// previewWindow_ is assigned after the layerRefresh_ lambda is connected; the lambda reads it only
// when the timer fires.
void TVTMain::CreateToolWindows() {
  penWindow_ = new TPenWindow2(*this, this);
  RegisterToolWindow(penWindow_);
  // A general refresh makes the brush window show the current brush again.
  connect(this, &TVTMain::ToolWindowsRefresh, penWindow_, [this] { penWindow_->Show(true); });
  colorWindow_ = new TColorWindow(*this, this);
  RegisterToolWindow(colorWindow_);
  connect(this, &TVTMain::ToolWindowsRefresh, colorWindow_, &TColorWindow::Refresh);
  layerWindow_ = new TLayerWindow(*this, this);
  RegisterToolWindow(layerWindow_);
  // A layer refresh updates both the rows and the caption with its memory figures.
  connect(this, &TVTMain::LayersRefresh, layerWindow_, [this] {
    layerWindow_->RefreshList();
    layerWindow_->RefreshCaption();
  });
  // Thumbnails and memory figures follow the pen once it rests for half a second, not
  // with every stroke, and nothing runs while the program is idle.
  layerRefresh_ = new QTimer(this);
  // Single shot: each start restarts the countdown, so a burst of strokes gives one refresh half a
  // second after the last of them.
  layerRefresh_->setSingleShot(true);
  layerRefresh_->setInterval(kToolRefreshMs);
  connect(layerRefresh_, &QTimer::timeout, this, [this] {
    layerWindow_->RefreshList();
    layerWindow_->RefreshCaption();
    previewWindow_->ShowPreview();
  });
  previewWindow_ = new TPreviewWindow(*this, this);
  RegisterToolWindow(previewWindow_);
  toolsWindow_ = new TToolsWindow(*this, this);
  RegisterToolWindow(toolsWindow_);
  // Layer changes alter the composited picture, so the preview follows them as well.
  connect(this, &TVTMain::LayersRefresh, previewWindow_, &TPreviewWindow::ShowPreview);
  // The selection list is made but shown by no command; it stays out of Tab's set.
  selectWindow_ = new TSelectWindow(*this, toolsWindow_->pos(), this);
  // Shown by the Network menu only; they too stay out of Tab's set.
  chatWindow_ = new TChatWindow(*this, this);
  // The network window keeps a reference to the chat window, so the chat window is created first.
  // The destructor deletes them in the opposite order.
  netWindow_ = new TNetWindow(*this, *chatWindow_, this);
}

// Creates the journals folder under the data folder if needed and returns its path. The result of
// mkpath is not checked.
QString TVTMain::JournalFolder() {
  const QString folder = DataFolder() + "/journals";
  QDir().mkpath(folder);
  return folder;
}

// The title is joined at compile time from the product name and version macros.
QString TVTMain::ProductTitle() { return QStringLiteral(VT_PRODUCT_NAME " " VT_VERSION); }

// Falls back to a fixed folder under the home directory when Qt reports no writable application
// data location, and creates the folder before returning it.
QString TVTMain::DataFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share/lanternworks/vellumTide";
  QDir().mkpath(folder);
  return folder;
}

// ---- Menus --------------------------------------------------------------------------------

QAction* TVTMain::AddItem(QMenu* menu, const char* name, const TUiText& text, std::function<void()> action,
                          const QKeySequence& shortcut) {
  // The action belongs to the main window. It is stored by name in items_ for enabling and
  // checking, and by text in itemTexts_ for SetTexts. Reusing a name replaces the earlier items_
  // entry. The window shortcut context lets its shortcut fire while the main window or one of its
  // document windows is active.
  auto* item = new QAction(this);
  item->setObjectName(name);
  item->setShortcut(shortcut);
  item->setShortcutContext(Qt::WindowShortcut);
  connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
  menu->addAction(item);
  items_[name] = item;
  itemTexts_[item] = &text;
  return item;
}

void TVTMain::CreateMenus() {
  // Menus are created with empty titles, which SetTexts fills. Each one updates the enabled states
  // of its items just before it opens.
  const auto addMenu = [this](const char* name, const TUiText& text) {
    QMenu* menu = menuBar()->addMenu(QString());
    menu->setObjectName(name);
    menus_[name] = {menu, &text};
    connect(menu, &QMenu::aboutToShow, this, &TVTMain::UpdateMenuItems);
    return menu;
  };
  // Wraps a command that needs a draw window; with no active window the command does nothing.
  const auto withWindow = [this](auto f) {
    return [this, f] {
      if (TDrawWindow* w = ActiveDrawWindow()) f(*w);
    };
  };

  QMenu* file = addMenu("FileMenu", txt::FileMenu);
  AddItem(
      file, "FileNewItem", txt::FileNewItem, [this] { newWindow_->Open(); }, QKeySequence("Ctrl+N"));
  AddItem(
      file, "FileOpenItem", txt::FileOpenItem, [this] { files_->Open(); }, QKeySequence("Ctrl+O"));
  AddItem(
      file, "FileCloseItem", txt::FileCloseItem,
      [this] {
        // Only the current document window closes. Its destroyed handler then discards its journal
        // and refreshes the rest of the program.
        if (QMdiSubWindow* sub = documentArea_->currentSubWindow()) sub->close();
      },
      QKeySequence("Ctrl+W"));
  AddItem(
      file, "FileSaveItem", txt::FileSaveItem, [this] { files_->Save(); }, QKeySequence("Ctrl+S"));
  AddItem(
      file, "FileSaveAsItem", txt::FileSaveAsItem, [this] { files_->SaveAs(); }, QKeySequence("Ctrl+A"));
  AddItem(
      file, "FileSaveCopyItem", txt::FileSaveCopyItem, [this] { files_->SaveCopy(); },
      QKeySequence("Ctrl+Y"));
  file->addSeparator();
  AddItem(file, "EventImportItem", txt::EventImportItem, [this] { files_->ImportEventsFromMenu(); });
  AddItem(file, "EventExportItem", txt::EventExportItem, [this] { files_->ExportEvents(); });
  AddItem(file, "ExportPngItem", txt::ExportPngItem, [this] { files_->ExportAs(TImageFormat::Png); });
  AddItem(file, "ExportOraItem", txt::ExportOraItem, [this] { files_->ExportAs(TImageFormat::OpenRaster); });
  file->addSeparator();
  // The recent-files submenu is rebuilt every time it opens, so it always shows the list as it is
  // at that moment.
  recentMenu_ = file->addMenu(QString());
  recentMenu_->setObjectName("RecentMenu");
  menus_["RecentMenu"] = {recentMenu_, &txt::RecentMenu};
  connect(recentMenu_, &QMenu::aboutToShow, this, &TVTMain::RebuildRecentMenu);
  file->addSeparator();
  AddItem(file, "EnvWinItem", txt::EnvWinItem, [this] {
    // The settings window opens against the geometry of the screen the main window is on, else of
    // the primary screen, else an empty rectangle.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    envWindow_->Open(s ? s->geometry() : QRect());
  });
  file->addSeparator();
  AddItem(
      file, "FileExitItem", txt::FileExitItem, [this] { close(); }, QKeySequence("Ctrl+Q"));

  QMenu* edit = addMenu("EditMenu", txt::EditMenu);
  AddItem(edit, "UndoItem", txt::UndoItem, withWindow([](TDrawWindow& w) { w.Undo(); }),
          QKeySequence("Ctrl+Z"));
  edit->addSeparator();
  // The size and resolution dialogs open only for a window that EditableDocument accepts.
  AddItem(edit, "PaperResizeItem", txt::PaperResizeItem, [this] {
    if (EditableDocument()) sizeWindow_->Open();
  });
  AddItem(edit, "PaperResolutionItem", txt::PaperResolutionItem, [this] {
    if (EditableDocument()) resoWindow_->Open();
  });
  AddItem(edit, "PaperColorItem", txt::PaperColorItem, [this] { PaperColour(); });
  AddItem(
      edit, "PasteItem", txt::PasteItem, [this] { files_->Paste(); }, QKeySequence("Ctrl+V"));
  edit->addSeparator();
  // The second argument tells FullRefresh to fit and centre the view again. It is true only for
  // the rotations; flips and the negative leave the layout as it is.
  AddItem(edit, "VFlipItem", txt::VFlipItem, [this] { PaperWide(TEventKind::VisibleFlipVertical, false); });
  AddItem(edit, "HFlipItem", txt::HFlipItem, [this] { PaperWide(TEventKind::VisibleFlipHorizontal, false); });
  AddItem(edit, "Rotate180Item", txt::Rotate180Item,
          [this] { PaperWide(TEventKind::VisibleRotate180, true); });
  AddItem(edit, "NegaPosiItem", txt::NegaPosiItem, [this] { PaperWide(TEventKind::VisibleNegative, false); });
  AddItem(edit, "RotateRightItem", txt::RotateRightItem,
          [this] { PaperWide(TEventKind::ImageRotateRight, true); });
  AddItem(edit, "RotateLeftItem", txt::RotateLeftItem,
          [this] { PaperWide(TEventKind::ImageRotateLeft, true); });

  QMenu* view = addMenu("ViewMenu", txt::ViewMenu);
  AddItem(view, "ZoomInItem", txt::ZoomInItem,
          withWindow([](TDrawWindow& w) { w.ZoomAtCentre(TZoomStep::In, false); }));
  AddItem(view, "ZoomOutItem", txt::ZoomOutItem,
          withWindow([](TDrawWindow& w) { w.ZoomAtCentre(TZoomStep::Out, false); }));
  view->addSeparator();
  // The check mark is kept in step with eventWait_ by UpdateMenuItems as well as here.
  QAction* wait = AddItem(view, "EventWaitItem", txt::EventWaitItem, [this] { SetEventWait(!eventWait_); });
  wait->setCheckable(true);
  wait->setChecked(eventWait_);
  // Only asks the replay driver to stop; the replay ends on a later pass.
  AddItem(view, "EventStopItem", txt::EventStopItem, withWindow([](TDrawWindow& w) {
            if (w.Replay()) w.Replay()->RequestStop();
          }));
  view->addSeparator();
  AddItem(
      view, "CopyItem", txt::CopyItem, [this] { files_->Copy(); }, QKeySequence("Ctrl+C"));
  AddItem(view, "CaptureSaveItem", txt::CaptureSaveItem, [this] { files_->Capture(); });

  QMenu* window = addMenu("WindowMenu", txt::WindowMenu);
  // ArrangeWindows codes: 0 cascade, 1 tile, 2 line up the minimised windows, any other value
  // minimise all of them.
  AddItem(window, "WindowCascadeItem", txt::WindowCascadeItem, [this] { ArrangeWindows(0); });
  AddItem(window, "WindowTileItem", txt::WindowTileItem, [this] { ArrangeWindows(1); });
  AddItem(window, "WindowArrangeItem", txt::WindowArrangeItem, [this] { ArrangeWindows(2); });
  AddItem(window, "WindowMinimizeItem", txt::WindowMinimizeItem, [this] { ArrangeWindows(3); });
  window->addSeparator();
  AddItem(window, "ShowAllToolItem", txt::ShowAllToolItem, [this] {
    for (const auto& [item, tool] : ToolWindowItems())
      if (tool) tool->show();
  });
  AddItem(window, "DefaultToolPosItem", txt::DefaultToolPosItem, [this] {
    for (const auto& [item, tool] : ToolWindowItems())
      if (tool) tool->MoveToDefaultPlace();
  });
  window->addSeparator();
  for (const auto& [name, text] :
       {std::pair{"BrushWinItem", &txt::BrushWinItem}, std::pair{"ColorWinItem", &txt::ColorWinItem},
        std::pair{"LayerWinItem", &txt::LayerWinItem}, std::pair{"PreviewWinItem", &txt::PreviewWinItem},
        std::pair{"ToolWinItem", &txt::ToolWinItem}}) {
    // The name is captured by value for the lambda, which toggles only the tool window whose item
    // name matches it.
    QAction* item = AddItem(window, name, *text, [this, name = name] {
      for (const auto& [itemName, tool] : ToolWindowItems())
        if (tool && itemName == std::string(name)) tool->setVisible(!tool->isVisible());
    });
    item->setCheckable(true);
  }
  // Besides the enabled states set by addMenu, this menu marks which tool windows are visible
  // right now.
  connect(window, &QMenu::aboutToShow, this, [this] {
    for (const auto& [name, tool] : ToolWindowItems())
      if (auto it = items_.find(name); it != items_.end() && tool) it->second->setChecked(tool->isVisible());
  });

  QMenu* net = addMenu("NetworkItem", txt::NetworkItem);
  // Each web item opens a path below kWebSiteBase; the empty path opens the site itself.
  AddItem(net, "NetHomepageItem", txt::NetHomepageItem, [this] { OpenWebPage(""); });
  AddItem(net, "NetUploadItem", txt::NetUploadItem, [this] { OpenWebPage("/cgi/portraitRegister.cgi"); });
  AddItem(net, "NetLatestItem", txt::NetLatestItem,
          [this] { OpenWebPage("/cgi/portraitSearch-result.cgi?When=A"); });
  net->addSeparator();
  AddItem(net, "NetClientItem", txt::NetClientItem, [this] { netWindow_->ShowWindows(); });
  AddItem(net, "NetFinishItem", txt::NetFinishItem, [this] { FinishNetworking(); });

  QMenu* help = addMenu("HelpMenu", txt::HelpMenu);
  AddItem(help, "N24", txt::HelpWindowItem, [this] { ShowHelpWindow(); });
  help->addSeparator();
  // The action group makes the two language items exclusive. SetTexts checks the one matching the
  // current language after every switch.
  auto* languages = new QActionGroup(this);
  for (const auto& [name, text, language] :
       {std::tuple{"JapaneseItem", &txt::JapaneseItem, 0}, std::tuple{"EnglishItem", &txt::EnglishItem, 1}}) {
    QAction* item = AddItem(help, name, *text, [this, language = language] { SetLanguage(language); });
    item->setCheckable(true);
    languages->addAction(item);
  }
}

void TVTMain::SetTexts(TLanguage language) {
  // Every menu title and every item stored through AddItem takes its UTF-8 text in the new
  // language.
  for (auto& [name, entry] : menus_) entry.first->setTitle(QString::fromUtf8(entry.second->In(language)));
  for (auto& [item, text] : itemTexts_) item->setText(QString::fromUtf8(text->In(language)));
  items_["JapaneseItem"]->setChecked(language == TLanguage::Japanese);
  items_["EnglishItem"]->setChecked(language == TLanguage::English);
}

// The int overload returns what the text store reports for the requested language; the enum
// overload ignores it.
bool TVTMain::SetLanguage(int language) { return texts_.SetLanguage(language); }

void TVTMain::SetLanguage(TLanguage language) { texts_.SetLanguage(language); }

// The window is shown before it is moved, so its rect has a size and the centring on the main
// window's geometry is right.
void TVTMain::ShowHelpWindow() {
  helpWindow_->show();
  helpWindow_->move(geometry().center() - helpWindow_->rect().center());
  helpWindow_->raise();
}

// Enables each command by the active window's state. Example: while the active window replays,
// saving, exporting, pasting and every paper edit are off and only Stop Events is on; on a shared
// paper, saves and paper edits are off, and Undo stays enabled without asking the layer manager.
void TVTMain::UpdateMenuItems() {
  TDrawWindow* active = ActiveDrawWindow();
  const bool any = !DrawWindows().isEmpty();
  const bool playing = active && active->Document().Playing;
  const bool networking = active && active->Paper().NetMode != 0;
  const auto enable = [this](const char* name, bool on) {
    if (auto it = items_.find(name); it != items_.end()) it->second->setEnabled(on);
  };
  for (const char* name : {"WindowCascadeItem", "WindowTileItem", "WindowArrangeItem", "WindowMinimizeItem",
                           "CaptureSaveItem", "ZoomInItem", "ZoomOutItem", "CopyItem"})
    enable(name, any);
  enable("FileCloseItem", active != nullptr);
  const bool canSave = active && !networking && !playing;
  for (const char* name :
       {"FileSaveItem", "FileSaveAsItem", "FileSaveCopyItem", "ExportPngItem", "ExportOraItem"})
    enable(name, canSave);
  const bool editable = active && !playing && !networking;
  for (const char* name :
       {"PasteItem", "PaperResizeItem", "PaperResolutionItem", "PaperColorItem", "VFlipItem", "HFlipItem",
        "Rotate180Item", "NegaPosiItem", "RotateRightItem", "RotateLeftItem"})
    enable(name, editable);
  bool canUndo = active && !playing;
  if (canUndo && !networking && active->Paper().LayerManager) {
    const TLayerMng& m = *active->Paper().LayerManager;
    // Outside shared papers, Undo follows whether the manager can undo the active layer.
    canUndo = m.CanUndo(m.ActiveIndex);
  }
  enable("UndoItem", canUndo);
  // A replayed history is exported once it has ended; a paper whose pixels came from
  // outside the events has no history to export.
  enable("EventExportItem", active && (networking || (!playing && !active->Paper().ExportBlocked)));
  enable("EventStopItem", playing);
  bool shared = false;
  // Finish Networking looks at every open window, not just the active one.
  for (TDrawWindow* w : DrawWindows()) shared = shared || w->Paper().NetMode != 0;
  enable("NetFinishItem", shared);
  if (auto it = items_.find("EventWaitItem"); it != items_.end()) it->second->setChecked(eventWait_);
}

// ---- Placement and settings ---------------------------------------------------------------

QSize TVTMain::ScreenSize() const {
  // A size passed to the constructor overrides the screen. Without one and without a screen, 1920
  // x 1080 is assumed.
  if (screenSize_.isValid()) return screenSize_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1920, 1080);
}

std::int32_t TVTMain::ScreenMargin() {
  // The margin is computed from the screen width in device pixels rather than logical pixels.
  return TDisplay::Margin(static_cast<std::int32_t>(ScreenSize().width() * devicePixelRatioF()));
}

void TVTMain::RestorePlacement() {
  // Without a stored value the window opens maximised.
  if (settings_.ReadBool(kSettingsRootKey, "Maximized", true)) {
    setWindowState(Qt::WindowMaximized);
    return;
  }
  const QSize screen = ScreenSize();
  QRect r(0, 0, 1024, 768);
  const auto read = [this](const char* name, int def) {
    return settings_.ReadInteger(kSettingsRootKey, name, def);
  };
  int left = read("WinLeft", r.left()), top = read("WinTop", r.top());
  int width = read("WinWidth", r.width()), height = read("WinHeight", r.height());
  // A place off every screen is pulled back, and no stored size can make a window
  // larger than any paper view needs.
  if (left < 0 || left > 3 * (screen.width() / 4)) left = 0;
  if (top < 0 || top > 3 * (screen.height() / 4)) top = 0;
  width = std::clamp(width, 200, 5000);
  height = std::clamp(height, 150, 5000);
  setWindowState(Qt::WindowNoState);
  setGeometry(left, top, width, height);
}

// The flags are always written. The geometry is written only when the window is not maximised, so
// the last normal placement survives a maximised session.
void TVTMain::SavePlacement() {
  const bool maximized = isMaximized();
  settings_.WriteBool(kSettingsRootKey, "Maximized", maximized);
  settings_.WriteBool(kSettingsRootKey, "EventWait", eventWait_);
  settings_.WriteBool(kSettingsRootKey, "Japanese", Language() == TLanguage::Japanese);
  if (maximized) return;
  const QRect g = geometry();
  settings_.WriteInteger(kSettingsRootKey, "WinLeft", g.left());
  settings_.WriteInteger(kSettingsRootKey, "WinTop", g.top());
  settings_.WriteInteger(kSettingsRootKey, "WinWidth", g.width());
  settings_.WriteInteger(kSettingsRootKey, "WinHeight", g.height());
}

std::int32_t TVTMain::JpegQuality() { return envWindow_->JpegQuality(); }

void TVTMain::SetEventWait(bool wait) {
  eventWait_ = wait;
  // The setting is written at once, and the schedule is chosen again because a running replay's
  // timer interval depends on it.
  settings_.WriteBool(kSettingsRootKey, "EventWait", wait);
  UpdateMenuItems();
  ChooseSchedule();
}

void TVTMain::EnvironmentApplied() {
  tablet_.SetMapping(envWindow_->TabletMapping());
  // A changed environment may change how the paper is drawn, so a ready active paper is redrawn in
  // full.
  if (TDrawWindow* w = ActiveDrawWindow(); w && w->Paper().Ready) w->FullRedraw();
}

// ---- Start and close ----------------------------------------------------------------------

void TVTMain::StartUp(const QStringList& files) {
  // A stored language choice wins; without one the system locale decides, and only Japanese
  // locales start in Japanese.
  if (settings_.ValueExists(kSettingsRootKey, "Japanese"))
    SetLanguage(settings_.ReadBool(kSettingsRootKey, "Japanese", true) ? TLanguage::Japanese
                                                                       : TLanguage::English);
  else
    SetLanguage(QLocale().language() == QLocale::Japanese ? TLanguage::Japanese : TLanguage::English);
  // The brush window selects the kind set on penStroke_ in the constructor and loads that kind's
  // preset.
  penWindow_->SelectKind(penStroke_.Kind());
  for (QWidget* w : toolWindows_)
    if (w) w->show();

  // RecoverJournals returns true whenever journals were found, including when the user declines
  // and they are removed, so in that case the autosave is left unread.
  const QString autosave = DataFolder() + "/" + kAutosaveFileName;
  // The journals hold every finished event; the autosave only comes back without them.
  if (RecoverJournals()) {
  } else if (QFileInfo::exists(autosave)) {
    Message(TMessageKind::Information, texts_.Text(txt::RecoveryNotice));
    if (files_->OpenNative(autosave)) {
      TDrawWindow* w = ActiveDrawWindow();
      // The recovered picture takes the untitled name instead of the autosave's path.
      w->Paper().FileName = "NONAME";
      w->RebuildCaption();
    }
  }
  // Files named on the command line open after any recovery, so they end up above the recovered
  // windows.
  for (const QString& f : files) OpenByExtension(f);
  activateWindow();
}

void TVTMain::OpenByExtension(const QString& path) { files_->OpenPath(path); }

void TVTMain::OpenHandedOver(const QString& path) {
  // Handed-over paths are queued and opened in the order they arrived.
  handedOver_ << path;
  OpenWaitingFiles();
}

void TVTMain::OpenWaitingFiles() {
  if (closing_) return;
  // A file handed over while a question or dialog is open waits until it is answered, so
  // the answer still applies to what the user saw when it was asked.
  if (QApplication::activeModalWidget()) {
    // The check repeats every 250 ms until no modal widget is open.
    QTimer::singleShot(250, this, &TVTMain::OpenWaitingFiles);
    return;
  }
  while (!handedOver_.isEmpty()) OpenByExtension(handedOver_.takeFirst());
}

// Asks once, and only when documents are open. A refusal keeps the program running with nothing
// changed.
void TVTMain::closeEvent(QCloseEvent* event) {
  const QList<TDrawWindow*> windows = DrawWindows();
  if (!windows.isEmpty() && !Message(TMessageKind::Question, texts_.Text(txt::QuitQuestion))) {
    event->ignore();
    return;
  }
  // closing_ is set and the timer stopped before the windows close, so neither their destroyed
  // handlers nor an update pass runs against a half-closed program.
  closing_ = true;
  updateTimer_->stop();
  // With confirmation off, the document windows close without asking again each.
  for (TDrawWindow* w : windows) w->SetConfirmClose(false);
  documentArea_->closeAllSubWindows();
  SavePlacement();
  // A normal end removes the autosave, so the next start offers no recovery from it.
  QFile::remove(DataFolder() + "/" + kAutosaveFileName);
  event->accept();
}

// ---- Documents ----------------------------------------------------------------------------

TDrawWindow* TVTMain::ActiveDrawWindow() const {
  QMdiSubWindow* sub = documentArea_->currentSubWindow();
  // A sub-window holding anything but a draw window counts as no active window.
  return sub ? qobject_cast<TDrawWindow*>(sub->widget()) : nullptr;
}

QList<TDrawWindow*> TVTMain::DrawWindows() const {
  QList<TDrawWindow*> out;
  for (QMdiSubWindow* sub : documentArea_->subWindowList())
    if (auto* w = qobject_cast<TDrawWindow*>(sub->widget())) out << w;
  return out;
}

// Adds a document window, gives it a journal and hooks its destruction. Example: with two windows
// already open, the third is placed at (32, 32), since n is 3 and each window is offset 16 × (n −
// 1).
TDrawWindow* TVTMain::NewDrawWindow(std::shared_ptr<TDrawDocument> document) {
  // A maximised current window is restored first, so the new window appears at its own size and
  // place.
  if (QMdiSubWindow* current = documentArea_->currentSubWindow(); current && current->isMaximized())
    current->showNormal();
  auto* window = new TDrawWindow(*this, nullptr, std::move(document));
  // A language change rebuilds the window's caption.
  texts_.Register(window, [window](TLanguage) { window->RebuildCaption(); });
  QMdiSubWindow* sub = documentArea_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const int n = static_cast<int>(documentArea_->subWindowList().size());
  sub->resize(480, 360);
  sub->move(16 * (n - 1), 16 * (n - 1));
  // A name no journal on disk has, those of an earlier run waiting for recovery included.
  // The count is the process's: main windows side by side (tests) never share a name.
  static int journalCount = 0;
  std::string journalName;
  do {
    journalName = "doc-" + std::to_string(QCoreApplication::applicationPid()) + "-" + std::to_string(++journalCount);
  } while (journalFolder_.Exists(journalName + kJournalSuffix));
  journals_[window] = std::make_unique<TJournal>(journalFolder_, journalName);
  connect(window, &QObject::destroyed, this, [this, window] {
    // A closed document leaves nothing to recover.
    if (auto it = journals_.find(window); it != journals_.end()) {
      it->second->Discard();
      journals_.erase(it);
    }
    if (!closing_)
      QTimer::singleShot(0, this, [this] {
        UpdateMenuItems();
        ChooseSchedule();
        emit ToolWindowsRefresh();
        emit LayersRefresh();
      });
  });
  sub->show();
  documentArea_->setActiveSubWindow(sub);
  window->setFocus();
  return window;
}

// The shared window is placed like a new paper and everything that depends on the active document
// is refreshed, as for an activation.
TDrawWindow* TVTMain::OpenSharedWindow(std::shared_ptr<TDrawDocument> document) {
  TDrawWindow* window = NewDrawWindow(std::move(document));
  window->PlaceForNewPaper();
  window->RebuildCaption();
  UpdateMenuItems();
  ChooseSchedule();
  emit ToolWindowsRefresh();
  emit LayersRefresh();
  return window;
}

void TVTMain::SharedPaperReplayed(TDrawWindow& window, bool refresh) {
  // With refresh the window and the layer rows are redrawn now; without it only the replayed part
  // is shown.
  if (refresh) {
    window.Refresh();
    layerWindow_->RefreshList();
  } else {
    window.ShowReplay(false);
  }
  // The preview and the layer window follow once the drawing rests.
  layerRefresh_->start();
}

void TVTMain::FinishNetworking() {
  // Each shared window is closed without a question, ending every shared session at once.
  for (TDrawWindow* w : DrawWindows())
    if (w->Paper().NetMode != 0) CloseDrawWindow(w);
}

void TVTMain::SharedWindowClosing(TDrawWindow& from) { netWindow_->SharedWindowClosing(from); }

void TVTMain::CloseDrawWindow(TDrawWindow* window) {
  // A null window is ignored. Confirmation is turned off first so the close goes through without a
  // question.
  if (!window) return;
  window->SetConfirmClose(false);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->close();
}

TDrawDocument* TVTMain::ActiveDocument() {
  TDrawWindow* w = ActiveDrawWindow();
  return w ? &w->Document() : nullptr;
}

void TVTMain::OpenNewPaper(std::int32_t width, std::int32_t height) {
  // Sizes of zero or less open nothing, and each side is capped at TPaper::MaxSide.
  if (width <= 0 || height <= 0) return;
  width = std::min(width, TPaper::MaxSide);
  height = std::min(height, TPaper::MaxSide);
  TDrawWindow* window = NewDrawWindow();
  TDrawDocument& doc = window->Document();
  doc.Paper.Init("NONAME", width, height);
  // The new paper is recorded in stream 0, and JournalCatchUp then writes it into the window's new
  // journal.
  doc.StrokeStreams[0].RecordPaperNew(width, height);
  window->PlaceForNewPaper();
  UpdateMenuItems();
  JournalCatchUp(*window);
}

void TVTMain::PaperSizeChanged() {
  TDrawWindow* w = ActiveDrawWindow();
  if (!w) return;
  w->RebuildCaption();
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  // A maximised window keeps its frame; otherwise the frame fits the new paper size and moves to
  // the area's corner.
  if (sub && !sub->isMaximized()) {
    w->FitToPaper();
    sub->move(0, 0);
  }
  w->CentreScrollBars();
  w->FullRedraw();
  UpdateMenuItems();
  JournalCatchUp(*w);
  emit LayersRefresh();
}

bool TVTMain::Playing() const {
  TDrawWindow* w = ActiveDrawWindow();
  return w && w->Document().Playing;
}

// Returns the active window only when its paper is ready, it is not replaying, it is not shared
// and its own stream has no stroke open; otherwise null.
TDrawWindow* TVTMain::EditableDocument() const {
  TDrawWindow* w = ActiveDrawWindow();
  if (!w || !w->Paper().Ready || w->Document().Playing || w->Paper().NetMode != 0 ||
      w->Document().OwnStream().InStroke())
    return nullptr;
  return w;
}

void TVTMain::PaperWide(TEventKind kind, bool fitAndCentre) {
  TDrawWindow* w = EditableDocument();
  if (!w) return;
  {
    const TWaitCursor wait;
    TDrawDocument& doc = w->Document();
    // The command is recorded in the document's own stream and performed through the stroke engine
    // of its own slot, so the change is replayed the same way from the record.
    doc.Paper.PaperCommand(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())], kind,
                           {});
    w->FullRefresh(fitAndCentre);
  }
  UpdateMenuItems();
  JournalCatchUp(*w);
}

void TVTMain::PaperColour() {
  TDrawWindow* w = EditableDocument();
  if (!w) return;
  TDrawDocument& doc = w->Document();
  TEventArgs a;
  // The paper takes the current pen colour.
  a.colour = penStroke_.Colour();
  doc.Paper.Command(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())],
                    TEventKind::PaperColour, a);
  w->FullRefresh(false);
  JournalCatchUp(*w);
}

void TVTMain::SelectionCommand(TDrawWindow& window, bool fill) {
  TDrawDocument& doc = window.Document();
  if (!doc.Paper.LayerManager) return;
  // What the selection covers travels in the record, so a replay and every peer change
  // exactly the pixels this copy changes.
  doc.Paper.SelectionCommand(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())],
                             fill, doc.Paper.LayerManager->ActiveIndex, penStroke_.Colour());
  window.FullRedraw();
  DocumentActivity(window);
}

void TVTMain::ArrangeWindows(int how) {
  // The how codes match the Window menu's items: 0 cascade, 1 tile, 2 line up minimised windows,
  // anything else minimise all.
  switch (how) {
    case 0:
      documentArea_->cascadeSubWindows();
      break;
    case 1:
      documentArea_->tileSubWindows();
      break;
    case 2: {
      // Minimised windows in a row along the bottom of the area.
      int x = 0;
      // Minimised windows are placed left to right along the bottom edge of the viewport, each
      // beginning where the previous one's width ends.
      for (QMdiSubWindow* sub : documentArea_->subWindowList()) {
        if (!sub->isMinimized()) continue;
        sub->move(x, documentArea_->viewport()->height() - sub->height());
        x += sub->width();
      }
      break;
    }
    default: {
      const QList<QMdiSubWindow*> subs = documentArea_->subWindowList();
      // Minimising runs from the end of the area's window list back to its start.
      for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->showMinimized();
      break;
    }
  }
}

// The path is appended directly to the base, so it must start with a slash or be empty.
void TVTMain::OpenWebPage(const char* path) { QDesktopServices::openUrl(QUrl(QString(kWebSiteBase) + path)); }

// ---- Brush and tools ----------------------------------------------------------------------

void TVTMain::SwitchBrushKind(TBrushKind kind) { penWindow_->SelectKind(kind); }

void TVTMain::StepPreset(std::int32_t delta) { penWindow_->StepPreset(delta); }

void TVTMain::SelectTool(TToolType type) {
  // The tool box is redrawn, and the active window is refreshed so its cursor matches the new
  // tool.
  tools_.SelectTool(type);
  toolsWindow_->Redraw();
  if (TDrawWindow* w = ActiveDrawWindow()) w->Refresh();
}

void TVTMain::BrushColourPicked(std::uint32_t colour) { colorWindow_->TakeColour(colour); }

void TVTMain::BrushWidthChanged() { penWindow_->Show(false); }

void TVTMain::PaperReplaced(TDrawWindow&) {
  UpdateMenuItems();
  emit ToolWindowsRefresh();
  emit LayersRefresh();
}

void TVTMain::ViewChanged(TDrawWindow& from) {
  if (&from == ActiveDrawWindow()) previewWindow_->ShowPreview();
}

QCursor TVTMain::CursorFor(TToolCursor cursor) { return cursors_->For(cursor); }

bool TVTMain::MainActive() {
  // A tool window of the program counts: the pen draws while the user works in them.
  const QWidget* active = QApplication::activeWindow();
  // Counts the main window itself and any window whose parent belongs to it, such as the tool
  // windows.
  return active == this || (active && active->parentWidget() && active->parentWidget()->window() == this);
}

void TVTMain::HandleKey(TDrawWindow& from, int key, Qt::KeyboardModifiers modifiers) {
  KeyCommand(&from, key, modifiers);
}

// Tab always toggles the tool windows, even during a stroke. Every other key is ignored while the
// document's own stroke is open. Zoom takes Ctrl with plus or equal, or F5 for in and F6 for out,
// with Alt passed on as the zoom's second argument. Any other key held with Ctrl or Alt does
// nothing, so Ctrl+B does not select the brush; Shift is the exception.
void TVTMain::KeyCommand(TDrawWindow* window, int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Tab) {
    ToggleToolWindows();
    return;
  }
  TDrawDocument* doc = window ? &window->Document() : nullptr;
  if (doc && doc->OwnStream().InStroke()) return;
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  if ((ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)) || key == Qt::Key_F5) {
    if (window) window->ZoomAtCentre(TZoomStep::In, alt);
    return;
  }
  if ((ctrl && (key == Qt::Key_Minus || key == Qt::Key_Underscore)) || key == Qt::Key_F6) {
    if (window) window->ZoomAtCentre(TZoomStep::Out, alt);
    return;
  }
  if (key != Qt::Key_Shift && (ctrl || alt)) return;
  // The commands on the paper need a document that is not replaying.
  const bool editable = doc && !doc->Playing && doc->Paper.Ready;
  switch (key) {
    case Qt::Key_B:
      SelectTool(TToolType::Brush);
      break;
    case Qt::Key_N:
      SelectTool(TToolType::Line);
      break;
    case Qt::Key_I:
      SelectTool(TToolType::Eyedropper);
      break;
    case Qt::Key_V:
      SelectTool(TToolType::Move);
      break;
    case Qt::Key_H:
      SelectTool(TToolType::Hand);
      break;
    case Qt::Key_X: {
      // The cut rectangle: the right cell of the rectangle row.
      const TIntRect cell = TToolMode::CellRect(TToolType::Rect, false);
      // Hits the centre of the cell, as a click on the tool box there would.
      tools_.HitToolBox(cell.x + cell.w / 2, cell.y + cell.h / 2);
      toolsWindow_->Redraw();
      break;
    }
    case Qt::Key_E:
      StepPreset(-1);
      break;
    case Qt::Key_R:
      StepPreset(1);
      break;
    case Qt::Key_A:
      SwitchBrushKind(TBrushKind::Pen);
      break;
    case Qt::Key_S:
      SwitchBrushKind(TBrushKind::Watercolor);
      break;
    case Qt::Key_D:
      SwitchBrushKind(TBrushKind::Blur);
      break;
    case Qt::Key_F:
      SwitchBrushKind(TBrushKind::Eraser);
      break;
    case Qt::Key_Delete:
      if (editable) SelectionCommand(*window, false);
      break;
    case Qt::Key_Insert:
      if (editable) SelectionCommand(*window, true);
      break;
    case Qt::Key_Shift:
      // doc is non-null whenever window is, so the Playing check is always reached with a
      // document.
      if (window && !doc->Playing) window->PickColourUnderPointer();
      break;
    default:
      break;
  }
}

void TVTMain::RegisterToolWindow(QWidget* window) {
  // A null window is not registered.
  if (window) toolWindows_.push_back(window);
}

void TVTMain::ToggleToolWindows() {
  // Deleted windows are dropped first, so neither loop below touches a destroyed window.
  std::erase_if(toolWindows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  if (toolWindowsHidden_) {
    for (QWidget* w : hiddenByTab_)
      if (w) w->show();
    hiddenByTab_.clear();
    toolWindowsHidden_ = false;
    return;
  }
  // Only the windows that were shown come back with the next Tab.
  for (QWidget* w : toolWindows_)
    if (w->isVisible()) {
      hiddenByTab_.push_back(w);
      w->hide();
    }
  toolWindowsHidden_ = true;
}

// ---- Tool window host ---------------------------------------------------------------------

void TVTMain::ToolWindowKey(QKeyEvent* event) {
  KeyCommand(ActiveDrawWindow(), event->key(), event->modifiers());
}

void TVTMain::PaperChanged() {
  // The recorded command recomposited and repainted the paper already: the window only
  // lays out again (a layer change never changes the paper's size).
  if (TDrawWindow* w = ActiveDrawWindow()) {
    // Refresh rather than FullRedraw, since the command has already recomposited and repainted the
    // paper.
    w->Refresh();
    DocumentActivity(*w);
  }
  emit ToolWindowsRefresh();
  emit LayersRefresh();
}

void TVTMain::BrushChanged() { emit ToolWindowsRefresh(); }

void TVTMain::ActivateMain() {
  activateWindow();
  if (TDrawWindow* w = ActiveDrawWindow()) w->setFocus();
}

// ---- Update pass --------------------------------------------------------------------------

TVTMain::TUpdateNeed TVTMain::UpdateNeed() const {
  // Work is ranked: a replay in the active window wins and runs continuously, then a pending
  // network exchange, then autosave. Autosave asks for periodic passes only when nothing else does
  // and more than kAutosaveStrokes strokes have passed since its mark.
  TUpdateNeed need = TUpdateNeed::None;
  // A replay applies its next steps as soon as the last ones are shown. Only the active
  // window replays: one in the background waits, and does not keep the loop spinning.
  if (TDrawWindow* w = ActiveDrawWindow(); w && w->Document().Playing) return TUpdateNeed::Continuous;
  if (netWindow_ && netWindow_->ExchangePending()) need = TUpdateNeed::Exchange;
  // Autosave looks at the active document only; it waits for a quiet spell.
  if (TDrawWindow* w = ActiveDrawWindow()) {
    const TDrawDocument& d = w->Document();
    if (d.Paper.Ready && d.StrokeCounter - d.AutosaveMark > kAutosaveStrokes && need == TUpdateNeed::None)
      need = TUpdateNeed::Periodic;
  }
  return need;
}

bool TVTMain::UpdatePending() const { return UpdateNeed() != TUpdateNeed::None; }

void TVTMain::ChooseSchedule() {
  // While closing, no work is ever scheduled.
  const TUpdateNeed need = closing_ ? TUpdateNeed::None : UpdateNeed();
  if (need == TUpdateNeed::None) {
    updateTimer_->stop();
    return;
  }
  // Nothing waits on the timer when there is no work, so the program sleeps when idle.
  int interval = need == TUpdateNeed::Continuous ? 0 : kUpdateIntervalMs;
  if (need == TUpdateNeed::Exchange) interval = netWindow_->PassInterval();
  if (need == TUpdateNeed::Continuous && eventWait_) {
    // The pass comes when the next step is due rather than spinning until it is.
    TDrawWindow* w = ActiveDrawWindow();
    // Unsigned subtraction keeps the elapsed time right even when the millisecond clock wraps.
    // Example: with a wait of W and 30 ms elapsed, the timer fires after W − 30 ms; once W or more
    // has elapsed it fires at once.
    const std::uint32_t since = clock_.NowMs() - w->Document().LastReplayStep;
    interval = since >= TReplayDriver::EventWaitMs ? 0 : static_cast<int>(TReplayDriver::EventWaitMs - since);
  }
  // setInterval restarts a running timer, so it is called only when the interval changes;
  // otherwise each pass would push the next periodic pass back.
  if (updateTimer_->interval() != interval) updateTimer_->setInterval(interval);
  if (!updateTimer_->isActive()) updateTimer_->start();
}

void TVTMain::UpdatePass() {
  TDrawWindow* w = ActiveDrawWindow();
  if (w) {
    TDrawDocument& doc = w->Document();
    if (!doc.Playing) {
      const QString path = DataFolder() + "/" + kAutosaveFileName;
      // RunAutosave decides itself whether a save is due. It never runs while the document
      // replays, and it is told whether a key is held.
      RunAutosave(fileStore_, Utf8(path), doc, clock_.NowMs(), doc.KeyHeld);
    }
    if (doc.Playing && w->Replay()) ReplayPass(*w);
  }
  ShowReplayProgress();
  // The shared paper's exchange runs whichever window is active: the picture stays in
  // step in the background too.
  if (netWindow_) netWindow_->RunExchange();
  // A shared paper's history grows with what the members send: its journal follows.
  for (TDrawWindow* shared : DrawWindows())
    if (shared->Paper().NetMode != 0) JournalCatchUp(*shared);
  // Each pass chooses the next schedule, so the timer stops as soon as no work is left.
  ChooseSchedule();
}

// Brings one window's journal up to date. The first failure shows a warning. Later failures stay
// silent until every journal is working or has not started, after which a new failure warns again.
// Windows without a journal are skipped.
void TVTMain::JournalCatchUp(TDrawWindow& window) {
  auto it = journals_.find(&window);
  if (it == journals_.end()) return;
  const bool ok = it->second->CatchUp(window.Document(), clock_.NowMs());
  if (ok) {
    bool all = true;
    for (const auto& [w, journal] : journals_) all = all && (journal->Working() || !journal->Started());
    if (all) journalOffTold_ = false;  // a later failure is told again
    return;
  }
  if (journalOffTold_) return;
  journalOffTold_ = true;
  Message(TMessageKind::Warning, texts_.Text(txt::JournalOff));
}

bool TVTMain::RecoverJournals() {
  const std::vector<TJournalInfo> found = FindJournals(journalFolder_);
  // Returns false only when no journals are found, which lets StartUp fall back to the autosave.
  if (found.empty()) return false;
  const auto shown = [this](const std::string& name) {
    // An empty name or NONAME is shown as the untitled document's text.
    return name.empty() || name == "NONAME" ? texts_.Text(txt::UntitledDocument) : QString::fromStdString(name);
  };
  QString list;
  for (const TJournalInfo& j : found) list += "\n  " + shown(j.documentName);
  if (!Message(TMessageKind::Question, texts_.Text(txt::JournalRecoveryQuestion) + list)) {
    // Declining removes every found journal, so the question is not asked again at the next start.
    for (const TJournalInfo& j : found) RemoveJournal(journalFolder_, j.name);
    return true;
  }
  QString part, untrusted;
  for (const TJournalInfo& j : found) {
    TDrawWindow* window = nullptr;
    TRecoveryResult result;
    {
      const TWaitCursor wait;
      window = NewDrawWindow();
      // The wait cursor lasts only while the window is made and the journal is read; the messages
      // that follow show the normal cursor.
      result = RecoverJournal(journalFolder_, j.name, window->Document());
    }
    if (result.outcome == TRecoveryOutcome::Untrusted) {
      // A journal that cannot be relied on closes its window and is set aside instead of removed.
      // Its new path is listed in the warning.
      CloseDrawWindow(window);
      untrusted += "\n  " + JournalFolder() + "/" + QString::fromStdString(SetAsideJournal(journalFolder_, j.name));
      continue;
    }
    if (result.outcome == TRecoveryOutcome::Part) part += "\n  " + shown(result.documentName);
    window->PlaceForNewPaper();
    // The document's own journal holds it now; the old one goes.
    JournalCatchUp(*window);
    RemoveJournal(journalFolder_, j.name);
  }
  if (!part.isEmpty()) Message(TMessageKind::Warning, texts_.Text(txt::JournalRecoveredPart) + part);
  if (!untrusted.isEmpty()) Message(TMessageKind::Warning, texts_.Text(txt::JournalUntrusted) + untrusted);
  UpdateMenuItems();
  return true;
}

void TVTMain::ShowReplayProgress() {
  TDrawWindow* w = ActiveDrawWindow();
  // The bar shows only while the active window is replaying with a driver.
  if (!w || !w->Document().Playing || !w->Replay()) {
    progress_->hide();
    return;
  }
  progress_->setFormat(texts_.Text(txt::ProgressReplaying) + " %p%");
  progress_->setValue(w->Replay()->ProgressPercent());
  progress_->show();
}

void TVTMain::RebuildRecentMenu() {
  recentMenu_->clear();
  const std::vector<std::string>& paths = files_->Recent().Paths();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const QString path = QString::fromStdString(paths[i]);
    // The position numbers become keyboard accelerators: the first entry is &1.
    QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
    item->setObjectName(QStringLiteral("RecentItem%1").arg(i + 1));
    // Each item captures its path by value, since the list is cleared and rebuilt the next time
    // the menu opens.
    connect(item, &QAction::triggered, this, [this, path] { files_->OpenRecent(path); });
  }
  // An empty list shows one disabled placeholder, and the clear item is disabled with it.
  if (paths.empty()) recentMenu_->addAction(texts_.Text(txt::RecentNone))->setEnabled(false);
  recentMenu_->addSeparator();
  QAction* clear = recentMenu_->addAction(texts_.Text(txt::RecentClearItem));
  clear->setObjectName("RecentClearItem");
  clear->setEnabled(!paths.empty());
  connect(clear, &QAction::triggered, this, [this] { files_->Recent().Clear(); });
}

void TVTMain::ReplayStarted(TDrawWindow& window) {
  // The starting colour is kept, so ReplayPass passes a colour to the colour window only when a
  // replayed stroke actually changes it.
  replayColour_ = window.Document().StrokeEngines[0].Colour();
  window.RebuildCaption();
  UpdateMenuItems();
  ShowReplayProgress();
  ChooseSchedule();
}

// Applies replay steps for up to kReplayPassNs of work, or a single step when event wait is on,
// then shows the result once and refreshes what the steps touched. The pass also stops when a step
// applies nothing or the replay finishes.
void TVTMain::ReplayPass(TDrawWindow& window) {
  TReplayDriver& replay = *window.Replay();
  TDrawDocument& doc = window.Document();
  TStroke& engine = doc.StrokeEngines[0];
  QElapsedTimer work;
  work.start();
  bool captionChanged = false;
  bool finished = false;
  bool layersChanged = false;
  bool fullRefresh = false;
  bool resized = false;
  // The steps of the pass are shown together: each changed tile is composited and
  // painted once, not once per overlapping stroke segment.
  doc.Paper.BeginDisplayBatch();
  while (true) {
    // The size is read before each step, so a step that resizes the paper is detected and the view
    // refitted at the end.
    const std::int32_t width = doc.Paper.Width(), height = doc.Paper.Height();
    const TReplayStep step = replay.Step(eventWait_);
    captionChanged |= step.captionChanged;
    finished |= step.finished;
    if (step.applied && step.result.kindRead) {
      const std::uint16_t kind = step.result.kind;
      fullRefresh |= step.result.needsRefresh;
      resized |= doc.Paper.Width() != width || doc.Paper.Height() != height;
      // Event kinds 256 to 511 count as layer changes; they refresh the layer rows when nothing
      // larger is refreshed.
      if (kind >= 256 && kind < 512) layersChanged = true;
      if (kind <= 4) {
        // A replayed stroke begins: the brush and colour windows show its brush.
        if (engine.Changed()) {
          penWindow_->ShowStroke(engine);
          engine.ClearChanged();
        }
        if (engine.Colour() != replayColour_) {
          replayColour_ = engine.Colour();
          colorWindow_->TakeColour(replayColour_);
        }
      }
    }
    if (!step.applied || finished || eventWait_ || work.nsecsElapsed() >= kReplayPassNs) break;
  }
  doc.Paper.EndDisplayBatch();
  // A new size fits the window to the paper again, as the size commands do.
  if (fullRefresh) window.FullRefresh(resized);
  // The replayed area is shown after the batch ends, with the caption rebuilt only if a step
  // changed it.
  window.ShowReplay(captionChanged);
  if (finished) {
    // A finished replay brings the journal up to date and refreshes menus, tool windows and
    // layers, because the document can be edited again.
    JournalCatchUp(window);
    UpdateMenuItems();
    emit ToolWindowsRefresh();
    emit LayersRefresh();
  } else if (captionChanged) {
    // Twice a second the preview and the layer window follow the replay.
    emit LayersRefresh();
  } else if (layersChanged) {
    layerWindow_->RefreshList();
  }
}

// Runs after each recorded change: the journal catches up, the schedule is chosen again (autosave
// may now be due), the menus are updated and the delayed layer refresh is restarted.
void TVTMain::DocumentActivity(TDrawWindow& from) {
  JournalCatchUp(from);
  ChooseSchedule();
  UpdateMenuItems();
  layerRefresh_->start();
}

// ---- Messages and dialogs -----------------------------------------------------------------

bool TVTMain::Message(TMessageKind kind, const QString& text) {
  // When a hook is set it replaces the message box and supplies the answer.
  if (messageHook_) return messageHook_(kind, text);
  const TUiText& title = kind == TMessageKind::Warning    ? txt::WarningTitle
                         : kind == TMessageKind::Error    ? txt::ErrorTitle
                         : kind == TMessageKind::Question ? txt::QuestionTitle
                                                          : txt::InformationTitle;
  const QMessageBox::Icon icon = kind == TMessageKind::Warning    ? QMessageBox::Warning
                                 : kind == TMessageKind::Error    ? QMessageBox::Critical
                                 : kind == TMessageKind::Question ? QMessageBox::Question
                                                                  : QMessageBox::Information;
  QMessageBox box(icon, texts_.Text(title), text, QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("MessageBox"));
  // Messages that are not questions have only OK and always return true.
  if (kind != TMessageKind::Question) {
    box.addButton(QMessageBox::Ok);
    box.exec();
    return true;
  }
  // The buttons speak the interface language; No is the default, so a stray Return keeps
  // the work.
  QPushButton* yes = box.addButton(texts_.Text(txt::YesButton), QMessageBox::YesRole);
  QPushButton* no = box.addButton(texts_.Text(txt::NoButton), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  // Closing the box any other way counts as No.
  return box.clickedButton() == yes;
}

QString TVTMain::AskFileName(TFileDialogKind kind, const QString& folder, const QString& name) {
  // When a hook is set it replaces the dialog and supplies the file name.
  if (fileDialogHook_) return fileDialogHook_(kind, folder, name);
  QFileDialog dialog(this);
  // Qt's own dialog is used rather than the platform's, so its object name and filters work the
  // same on every system.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  switch (kind) {
    case TFileDialogKind::OpenBitmap:
      dialog.setObjectName("OpenDialogBitmap");
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setNameFilter(texts_.Text(txt::OpenFilter));
      dialog.setDefaultSuffix("wpb");
      break;
    case TFileDialogKind::SaveBitmap:
      dialog.setObjectName("SaveDialogBitmap");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(texts_.Text(txt::SaveFilter));
      dialog.setDefaultSuffix("wpb");
      break;
    case TFileDialogKind::SaveCopy:
      dialog.setObjectName("SaveDialogCopy");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(texts_.Text(txt::SaveCopyFilter));
      dialog.setDefaultSuffix("bmp");
      break;
    case TFileDialogKind::OpenEvents:
      dialog.setObjectName("OpenDialogEvent");
      dialog.setWindowTitle(texts_.Text(txt::EventOpenTitle));
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setNameFilter(texts_.Text(txt::EventFilter));
      dialog.setDefaultSuffix("wpe");
      break;
    case TFileDialogKind::SaveEvents:
      dialog.setObjectName("SaveDialogEvent");
      dialog.setWindowTitle(texts_.Text(txt::EventSaveTitle));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(texts_.Text(txt::EventFilter));
      dialog.setDefaultSuffix("wpe");
      break;
    case TFileDialogKind::ExportPng:
    case TFileDialogKind::ExportOra: {
      const bool png = kind == TFileDialogKind::ExportPng;
      dialog.setObjectName(png ? "SaveDialogPng" : "SaveDialogOra");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(texts_.Text(png ? txt::PngFilter : txt::OraFilter));
      dialog.setDefaultSuffix(png ? "png" : "ora");
      break;
    }
  }
  // A name of *.wpb is not preselected, so the name field starts empty for it.
  if (!name.isEmpty() && name != "*.wpb") dialog.selectFile(name);
  // A cancelled dialog or no selection returns an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

// ---- Drops and the empty frame ------------------------------------------------------------

void TVTMain::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVTMain::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && files.size() < kMaxDroppedFiles) files << url.toLocalFile();
  {
    const TWaitCursor wait;
    for (const QString& f : files) OpenByExtension(f);
  }
  event->acceptProposedAction();
}

void TVTMain::TabletProximity(bool near, QPointingDevice::PointerType type) {
  // Leaving proximity also restores the brush that the eraser end replaced.
  tablet_.SetProximity(near, type, clock_.NowMs());
  if (!near) PenLeft();
}

void TVTMain::MouseInputSeen() {
  // The tablet state decides whether this mouse input means the pen has left; if so the brush is
  // restored in the same way.
  if (tablet_.MouseInput(clock_.NowMs())) PenLeft();
}

void TVTMain::PenLeft() {
  // Restores the brush the eraser end replaced; no packet is drawn.
  TPenTarget none;
  pen_.TabletMessage(none, tablet_, false, {});
}

bool TVTMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity) {
    const auto* tabletEvent = static_cast<QTabletEvent*>(event);
    TabletProximity(event->type() == QEvent::TabletEnterProximity, tabletEvent->pointerType());
    // Returning false lets proximity events continue to their normal receiver after they are
    // noted.
    return false;
  }
  if (watched == documentArea_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // A double click on the empty document area opens the file dialog and is consumed.
    files_->Open();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vt
