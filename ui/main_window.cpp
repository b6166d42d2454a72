#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "document/autosave.h"
#include "ui/draw_window.h"
#include "ui/file_commands.h"

namespace vt {

namespace {

// The maker's site; the menu's pages are paths below it.
constexpr const char* kWebSiteBase = "https://lanternworks.example/vellumTide";
// Files of one drop opened at most; the rest of a larger drop is left alone.
constexpr int kMaxDroppedFiles = 31;
constexpr int kUpdateIntervalMs = 20;

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

TVTMain::TVTMain(TSettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), pen_(penStroke_, clock_) {
  setObjectName("VTMain");
  setWindowTitle(ProductTitle());
  setAttribute(Qt::WA_InputMethodEnabled, false);
  documentArea_ = new QMdiArea(this);
  documentArea_->setObjectName("DocumentArea");
  documentArea_->setBackground(QColor(0x80, 0x80, 0x80));
  documentArea_->viewport()->installEventFilter(this);
  setCentralWidget(documentArea_);
  statusBar()->setObjectName("StatusBar");
  statusBar()->showMessage(QString());
  setAcceptDrops(true);

  penStroke_.SetColour(0);
  penStroke_.SetKind(TBrushKind::Pen);
  pen_.SelectKind = [this](TBrushKind kind) { SwitchBrushKind(kind); };

  updateTimer_ = new QTimer(this);
  updateTimer_->setObjectName("UpdateTimer");
  updateTimer_->setInterval(kUpdateIntervalMs);
  connect(updateTimer_, &QTimer::timeout, this, &TVTMain::UpdatePass);

  settings_.WriteString(kSettingsRootKey, "LastExecute", Utf8(QCoreApplication::applicationFilePath()));
  files_ = std::make_unique<TFileCommands>(*this);
  CreateMenus();
  connect(documentArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    UpdateMenuItems();
    ChooseSchedule();
  });
  RestorePlacement();
  UpdateMenuItems();
}

TVTMain::~TVTMain() = default;

QString TVTMain::ProductTitle() { return QStringLiteral(VT_PRODUCT_NAME " " VT_VERSION); }

QString TVTMain::DataFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share/lanternworks/vellumTide";
  QDir().mkpath(folder);
  return folder;
}

// ---- Menus --------------------------------------------------------------------------------

QAction* TVTMain::AddItem(QMenu* menu, const char* name, const TUiText& text, std::function<void()> action,
                          const QKeySequence& shortcut) {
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
  const auto addMenu = [this](const char* name, const TUiText& text) {
    QMenu* menu = menuBar()->addMenu(QString());
    menu->setObjectName(name);
    menus_[name] = {menu, &text};
    connect(menu, &QMenu::aboutToShow, this, &TVTMain::UpdateMenuItems);
    return menu;
  };
  const auto withWindow = [this](auto f) {
    return [this, f] {
      if (TDrawWindow* w = ActiveDrawWindow()) f(*w);
    };
  };

  QMenu* file = addMenu("FileMenu", txt::FileMenu);
  AddItem(
      file, "FileNewItem", txt::FileNewItem, [this] { OpenNewPaper(480, 320); }, QKeySequence("Ctrl+N"));
  AddItem(
      file, "FileOpenItem", txt::FileOpenItem, [this] { files_->Open(); }, QKeySequence("Ctrl+O"));
  AddItem(
      file, "FileCloseItem", txt::FileCloseItem,
      [this] {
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
  AddItem(
      file, "FileExitItem", txt::FileExitItem, [this] { close(); }, QKeySequence("Ctrl+Q"));

  QMenu* edit = addMenu("EditMenu", txt::EditMenu);
  AddItem(edit, "UndoItem", txt::UndoItem, withWindow([](TDrawWindow& w) { w.Undo(); }),
          QKeySequence("Ctrl+Z"));
  edit->addSeparator();
  AddItem(edit, "PaperResizeItem", txt::PaperResizeItem, [] {});
  AddItem(edit, "PaperResolutionItem", txt::PaperResolutionItem, [] {});
  AddItem(edit, "PaperColorItem", txt::PaperColorItem, [this] { PaperColour(); });
  AddItem(
      edit, "PasteItem", txt::PasteItem, [this] { files_->Paste(); }, QKeySequence("Ctrl+V"));
  edit->addSeparator();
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
  AddItem(
      view, "CopyItem", txt::CopyItem, [this] { files_->Copy(); }, QKeySequence("Ctrl+C"));
  AddItem(view, "CaptureSaveItem", txt::CaptureSaveItem, [this] { files_->Capture(); });

  QMenu* window = addMenu("WindowMenu", txt::WindowMenu);
  AddItem(window, "WindowCascadeItem", txt::WindowCascadeItem, [this] { ArrangeWindows(0); });
  AddItem(window, "WindowTileItem", txt::WindowTileItem, [this] { ArrangeWindows(1); });
  AddItem(window, "WindowArrangeItem", txt::WindowArrangeItem, [this] { ArrangeWindows(2); });
  AddItem(window, "WindowMinimizeItem", txt::WindowMinimizeItem, [this] { ArrangeWindows(3); });

  QMenu* net = addMenu("NetworkItem", txt::NetworkItem);
  AddItem(net, "NetHomepageItem", txt::NetHomepageItem, [this] { OpenWebPage(""); });
  AddItem(net, "NetUploadItem", txt::NetUploadItem, [this] { OpenWebPage("/cgi/portraitRegister.cgi"); });
  AddItem(net, "NetLatestItem", txt::NetLatestItem,
          [this] { OpenWebPage("/cgi/portraitSearch-result.cgi?When=A"); });

  SetLanguage(language_);
}

void TVTMain::SetLanguage(TLanguage language) {
  language_ = language;
  for (auto& [name, entry] : menus_) entry.first->setTitle(QString::fromUtf8(entry.second->In(language)));
  for (auto& [item, text] : itemTexts_) item->setText(QString::fromUtf8(text->In(language)));
  for (TDrawWindow* w : DrawWindows()) w->RebuildCaption();
}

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
  for (const char* name : {"FileSaveItem", "FileSaveAsItem", "FileSaveCopyItem"}) enable(name, canSave);
  const bool editable = active && !playing && !networking;
  for (const char* name :
       {"PasteItem", "PaperResizeItem", "PaperResolutionItem", "PaperColorItem", "VFlipItem", "HFlipItem",
        "Rotate180Item", "NegaPosiItem", "RotateRightItem", "RotateLeftItem"})
    enable(name, editable);
  bool canUndo = active && !playing;
  if (canUndo && !networking && active->Paper().LayerManager) {
    const TLayerMng& m = *active->Paper().LayerManager;
    canUndo = m.CanUndo(m.ActiveIndex);
  }
  enable("UndoItem", canUndo);
}

// ---- Placement and settings ---------------------------------------------------------------

QSize TVTMain::ScreenSize() const {
  if (screenSize_.isValid()) return screenSize_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1920, 1080);
}

std::int32_t TVTMain::ScreenMargin() {
  return TDisplay::Margin(static_cast<std::int32_t>(ScreenSize().width() * devicePixelRatioF()));
}

void TVTMain::RestorePlacement() {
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

void TVTMain::SavePlacement() {
  const bool maximized = isMaximized();
  settings_.WriteBool(kSettingsRootKey, "Maximized", maximized);
  settings_.WriteBool(kSettingsRootKey, "Japanese", language_ == TLanguage::Japanese);
  if (maximized) return;
  const QRect g = geometry();
  settings_.WriteInteger(kSettingsRootKey, "WinLeft", g.left());
  settings_.WriteInteger(kSettingsRootKey, "WinTop", g.top());
  settings_.WriteInteger(kSettingsRootKey, "WinWidth", g.width());
  settings_.WriteInteger(kSettingsRootKey, "WinHeight", g.height());
}

std::int32_t TVTMain::JpegQuality() {
  return std::clamp(settings_.ReadInteger(kSettingsRootKey, "JpegQuality", 80), 1, 100);
}

// ---- Start and close ----------------------------------------------------------------------

void TVTMain::StartUp(const QStringList& files) {
  if (settings_.ValueExists(kSettingsRootKey, "Japanese"))
    SetLanguage(settings_.ReadBool(kSettingsRootKey, "Japanese", true) ? TLanguage::Japanese
                                                                       : TLanguage::English);
  else
    SetLanguage(QLocale::system().language() == QLocale::Japanese ? TLanguage::Japanese : TLanguage::English);
  preset_ = 0;
  penStroke_.LoadPreset(settings_, penStroke_.Kind(), preset_);

  const QString autosave = DataFolder() + "/" + kAutosaveFileName;
  if (QFileInfo::exists(autosave)) {
    Message(TMessageKind::Information, QString::fromUtf8(txt::RecoveryNotice.In(language_)));
    if (files_->OpenNative(autosave)) {
      TDrawWindow* w = ActiveDrawWindow();
      w->Paper().FileName = "NONAME";
      w->RebuildCaption();
    }
  }
  for (const QString& f : files) OpenByExtension(f);
  activateWindow();
}

void TVTMain::OpenByExtension(const QString& path) { files_->OpenPath(path); }

void TVTMain::closeEvent(QCloseEvent* event) {
  const QList<TDrawWindow*> windows = DrawWindows();
  if (!windows.isEmpty() &&
      !Message(TMessageKind::Question, QString::fromUtf8(txt::QuitQuestion.In(language_)))) {
    event->ignore();
    return;
  }
  closing_ = true;
  updateTimer_->stop();
  for (TDrawWindow* w : windows) w->SetConfirmClose(false);
  documentArea_->closeAllSubWindows();
  SavePlacement();
  QFile::remove(DataFolder() + "/" + kAutosaveFileName);
  event->accept();
}

// ---- Documents ----------------------------------------------------------------------------

TDrawWindow* TVTMain::ActiveDrawWindow() const {
  QMdiSubWindow* sub = documentArea_->currentSubWindow();
  return sub ? qobject_cast<TDrawWindow*>(sub->widget()) : nullptr;
}

QList<TDrawWindow*> TVTMain::DrawWindows() const {
  QList<TDrawWindow*> out;
  for (QMdiSubWindow* sub : documentArea_->subWindowList())
    if (auto* w = qobject_cast<TDrawWindow*>(sub->widget())) out << w;
  return out;
}

TDrawWindow* TVTMain::NewDrawWindow() {
  if (QMdiSubWindow* current = documentArea_->currentSubWindow(); current && current->isMaximized())
    current->showNormal();
  auto* window = new TDrawWindow(*this);
  QMdiSubWindow* sub = documentArea_->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const int n = static_cast<int>(documentArea_->subWindowList().size());
  sub->resize(480, 360);
  sub->move(16 * (n - 1), 16 * (n - 1));
  connect(window, &QObject::destroyed, this, [this] {
    if (!closing_)
      QTimer::singleShot(0, this, [this] {
        UpdateMenuItems();
        ChooseSchedule();
      });
  });
  sub->show();
  documentArea_->setActiveSubWindow(sub);
  window->setFocus();
  return window;
}

void TVTMain::CloseDrawWindow(TDrawWindow* window) {
  if (!window) return;
  window->SetConfirmClose(false);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->close();
}

TDrawDocument* TVTMain::ActiveDocument() {
  TDrawWindow* w = ActiveDrawWindow();
  return w ? &w->Document() : nullptr;
}

void TVTMain::OpenNewPaper(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  width = std::min(width, TPaper::MaxSide);
  height = std::min(height, TPaper::MaxSide);
  TDrawWindow* window = NewDrawWindow();
  TDrawDocument& doc = window->Document();
  doc.Paper.Init("NONAME", width, height);
  doc.StrokeStreams[0].RecordPaperNew(width, height);
  window->PlaceForNewPaper();
  UpdateMenuItems();
}

void TVTMain::PaperSizeChanged() {
  TDrawWindow* w = ActiveDrawWindow();
  if (!w) return;
  w->RebuildCaption();
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  if (sub && !sub->isMaximized()) {
    w->FitToPaper();
    sub->move(0, 0);
  }
  w->CentreScrollBars();
  w->FullRedraw();
  UpdateMenuItems();
}

bool TVTMain::Playing() const {
  TDrawWindow* w = ActiveDrawWindow();
  return w && w->Document().Playing;
}

void TVTMain::PaperWide(TEventKind kind, bool fitAndCentre) {
  TDrawWindow* w = ActiveDrawWindow();
  if (!w || !w->Paper().Ready || w->Document().Playing || w->Document().OwnStream().InStroke()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TDrawDocument& doc = w->Document();
  doc.Paper.PaperCommand(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())], kind,
                         {});
  w->FullRefresh(fitAndCentre);
  QApplication::restoreOverrideCursor();
  UpdateMenuItems();
}

void TVTMain::PaperColour() {
  TDrawWindow* w = ActiveDrawWindow();
  if (!w || !w->Paper().Ready || w->Document().Playing || w->Document().OwnStream().InStroke()) return;
  TDrawDocument& doc = w->Document();
  TEventArgs a;
  a.colour = penStroke_.Colour();
  doc.Paper.Command(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())],
                    TEventKind::PaperColour, a);
  w->FullRefresh(false);
}

void TVTMain::SelectionCommand(TDrawWindow& window, bool fill) {
  TDrawDocument& doc = window.Document();
  if (!doc.Paper.LayerManager) return;
  const std::int32_t layer = doc.Paper.LayerManager->ActiveIndex;
  TEventArgs a;
  a.layer = static_cast<std::uint8_t>(layer);
  a.colour = penStroke_.Colour();
  doc.Paper.Command(doc.OwnStream(), doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())],
                    fill ? TEventKind::SelectionFill : TEventKind::SelectionClear, a);
  window.FullRedraw();
  DocumentActivity(window);
}

void TVTMain::ArrangeWindows(int how) {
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
      for (QMdiSubWindow* sub : documentArea_->subWindowList()) {
        if (!sub->isMinimized()) continue;
        sub->move(x, documentArea_->viewport()->height() - sub->height());
        x += sub->width();
      }
      break;
    }
    default: {
      const QList<QMdiSubWindow*> subs = documentArea_->subWindowList();
      for (auto it = subs.rbegin(); it != subs.rend(); ++it) (*it)->showMinimized();
      break;
    }
  }
}

void TVTMain::OpenWebPage(const char* path) { QDesktopServices::openUrl(QUrl(QString(kWebSiteBase) + path)); }

// ---- Brush and tools ----------------------------------------------------------------------

void TVTMain::SwitchBrushKind(TBrushKind kind) {
  penStroke_.SetKind(kind);
  penStroke_.LoadPreset(settings_, kind, preset_);
}

void TVTMain::StepPreset(std::int32_t delta) {
  const std::int32_t next = preset_ + delta;
  if (next < 0 || next > 4) return;
  preset_ = next;
  penStroke_.LoadPreset(settings_, penStroke_.Kind(), preset_);
}

void TVTMain::SelectTool(TToolType type) {
  tools_.SelectTool(type);
  if (TDrawWindow* w = ActiveDrawWindow()) w->Refresh();
}

void TVTMain::BrushColourPicked(std::uint32_t) {}

QCursor TVTMain::CursorFor(TToolCursor cursor) {
  switch (cursor) {
    case TToolCursor::Plus:
    case TToolCursor::Minus:
      return QCursor(Qt::PointingHandCursor);
    case TToolCursor::Point:
    case TToolCursor::Shape:
      return QCursor(Qt::CrossCursor);
    case TToolCursor::Scroll:
    case TToolCursor::Move:
      return QCursor(Qt::SizeAllCursor);
    case TToolCursor::Spoit:
      return QCursor(Qt::PointingHandCursor);
  }
  return QCursor(Qt::ArrowCursor);
}

bool TVTMain::MainActive() { return isActiveWindow(); }

void TVTMain::HandleKey(TDrawWindow& from, int key, Qt::KeyboardModifiers modifiers) {
  KeyCommand(from, key, modifiers);
}

void TVTMain::KeyCommand(TDrawWindow& window, int key, Qt::KeyboardModifiers modifiers) {
  TDrawDocument& doc = window.Document();
  if (doc.OwnStream().InStroke()) return;
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  if ((ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)) || key == Qt::Key_F5) {
    window.ZoomAtCentre(TZoomStep::In, alt);
    return;
  }
  if ((ctrl && (key == Qt::Key_Minus || key == Qt::Key_Underscore)) || key == Qt::Key_F6) {
    window.ZoomAtCentre(TZoomStep::Out, alt);
    return;
  }
  if (ctrl || alt) return;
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
      tools_.HitToolBox(cell.x + cell.w / 2, cell.y + cell.h / 2);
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
      if (!doc.Playing && doc.Paper.Ready) SelectionCommand(window, false);
      break;
    case Qt::Key_Insert:
      if (!doc.Playing && doc.Paper.Ready) SelectionCommand(window, true);
      break;
    default:
      break;
  }
}

// ---- Update pass --------------------------------------------------------------------------

bool TVTMain::UpdatePending() const {
  for (TDrawWindow* w : DrawWindows()) {
    const TDrawDocument& d = w->Document();
    if (d.Playing || d.Paper.NetMode != 0) return true;
    if (d.Paper.Ready && d.StrokeCounter - d.AutosaveMark > kAutosaveStrokes) return true;
  }
  return false;
}

void TVTMain::ChooseSchedule() {
  if (closing_ || !UpdatePending()) {
    updateTimer_->stop();
    return;
  }
  if (!updateTimer_->isActive()) updateTimer_->start();
}

void TVTMain::UpdatePass() {
  TDrawWindow* w = ActiveDrawWindow();
  if (w) {
    TDrawDocument& doc = w->Document();
    const QString path = DataFolder() + "/" + kAutosaveFileName;
    RunAutosave(fileStore_, Utf8(path), doc, clock_.NowMs(), doc.KeyHeld);
  }
  ChooseSchedule();
}

void TVTMain::DocumentActivity(TDrawWindow&) {
  ChooseSchedule();
  UpdateMenuItems();
}

// ---- Messages and dialogs -----------------------------------------------------------------

bool TVTMain::Message(TMessageKind kind, const QString& text) {
  if (messageHook_) return messageHook_(kind, text);
  const QString title = QString::fromUtf8((kind == TMessageKind::Warning    ? txt::WarningTitle
                                           : kind == TMessageKind::Error    ? txt::ErrorTitle
                                           : kind == TMessageKind::Question ? txt::QuestionTitle
                                                                            : txt::InformationTitle)
                                              .In(language_));
  switch (kind) {
    case TMessageKind::Question:
      return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
             QMessageBox::Yes;
    case TMessageKind::Warning:
      QMessageBox::warning(this, title, text);
      return true;
    case TMessageKind::Error:
      QMessageBox::critical(this, title, text);
      return true;
    default:
      QMessageBox::information(this, title, text);
      return true;
  }
}

QString TVTMain::AskFileName(TFileDialogKind kind, const QString& folder, const QString& name) {
  if (fileDialogHook_) return fileDialogHook_(kind, folder, name);
  QFileDialog dialog(this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(folder.isEmpty() ? QDir::homePath() : folder);
  switch (kind) {
    case TFileDialogKind::OpenBitmap:
      dialog.setObjectName("OpenDialogBitmap");
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setNameFilter(QString::fromUtf8(txt::OpenFilter.In(language_)));
      dialog.setDefaultSuffix("wpb");
      break;
    case TFileDialogKind::SaveBitmap:
      dialog.setObjectName("SaveDialogBitmap");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(QString::fromUtf8(txt::SaveFilter.In(language_)));
      dialog.setDefaultSuffix("wpb");
      break;
    case TFileDialogKind::SaveCopy:
      dialog.setObjectName("SaveDialogCopy");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setNameFilter(QString::fromUtf8(txt::SaveCopyFilter.In(language_)));
      dialog.setDefaultSuffix("bmp");
      break;
  }
  if (!name.isEmpty() && name != "*.wpb") dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

// ---- Drops and the empty frame ------------------------------------------------------------

void TVTMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVTMain::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && files.size() < kMaxDroppedFiles) files << url.toLocalFile();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QString& f : files) OpenByExtension(f);
  QApplication::restoreOverrideCursor();
  event->acceptProposedAction();
}

bool TVTMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == documentArea_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    files_->Open();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vt
