/*
 * Turns Qt tablet events into the state the core reads through the getters: TakeSample and
 * SetProximity set position, pressure, pen end and nearness and stamp the event time, which
 * MouseInput uses to end a proximity whose leave event never came. Positions pass through
 * Corrected, applying the tablet mapping on the screen under the pen, then are scaled to device
 * pixels.
 */
#include "platform/qt_pressure_source.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QTabletEvent>

#include <algorithm>

namespace vt {

void TQtPressureSource::TakeSample(const QTabletEvent& event, qreal devicePixelRatio, std::uint32_t nowMs) {
  available_ = true;
  near_ = true;
  lastEventMs_ = nowMs;
  eraser_ = event.pointerType() == QPointingDevice::PointerType::Eraser;
  const QPointF p = Corrected(event.globalPosition()) * devicePixelRatio;
  // Device values are not trusted: a position or pressure that is not a number is dropped.
  if (std::isfinite(p.x()) && std::isfinite(p.y())) position_ = p;
  const qreal pressure = event.type() == QEvent::TabletRelease ? 0.0 : event.pressure();
  // Example: pressure 0.5 gives lround(32767.5) = 32768; values above 1 become 65535, zero,
  // negative or NaN give 0.
  pressure_ = std::isfinite(pressure) && pressure > 0.0
                  ? static_cast<std::int32_t>(std::lround(std::min(pressure, 1.0) * RawMaximum))
                  : 0;
}

void TQtPressureSource::SetProximity(bool near, QPointingDevice::PointerType type, std::uint32_t nowMs) {
  available_ = true;
  near_ = near;
  lastEventMs_ = nowMs;
  if (near) eraser_ = type == QPointingDevice::PointerType::Eraser;
  if (!near) pressure_ = 0;
}

QPointF TQtPressureSource::Map(const TTabletMapping& m, QPointF global, const QRectF& screen) {
  if (m.Full() || screen.width() <= 0 || screen.height() <= 0) return global;
  // Example: x 25, width 50 on a screen from 0 to 1000: x 500 maps to 500, 250 to 0, and 100 to
  // -300, off the screen.
  const double w = std::clamp(m.width, 1, 10000) / 100.0, h = std::clamp(m.height, 1, 10000) / 100.0;
  const double fx = (global.x() - screen.left()) / screen.width();
  const double fy = (global.y() - screen.top()) / screen.height();
  return {screen.left() + (fx - m.x / 100.0) / w * screen.width(),
          screen.top() + (fy - m.y / 100.0) / h * screen.height()};
}

QPointF TQtPressureSource::Corrected(QPointF global) const {
  if (mapping_.Full()) return global;
  const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? Map(mapping_, global, QRectF(screen->geometry())) : global;
}

bool TQtPressureSource::MouseInput(std::uint32_t nowMs) {
  // Unsigned subtraction stays right across a wrap of the clock: last 4294967290 and now 100 give
  // 106 ms.
  if (!near_ || nowMs - lastEventMs_ < SilentPenMs) return false;
  near_ = false;
  pressure_ = 0;
  return true;
}

}  // namespace vt
