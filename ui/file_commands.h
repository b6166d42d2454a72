#pragma once

#include <QImage>
#include <QString>

#include "document/image_file.h"
#include "document/recent_files.h"
#include "document/ui_text.h"
#include "platform/ora_file.h"

namespace vt {

class TDrawWindow;
class TVTMain;

// The File menu's commands and the clipboard: opening by extension, save, save as, save a
// copy, import of pictures, dated captures, copy and paste. Every failure shows a message
// and leaves the open documents and the files on disk as they were.
class TFileCommands {
 public:
  explicit TFileCommands(TVTMain& main);

  void Open();
  // By the upper-cased extension: native, bitmap, JPEG, PNG or OpenRaster; an event file asks for the
  // playback options first; anything else does nothing. Returns whether a document
  // window was opened.
  bool OpenPath(const QString& path);
  bool OpenNative(const QString& path);
  bool ImportPicture(const QString& path);
  void Save();
  void SaveAs(const QString& presetName = QString());
  void SaveCopy();
  void Capture();
  // Event files: export of the active document's history, import from the menu (file
  // dialog, then the playback options), and the options then import for a named file.
  void ExportEvents();
  void ImportEventsFromMenu();
  void AskImportEvents(const QString& path);
  // Opens a new document window replaying the file at the scale; a missing, unreadable
  // or refused file shows its message and opens nothing.
  bool ImportEvents(const QString& path, float scale);
  void Copy();
  void Paste();
  // Writes the active document as PNG or OpenRaster under a name asked for; the
  // document keeps its own name.
  void ExportAs(TImageFormat format);

  // The recent-files list: files opened and saved go first. A listed file that has gone
  // is dropped from the list when chosen, with the missing-file message.
  TRecentFiles& Recent() { return recent_; }
  bool OpenRecent(const QString& path);

  // The folder last used by a file dialog.
  QString LastFolder();
  void SetLastFolder(const QString& folder);

  // The composite as a QImage (a copy) and a picture taken into a paper-sized layer.
  static QImage CompositeImage(TDrawWindow& window);

 private:
  // Writes the active document to the path by its extension; shows the outcome.
  bool WriteByExtension(TDrawWindow& window, const QString& path);
  QString Text(const TUiText& text) const;

  // Reads and decodes a picture file (BMP, JPEG, PNG into `picture`, OpenRaster into
  // `layered`) without touching any window; the text of the problem, or null.
  const TUiText* DecodeForImport(const std::string& path, TImageFormat format, TPX& picture,
                                 TOraPicture& layered);

  TVTMain& main_;
  TRecentFiles recent_;
};

}  // namespace vt
