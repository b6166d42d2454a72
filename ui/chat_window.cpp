/*
 * Builds the chat tool window from a read-only log, a read-only unwrapped member list, a caption
 * label and a one-line entry, and places them by hand on every resize. Return in the entry hands
 * the text to the callback set through SetOnSend. The log and the list are filled only from
 * outside, through AddLine and SetMembers. The caption and label follow the host's language
 * through the registered callback.
 */
#include "ui/chat_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include "ui/texts.h"
#include "ui/tool_window_host.h"

namespace vt {

namespace {

constexpr int kDefaultWidth = 420;
constexpr int kDefaultHeight = 180;

}  // namespace

TChatWindow::TChatWindow(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("ChatWindow"), {}, parent) {
  memoMsg_ = new QPlainTextEdit(this);
  memoMsg_->setObjectName("MemoMsg");
  memoMsg_->setReadOnly(true);
  memoMsg_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoList_ = new QPlainTextEdit(this);
  memoList_->setObjectName("MemoList");
  memoList_->setReadOnly(true);
  memoList_->setLineWrapMode(QPlainTextEdit::NoWrap);
  labelMessage_ = new QLabel(this);
  labelMessage_->setObjectName("LabelMessage");
  editText_ = new QLineEdit(this);
  editText_->setObjectName("EditText");
  editText_->setMaxLength(kChatBytes);
  connect(editText_, &QLineEdit::returnPressed, this, &TChatWindow::SendEntry);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kDefaultWidth, kDefaultHeight);
  host.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });
  // Centred across the work area, the bottom edge at its middle.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // This default place puts the left edge half a width left of the area's centre and the top a
  // full height above it. On the 1024 x 768 fallback the centre is (511, 383), giving (301, 203).
  RestorePlace(QPoint(area.center().x() - kDefaultWidth / 2, area.center().y() - kDefaultHeight));
}

void TChatWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::ChatWindowCaption.In(language)));
  labelMessage_->setText(QString::fromUtf8(txt::ChatMessageLabel.In(language)));
}

void TChatWindow::ClearLog() { memoMsg_->clear(); }

void TChatWindow::AddLine(const QString& line) {
  memoMsg_->appendPlainText(line);
  // Moving the scroll bar to its maximum after each append keeps the newest line in view.
  memoMsg_->verticalScrollBar()->setValue(memoMsg_->verticalScrollBar()->maximum());
}

void TChatWindow::SetMembers(const QStringList& lines) { memoList_->setPlainText(lines.join('\n')); }

void TChatWindow::SendEntry() {
  const QString text = editText_->text();
  // The entry is cleared before the callback runs. With no callback set, the typed text is simply
  // dropped.
  editText_->clear();
  if (send_) send_(text);
}

// The log takes the width but the list's 100 pixels, both above the entry row; the label
// and the entry sit at the bottom.
void TChatWindow::resizeEvent(QResizeEvent* event) {
  TToolWindow::resizeEvent(event);
  const int w = width(), h = height();
  // The max with zero keeps both widths and heights non-negative, whatever the window's size.
  memoMsg_->setGeometry(0, 0, std::max(w - kListWidth, 0), std::max(h - 30, 0));
  memoList_->setGeometry(std::max(w - kListWidth, 0), 0, kListWidth, std::max(h - 30, 0));
  labelMessage_->setGeometry(4, h - 22, 60, 18);
  editText_->setGeometry(65, h - 25, std::max(w - 65, 0), 22);
}

}  // namespace vt
