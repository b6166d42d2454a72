#pragma once

#include <QSpinBox>

class QLineEdit;

namespace vt {

// A number field of the paper dialogs: an up-down control named "UpDown" + role whose
// edit is named "Edit" + role. Typed characters other than the digits 0 to 9 are
// refused (control keys such as backspace, Enter, Tab and the arrows keep working).
// Every key release reinterprets the text: 1 to 4 characters are the number, an empty
// text is 1 and 5 or more characters are the maximum; the value is clamped to the range
// and the text rewritten with it, so the edit never shows a number the dialog does not
// use.
class TUpDownEdit : public QSpinBox {
  Q_OBJECT

 public:
  TUpDownEdit(const QString& role, int minimum, int maximum, int value, QWidget* parent);

  QLineEdit* Edit() const { return lineEdit(); }
  // Takes the text as a key release does, without signalling.
  void ApplyTypedText();
  // Shows a value (clamped to the range) without signalling.
  void SetNumber(int value);
  // The number a typed text stands for, before clamping.
  static int TypedNumber(const QString& text, int maximum);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  // The field was focused or clicked.
  void Entered();
  // The user changed the field: a key was released or the value stepped.
  void Edited();

 protected:
  int valueFromText(const QString& text) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vt
