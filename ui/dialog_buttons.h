#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace vt {

// The OK and Cancel buttons of a dialog, "ButtonOK" (the default button) and
// "ButtonCancel", right-aligned in a row for the dialog's layout.
QHBoxLayout* OkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel);

}  // namespace vt
