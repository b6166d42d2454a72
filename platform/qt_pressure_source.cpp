#include "platform/qt_pressure_source.h"

#include <cmath>

#include <QTabletEvent>

namespace vt {

void TQtPressureSource::TakeSample(const QTabletEvent& event, qreal devicePixelRatio, std::uint32_t nowMs) {
  available_ = true;
  near_ = true;
  lastEventMs_ = nowMs;
  eraser_ = event.pointerType() == QPointingDevice::PointerType::Eraser;
  const QPointF p = event.globalPosition() * devicePixelRatio;
  // Device values are not trusted: a position or pressure that is not a number is dropped.
  if (std::isfinite(p.x()) && std::isfinite(p.y())) position_ = p;
  const qreal pressure = event.type() == QEvent::TabletRelease ? 0.0 : event.pressure();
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

bool TQtPressureSource::MouseInput(std::uint32_t nowMs) {
  if (!near_ || nowMs - lastEventMs_ < SilentPenMs) return false;
  near_ = false;
  pressure_ = 0;
  return true;
}

}  // namespace vt
