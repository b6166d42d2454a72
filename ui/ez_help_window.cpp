/*
 * Shows the shortcut list in a single read-only tab and rewrites its texts whenever the language
 * changes. The constructor builds the tab and registers SetTexts with the shared texts, which
 * fills the title, the tab label and the list.
 */
#include "ui/ez_help_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/texts.h"

namespace vt {

TEzHelpWindow::TEzHelpWindow(TTexts& texts, QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("EzHelpWindow"));
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  memo_ = new QPlainTextEdit;
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  // Without wrapping, each shortcut stays on one line and long lines scroll sideways.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The tab is added unnamed at index 0, which SetTexts renames.
  pages_->addTab(memo_, QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pages_);
  resize(560, 520);
  texts.Register(this, [this](TLanguage language) { SetTexts(language); });
}

QString TEzHelpWindow::ShortcutText(TLanguage language) {
  QStringList lines;
  for (const TUiText& line : txt::HelpLines) lines << QString::fromUtf8(line.In(language));
  return lines.join('\n');
}

void TEzHelpWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::HelpWindowCaption.In(language)));
  pages_->setTabText(0, QString::fromUtf8(txt::HelpShortcutTab.In(language)));
  memo_->setPlainText(ShortcutText(language));
}

}  // namespace vt
