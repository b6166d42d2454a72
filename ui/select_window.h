#pragma once

#include <QImage>

#include "document/ui_text.h"
#include "ui/tool_window.h"

class QTimer;

namespace vt {

class TToolWindowHost;

// The selection list: one 50 x 50 cell per stored selection of the active paper, top to
// bottom, each with its preview; cells of slots that select nothing are darkened and the
// current one is framed in red. A click makes the clicked slot current. While shown, the
// list follows the paper every 250 ms; hidden, it does no work.
class TSelectWindow : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int CellSize = 50;
  static constexpr int ImageWidth = 50;
  static constexpr int ImageHeight = 300;
  static constexpr int RefreshMs = 250;

  // The default place is left of the tool box, at its top.
  TSelectWindow(TToolWindowHost& host, QPoint toolBoxPlace, QWidget* parent);

  void SetTexts(TLanguage language);
  // Draws the list from the active paper.
  void Refresh();
  // A click (mouse up) at y of the list.
  void ClickAt(int y);
  const QImage& Image() const { return image_; }
  const QTimer* RefreshTimer() const { return timer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* paintBox_ = nullptr;
  QTimer* timer_ = nullptr;
  QImage image_;
};

}  // namespace vt
