/*
 * Renders the brush window's bitmaps at a given device pixel ratio and implements the switch and
 * slider parts that draw, grey out and hit-test themselves from those bitmaps. TBitmaps::Make
 * paints every bitmap once. TOnOffClickImage and TMyBarImage each hold a position plus their
 * images, draw at that position and take their hit rectangles from the images' device-independent
 * sizes, so layout depends on the logical sizes given to Blank and not on the ratio. A slider
 * value is a pixel offset from the bar's left margin: ValueAt turns a click x into one, and Draw
 * fills that many pixels and centres the thumb there.
 */
#include "ui/pen_window2.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// The brush window's bitmaps and the switch and slider parts drawn from them. Their
// pixels are the window's own; only their sizes matter to the layout and hit tests.

namespace vt {

namespace {

constexpr int kClientWidth = TPenWindow2::ClientWidth;
constexpr int kClientHeight = TPenWindow2::ClientHeight;
constexpr int kTabSize = TPenWindow2::TabSize;
constexpr int kPresetWidth = TPenWindow2::PresetBoxWidth;
constexpr int kPresetHeight = TPenWindow2::PresetBoxHeight;
constexpr int kSaveSize = TPenWindow2::SaveSize;
constexpr int kPanelSize = TPenWindow2::PanelSize;
constexpr int kSwitchWidth = TPenWindow2::SwitchWidth;
constexpr int kSwitchHeight = TPenWindow2::SwitchHeight;
// Parts the current kind does not use are drawn at alpha 96.
constexpr qreal kDisabledOpacity = 96.0 / 255.0;

// Allocates ceil(w*dpr) by ceil(h*dpr) device pixels and tags the image with dpr so painters work
// in logical units. For example, 13 logical pixels at 1.5 give ceil(19.5) = 20 device pixels,
// which read back as 13.33 device-independent pixels; the qRound in Width and the rounding in
// toSize bring that back to 13.
QImage Blank(int w, int h, qreal dpr, QColor fill = Qt::transparent) {
  QImage img(QSize(qCeil(w * dpr), qCeil(h * dpr)), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(fill);
  return img;
}

// Index 0 is the pen, 1 the watercolour, 2 and 4 the two blurs, and 3 or any other index the
// eraser. The drawings use fixed coordinates around (16, 16) whatever kTabSize is.
QImage TabIcon(int which, qreal dpr) {
  QImage img = Blank(kTabSize, kTabSize, dpr, QColor(246, 244, 238));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(170, 166, 156));
  // The 0.5 offset puts the one-pixel pen on pixel centres, so the antialiased border stays one
  // pixel wide.
  p.drawRect(QRectF(0.5, 0.5, kTabSize - 1, kTabSize - 1));
  switch (which) {
    case 0: {  // pen: a nib drawing a line
      p.setPen(QPen(QColor(40, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 24), QPointF(24, 8));
      p.setBrush(QColor(40, 40, 40));
      p.drawPolygon(QPolygonF({QPointF(6, 26), QPointF(8, 21), QPointF(11, 24)}));
      break;
    }
    case 1: {  // watercolour: a drop
      QPainterPath drop;
      drop.moveTo(16, 5);
      drop.cubicTo(22, 13, 25, 17, 25, 20);
      drop.arcTo(QRectF(7, 11, 18, 17), 0, -180);
      drop.cubicTo(7, 17, 10, 13, 16, 5);
      p.setPen(QColor(30, 70, 160));
      p.setBrush(QColor(90, 140, 230));
      p.drawPath(drop);
      break;
    }
    case 2:
    case 4: {  // blur: a soft spot, grey for the former blur, blue for the new one
      QRadialGradient g(QPointF(16, 16), 11);
      const QColor c = which == 2 ? QColor(90, 90, 90) : QColor(60, 90, 170);
      g.setColorAt(0, c);
      g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(QPointF(16, 16), 11, 11);
      if (which == 2) {  // the former blur is marked by a dot in the corner
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(26, 26), 2.5, 2.5);
      }
      break;
    }
    default: {  // eraser: a tilted block
      // Translating before rotating turns the block about the icon's centre rather than about its
      // top-left corner.
      p.translate(16, 16);
      p.rotate(-35);
      p.setPen(QColor(120, 60, 70));
      p.setBrush(QColor(240, 170, 180));
      p.drawRoundedRect(QRectF(-10, -5, 20, 10), 2, 2);
      p.setBrush(QColor(90, 110, 170));
      p.drawRect(QRectF(-10, -5, 7, 10));
      break;
    }
  }
  return img;
}

// Builds a bar `width` logical pixels wide with an outlined track between two Margin-wide end
// zones, and a step button in each zone. HitLeft and HitRight test those same zones.
QImage BarImage(int width, qreal dpr) {
  const int h = TPenWindow2::BarHeight, m = TPenWindow2::TMyBarImage::Margin;
  QImage img = Blank(width, h, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::NoBrush);
  // The track's outline spans from x = m - 0.5 to width - m + 0.5, so it frames exactly the range
  // that ValueAt maps to values.
  p.drawRect(QRectF(m - 0.5, 2.5, width - 2 * m + 1, h - 5));
  // The step buttons: a small arrow in each end zone.
  for (const bool right : {false, true}) {
    const QRectF zone(right ? width - m : 0, 0, m, h);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(222, 222, 222));
    p.drawRoundedRect(zone.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const qreal cx = zone.center().x(), cy = zone.center().y();
    // The arrow's tip is at cx + d and its base at cx - d, so the sign of d makes the right arrow
    // point right and the left one point left.
    const qreal d = right ? 2.5 : -2.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(QPolygonF({QPointF(cx + d, cy), QPointF(cx - d, cy - 3), QPointF(cx - d, cy + 3)}));
  }
  return img;
}

QImage ThumbImage(qreal dpr) {
  // A 7 by 9 pentagon pointing down. Draw centres it on the value using its width of 7, offset by
  // 7 / 2 = 3.
  QImage img = Blank(7, 9, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(30, 30, 30));
  p.setBrush(QColor(250, 250, 250));
  p.drawPolygon(QPolygonF(
      {QPointF(0.5, 0.5), QPointF(6.5, 0.5), QPointF(6.5, 5.5), QPointF(3.5, 8.5), QPointF(0.5, 5.5)}));
  return img;
}

QImage SwitchImage(bool on, qreal dpr) {
  QImage img = Blank(kSwitchWidth, kSwitchHeight, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(80, 80, 80));
  p.setBrush(on ? QColor(70, 170, 80) : QColor(190, 190, 190));
  p.drawRoundedRect(QRectF(0.5, 0.5, kSwitchWidth - 1, kSwitchHeight - 1), 6, 6);
  p.setBrush(QColor(252, 252, 252));
  // The knob sits at x = 6.5 when off and at kSwitchWidth - 7 when on, inside the rounded track.
  p.drawEllipse(QPointF(on ? kSwitchWidth - 7.0 : 6.5, 6.5), 4.5, 4.5);
  return img;
}

QImage CheckImage(bool selected, qreal dpr) {
  QImage img = Blank(kPresetWidth, kPresetHeight, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(selected ? QColor(255, 250, 225) : QColor(232, 232, 232));
  p.drawRoundedRect(QRectF(1.5, 0.5, kPresetWidth - 3, kPresetHeight - 1), 2, 2);
  if (selected) {
    p.setPen(QPen(QColor(200, 40, 30), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(7, 6.5), QPointF(11, 10), QPointF(17, 3)}));
  }
  return img;
}

QImage SaveImage(qreal dpr) {
  QImage img = Blank(kSaveSize, kSaveSize, dpr);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(20, 30, 70));
  p.setBrush(QColor(60, 80, 150));
  p.drawRoundedRect(QRectF(1.5, 1.5, 16, 16), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(235, 235, 235));
  p.drawRect(QRectF(5, 2, 9, 6));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(4, 11, 11, 6));
  return img;
}

QImage PanelImage(qreal dpr) {
  QImage img = Blank(kPanelSize, kPanelSize, dpr, QColor(200, 198, 192));
  QPainter p(&img);
  p.setPen(QColor(130, 128, 122));
  p.drawLine(0, 0, kPanelSize - 1, 0);
  p.drawLine(0, 0, 0, kPanelSize - 1);
  p.setPen(QColor(250, 250, 248));
  p.drawLine(1, kPanelSize - 1, kPanelSize - 1, kPanelSize - 1);
  p.drawLine(kPanelSize - 1, 1, kPanelSize - 1, kPanelSize - 1);
  return img;
}

QImage BackgroundImage(qreal dpr) {
  QImage img = Blank(kClientWidth, kClientHeight, dpr, QColor(236, 233, 224));
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, kClientHeight);
  g.setColorAt(0, QColor(214, 210, 200));
  g.setColorAt(1, QColor(190, 186, 176));
  p.fillRect(QRect(0, 0, kTabSize, kClientHeight), g);
  return img;
}

}  // namespace

TPenWindow2::TBitmaps TPenWindow2::TBitmaps::Make(qreal dpr) {
  TBitmaps b;
  b.background = BackgroundImage(dpr);
  // The loop is inclusive, so it fills tabIcons[0] through tabIcons[TabCount], which is TabCount +
  // 1 icons.
  for (int i = 0; i <= TabCount; ++i) b.tabIcons[i] = TabIcon(i, dpr);
  b.panel = PanelImage(dpr);
  // checked holds the selected look with the red tick, and checked2 holds the plain unselected
  // box.
  b.checked = CheckImage(true, dpr);
  b.checked2 = CheckImage(false, dpr);
  b.save = SaveImage(dpr);
  b.longBar = BarImage(LongBarWidth, dpr);
  b.shortBar = BarImage(ShortBarWidth, dpr);
  b.thumb = ThumbImage(dpr);
  b.switchOn = SwitchImage(true, dpr);
  b.switchOff = SwitchImage(false, dpr);
  return b;
}

// ---- Switch and slider images ---------------------------------------------------------

void TPenWindow2::TOnOffClickImage::Draw(QPainter& p, bool isOn) const { p.drawImage(pos, isOn ? on : off); }

// Always shows the off image, whatever the switch's state.
void TPenWindow2::TOnOffClickImage::DrawDisabled(QPainter& p) const {
  p.save();
  p.setOpacity(kDisabledOpacity);
  p.drawImage(pos, off);
  p.restore();
}

bool TPenWindow2::TOnOffClickImage::Hit(QPoint pt) const {
  // The hit area comes from the on image alone; both images come from SwitchImage with the same
  // size.
  return QRect(pos, on.deviceIndependentSize().toSize()).contains(pt);
}

int TPenWindow2::TMyBarImage::Width() const { return qRound(bar.deviceIndependentSize().width()); }
int TPenWindow2::TMyBarImage::Height() const { return qRound(bar.deviceIndependentSize().height()); }

// The order matters. The fill of width v comes first, then the thumb, then the bar on top, so the
// outline and end buttons cover the edges of the fill. For example, with pos.x = 10 and v = 40,
// the fill spans x = 10 + Margin to 10 + Margin + 40, and the thumb's left edge is at 10 + Margin
// + 40 - 3.
void TPenWindow2::TMyBarImage::Draw(QPainter& p, int v, int alpha, QColor colour) const {
  colour.setAlpha(alpha);
  p.fillRect(QRect(pos.x() + Margin, pos.y(), v, Height()), colour);
  const int thumbWidth = qRound(thumb.deviceIndependentSize().width());
  p.drawImage(QPoint(pos.x() + Margin + v - thumbWidth / 2, pos.y() + ThumbOffset), thumb);
  p.drawImage(pos, bar);
}

void TPenWindow2::TMyBarImage::DrawDisabled(QPainter& p) const {
  p.save();
  p.setOpacity(kDisabledOpacity);
  p.drawImage(pos, bar);
  p.restore();
}

bool TPenWindow2::TMyBarImage::Hit(QPoint pt) const {
  return QRect(pos, QSize(Width(), Height())).contains(pt);
}

// Matches the left end zone, columns pos.x through pos.x + Margin - 1 inclusive.
bool TPenWindow2::TMyBarImage::HitLeft(QPoint pt) const { return Hit(pt) && pt.x() <= pos.x() + Margin - 1; }

bool TPenWindow2::TMyBarImage::HitRight(QPoint pt) const {
  // Matches the last Margin columns. Its first column, pos.x + Width() - Margin, is also the last
  // one ValueAt accepts.
  return Hit(pt) && pt.x() >= pos.x() + Width() - Margin;
}

// Both ends are inclusive, so values run from 0 to Width() - 2 * Margin. For example, with pos.x =
// 0, Width() = 100 and Margin = 10, px = 10 gives 0, px = 90 gives 80, and px = 9 or 91 gives
// nullopt.
std::optional<int> TPenWindow2::TMyBarImage::ValueAt(int px) const {
  if (px < pos.x() + Margin || px > pos.x() + Width() - Margin) return std::nullopt;
  return px - pos.x() - Margin;
}

}  // namespace vt
