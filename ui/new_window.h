#pragma once

#include <QDialog>

#include "document/ui_text.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace vt {

class TPaperDialogHost;
class TUpDownEdit;

// The new-paper dialog: five stored sizes on tabs "*1" to "*5" and the clipboard
// picture's size on the last tab. OK opens a paper of the size shown through the host
// and stores the size under the tab it came from.
class TNewWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int PresetCount = 5;
  static constexpr int ClipboardTab = PresetCount;
  static constexpr int DefaultWidth = 480;
  static constexpr int DefaultHeight = 320;

  explicit TNewWindow(TPaperDialogHost& host, QWidget* parent = nullptr);

  // Sets every caption and label in the language.
  void SetTexts(TLanguage language);
  // Fills the fields for the current tab and shows the dialog (modal, without an event
  // loop of its own).
  void Open();

 private:
  void TabControl1Change(int index);
  void ButtonOKClick();

  TPaperDialogHost& host_;
  QTabBar* tabControl_ = nullptr;
  TUpDownEdit* width_ = nullptr;
  TUpDownEdit* height_ = nullptr;
  QLabel* labelWidth_ = nullptr;
  QLabel* labelHeight_ = nullptr;
  QLabel* widthUnit_ = nullptr;
  QLabel* heightUnit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vt
