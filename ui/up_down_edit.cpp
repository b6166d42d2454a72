#include "ui/up_down_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vt {

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A key whose text holds a printable character other than a digit. Control characters
// (backspace, Enter, Escape, Tab, Ctrl shortcuts) and keys without text pass.
bool IsRefusedKey(const QKeyEvent& key) {
  for (const QChar c : key.text())
    if (c.isPrint() && !IsDigit(c)) return true;
  return false;
}

}  // namespace

TUpDownEdit::TUpDownEdit(const QString& role, int minimum, int maximum, int value, QWidget* parent)
    : QSpinBox(parent) {
  setObjectName(QStringLiteral("UpDown") + role);
  lineEdit()->setObjectName(QStringLiteral("Edit") + role);
  setRange(minimum, maximum);
  setValue(value);
  // The text is interpreted on key release only; while typing, the value stays.
  setKeyboardTracking(false);
  installEventFilter(this);
  lineEdit()->installEventFilter(this);
}

int TUpDownEdit::TypedNumber(const QString& text, int maximum) {
  if (text.isEmpty()) return 1;
  if (text.size() >= 5) return maximum;
  bool ok = false;
  const int v = text.toInt(&ok);
  // validate() lets only digits in; anything else (not reachable by typing) counts as 1.
  return ok ? v : 1;
}

void TUpDownEdit::ApplyTypedText() {
  setValue(TypedNumber(lineEdit()->text(), maximum()));
  // setValue leaves the text alone when the value did not change ("0012" stays 12).
  const QString shown = QString::number(value());
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void TUpDownEdit::SetNumber(int value) {
  setValue(value);
  const QString shown = QString::number(this->value());
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

void TUpDownEdit::stepBy(int steps) {
  QSpinBox::stepBy(steps);
  emit Edited();
}

QValidator::State TUpDownEdit::validate(QString& input, int& /*pos*/) const {
  for (const QChar c : input)
    if (!IsDigit(c)) return QValidator::Invalid;
  // Any run of digits may stand: the key release turns it into a number in range.
  return input.isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
}

int TUpDownEdit::valueFromText(const QString& text) const { return TypedNumber(text, maximum()); }

bool TUpDownEdit::eventFilter(QObject* watched, QEvent* event) {
  // Keys reach the spin box when it has the focus (it hands them to its edit) and the
  // edit when sent to it directly; both are screened. Should a release reach both, the
  // second pass finds the text already rewritten and changes nothing.
  if (watched == this || watched == lineEdit()) {
    if (event->type() == QEvent::KeyPress && IsRefusedKey(*static_cast<QKeyEvent*>(event))) return true;
    if (event->type() == QEvent::KeyRelease) {
      ApplyTypedText();
      emit Edited();
    }
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) emit Entered();
  }
  return QSpinBox::eventFilter(watched, event);
}

void TUpDownEdit::focusInEvent(QFocusEvent* event) {
  QSpinBox::focusInEvent(event);
  emit Entered();
}

void TUpDownEdit::mousePressEvent(QMouseEvent* event) {
  // Before the base class, which may step the value: the step then counts for this field.
  emit Entered();
  QSpinBox::mousePressEvent(event);
}

}  // namespace vt
