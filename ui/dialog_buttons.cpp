/*
 * Builds a right-aligned row holding a new default OK button and a Cancel button, both parented to
 * the dialog, and returns both through the references.
 */
#include "ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vt {

QHBoxLayout* OkCancelRow(QWidget* dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(dialog);
  ok->setObjectName(QStringLiteral("ButtonOK"));
  ok->setDefault(true);
  cancel = new QPushButton(dialog);
  cancel->setObjectName(QStringLiteral("ButtonCancel"));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace vt
