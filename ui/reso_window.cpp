/*
 * Implements the resolution dialog: pixel and percentage fields on two tabs, a keep-ratio check
 * box, and OK, which applies PaperResolution to the active document. Open takes a snapshot of the
 * paper's size. Recalculate uses that snapshot, the axis last entered (set through each field's
 * Entered signal) and the check box to clamp the percentages and make the other axis follow.
 * ButtonOKClick commits any typed text, recalculates once more and takes the new size from
 * whichever tab is showing. The helpers multiply in 64 bits, so a side times a percentage cannot
 * overflow int32.
 */
#include "ui/reso_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "document/paper.h"
#include "ui/paper_dialog_host.h"
#include "ui/up_down_edit.h"
#include "ui/wait_cursor.h"
#include "ui/dialog_buttons.h"

namespace vt {

namespace {

// See the size dialog: the history must be able to take the record, and a shared paper
// cannot change size on one member only.
bool CanChangePaper(const TDrawDocument* doc) {
  // A null document gives false, so callers need no separate null check.
  return doc && doc->Paper.Ready && doc->Paper.LayerManager && !doc->Playing &&
         !doc->StrokeStreams[0].InStroke() && doc->Paper.NetMode != 1;
}

// side * percent / 100, truncated, the side a percentage gives.
std::int32_t ScaledSide(std::int32_t side, std::int32_t percent) {
  // Example: 333 * 50 / 100 = 16650 / 100, which truncates to 166.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(side) * percent / 100);
}

// A percentage that would make the side larger than the largest paper side becomes
// trunc(MaxSide / side * 100), the largest whole percentage that fits.
std::int32_t FitPercent(std::int32_t side, std::int32_t percent) {
  // A non-positive side leaves the percentage unchanged.
  if (side <= 0 || ScaledSide(side, percent) <= TPaper::MaxSide) return percent;
  return TPaper::MaxSide * 100 / side;
}

// The side that follows `edited` at the ratio other / edited side, truncated.
std::int32_t Follow(std::int32_t edited, std::int32_t editedSide, std::int32_t otherSide) {
  // Example: an edited value of 500 with sides of 1000 and 600 gives 500 * 600 / 1000 = 300.
  // editedSide must not be 0; Recalculate only calls this after checking that both sides are
  // positive.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(edited) * otherSide / editedSide);
}

// The largest edited value whose follower stays within the largest paper side.
std::int32_t LargestLeading(std::int32_t editedSide, std::int32_t otherSide) {
  // Follow(lead) <= MaxSide holds exactly when lead * other < (MaxSide + 1) * edited, that is,
  // when lead * other <= (MaxSide + 1) * edited - 1. Dividing by other and flooring gives the
  // largest lead for which this holds.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(TPaper::MaxSide + 1) * editedSide - 1) /
                                   otherSide);
}

QLabel* NamedLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TResoWindow::TResoWindow(TPaperDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("ResoWindow"));
  // Application modality blocks the other windows while the dialog is up, even though Open uses
  // show() and not exec().
  setWindowModality(Qt::ApplicationModal);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  auto* pixelPage = new QWidget;
  pixelPage->setObjectName(QStringLiteral("TabSheetPixel"));
  auto* percentPage = new QWidget;
  percentPage->setObjectName(QStringLiteral("TabSheetPercent"));
  pages_->addTab(pixelPage, QString());
  pages_->addTab(percentPage, QString());

  // The pixel fields take values from 1 to MaxSide and start at 1; the percentage fields below
  // take values from 1 to MaxPercent and start at 100.
  pixelX_ = new TUpDownEdit(QStringLiteral("PixelX"), 1, TPaper::MaxSide, 1, pixelPage);
  pixelY_ = new TUpDownEdit(QStringLiteral("PixelY"), 1, TPaper::MaxSide, 1, pixelPage);
  labelPixelX_ = NamedLabel("LabelPixelX", pixelPage);
  labelPixelY_ = NamedLabel("LabelPixelY", pixelPage);
  auto* pixelGrid = new QGridLayout(pixelPage);
  pixelGrid->addWidget(labelPixelX_, 0, 0);
  pixelGrid->addWidget(pixelX_, 0, 1);
  pixelGrid->addWidget(labelPixelY_, 1, 0);
  pixelGrid->addWidget(pixelY_, 1, 1);

  perX_ = new TUpDownEdit(QStringLiteral("PerX"), 1, MaxPercent, 100, percentPage);
  perY_ = new TUpDownEdit(QStringLiteral("PerY"), 1, MaxPercent, 100, percentPage);
  labelPerX_ = NamedLabel("LabelPerX", percentPage);
  labelPerY_ = NamedLabel("LabelPerY", percentPage);
  auto* percentGrid = new QGridLayout(percentPage);
  percentGrid->addWidget(labelPerX_, 0, 0);
  percentGrid->addWidget(perX_, 0, 1);
  percentGrid->addWidget(labelPerY_, 1, 0);
  percentGrid->addWidget(perY_, 1, 1);

  checkFixed_ = new QCheckBox(this);
  checkFixed_->setObjectName(QStringLiteral("CheckFixed"));
  // The ratio is fixed by default.
  checkFixed_->setChecked(true);
  note_ = NamedLabel("LabelNote", this);
  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(checkFixed_);
  layout->addWidget(note_);
  layout->addLayout(buttons);

  // Entering an X field makes X the leading axis for Recalculate, and any edit recalculates.
  for (TUpDownEdit* field : {pixelX_, perX_}) {
    connect(field, &TUpDownEdit::Entered, this, [this] { FieldEntered(TAxis::X); });
    connect(field, &TUpDownEdit::Edited, this, &TResoWindow::Recalculate);
  }
  for (TUpDownEdit* field : {pixelY_, perY_}) {
    connect(field, &TUpDownEdit::Entered, this, [this] { FieldEntered(TAxis::Y); });
    connect(field, &TUpDownEdit::Edited, this, &TResoWindow::Recalculate);
  }
  // Toggling the box re-syncs the fields at once.
  connect(checkFixed_, &QCheckBox::toggled, this, &TResoWindow::Recalculate);
  connect(ok_, &QPushButton::clicked, this, &TResoWindow::ButtonOKClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  SetTexts(host_.Language());
}

void TResoWindow::SetTexts(TLanguage language) {
  // The language is kept so that Open can re-apply the texts with the new caption suffix.
  language_ = language;
  setWindowTitle(QString::fromUtf8(txt::ResolutionCaption.In(language)) + captionSuffix_);
  pages_->setTabText(PixelPage, QString::fromUtf8(txt::ResoPixelPage.In(language)));
  pages_->setTabText(PercentPage, QString::fromUtf8(txt::ResoPercentPage.In(language)));
  for (QLabel* label : {labelPixelX_, labelPerX_})
    label->setText(QString::fromUtf8(txt::ResoNewWidth.In(language)));
  for (QLabel* label : {labelPixelY_, labelPerY_})
    label->setText(QString::fromUtf8(txt::ResoNewHeight.In(language)));
  checkFixed_->setText(QString::fromUtf8(txt::ResoFixRatio.In(language)));
  note_->setText(QString::fromUtf8(txt::ResoNote.In(language)));
  ok_->setText(QString::fromUtf8(txt::DialogOK.In(language)));
  cancel_->setText(QString::fromUtf8(txt::DialogCancel.In(language)));
}

void TResoWindow::Open() {
  if (const TDrawDocument* doc = host_.ActiveDocument(); doc && doc->Paper.Ready) {
    const TPaper& paper = doc->Paper;
    paperWidth_ = paper.Width();
    paperHeight_ = paper.Height();
    // The caption ends with the file name and size, for example " - name 640*480".
    captionSuffix_ = QStringLiteral(" - ") + QString::fromStdString(paper.FileName) + QLatin1Char(' ') +
                     QString::number(paperWidth_) + QLatin1Char('*') + QString::number(paperHeight_);
    pixelX_->SetNumber(paperWidth_);
    pixelY_->SetNumber(paperHeight_);
    perX_->SetNumber(100);
    perY_->SetNumber(100);
  } else {
    // With no ready paper the fields keep their old values, and the zero sizes turn Recalculate
    // into a no-op.
    paperWidth_ = paperHeight_ = 0;
    captionSuffix_.clear();
  }
  SetTexts(language_);
  show();
  raise();
  activateWindow();
}

void TResoWindow::FieldEntered(TAxis axis) { lastAxis_ = axis; }

// Example with a 1000 by 500 paper, X leading and the box checked: a percentage of 150 is set on
// both axes if it fits, and a pixel width of 800 makes the height 400. With the box unchecked,
// each percentage is only clamped on its own axis and the pixel fields are left as they are.
void TResoWindow::Recalculate() {
  if (paperWidth_ <= 0 || paperHeight_ <= 0) return;
  const bool x = lastAxis_ == TAxis::X;
  TUpDownEdit* leadPixel = x ? pixelX_ : pixelY_;
  TUpDownEdit* followPixel = x ? pixelY_ : pixelX_;
  TUpDownEdit* leadPer = x ? perX_ : perY_;
  TUpDownEdit* followPer = x ? perY_ : perX_;
  const std::int32_t leadSide = x ? paperWidth_ : paperHeight_;
  const std::int32_t followSide = x ? paperHeight_ : paperWidth_;

  if (!checkFixed_->isChecked()) {
    leadPer->SetNumber(FitPercent(leadSide, leadPer->value()));
    followPer->SetNumber(FitPercent(followSide, followPer->value()));
    return;
  }
  // One percentage for both sides: it must fit the other side too, or the picture would
  // be clamped on one axis only and lose its proportions.
  const std::int32_t percent = FitPercent(followSide, FitPercent(leadSide, leadPer->value()));
  leadPer->SetNumber(percent);
  followPer->SetNumber(percent);
  // Likewise the pixel size: the edited side is lowered until the other one fits.
  const std::int32_t lead = std::min(leadPixel->value(), LargestLeading(leadSide, followSide));
  leadPixel->SetNumber(lead);
  followPixel->SetNumber(Follow(lead, leadSide, followSide));
}

void TResoWindow::ButtonOKClick() {
  TDrawDocument* doc = host_.ActiveDocument();
  if (!CanChangePaper(doc)) {
    // When the paper cannot change, OK just closes the dialog without changing anything.
    accept();
    return;
  }
  // Commits text that was typed but not yet taken, then recalculates so the clamping and the ratio
  // apply to it.
  for (TUpDownEdit* field : {pixelX_, pixelY_, perX_, perY_}) field->ApplyTypedText();
  Recalculate();
  const TPaper& paper = doc->Paper;
  TEventArgs args;
  // The tab showing when OK is pressed decides which pair of fields gives the size.
  if (pages_->currentIndex() == PercentPage) {
    args.w = ScaledSide(paper.Width(), perX_->value());
    args.h = ScaledSide(paper.Height(), perY_->value());
  } else {
    args.w = pixelX_->value();
    args.h = pixelY_->value();
  }
  // A small side at a small percentage truncates to 0; the history gets the size the
  // paper really takes.
  args.w = std::clamp(args.w, 1, TPaper::MaxSide);
  args.h = std::clamp(args.h, 1, TPaper::MaxSide);
  {
    const TWaitCursor wait;
    doc->Paper.PaperCommand(doc->StrokeStreams[0], doc->StrokeEngines[0], TEventKind::PaperResolution, args);
    host_.PaperSizeChanged();
  }
  accept();
}

}  // namespace vt
