/*
 * A modal dialog for choosing a new paper's size, with five preset tabs and a last tab that takes
 * the clipboard picture's size. Changing the tab refills the width and height fields, either from
 * the settings store or from the clipboard image. Open refreshes the fields for the current tab
 * before showing the dialog. OK commits any typed text, closes the dialog, has the host open a
 * paper of that size and, for a preset tab only, writes the size back to the store.
 */
#include "ui/new_window.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "brush/settings_store.h"
#include "document/paper.h"
#include "ui/paper_dialog_host.h"
#include "ui/up_down_edit.h"
#include "ui/dialog_buttons.h"

namespace vt {

namespace {

// Value names for each tab under kSettingsRootKey, for example tab 2 reads and writes "NewWidth2"
// and "NewHeight2".
std::string WidthValue(int tab) { return "NewWidth" + std::to_string(tab); }
std::string HeightValue(int tab) { return "NewHeight" + std::to_string(tab); }

}  // namespace

TNewWindow::TNewWindow(TPaperDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("NewWindow"));
  // The dialog is shown with show() rather than exec(), so this modality is what blocks the other
  // windows.
  setWindowModality(Qt::ApplicationModal);

  tabControl_ = new QTabBar(this);
  tabControl_->setObjectName(QStringLiteral("TabControl1"));
  // Indices 0..ClipboardTab inclusive give PresetCount + 1 = 6 tabs, and the clipboard tab is the
  // last one; their texts are set in SetTexts.
  for (int i = 0; i <= ClipboardTab; ++i) tabControl_->addTab(QString());

  // The fields accept only 1..TPaper::MaxSide and start at 480 x 320 until a tab change fills
  // them.
  width_ = new TUpDownEdit(QStringLiteral("Width"), 1, TPaper::MaxSide, DefaultWidth, this);
  height_ = new TUpDownEdit(QStringLiteral("Height"), 1, TPaper::MaxSide, DefaultHeight, this);
  labelWidth_ = new QLabel(this);
  labelWidth_->setObjectName(QStringLiteral("LabelWidth"));
  labelHeight_ = new QLabel(this);
  labelHeight_->setObjectName(QStringLiteral("LabelHeight"));
  widthUnit_ = new QLabel(this);
  widthUnit_->setObjectName(QStringLiteral("LabelWidthUnit"));
  heightUnit_ = new QLabel(this);
  heightUnit_->setObjectName(QStringLiteral("LabelHeightUnit"));
  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);

  auto* fields = new QGridLayout;
  fields->addWidget(labelWidth_, 0, 0);
  fields->addWidget(width_, 0, 1);
  fields->addWidget(widthUnit_, 0, 2);
  fields->addWidget(labelHeight_, 1, 0);
  fields->addWidget(height_, 1, 1);
  fields->addWidget(heightUnit_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabControl_);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  // The tabs are added before this connect, so their currentChanged signals during construction
  // never reach TabControl1Change; the fields keep their defaults until Open.
  connect(tabControl_, &QTabBar::currentChanged, this, &TNewWindow::TabControl1Change);
  connect(ok_, &QPushButton::clicked, this, &TNewWindow::ButtonOKClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // This runs last because SetTexts writes into every label and button, including the ones
  // OkCancelRow created.
  SetTexts(host_.Language());
}

void TNewWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::NewPaperCaption.In(language)));
  const QString prefix = QString::fromUtf8(txt::NewPresetTabPrefix.In(language));
  // Preset tabs are numbered from 1: tab 0 shows the prefix plus "1" and tab 4 the prefix plus
  // "5".
  for (int i = 0; i < PresetCount; ++i) tabControl_->setTabText(i, prefix + QString::number(i + 1));
  tabControl_->setTabText(ClipboardTab, QString::fromUtf8(txt::NewClipboardTab.In(language)));
  labelWidth_->setText(QString::fromUtf8(txt::PaperWidthLabel.In(language)));
  labelHeight_->setText(QString::fromUtf8(txt::PaperHeightLabel.In(language)));
  widthUnit_->setText(QString::fromUtf8(txt::NewPixelUnit.In(language)));
  heightUnit_->setText(QString::fromUtf8(txt::NewPixelUnit.In(language)));
  ok_->setText(QString::fromUtf8(txt::DialogOK.In(language)));
  cancel_->setText(QString::fromUtf8(txt::DialogCancel.In(language)));
}

void TNewWindow::Open() {
  // The fields are reloaded on each opening, so the clipboard tab picks up the picture on the
  // clipboard now and a preset tab picks up whatever OK last stored.
  TabControl1Change(tabControl_->currentIndex());
  show();
  raise();
  activateWindow();
}

void TNewWindow::TabControl1Change(int index) {
  if (index == ClipboardTab) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // The image is fetched only when the mime data holds one; otherwise a null image sends the
    // dialog back to the first tab.
    const QImage image = data && data->hasImage() ? clipboard->image() : QImage();
    if (!image.isNull()) {
      width_->SetNumber(image.width());
      height_->SetNumber(image.height());
    } else {
      // Selecting the first tab runs this again for it.
      tabControl_->setCurrentIndex(0);
    }
    return;
  }
  // An index of -1, which means no current tab, leaves the fields as they are.
  if (index < 0 || index >= PresetCount) return;
  // Stored values are clamped by the fields, so a damaged store cannot ask for more.
  TSettingsStore& settings = host_.Settings();
  // A missing value falls back to 480 or 320.
  width_->SetNumber(settings.ReadInteger(kSettingsRootKey, WidthValue(index), DefaultWidth));
  height_->SetNumber(settings.ReadInteger(kSettingsRootKey, HeightValue(index), DefaultHeight));
}

void TNewWindow::ButtonOKClick() {
  // Text typed but not yet committed is applied first, so value() below sees it.
  width_->ApplyTypedText();
  height_->ApplyTypedText();
  accept();
  // The size is clamped again here, and a zero or negative side ends the call without opening a
  // paper or storing anything.
  const int w = std::min(width_->value(), TPaper::MaxSide);
  const int h = std::min(height_->value(), TPaper::MaxSide);
  if (w <= 0 || h <= 0) return;
  host_.OpenNewPaper(w, h);
  // The clipboard tab's size comes from the clipboard each time; only presets are kept.
  const int tab = tabControl_->currentIndex();
  // The clipboard tab has index 5 = PresetCount, so it fails this test and nothing is written.
  if (tab < 0 || tab >= PresetCount) return;
  TSettingsStore& settings = host_.Settings();
  settings.WriteInteger(kSettingsRootKey, WidthValue(tab), w);
  settings.WriteInteger(kSettingsRootKey, HeightValue(tab), h);
}

}  // namespace vt
