/*
 * Draws the tool box from the tool state's image and turns presses on it into tool choices and
 * view commands on the active document window. A press clears the temporary tool, lets the rotate
 * and zoom cells act on the view, passes the point to HitToolBox, repaints and gives the keyboard
 * back to the main window. A hidden list maps its rows to tools through a fixed table.
 */
#include "ui/tools_window.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/tool_window_host.h"

namespace vt {

namespace {

// The hidden list: its texts (Japanese in both languages) and the tool of each item;
// 0 stands for the tools that were never made.
struct TListItem {
  const char* text;
  std::uint8_t tool;
};
// Row i of the list is entry i here; rows whose tool is 0 select nothing.
constexpr TListItem kListItems[] = {
    {"ペン", 2},
    {"手", 4},
    {"回転", 3},
    {"移動", 11},
    {"多角形選択", 8},
    {"４角形選択", 5},
    {"丸選択(*)", 0},
    {"直線選択", 7},
    {"スポイト", 12},
    {"マジックワンド選択", 9},
    {"フリーハンド選択", 10},
    {"グラデーション(*)", 0},
};

// Both corners count: In(p, 32, 26, 62, 49) holds for x 32 to 62 and y 26 to 49.
bool In(QPoint p, int x0, int y0, int x1, int y1) {
  return p.x() >= x0 && p.x() <= x1 && p.y() >= y0 && p.y() <= y1;
}

}  // namespace

TToolsWindow::TToolsWindow(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("ToolsWindow"), {"ToolX", "ToolY"}, parent) {
  // The window is exactly the image's size and its keys name no size, so only its place is stored.
  setFixedSize(TToolMode::BoxWidth, TToolMode::BoxHeight);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("RadioGroup1"));
  for (const TListItem& item : kListItems) list_->addItem(QString::fromUtf8(item.text));
  list_->hide();
  connect(list_, &QListWidget::currentRowChanged, this, &TToolsWindow::SelectListItem);
  // Below the preview window's default place.
  RestorePlace(QPoint(0, 280));
}

void TToolsWindow::Redraw() { update(); }

void TToolsWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QImage image = WrapPX(const_cast<TPX&>(host_.Tools().ToolBoxImage()));
  p.drawImage(QPoint(0, 0), image);
}

void TToolsWindow::mousePressEvent(QMouseEvent* event) {
  TToolMode& tools = host_.Tools();
  tools.ClearTemporary();
  const QPoint at = event->position().toPoint();
  // The rotate and zoom cells act only with a ready paper; HitToolBox runs either way.
  if (TDrawWindow* window = host_.ActiveDrawWindow(); window && window->Paper().Ready) {
    if (In(at, 32, 26, 62, 49)) window->LeaveRotation();
    window->Refresh();
    if (In(at, 1, 126, 31, 149)) window->ZoomAtCentre(TZoomStep::In, false);
    if (In(at, 32, 126, 62, 149)) window->ZoomAtCentre(TZoomStep::Out, false);
  }
  tools.HitToolBox(at.x(), at.y());
  Redraw();
  host_.ActivateMain();
}

void TToolsWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  TDrawWindow* window = host_.ActiveDrawWindow();
  if (window && In(event->position().toPoint(), 1, 101, 62, 124)) window->ResetView();
}

void TToolsWindow::SelectListItem(int item) {
  // A row out of range, such as -1 when the list has no current row, changes nothing.
  if (item < 0 || item >= static_cast<int>(std::size(kListItems))) return;
  const std::uint8_t tool = kListItems[item].tool;
  if (tool != 0) host_.Tools().SelectTool(static_cast<TToolType>(tool));
  Redraw();
}

}  // namespace vt
