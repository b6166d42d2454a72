/*
 * Builds the environment dialog and keeps its values in step with the settings store. The
 * constructor reads each value under the root key and clamps the integers into range. It then lays
 * out the quality slider with its percentage label and the OK/Cancel row. Open resets the slider
 * to the held quality before showing; OkClick takes the slider value, writes all values and only
 * then runs the applied callback. Cancel leaves the held values alone, so the next Open shows the
 * last accepted quality again.
 */
#include "ui/env_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "brush/settings_store.h"

#include "ui/dialog_buttons.h"

namespace vt {

TEnvWindow::TEnvWindow(TSettingsStore& settings, std::function<void()> onApplied, QWidget* parent)
    : QDialog(parent), settings_(settings), onApplied_(std::move(onApplied)) {
  setObjectName(QStringLiteral("EnvWindow"));
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::WindowStaysOnTopHint);

  // An absent key yields def without touching the store's reader; a present one is read with def
  // still passed as its fallback.
  const auto read = [this](const char* name, int def) {
    return settings_.ValueExists(kSettingsRootKey, name) ? settings_.ReadInteger(kSettingsRootKey, name, def)
                                                         : def;
  };
  // A stored value out of range (an edited store) is pulled into it.
  jpegQuality_ = std::clamp(read("JpegQuality", DefaultJpegQuality), 1, 100);
  // A stored GridWidth of 0 becomes 1 and 9000 becomes 5000; a missing one gives 25.
  gridWidth_ = std::clamp(read("GridWidth", DefaultGridWidth), 1, 5000);
  // When the key is absent, tabletCorrect_ keeps its false initializer, so correction stays off.
  if (settings_.ValueExists(kSettingsRootKey, "TabletCorrect"))
    tabletCorrect_ = settings_.ReadBool(kSettingsRootKey, "TabletCorrect", false);
  correction_.x = std::clamp(read("TabletCorrectX", 0), -10000, 10000);
  correction_.y = std::clamp(read("TabletCorrectY", 0), -10000, 10000);
  // Width and height are kept at least 1 with a default of 100, while the offsets may be negative
  // down to -10000.
  correction_.width = std::clamp(read("TabletCorrectWidth", 100), 1, 10000);
  correction_.height = std::clamp(read("TabletCorrectHeight", 100), 1, 10000);

  labelJpeg_ = new QLabel(this);
  labelJpeg_->setObjectName(QStringLiteral("LabelJpeg"));
  trackBarJpeg_ = new QSlider(Qt::Horizontal, this);
  trackBarJpeg_->setObjectName(QStringLiteral("TrackBarJpeg"));
  trackBarJpeg_->setRange(1, 100);
  trackBarJpeg_->setTickInterval(10);
  trackBarJpeg_->setTickPosition(QSlider::TicksBelow);
  trackBarJpeg_->setMinimumWidth(200);
  label2_ = new QLabel(this);
  label2_->setObjectName(QStringLiteral("Label2"));
  // Sized for the widest text the label can show, so the row does not shift as the value moves
  // between 9% and 100%.
  label2_->setMinimumWidth(label2_->fontMetrics().horizontalAdvance(QStringLiteral("[100%]")));
  // ok_ and cancel_ are used by the connections below, so this row is made before them.
  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);

  auto* row = new QHBoxLayout;
  row->addWidget(trackBarJpeg_, 1);
  row->addWidget(label2_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(labelJpeg_);
  layout->addLayout(row);
  layout->addLayout(buttons);

  // The label follows every slider move. ShowPosition is still called directly after setValue,
  // because a slider already at 1 emits nothing when set to a quality of 1.
  connect(trackBarJpeg_, &QSlider::valueChanged, this, &TEnvWindow::ShowPosition);
  connect(ok_, &QPushButton::clicked, this, &TEnvWindow::OkClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  trackBarJpeg_->setValue(jpegQuality_);
  ShowPosition(jpegQuality_);
  // The dialog starts in Japanese until SetTexts is called with another language.
  SetTexts(TLanguage::Japanese);
}

// Writing again on destruction stores the grid width and tablet values, which have no controls,
// even when the dialog was never accepted.
TEnvWindow::~TEnvWindow() { Write(); }

void TEnvWindow::SetTexts(TLanguage language) {
  const auto t = [language](const TUiText& text) { return QString::fromUtf8(text.In(language)); };
  setWindowTitle(t(txt::EnvWindowCaption));
  labelJpeg_->setText(t(txt::EnvJpegQuality));
  ok_->setText(t(txt::EnvOK));
  cancel_->setText(t(txt::EnvCancel));
}

void TEnvWindow::Open(const QRect& screen) {
  trackBarJpeg_->setValue(jpegQuality_);
  ShowPosition(jpegQuality_);
  adjustSize();
  // An invalid rectangle leaves the position alone; otherwise the size from adjustSize is centred
  // on the rectangle's centre.
  if (screen.isValid()) move(screen.center() - rect().center());
  show();
  raise();
  activateWindow();
}

// A default mapping stands for the whole tablet; the stored correction applies only while
// TabletCorrect is on.
TTabletMapping TEnvWindow::TabletMapping() const { return tabletCorrect_ ? correction_ : TTabletMapping{}; }

void TEnvWindow::ShowPosition(int position) { label2_->setText("[" + QString::number(position) + "%]"); }

void TEnvWindow::OkClick() {
  jpegQuality_ = trackBarJpeg_->value();
  // Stored at once as well, so a program that does not end normally keeps the choice.
  Write();
  // accept closes the dialog before the callback runs, so onApplied_ already reads the new quality
  // through JpegQuality.
  accept();
  if (onApplied_) onApplied_();
}

void TEnvWindow::Write() {
  settings_.WriteInteger(kSettingsRootKey, "JpegQuality", jpegQuality_);
  settings_.WriteInteger(kSettingsRootKey, "GridWidth", gridWidth_);
  settings_.WriteBool(kSettingsRootKey, "TabletCorrect", tabletCorrect_);
  settings_.WriteInteger(kSettingsRootKey, "TabletCorrectX", correction_.x);
  settings_.WriteInteger(kSettingsRootKey, "TabletCorrectY", correction_.y);
  settings_.WriteInteger(kSettingsRootKey, "TabletCorrectWidth", correction_.width);
  settings_.WriteInteger(kSettingsRootKey, "TabletCorrectHeight", correction_.height);
}

}  // namespace vt
