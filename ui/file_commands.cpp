/*
 * Carries out the file commands for the active document window: opening and importing pictures,
 * native files and event files, saving and exporting, capture, and clipboard copy and paste.
 * Reading, decoding, compositing and writing go through RunInBackground into a document no window
 * shows yet, and a window is made only once the outcome is known, so a refused file leaves no
 * window behind. Successful opens and saves remember the folder under "Path" and add the file to
 * the recent list. Opens, Save As and Paste end with JournalCatchUp on the window.
 */
#include "ui/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include "document/capture.h"
#include "document/event_file.h"
#include "document/image_file.h"
#include "document/native_file.h"
#include "platform/ora_file.h"
#include "platform/png_image.h"
#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/form_event_mul.h"
#include "ui/main_window.h"
#include "ui/background_work.h"
#include "ui/wait_cursor.h"

namespace vt {

namespace {

// Paths reach the file store and the settings as UTF-8.
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Absolute folder without the file name, stored as the last folder.
QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The composite and the preview of a paper no window shows yet, built where it was
// decoded.
void Composite(TPaper& paper) {
  // Must run before the window takes the paper, since PlaceForNewPaper(true) shows the composite
  // and preview as they are.
  paper.RecompositeAll();
  paper.UpdatePreview();
}

}  // namespace

TFileCommands::TFileCommands(TVTMain& main) : main_(main), recent_(main.Settings()) {}

// Looked up in the program's language at each call, so a language change applies to the next
// message.
QString TFileCommands::Text(const TUiText& text) const {
  return QString::fromUtf8(text.In(main_.Language()));
}

// An empty string when no folder was stored yet; Capture falls back to the data folder then.
QString TFileCommands::LastFolder() {
  return QString::fromStdString(main_.Settings().ReadString(kSettingsRootKey, "Path", ""));
}

void TFileCommands::SetLastFolder(const QString& folder) {
  main_.Settings().WriteString(kSettingsRootKey, "Path", Utf8(folder));
}

void TFileCommands::Open() {
  // An empty path means the dialog was cancelled.
  const QString path = main_.AskFileName(TFileDialogKind::OpenBitmap, LastFolder(), QString());
  if (path.isEmpty()) return;
  SetLastFolder(FolderOf(path));
  OpenPath(path);
}

// Returns whether a window opened. An event file answers false because its import waits for the
// scale dialog's callback.
bool TFileCommands::OpenPath(const QString& path) {
  switch (ImageFormatOf(Utf8(path))) {
    case TImageFormat::Native:
      return OpenNative(path);
    case TImageFormat::Bmp:
    case TImageFormat::Jpeg:
    case TImageFormat::Png:
    case TImageFormat::OpenRaster:
      return ImportPicture(path);
    case TImageFormat::EventFile:
      AskImportEvents(path);
      return false;
    default:
      return false;
  }
}

// ---- Event files ---------------------------------------------------------------------------

void TFileCommands::ExportEvents() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window) return;
  TDrawDocument& doc = window->Document();
  // A networked paper exports the merged stream of all participants; an offline paper exports its
  // own stream 0.
  const bool networking = doc.Paper.NetMode != 0;
  TEventPacket& stream = networking ? doc.MergedStream : doc.StrokeStreams[0];
  // Nothing is exported while the own stroke is open. Offline, a running replay or an
  // export-blocked paper (as Paste leaves it) also stops it, but a networked paper is exported
  // regardless.
  if (doc.StrokeStreams[0].InStroke() || (!networking && (doc.Playing || doc.Paper.ExportBlocked))) return;
  const QString own = QString::fromStdString(doc.Paper.FileName);
  // For own "sketch.v2.wpb" the preset is "sketch.v2.wpe"; "NONAME" or an empty name gives no
  // preset.
  const QString preset =
      own == "NONAME" || own.isEmpty() ? QString() : QFileInfo(own).completeBaseName() + ".wpe";
  const QString path = main_.AskFileName(TFileDialogKind::SaveEvents, LastFolder(), preset);
  if (path.isEmpty()) return;
  std::vector<std::uint8_t> bytes;
  if (!ExportEventStream(stream, bytes)) {
    // A file that stopped at an unknown record could not be imported again: none is
    // written.
    main_.Message(TMessageKind::Error, Text(txt::EventExportFailed) + "\n" + path);
    return;
  }
  bool written = false;
  RunInBackground(&main_, Text(txt::ProgressSaving) + " " + QFileInfo(path).fileName(),
                  [&] { written = main_.FileStore().WriteDurably(Utf8(path), bytes); });
  if (!written) {
    main_.Message(TMessageKind::Error, Text(txt::EventWriteFailed) + "\n" + path);
    return;
  }
  // The folder is remembered only after the write succeeded.
  SetLastFolder(FolderOf(path));
  main_.Message(TMessageKind::Information, Text(txt::EventsExported));
}

void TFileCommands::ImportEventsFromMenu() {
  const QString path = main_.AskFileName(TFileDialogKind::OpenEvents, LastFolder(), QString());
  if (path.isEmpty()) return;
  AskImportEvents(path);
}

void TFileCommands::AskImportEvents(const QString& path) {
  // Nothing is read unless the options dialog calls back with a scale, and the folder is
  // remembered only then.
  main_.EventOptions().Ask([this, path](float scale) {
    SetLastFolder(FolderOf(path));
    ImportEvents(path, scale);
  });
}

bool TFileCommands::ImportEvents(const QString& path, float scale) {
  if (!main_.FileStore().Exists(Utf8(path))) {
    main_.Message(TMessageKind::Error, Text(txt::FileNotFound));
    return false;
  }
  std::vector<std::uint8_t> bytes;
  TEventFileRead read = TEventFileRead::Unreadable;
  RunInBackground(&main_, Text(txt::ProgressOpening) + " " + QFileInfo(path).fileName(),
                  [&] { read = ReadEventFile(main_.FileStore(), Utf8(path), bytes); });
  // The file is checked whole before any window opens, so a refused file draws nothing.
  if (read != TEventFileRead::Ok) {
    // A refused file gets the dangerous-data text without its path; other failures name the path.
    main_.Message(TMessageKind::Error, read == TEventFileRead::Refused ? Text(txt::DangerousData)
                                                                       : Text(txt::ReadFailed) + "\n" + path);
    return false;
  }
  // With no document given, the window makes its own new document for the replay.
  TDrawWindow* window = main_.NewDrawWindow();
  if (!window->StartReplay(bytes, scale)) {
    // Closing the half-made window must not ask the user to confirm.
    window->SetConfirmClose(false);
    main_.CloseDrawWindow(window);
    main_.Message(TMessageKind::Error, Text(txt::DangerousData));
    return false;
  }
  // Placed without the composited flag, since the replay's first step made the paper here rather
  // than in the background.
  window->PlaceForNewPaper();
  main_.ReplayStarted(*window);
  recent_.Add(Utf8(path));
  return true;
}

bool TFileCommands::OpenNative(const QString& path) {
  const std::string file = Utf8(path);
  if (!main_.FileStore().Exists(file)) {
    main_.Message(TMessageKind::Error, Text(txt::FileNotFound));
    return false;
  }
  // Read, decoded and composited away from the window's thread into a document no window
  // shows yet, so the windows keep repainting meanwhile; a window opens only for a file
  // that was taken, and shows the document as it is.
  auto document = std::make_shared<TDrawDocument>();
  // Starts as NotFound, so an outcome the load never set is treated as a failure.
  TLoadOutcome outcome = TLoadOutcome::NotFound;
  RunInBackground(&main_, Text(txt::ProgressOpening) + " " + QFileInfo(path).fileName(), [&] {
    outcome = LoadFromFile(main_.FileStore(), file, document->Paper, document->StrokeStreams[0]);
    // A broken history still leaves usable layers, so that paper is composited too.
    if (outcome == TLoadOutcome::Ok || outcome == TLoadOutcome::BrokenHistory) Composite(document->Paper);
  });
  // Only these two outcomes refuse the file. A broken history still opens, and its warning is
  // shown after the window exists.
  if (outcome == TLoadOutcome::NotFound || outcome == TLoadOutcome::UnknownFormat) {
    main_.Message(TMessageKind::Warning, outcome == TLoadOutcome::NotFound
                                             ? Text(txt::ReadFailed) + "\n" + path
                                             : Text(txt::UnknownFormat));
    return false;
  }
  // The wait cursor stays up through window creation, placement and the journal catch-up.
  TWaitCursor busy;
  TDrawWindow* window = main_.NewDrawWindow(std::move(document));
  if (outcome == TLoadOutcome::BrokenHistory) main_.Message(TMessageKind::Warning, Text(txt::BrokenHistory));
  window->PlaceForNewPaper(true);
  main_.JournalCatchUp(*window);
  recent_.Add(file);
  return true;
}

bool TFileCommands::ImportPicture(const QString& path) {
  if (!main_.FileStore().Exists(Utf8(path))) {
    main_.Message(TMessageKind::Error, Text(txt::FileNotFound));
    return false;
  }
  // The user must answer Yes before anything is read; any other answer abandons the import.
  if (!main_.Message(TMessageKind::Question, Text(txt::ExportBlockQuestion))) return false;
  // Read, decoded and laid into layers away from the window's thread, in a document no
  // window shows yet; a window opens only for a picture that was taken.
  const TImageFormat format = ImageFormatOf(Utf8(path));
  const std::string file = Utf8(path);
  auto document = std::make_shared<TDrawDocument>();
  // Stays null on success; otherwise it points at the text describing the failure.
  const TUiText* problem = nullptr;
  RunInBackground(&main_, Text(txt::ProgressOpening) + " " + QFileInfo(path).fileName(), [&] {
    TPX picture;
    TOraPicture layered;
    problem = DecodeForImport(file, format, picture, layered);
    // Leaves only the background task, with the document untouched.
    if (problem) return;
    if (format == TImageFormat::OpenRaster) {
      ApplyOpenRaster(*document, layered, file);
    } else {
      ImportDecodedPicture(*document, picture, file);
    }
    // Reached only for a decoded picture, so a failed import never composites.
    Composite(document->Paper);
  });
  if (problem) {
    main_.Message(TMessageKind::Warning, Text(*problem) + "\n" + path);
    return false;
  }
  TWaitCursor busy;
  TDrawWindow* window = main_.NewDrawWindow(std::move(document));
  window->PlaceForNewPaper(true);
  main_.JournalCatchUp(*window);
  recent_.Add(file);
  return true;
}

const TUiText* TFileCommands::DecodeForImport(const std::string& path, TImageFormat format, TPX& picture,
                                              TOraPicture& layered) {
  std::vector<std::uint8_t> bytes;
  // OpenRaster files get their own size limit; other pictures share one.
  const std::size_t limit = format == TImageFormat::OpenRaster ? kMaxOraFileBytes : kMaxImageFileBytes;
  if (!main_.FileStore().ReadAll(path, limit, bytes)) return &txt::ReadFailed;
  if (format == TImageFormat::OpenRaster) {
    // Each OpenRaster outcome maps to its own text; a value outside the cases falls through to
    // OraDamaged.
    switch (ReadOpenRaster(bytes, layered)) {
      case TOraRead::Ok:
        return nullptr;
      case TOraRead::NotOpenRaster:
        return &txt::OraNotOpenRaster;
      case TOraRead::Damaged:
        return &txt::OraDamaged;
      case TOraRead::TooLarge:
        return &txt::PictureTooLarge;
      case TOraRead::UnsafePath:
        return &txt::OraUnsafePath;
      case TOraRead::TooManyLayers:
        return &txt::OraTooManyLayers;
    }
    return &txt::OraDamaged;
  }
  if (format == TImageFormat::Png) {
    // The PNG is decoded onto the new-paper colour; an oversized picture gets its own text, and
    // any other failure reads as a failed read.
    const TPngRead read = DecodePNGOnto(bytes, kNewPaperColour, picture);
    if (read == TPngRead::Ok) return nullptr;
    return read == TPngRead::TooLarge ? &txt::PictureTooLarge : &txt::ReadFailed;
  }
  // BMP and JPEG: any decoding failure reads as a failed read.
  return DecodePicture(bytes, format, picture) ? nullptr : &txt::ReadFailed;
}
bool TFileCommands::WriteByExtension(TDrawWindow& window, const QString& path) {
  TDrawDocument& doc = window.Document();
  const TImageFormat format = ImageFormatOf(Utf8(path));
  if (format != TImageFormat::Native && format != TImageFormat::Bmp && format != TImageFormat::Jpeg &&
      format != TImageFormat::Png && format != TImageFormat::OpenRaster) {
    // Reporting "saved" for a name nothing was written to would lose the picture.
    main_.Message(TMessageKind::Warning, Text(txt::UnknownSaveFormat) + "\n" + path);
    return false;
  }
  // The quality goes as a byte and is used only by the branch that writes the composite.
  const auto quality = static_cast<std::uint8_t>(main_.JpegQuality());
  const std::string file = Utf8(path);
  TFileStore& store = main_.FileStore();
  bool ok = false;
  // Encoded and written away from the window's thread, which only reads the document
  // meanwhile.
  RunInBackground(&main_, Text(txt::ProgressSaving) + " " + QFileInfo(path).fileName(), [&] {
    std::vector<std::uint8_t> bytes;
    switch (format) {
      case TImageFormat::Native:
        // The native file keeps the paper together with the own stream's history.
        ok = SaveToFile(store, file, doc.Paper, doc.StrokeStreams[0]);
        break;
      case TImageFormat::Png:
        // Only the composite is written. A failed encoding leaves ok false and skips the write.
        ok = EncodePNGImage(doc.Paper.Composite, bytes) && store.WriteDurably(file, bytes);
        break;
      case TImageFormat::OpenRaster:
        // The layered paper is encoded, so OpenRaster keeps the layers apart.
        ok = EncodeOpenRaster(doc.Paper, bytes) && store.WriteDurably(file, bytes);
        break;
      default:
        // BMP and JPEG, the formats that remain after the check above.
        ok = SaveComposite(store, file, doc.Paper, format, quality);
        break;
    }
  });
  if (!ok) {
    main_.Message(TMessageKind::Error, Text(txt::SaveFailed) + "\n" + path);
    return false;
  }
  main_.Message(TMessageKind::Information, Text(txt::ImageSaved));
  return true;
}
void TFileCommands::Save() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window || window->Document().StrokeStreams[0].InStroke()) return;
  const QString name = QString::fromStdString(window->Document().Paper.FileName);
  // An unnamed paper goes to Save As with "*.wpb" offered.
  if (name == "NONAME" || name.isEmpty()) {
    SaveAs("*.wpb");
    return;
  }
  // Save keeps the paper's name and does not catch up the journal; Save As does both.
  if (!WriteByExtension(*window, name)) return;
  SetLastFolder(FolderOf(name));
  recent_.Add(Utf8(name));
}

void TFileCommands::SaveAs(const QString& presetName) {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window || window->Document().StrokeStreams[0].InStroke()) return;
  const QString path = main_.AskFileName(TFileDialogKind::SaveBitmap, LastFolder(), presetName);
  if (path.isEmpty()) return;
  // Here the folder is remembered before the write, even if the write then fails.
  SetLastFolder(FolderOf(path));
  if (!WriteByExtension(*window, path)) return;
  // The paper takes the new name only after a successful write, and the caption is rebuilt to show
  // it.
  window->Document().Paper.FileName = Utf8(path);
  window->RebuildCaption();
  main_.JournalCatchUp(*window);
  recent_.Add(Utf8(path));
}

void TFileCommands::ExportAs(TImageFormat format) {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window || window->Document().StrokeStreams[0].InStroke()) return;
  const QString own = QString::fromStdString(window->Document().Paper.FileName);
  const QString base = own == "NONAME" || own.isEmpty() ? QString() : QFileInfo(own).completeBaseName();
  const bool png = format == TImageFormat::Png;
  // For own "cat.wpb" this offers "cat.png" or "cat.ora"; an unnamed paper offers nothing.
  const QString preset = base.isEmpty() ? QString() : base + (png ? ".png" : ".ora");
  const QString path =
      main_.AskFileName(png ? TFileDialogKind::ExportPng : TFileDialogKind::ExportOra, LastFolder(), preset);
  if (path.isEmpty()) return;
  SetLastFolder(FolderOf(path));
  // Exporting leaves the paper's name and the recent list unchanged.
  WriteByExtension(*window, path);
}

bool TFileCommands::OpenRecent(const QString& path) {
  if (!main_.FileStore().Exists(Utf8(path))) {
    // A file that is gone is dropped from the recent list before the error is shown.
    recent_.Remove(Utf8(path));
    main_.Message(TMessageKind::Error, Text(txt::FileNotFound) + "\n" + path);
    return false;
  }
  return OpenPath(path);
}

void TFileCommands::SaveCopy() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window || window->Document().StrokeStreams[0].InStroke()) return;
  const QString own = QString::fromStdString(window->Document().Paper.FileName);
  const QString preset = own == "NONAME" ? QString() : QFileInfo(own).completeBaseName();
  const QString path = main_.AskFileName(TFileDialogKind::SaveCopy, LastFolder(), preset);
  if (path.isEmpty()) return;
  // The folder remembered is that of the document's own file, not that of the copy.
  if (own != "NONAME" && !own.isEmpty()) SetLastFolder(FolderOf(own));
  WriteByExtension(*window, path);
}

void TFileCommands::Capture() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window) return;
  QString folder = LastFolder();
  if (folder.isEmpty()) folder = TVTMain::DataFolder();
  const QDate today = QDate::currentDate();
  // Today's date goes as year, month and day; an empty returned name means the capture failed.
  const std::string name = SaveCapture(main_.FileStore(), Utf8(folder),
                                       {today.year(), today.month(), today.day()}, window->Paper());
  if (name.empty()) {
    main_.Message(TMessageKind::Error, Text(txt::CaptureFailed) + "\n" + folder);
    return;
  }
  main_.Message(TMessageKind::Information, Text(txt::Captured) + " - " + QString::fromStdString(name));
}

// copy() gives the clipboard an image with its own pixels.
QImage TFileCommands::CompositeImage(TDrawWindow& window) { return WrapPX(window.Paper().Composite).copy(); }

void TFileCommands::Copy() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  if (!window) return;
  // Recompositing first makes the copied composite match every layer.
  window->FullRedraw();
  QGuiApplication::clipboard()->setImage(CompositeImage(*window));
}

void TFileCommands::Paste() {
  TDrawWindow* window = main_.ActiveDrawWindow();
  // Without a layer manager there is no layer to paste into.
  if (!window || !window->Paper().LayerManager) return;
  const QImage picture = QGuiApplication::clipboard()->image();
  if (picture.isNull()) {
    main_.Message(TMessageKind::Warning, Text(txt::ClipboardNotBitmap));
    return;
  }
  if (!main_.Message(TMessageKind::Question, Text(txt::ExportBlockQuestion))) return;
  TWaitCursor busy;
  TPaper& paper = window->Paper();
  TLayerMng& layers = *paper.LayerManager;
  const std::int32_t index = layers.ActiveIndex;
  // The paste is clipped to the paper: an 800×600 picture on a 640×480 paper gives w = 640 and h =
  // 480.
  const std::int32_t w = std::min(picture.width(), paper.Width());
  const std::int32_t h = std::min(picture.height(), paper.Height());
  // The rectangle is recorded before the layer is overwritten.
  layers.SnapshotRect(index, 0, 0, picture.width(), picture.height());
  // The layer as an image, the picture laid over its top-left corner (transparent
  // parts over white, as a bitmap without alpha would show them).
  TPX full;
  full.SetSize(paper.Width(), paper.Height());
  // The whole active layer is copied into full, which is then painted over.
  layers.LayerAt(index).Block().CopyToImage(full, 0, 0, paper.Width(), paper.Height(), 0, 0);
  QImage target = WrapPX(full);
  {
    QPainter painter(&target);
    // Source mode replaces the layer's pixels, alpha included, so the old layer content does not
    // show through the picture's transparent parts.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, w, h, Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Only the picture's top-left w × h part is drawn, matching the clipped area.
    painter.drawImage(QPoint(0, 0), picture, QRect(0, 0, w, h));
  }
  layers.LoadLayerFromImage(index, full);
  layers.Flow.Reset();
  layers.SetActive(index);
  // The paper is marked export-blocked, which makes ExportEvents refuse this paper while it is
  // offline.
  paper.SetExportBlocked(true);
  window->FullRedraw();
  window->RebuildCaption();
  // The pasted pixels are not events: the journal starts again from a snapshot.
  main_.JournalCatchUp(*window);
}

}  // namespace vt
