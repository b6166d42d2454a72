#pragma once

#include "brush/pressure_source.h"

#include <cstdint>

#include <QPointF>
#include <QPointingDevice>
#include <QRectF>

class QTabletEvent;

namespace vt {

// The part of the tablet that is mapped onto the whole screen, in percent of the tablet's
// width and height from its top-left corner. The full mapping uses the whole tablet.
struct TTabletMapping {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 100;
  std::int32_t height = 100;
  bool Full() const { return x == 0 && y == 0 && width == 100 && height == 100; }
};

// The pen as Qt reports it, behind the core's pressure-source interface. Qt gives
// pressure as 0..1 and the position in logical pixels with fractions; the adapter keeps
// the position in device pixels and the pressure as a raw value over a fixed maximum.
// The eraser end comes from the pointing device's type and is reported as a negative
// altitude, which is what turns the pen pipeline's eraser switch on.
class TQtPressureSource : public TPressureSource {
 public:
  static constexpr std::int32_t RawMaximum = 65535;

  bool Available() const override { return available_; }
  float X() const override { return static_cast<float>(position_.x()); }
  float Y() const override { return static_cast<float>(position_.y()); }
  std::int32_t Pressure() const override { return pressure_; }
  std::int32_t MaxPressure() const override { return RawMaximum; }
  std::int32_t Altitude() const override { return eraser_ ? -RawMaximum : RawMaximum; }
  std::int32_t MaxAltitude() const override { return RawMaximum; }
  bool InProximity() const override { return near_; }

  // A tablet sample: screen position scaled to device pixels, pressure (0 for a hover or
  // a release), which end of the pen. Also marks the pen as near.
  void TakeSample(const QTabletEvent& event, qreal devicePixelRatio, std::uint32_t nowMs);
  // Proximity events: the pen came near or left the device.
  void SetProximity(bool near, QPointingDevice::PointerType type, std::uint32_t nowMs);
  // Mouse input came back: a pen that has said nothing for a while is taken as gone,
  // since some tablets never send the leave event and the mouse would stay blocked.
  // Returns true when this ended the proximity.
  bool MouseInput(std::uint32_t nowMs);

  // The correction rectangle: the screen position Qt reports (the whole tablet mapped onto
  // the screen) is taken as a position on the tablet, and the rectangle's part of the
  // tablet is stretched over the screen. Widths and heights below 1 % are taken as 1 %.
  void SetMapping(const TTabletMapping& mapping) { mapping_ = mapping; }
  const TTabletMapping& Mapping() const { return mapping_; }
  // A logical global position as the mapping moves it on the given screen rectangle.
  static QPointF Map(const TTabletMapping& mapping, QPointF global, const QRectF& screen);
  // The same on the screen under the position (the primary screen when none is).
  QPointF Corrected(QPointF global) const;

  // How long a silent pen keeps the mouse blocked.
  static constexpr std::uint32_t SilentPenMs = 250;

 private:
  bool available_ = false;
  bool near_ = false;
  bool eraser_ = false;
  QPointF position_;
  std::int32_t pressure_ = 0;
  std::uint32_t lastEventMs_ = 0;
  TTabletMapping mapping_;
};

}  // namespace vt
