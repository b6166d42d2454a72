/*
 * A dialog that asks how an event file is played back: at actual size, or at a factor picked from
 * a list. Callers hand a function to Ask. The requests queue in a deque, and only the one at the
 * front is shown. OK or Cancel goes to Answer. Answer reads the scale, removes the front request,
 * hides the dialog, runs the function only on OK, and then ShowNext shows the dialog again, reset,
 * for the next waiting request. Closing the frame or pressing Escape counts as Cancel.
 */
#include "ui/form_event_mul.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialog_buttons.h"

namespace vt {

TFormEventMul::TFormEventMul(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormEventMul"));
  setWindowModality(Qt::ApplicationModal);

  radioGroup_ = new QGroupBox(this);
  radioGroup_->setObjectName(QStringLiteral("RadioGroup1"));
  actualSize_ = new QRadioButton(radioGroup_);
  actualSize_->setObjectName(QStringLiteral("RadioGroup1Item0"));
  scaled_ = new QRadioButton(radioGroup_);
  scaled_->setObjectName(QStringLiteral("RadioGroup1Item1"));
  radioButtons_ = new QButtonGroup(this);
  radioButtons_->addButton(actualSize_, 0);
  radioButtons_->addButton(scaled_, 1);
  auto* radios = new QVBoxLayout(radioGroup_);
  radios->addWidget(actualSize_);
  radios->addWidget(scaled_);

  factorGroup_ = new QGroupBox(this);
  factorGroup_->setObjectName(QStringLiteral("GroupBox1"));
  factors_ = new QComboBox(factorGroup_);
  factors_->setObjectName(QStringLiteral("ComboBox1"));
  // The items must keep the order of Factors, because Scale looks up Factors by the list's current
  // index.
  for (const char* f : {"0.5", "2.0", "3.0", "4.0", "5.0"}) factors_->addItem(QString::fromLatin1(f));
  times_ = new QLabel(factorGroup_);
  times_->setObjectName(QStringLiteral("Label1"));
  note1_ = new QLabel(factorGroup_);
  note1_->setObjectName(QStringLiteral("Label2"));
  note2_ = new QLabel(factorGroup_);
  note2_->setObjectName(QStringLiteral("Label3"));
  auto* factorRow = new QHBoxLayout;
  factorRow->addWidget(factors_);
  factorRow->addWidget(times_);
  factorRow->addStretch();
  auto* factorBox = new QVBoxLayout(factorGroup_);
  factorBox->addLayout(factorRow);
  factorBox->addWidget(note1_);
  factorBox->addWidget(note2_);

  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(radioGroup_);
  layout->addWidget(factorGroup_);
  layout->addLayout(buttons);

  connect(scaled_, &QRadioButton::toggled, this, &TFormEventMul::ScaledChosen);
  connect(ok_, &QPushButton::clicked, this, [this] { Answer(true); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Answer(false); });
  // Closing the window by its frame or Escape answers Cancel.
  connect(this, &QDialog::rejected, this, [this] {
    if (!requests_.empty()) Answer(false);
  });
  // The texts start in Japanese and stay that way until SetTexts is called with another language.
  SetTexts(TLanguage::Japanese);
}

void TFormEventMul::SetTexts(TLanguage language) {
  const auto t = [language](const TUiText& text) { return QString::fromUtf8(text.In(language)); };
  setWindowTitle(t(txt::EventMulCaption));
  radioGroup_->setTitle(t(txt::EventMulScaleGroup));
  actualSize_->setText(t(txt::EventMulActualSize));
  scaled_->setText(t(txt::EventMulScaled));
  factorGroup_->setTitle(t(txt::EventMulFactorGroup));
  times_->setText(t(txt::EventMulTimes));
  note1_->setText(t(txt::EventMulNote1));
  note2_->setText(t(txt::EventMulNote2));
  ok_->setText(QStringLiteral("OK"));
  cancel_->setText(t(txt::EventMulCancel));
}

void TFormEventMul::Ask(std::function<void(float)> onOk) {
  requests_.push_back(std::move(onOk));
  // Only a request that finds the queue empty opens the dialog. The others wait until Answer calls
  // ShowNext.
  if (requests_.size() == 1) ShowNext();
}

void TFormEventMul::ShowNext() {
  if (requests_.empty()) return;
  // Every request starts from the same state. If scaled_ is already unchecked, checking
  // actualSize_ emits no toggled signal, so ScaledChosen is called directly to disable the list.
  actualSize_->setChecked(true);
  factors_->setCurrentIndex(DefaultFactor);
  ScaledChosen(false);
  show();
  raise();
  activateWindow();
}

void TFormEventMul::ScaledChosen(bool scaled) {
  factorGroup_->setEnabled(scaled);
  factors_->setEnabled(scaled);
}

float TFormEventMul::Scale() const {
  if (!scaled_->isChecked()) return 1.0f;
  const int i = factors_->currentIndex();
  // currentIndex is -1 when the list is empty, which gives 1.0 like actual size.
  return i >= 0 && i < static_cast<int>(std::size(Factors)) ? Factors[i] : 1.0f;
}

void TFormEventMul::Answer(bool ok) {
  if (requests_.empty()) return;
  // The scale is read before the dialog is hidden. The function is moved out and popped before it
  // runs, so a call to Ask inside it queues behind the remaining requests.
  const float scale = Scale();
  std::function<void(float)> onOk = std::move(requests_.front());
  requests_.pop_front();
  hide();
  if (ok && onOk) onOk(scale);
  ShowNext();
}

}  // namespace vt
