#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

#include "document/ui_text.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vt {

class TPaperDialogHost;
class TUpDownEdit;

// The resolution dialog: a new pixel size, given in pixels or in percent of the paper's
// size, to which the picture is resampled. With CheckFixed the axis not being edited
// follows the edited one at the paper's aspect ratio. OK records PaperResolution in the
// document's history and performs it.
class TResoWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int MaxPercent = 1600;
  static constexpr int PixelPage = 0;
  static constexpr int PercentPage = 1;
  enum class TAxis { X, Y };

  explicit TResoWindow(TPaperDialogHost& host, QWidget* parent = nullptr);

  void SetTexts(TLanguage language);
  // Shows the active paper's name and size in the caption, its size in the pixel fields
  // and 100 in both percentages, then shows the dialog (modal, without an event loop of
  // its own).
  void Open();
  TAxis LastAxis() const { return lastAxis_; }

 private:
  void FieldEntered(TAxis axis);
  // Keeps both percentages within the largest paper side and, with CheckFixed, makes the
  // other axis follow the last edited one.
  void Recalculate();
  void ButtonOKClick();

  TPaperDialogHost& host_;
  TLanguage language_ = TLanguage::Japanese;
  QString captionSuffix_;
  TAxis lastAxis_ = TAxis::X;
  // The paper's size when the dialog was opened; 0 without a document.
  std::int32_t paperWidth_ = 0;
  std::int32_t paperHeight_ = 0;
  QTabWidget* pages_ = nullptr;
  TUpDownEdit* pixelX_ = nullptr;
  TUpDownEdit* pixelY_ = nullptr;
  TUpDownEdit* perX_ = nullptr;
  TUpDownEdit* perY_ = nullptr;
  QLabel* labelPixelX_ = nullptr;
  QLabel* labelPixelY_ = nullptr;
  QLabel* labelPerX_ = nullptr;
  QLabel* labelPerY_ = nullptr;
  QCheckBox* checkFixed_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vt
