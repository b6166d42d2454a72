#pragma once

#include <QImage>
#include <QString>

#include "document/ui_text.h"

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
  // By the upper-cased extension: native, bitmap or JPEG; an event file asks for the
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

  // The folder last used by a file dialog.
  QString LastFolder();
  void SetLastFolder(const QString& folder);

  // The composite as a QImage (a copy) and a picture taken into a paper-sized layer.
  static QImage CompositeImage(TDrawWindow& window);

 private:
  // Writes the active document to the path by its extension; shows the outcome.
  bool WriteByExtension(TDrawWindow& window, const QString& path);
  QString Text(const TUiText& text) const;

  TVTMain& main_;
};

}  // namespace vt
