#pragma once

#include <QDialog>

#include "document/ui_text.h"

class QPlainTextEdit;
class QTabWidget;

namespace vt {

class TTexts;

// The simple help window: one tab with the list of shortcuts, read-only, in the
// current language. A tool window of the main window, centred over it when shown.
class TEzHelpWindow : public QDialog {
  Q_OBJECT

 public:
  TEzHelpWindow(TTexts& texts, QWidget* parent);

  void SetTexts(TLanguage language);
  // The shortcut list as one text, lines joined by newlines.
  static QString ShortcutText(TLanguage language);

 private:
  QTabWidget* pages_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace vt
