#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "document/ui_text.h"
#include "ui/tool_window.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vt {

// The chat window of a shared drawing: the log and chat lines on the left, the member
// list on the right, and a one-line entry for chat below. Sizeable, never smaller than
// 150 x 50; it opens centred across the screen with its bottom edge at the middle.
class TChatWindow : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int kListWidth = 100;
  static constexpr int kMinWidth = 150;
  static constexpr int kMinHeight = 50;
  static constexpr int kChatBytes = 200;

  TChatWindow(TToolWindowHost& host, QWidget* parent);

  void SetTexts(TLanguage language);
  void ClearLog();
  void AddLine(const QString& line);
  void SetMembers(const QStringList& lines);
  // Return in the entry: the text goes here, and the entry is cleared.
  void SetOnSend(std::function<void(const QString&)> send) { send_ = std::move(send); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SendEntry();

  QPlainTextEdit* memoMsg_ = nullptr;
  QPlainTextEdit* memoList_ = nullptr;
  QLabel* labelMessage_ = nullptr;
  QLineEdit* editText_ = nullptr;
  std::function<void(const QString&)> send_;
};

}  // namespace vt
