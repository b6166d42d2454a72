#pragma once

#include "ui/tool_window.h"

class QListWidget;

namespace vt {

class TToolWindowHost;

// The tool box: the 63 x 151 image the tool state draws, one cell per tool, and below
// them the zoom buttons. A press chooses a tool (the zoom cells act on the active view at
// once, the rotate cell also turns a rotated view back); a double click on the row of
// the hand and rotate tools resets the view. A hidden list reaches the tools that have no
// cell.
class TToolsWindow : public TToolWindow {
  Q_OBJECT

 public:
  TToolsWindow(TToolWindowHost& host, QWidget* parent);

  // Redraws the tool box from the tool state.
  void Redraw();
  // The hidden list's item: selects the mapped tool (none for the unmade ones).
  void SelectListItem(int item);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QListWidget* list_ = nullptr;
};

}  // namespace vt
