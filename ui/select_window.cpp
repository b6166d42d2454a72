/*
 * Fixed-size window that lists the active paper's selection slots as a column of CellSize cells,
 * redrawn on a timer while the window is shown. Releasing the mouse over a cell makes that slot
 * current. Refresh paints off-screen into image_, and the paint box only copies that image from
 * the event filter. showEvent starts the timer and hideEvent stops it, so the timer only runs
 * while the window is visible.
 */
#include "ui/select_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "document/ui_text.h"
#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/tool_window_host.h"

namespace vt {

TSelectWindow::TSelectWindow(TToolWindowHost& host, QPoint toolBoxPlace, QWidget* parent)
    : TToolWindow(host, QStringLiteral("SelectWindow"), {"SelectX", "SelectY"}, parent),
      image_(ImageWidth, ImageHeight, QImage::Format_RGB32) {
  setFixedSize(ImageWidth, ImageHeight);
  image_.fill(QColor(192, 192, 255));
  paintBox_ = new QWidget(this);
  paintBox_->setObjectName(QStringLiteral("PaintBox1"));
  paintBox_->setGeometry(0, 0, ImageWidth, ImageHeight);
  paintBox_->installEventFilter(this);
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(RefreshMs);
  connect(timer_, &QTimer::timeout, this, &TSelectWindow::Refresh);
  // By default the window sits ImageWidth pixels to the left of the tool box's position.
  RestorePlace(toolBoxPlace - QPoint(ImageWidth, 0));
}

void TSelectWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::SelectWindowCaption.In(language)));
}

void TSelectWindow::Refresh() {
  TDrawWindow* window = host_.ActiveDrawWindow();
  // Without a ready paper and a selection the last image is left as it is.
  if (!window || !window->Paper().Ready || !window->Paper().Selection) return;
  const TSelectMng& selection = *window->Paper().Selection;
  image_.fill(QColor(192, 192, 255));
  QPainter p(&image_);
  // Stops at SlotTop or at the first cell that would start below the image.
  for (std::int32_t slot = 0; slot <= selection.SlotTop() && slot * CellSize < ImageHeight; ++slot) {
    const QRect cell(0, slot * CellSize, CellSize, CellSize);
    if (const TPX* preview = selection.Preview(slot)) {
      const QImage thumb = WrapPX(const_cast<TPX&>(*preview));
      // Each thumbnail is centred in its cell, nudged one pixel down and right.
      p.drawImage(cell.center() - QPoint(thumb.width() / 2, thumb.height() / 2) + QPoint(1, 1), thumb);
    }
    // Slots with nothing selected are dimmed.
    if (selection.NothingSelected(slot)) p.fillRect(cell, QColor(0, 0, 0, 64));
    if (slot == selection.CurrentSlot()) {
      p.setPen(QColor(255, 0, 0));
      p.setBrush(Qt::NoBrush);
      // Shrinking the rectangle by one pixel keeps the red outline inside the cell.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  p.end();
  paintBox_->update();
}

void TSelectWindow::ClickAt(int y) {
  TDrawWindow* window = host_.ActiveDrawWindow();
  // A negative y is ignored. Other values pick the slot y / CellSize.
  if (!window || !window->Paper().Ready || !window->Paper().Selection || y < 0) return;
  window->Paper().Selection->SetCurrentSlot(y / CellSize);
  window->Refresh();
  Refresh();
}

void TSelectWindow::showEvent(QShowEvent* event) {
  TToolWindow::showEvent(event);
  Refresh();
  timer_->start();
}

void TSelectWindow::hideEvent(QHideEvent* event) {
  timer_->stop();
  TToolWindow::hideEvent(event);
}

bool TSelectWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == paintBox_) {
    if (event->type() == QEvent::Paint) {
      QPainter p(paintBox_);
      p.drawImage(QPoint(0, 0), image_);
      return true;
    }
    // The slot is chosen on release, not on press.
    if (event->type() == QEvent::MouseButtonRelease) {
      ClickAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
      return true;
    }
  }
  return TToolWindow::eventFilter(watched, event);
}

}  // namespace vt
