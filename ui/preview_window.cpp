/*
 * Shows the active document's paper scaled into the tool window with a red frame over the part the
 * document window displays, and a left press or drag here recentres that view. ShowPreview is the
 * entry point. It clears the window when there is no ready paper; otherwise it calls Rebuild only
 * when the document, the paper size or the client size has changed, then copies the paper's
 * preview into shown_, draws the frame on that copy and repaints. TPreviewBox holds a reference to
 * shown_, so it always paints the latest copy. Mouse input reaches the window through an event
 * filter on the box.
 */
#include "ui/preview_window.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/texts.h"
#include "ui/tool_window_host.h"

namespace vt {

namespace {

const QColor kFrame(255, 0, 0);

// The widget that shows the picture; the window does the rest.
class TPreviewBox : public QWidget {
 public:
  TPreviewBox(const QImage& shown, QWidget* parent) : QWidget(parent), shown_(shown) {
    setObjectName(QStringLiteral("PaintBox1"));
    // With an opaque paint event Qt does not erase the box first, so paintEvent must cover its
    // whole rect itself, hence the palette fill when there is no image.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    if (shown_.isNull())
      p.fillRect(event->rect(), palette().window());
    else
      p.drawImage(QPoint(0, 0), shown_);
  }

 private:
  // A reference to the owning window's member. The box is a child of that window and is destroyed
  // with it.
  const QImage& shown_;
};

}  // namespace

TPreviewWindow::TPreviewWindow(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("PreviewWindow"),
                  {"PreviewX", "PreviewY", "PreviewWidth", "PreviewHeight"}, parent) {
  paintBox_ = new TPreviewBox(shown_, this);
  paintBox_->installEventFilter(this);
  setMinimumSize(40, 40);
  // Registering the callback makes the caption follow later language changes.
  host.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });
  RestorePlace(QPoint(0, 40), QSize(DefaultWidth, DefaultHeight));
}

void TPreviewWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::PreviewWindowCaption.In(language)));
}

void TPreviewWindow::resizeEvent(QResizeEvent* event) {
  // A change of client size is not among the values ShowPreview compares, so the flag is what
  // forces a Rebuild.
  rebuild_ = true;
  TToolWindow::resizeEvent(event);
  ShowPreview();
}

void TPreviewWindow::ClearPreview() {
  shown_ = QImage();
  // Clearing builtFor_ makes the next ShowPreview rebuild, even for the same document.
  builtFor_ = nullptr;
  paintBox_->setGeometry(rect());
  paintBox_->update();
}

// Example: a paper of 800 by 400 gives a = 2. In a 200 by 200 window, 1 <= 2, so the preview is
// 200 by 100 and the box sits at (0, 50). In a 300 by 100 window, 3 > 2, so the preview is 200 by
// 100 and the box sits at (50, 0).
void TPreviewWindow::Rebuild(TDrawWindow& window) {
  TPaper& paper = window.Paper();
  // The paper's shape, fitted to the client area: the full width when the window is not
  // wider than the paper, else the full height.
  const double a = static_cast<double>(paper.Width()) / paper.Height();
  // Clamping to 1 keeps the ratio division and the preview size from reaching zero.
  const int cw = std::max(1, width()), ch = std::max(1, height());
  int pw = cw, ph = ch;
  if (static_cast<double>(cw) / ch <= a)
    ph = std::max(1, static_cast<int>(cw / a));
  else
    pw = std::max(1, static_cast<int>(a * ch));
  paper.PreviewImage.SetSize(pw, ph);
  // Resizes the paper's preview first, so UpdatePreview renders at the new size.
  paper.UpdatePreview();
  paintBox_->setGeometry((cw - pw) / 2, (ch - ph) / 2, pw, ph);
  builtFor_ = &window;
  builtPaper_ = QSize(paper.Width(), paper.Height());
  rebuild_ = false;
}

void TPreviewWindow::ShowPreview() {
  TDrawWindow* window = host_.ActiveDrawWindow();
  if (!window || !window->Paper().Ready) {
    ClearPreview();
    return;
  }
  const QSize paperSize(window->Paper().Width(), window->Paper().Height());
  if (rebuild_ || builtFor_ != window || builtPaper_ != paperSize) Rebuild(*window);
  // The paper keeps its preview current; the window copies it and draws the frame.
  shown_ = WrapPX(window->Paper().PreviewImage).copy();
  DrawFrame(*window);
  paintBox_->update();
}

void TPreviewWindow::DrawFrame(TDrawWindow& window) {
  const TPaper& paper = window.Paper();
  const TDisplay& d = paper.Display;
  // s is the number of preview pixels per paper pixel, and z converts client pixels to paper
  // pixels.
  const double s = static_cast<double>(shown_.width()) / paper.Width();
  const double z = d.ZoomFactor();
  const TViewSize client = window.ClientSize();
  QPainter p(&shown_);
  p.setPen(kFrame);
  if (!d.Rotated()) {
    const double left = d.ScrollX * s, top = d.ScrollY * s;
    const int x0 = std::max(0, static_cast<int>(left));
    const int y0 = std::max(0, static_cast<int>(top));
    // Example: s = 0.25, ScrollX = 400, client.w = 800 and z = 2 give left = 100 and right = 100 +
    // 800 / 2 * 0.25 = 200. Clamping to the image keeps the frame's edges visible when the view
    // reaches past the paper.
    const int x1 = std::min(shown_.width() - 1, static_cast<int>(left + client.w / z * s));
    const int y1 = std::min(shown_.height() - 1, static_cast<int>(top + client.h / z * s));
    p.drawLine(x0, y0, x1, y0);
    p.drawLine(x1, y0, x1, y1);
    p.drawLine(x1, y1, x0, y1);
    p.drawLine(x0, y1, x0, y0);
    return;
  }
  // The client's corners about its centre, turned by the view angle and brought to the
  // paper, then scaled into the preview.
  const double c = std::cos(d.Angle), sn = std::sin(d.Angle);
  const double hw = client.w / 2.0, hh = client.h / 2.0;
  QPolygonF corners;
  for (const auto& [x, y] : {std::pair{-hw, -hh}, std::pair{hw, -hh}, std::pair{hw, hh}, std::pair{-hw, hh}})
    corners << QPointF((d.CentreX + (x * c - y * sn) / z) * s, (d.CentreY + (x * sn + y * c) / z) * s);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.drawPolygon(corners);
  p.setBrush(kFrame);
  // Corners 0 and 2 are opposite each other, so their midpoint is the view's centre, which is
  // marked with a dot.
  p.drawEllipse((corners[0] + corners[2]) / 2, 1.0, 1.0);
}

void TPreviewWindow::TrackDrag(QPoint pos) {
  TDrawWindow* window = host_.ActiveDrawWindow();
  if (!window || !window->Paper().Ready || shown_.isNull()) return;
  // r is the inverse of the preview scale. For example, a paper 800 wide shown 200 wide gives r =
  // 4, so the point (50, 30) centres the view on (200, 120).
  const double r = static_cast<double>(window->Paper().Width()) / shown_.width();
  window->CentreViewOn(static_cast<std::int32_t>(pos.x() * r), static_cast<std::int32_t>(pos.y() * r));
  // Redrawing straight away moves the frame with the drag.
  ShowPreview();
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBox_) return TToolWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* e = static_cast<QMouseEvent*>(event);
      // Only a left press with an active document starts a drag; other presses go on to the box.
      if (e->button() != Qt::LeftButton || !host_.ActiveDrawWindow()) return false;
      dragging_ = true;
      lastDrag_ = e->position().toPoint();
      TrackDrag(lastDrag_);
      return true;
    }
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      // A move to the same point is ignored, so the view is not recentred again for nothing.
      if (!dragging_ || e->position().toPoint() == lastDrag_) return false;
      lastDrag_ = e->position().toPoint();
      TrackDrag(lastDrag_);
      return true;
    }
    case QEvent::MouseButtonRelease:
      // activation is passed to host_.ActivateMain only when a drag really happened.
      if (dragging_) host_.ActivateMain();
      dragging_ = false;
      return false;
    default:
      return false;
  }
}

void TPreviewWindow::keyReleaseEvent(QKeyEvent* event) {
  // Alt released here ends the view's rotation, as a tap in the document window does.
  if (event->key() == Qt::Key_Alt && !event->isAutoRepeat()) {
    if (TDrawWindow* window = host_.ActiveDrawWindow()) window->LeaveRotation();
    // Refreshes the preview so the frame shows the view as it is after the rotation ends.
    ShowPreview();
  }
  TToolWindow::keyReleaseEvent(event);
}

}  // namespace vt
