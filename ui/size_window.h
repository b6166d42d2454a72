#pragma once

#include <QDialog>
#include <QString>

#include "document/ui_text.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vt {

class TPaperDialogHost;
class TUpDownEdit;

// The size dialog: a new paper size and one of nine anchors that says where the old
// picture goes. OK records PaperResize in the document's history and performs it.
class TSizeWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int AnchorCount = 9;
  static constexpr int DefaultAnchor = 4;

  explicit TSizeWindow(TPaperDialogHost& host, QWidget* parent = nullptr);

  void SetTexts(TLanguage language);
  // Shows the active paper's name and size in the caption and its size in the fields,
  // then shows the dialog (modal, without an event loop of its own).
  void Open();
  // The checked anchor button's number; the centre when none is checked.
  int Anchor() const;

 private:
  void ButtonOKClick();

  TPaperDialogHost& host_;
  TLanguage language_ = TLanguage::Japanese;
  QString captionSuffix_;
  TUpDownEdit* width_ = nullptr;
  TUpDownEdit* height_ = nullptr;
  QLabel* labelWidth_ = nullptr;
  QLabel* labelHeight_ = nullptr;
  QLabel* widthUnit_ = nullptr;
  QLabel* heightUnit_ = nullptr;
  QButtonGroup* anchors_ = nullptr;
  QRadioButton* anchorButtons_[AnchorCount] = {};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vt
