#pragma once

#include <deque>
#include <functional>

#include <QDialog>

#include "document/ui_text.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vt {

// The event playback options asked before an event file is imported: actual size, or a
// scale from the list. The dialog is modal without an event loop of its own: OK hands the
// chosen scale to the function given to Ask, Cancel imports nothing.
class TFormEventMul : public QDialog {
  Q_OBJECT

 public:
  // The list's factors; the second is preselected.
  static constexpr float Factors[] = {0.5f, 2.0f, 3.0f, 4.0f, 5.0f};
  static constexpr int DefaultFactor = 1;

  explicit TFormEventMul(QWidget* parent = nullptr);

  void SetTexts(TLanguage language);
  // Shows the dialog with actual size chosen and 2.0 preselected in the (disabled) list.
  // Asked again while it is open (several files dropped at once), the request waits for
  // the answer to the one shown.
  void Ask(std::function<void(float scale)> onOk);
  // The scale the dialog's state gives: 1.0 for actual size, else the chosen factor (1.0
  // when none is chosen).
  float Scale() const;

 private:
  void ScaledChosen(bool scaled);
  void Answer(bool ok);
  void ShowNext();

  std::deque<std::function<void(float)>> requests_;
  QGroupBox* radioGroup_ = nullptr;
  QButtonGroup* radioButtons_ = nullptr;
  QRadioButton* actualSize_ = nullptr;
  QRadioButton* scaled_ = nullptr;
  QGroupBox* factorGroup_ = nullptr;
  QComboBox* factors_ = nullptr;
  QLabel* times_ = nullptr;
  QLabel* note1_ = nullptr;
  QLabel* note2_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vt
