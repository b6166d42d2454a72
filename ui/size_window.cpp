/*
 * Builds and runs the resize dialog: two number fields and a 3 x 3 group of anchor buttons whose
 * ids are the anchor numbers 0 to 8. Open fills the fields and the caption from the active paper,
 * then shows the dialog. OK reads the fields and the checked anchor into event arguments, hands
 * them to the paper's PaperResize command with stroke stream and engine 0, then tells the host the
 * size changed. SetTexts runs at creation and again on each Open, so the title carries the suffix
 * Open last computed.
 */
#include "ui/size_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/paper.h"
#include "ui/paper_dialog_host.h"
#include "ui/up_down_edit.h"
#include "ui/wait_cursor.h"
#include "ui/dialog_buttons.h"

namespace vt {

namespace {

// Anchor number -> button name and caption; the buttons sit in a 3 x 3 grid in this order.
struct TAnchorButton {
  const char* name;
  const TUiText* text;
};
// Entry i becomes button id i and sits at grid row i / 3, column i % 3, so entry 4 is the centre
// cell and matches DefaultAnchor.
constexpr TAnchorButton kAnchorButtons[TSizeWindow::AnchorCount] = {
    {"RadioTopLeft", &txt::AnchorTopLeft},         {"RadioTop", &txt::AnchorTop},
    {"RadioTopRight", &txt::AnchorTopRight},       {"RadioLeft", &txt::AnchorLeft},
    {"RadioCenter", &txt::AnchorCenter},           {"RadioRight", &txt::AnchorRight},
    {"RadioBottomLeft", &txt::AnchorBottomLeft},   {"RadioBottom", &txt::AnchorBottom},
    {"RadioBottomRight", &txt::AnchorBottomRight},
};

// A paper change through a dialog is appended to slot 0's history. It must not land in
// the middle of a stroke record or a replay, and a shared paper's members ignore it, so
// the paper would no longer match theirs.
bool CanChangePaper(const TDrawDocument* doc) {
  // A null document, an unready paper or one without a layer manager also count as unchangeable.
  return doc && doc->Paper.Ready && doc->Paper.LayerManager && !doc->Playing &&
         !doc->StrokeStreams[0].InStroke() && doc->Paper.NetMode != 1;
}

}  // namespace

TSizeWindow::TSizeWindow(TPaperDialogHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("SizeWindow"));
  setWindowModality(Qt::ApplicationModal);

  // Both fields allow 1 to TPaper::MaxSide; when no paper is ready, Open leaves whatever values
  // they held before.
  width_ = new TUpDownEdit(QStringLiteral("Width"), 1, TPaper::MaxSide, 1, this);
  height_ = new TUpDownEdit(QStringLiteral("Height"), 1, TPaper::MaxSide, 1, this);
  labelWidth_ = new QLabel(this);
  labelWidth_->setObjectName(QStringLiteral("LabelWidth"));
  labelHeight_ = new QLabel(this);
  labelHeight_->setObjectName(QStringLiteral("LabelHeight"));
  widthUnit_ = new QLabel(this);
  widthUnit_->setObjectName(QStringLiteral("LabelWidthUnit"));
  heightUnit_ = new QLabel(this);
  heightUnit_->setObjectName(QStringLiteral("LabelHeightUnit"));

  anchors_ = new QButtonGroup(this);
  anchors_->setObjectName(QStringLiteral("AnchorGroup"));
  auto* grid = new QGridLayout;
  for (int i = 0; i < AnchorCount; ++i) {
    anchorButtons_[i] = new QRadioButton(this);
    anchorButtons_[i]->setObjectName(QString::fromLatin1(kAnchorButtons[i].name));
    // The group id equals the index, which Anchor reads back through checkedId.
    anchors_->addButton(anchorButtons_[i], i);
    grid->addWidget(anchorButtons_[i], i / 3, i % 3);
  }
  anchorButtons_[DefaultAnchor]->setChecked(true);

  QHBoxLayout* buttons = OkCancelRow(this, ok_, cancel_);

  auto* fields = new QGridLayout;
  fields->addWidget(labelWidth_, 0, 0);
  fields->addWidget(width_, 0, 1);
  fields->addWidget(widthUnit_, 0, 2);
  fields->addWidget(labelHeight_, 1, 0);
  fields->addWidget(height_, 1, 1);
  fields->addWidget(heightUnit_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(ok_, &QPushButton::clicked, this, &TSizeWindow::ButtonOKClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  SetTexts(host_.Language());
}

void TSizeWindow::SetTexts(TLanguage language) {
  language_ = language;
  // The suffix is appended in every language, so a language switch keeps the paper name and size
  // that Open last put in the title.
  setWindowTitle(QString::fromUtf8(txt::ResizeCaption.In(language)) + captionSuffix_);
  labelWidth_->setText(QString::fromUtf8(txt::PaperWidthLabel.In(language)));
  labelHeight_->setText(QString::fromUtf8(txt::PaperHeightLabel.In(language)));
  widthUnit_->setText(QString::fromUtf8(txt::SizePixelUnit.In(language)));
  heightUnit_->setText(QString::fromUtf8(txt::SizePixelUnit.In(language)));
  for (int i = 0; i < AnchorCount; ++i)
    anchorButtons_[i]->setText(QString::fromUtf8(kAnchorButtons[i].text->In(language)));
  ok_->setText(QString::fromUtf8(txt::DialogOK.In(language)));
  cancel_->setText(QString::fromUtf8(txt::DialogCancel.In(language)));
}

void TSizeWindow::Open() {
  if (const TDrawDocument* doc = host_.ActiveDocument(); doc && doc->Paper.Ready) {
    const TPaper& paper = doc->Paper;
    // For a paper named a.png of 640 by 480 the suffix is " - a.png 640*480".
    captionSuffix_ = QStringLiteral(" - ") + QString::fromStdString(paper.FileName) + QLatin1Char(' ') +
                     QString::number(paper.Width()) + QLatin1Char('*') + QString::number(paper.Height());
    width_->SetNumber(paper.Width());
    height_->SetNumber(paper.Height());
  } else {
    captionSuffix_.clear();
  }
  SetTexts(language_);
  show();
  raise();
  activateWindow();
}

int TSizeWindow::Anchor() const {
  const int id = anchors_->checkedId();
  // An empty group gives -1, which falls back to the centre, 4.
  return id >= 0 && id < AnchorCount ? id : DefaultAnchor;
}

void TSizeWindow::ButtonOKClick() {
  TDrawDocument* doc = host_.ActiveDocument();
  // When the paper cannot change now, OK still closes the dialog as accepted, without resizing.
  if (!CanChangePaper(doc)) {
    accept();
    return;
  }
  // Text typed but not yet reinterpreted by a key release is taken now, so the values read next
  // are already in range.
  width_->ApplyTypedText();
  height_->ApplyTypedText();
  TEventArgs args;
  args.w = width_->value();
  args.h = height_->value();
  // The anchor is 0 to 8, so the byte cast loses nothing.
  args.value = static_cast<std::uint8_t>(Anchor());
  {
    // The wait cursor lasts for the resize and the host's update and is restored before the dialog
    // closes, also when either throws.
    const TWaitCursor wait;
    doc->Paper.PaperCommand(doc->StrokeStreams[0], doc->StrokeEngines[0], TEventKind::PaperResize, args);
    host_.PaperSizeChanged();
  }
  accept();
}

}  // namespace vt
