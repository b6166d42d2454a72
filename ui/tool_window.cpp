#include "ui/tool_window.h"

#include <algorithm>
#include <limits>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ui/tool_window_host.h"

namespace vt {

TToolWindow::TToolWindow(TToolWindowHost& host, const QString& objectName, TPlaceKeys keys, QWidget* parent)
    : QWidget(parent, Qt::Tool), host_(host), settings_(host.Settings()), keys_(keys) {
  setObjectName(objectName);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

// The settings store outlives every window, so the place is written even while the main
// window is being torn down.
TToolWindow::~TToolWindow() { SavePlace(); }

void TToolWindow::RestorePlace(QPoint defaultPlace, QSize defaultSize) {
  defaultPlace_ = defaultPlace;
  defaultSize_ = defaultSize.isValid() ? defaultSize : size();
  QRect r(defaultPlace_, defaultSize_);
  const auto read = [this](const char* name, int fallback) {
    return name ? settings_.ReadInteger(kSettingsRootKey, name, fallback) : fallback;
  };
  r.moveTo(read(keys_.x, r.x()), read(keys_.y, r.y()));
  // A damaged store must not make a window of absurd size.
  r.setWidth(std::clamp(read(keys_.width, r.width()), minimumWidth(), std::max(minimumWidth(), 4000)));
  r.setHeight(std::clamp(read(keys_.height, r.height()), minimumHeight(), std::max(minimumHeight(), 4000)));
  resize(r.size());
  move(OnScreen(r));
}

void TToolWindow::MoveToDefaultPlace() { move(OnScreen(QRect(defaultPlace_, size()))); }

void TToolWindow::SavePlace() {
  const QPoint p = pos();
  if (keys_.x) settings_.WriteInteger(kSettingsRootKey, keys_.x, p.x());
  if (keys_.y) settings_.WriteInteger(kSettingsRootKey, keys_.y, p.y());
  if (keys_.width) settings_.WriteInteger(kSettingsRootKey, keys_.width, width());
  if (keys_.height) settings_.WriteInteger(kSettingsRootKey, keys_.height, height());
}

QPoint TToolWindow::OnScreen(const QRect& rect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return rect.topLeft();
  // The screen whose work area is nearest to the window's centre.
  const QScreen* best = screens.front();
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const QScreen* s : screens) {
    const QRect area = s->availableGeometry();
    if (area.contains(rect.center())) {
      best = s;
      break;
    }
    const long long dx = std::max({area.left() - rect.center().x(), 0, rect.center().x() - area.right()});
    const long long dy = std::max({area.top() - rect.center().y(), 0, rect.center().y() - area.bottom()});
    if (dx * dx + dy * dy < bestDistance) {
      bestDistance = dx * dx + dy * dy;
      best = s;
    }
  }
  const QRect area = best->availableGeometry();
  const int x = std::clamp(rect.x(), area.left(), std::max(area.left(), area.right() + 1 - rect.width()));
  const int y = std::clamp(rect.y(), area.top(), std::max(area.top(), area.bottom() + 1 - rect.height()));
  return {x, y};
}

void TToolWindow::keyPressEvent(QKeyEvent* event) {
  // Text fields take their keys before this runs; what reaches here is a shortcut.
  host_.ToolWindowKey(event);
  event->accept();
}

}  // namespace vt
