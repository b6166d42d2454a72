/*
 * Implements the colour window with four child paint boxes that forward painting and mouse input
 * to the window's methods: the saturation/brightness square, the hue strip, the 16-entry palette
 * and the current-colour box. A TSquarePlace holds the hue row and square position. Input on the
 * square or strip moves it, ShowColour repaints every box and returns the colour the place picks,
 * and SetBrushColour passes that colour to the host's brush. The square's picture is rebuilt only
 * when the hue row differs from the one it was built for. The palette is loaded from the settings
 * on construction and written back on destruction.
 */
#include "ui/color_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "document/draw_document.h"
#include "layers/layer_mng.h"
#include "raster/px.h"
#include "ui/draw_window.h"
#include "ui/texts.h"
#include "ui/tool_window_host.h"

namespace vt {

namespace {

// The brush window below this one: its client height, and room for a title bar above
// each window, which the window system adds only once a window is shown.
constexpr int kBrushWindowHeight = 128;
constexpr int kTitleAllowance = 30;
// The markers of the hue row and the square position are drawn at this opacity.
constexpr qreal kMarkerOpacity = 180.0 / 255.0;
const QColor kFrameGrey(96, 96, 96);

// Sets the top byte so a 0x00RRGGBB colour paints fully opaque; the low three bytes are read as
// red, green and blue.
QColor ToQColor(std::uint32_t colour) { return QColor::fromRgb(static_cast<QRgb>(colour | 0xFF000000u)); }

// Copies row by row through scanLine and Row, so each side keeps its own row layout. Format_RGB32
// ignores the fourth byte of each pixel.
QImage ToImage(const TPX& px) {
  QImage image(px.Width, px.Height, QImage::Format_RGB32);
  for (std::int32_t y = 0; y < px.Height; ++y)
    std::memcpy(image.scanLine(y), px.Row(y), static_cast<std::size_t>(px.Width) * 4);
  return image;
}

// A pointer coordinate in whole logical pixels of the paint box.
std::int32_t Whole(qreal v) { return static_cast<std::int32_t>(std::floor(std::clamp(v, -1e6, 1e6))); }

// A custom-painted part of the window: it hands painting and mouse input to the window.
class TPaintBox : public QWidget {
 public:
  // Qt may skip erasing the background here, since every onPaint assigned below covers the whole
  // box.
  TPaintBox(const char* name, QRect place, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(name));
    setGeometry(place);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  std::function<void(QPainter&)> onPaint;
  std::function<void(QMouseEvent*)> onDown;
  std::function<void(QMouseEvent*)> onMove;
  std::function<void(QMouseEvent*)> onUp;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (onPaint) onPaint(p);
  }
  void mousePressEvent(QMouseEvent* e) override { Forward(onDown, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Forward(onMove, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Forward(onUp, e); }
  // A double click is a second press.
  void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(onDown, e); }

 private:
  // Every event is accepted even without a handler, so presses on a box never reach the window
  // behind it.
  static void Forward(const std::function<void(QMouseEvent*)>& handler, QMouseEvent* e) {
    if (handler) handler(e);
    e->accept();
  }
};

}  // namespace

TColorWindow::TColorWindow(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("ColorWindow"), TPlaceKeys{"ColorX", "ColorY"}, parent),
      settings_(host.Settings()) {
  setFixedSize(ClientWidth, ClientHeight);
  setAutoFillBackground(true);

  auto* square = new TPaintBox("PaintBox1", QRect(49, 0, SquareSide, SquareSide), this);
  square->onPaint = [this](QPainter& p) { PaintSquare(p); };
  square->onDown = [this](QMouseEvent* e) { PaintBox1MouseDown(e); };
  square->onMove = [this](QMouseEvent* e) { PaintBox1MouseMove(e); };
  // Releasing the button over the square or the strip ends both drags.
  square->onUp = [this](QMouseEvent*) { EndDrags(); };
  square->setCursor(Qt::CrossCursor);
  paintBox1_ = square;

  auto* strip = new TPaintBox("PaintBox2", QRect(181, 0, HueStripWidth, SquareSide), this);
  strip->onPaint = [this](QPainter& p) { PaintStrip(p); };
  strip->onDown = [this](QMouseEvent* e) { PaintBox2MouseDown(e); };
  strip->onMove = [this](QMouseEvent* e) { PaintBox2MouseMove(e); };
  strip->onUp = [this](QMouseEvent*) { EndDrags(); };
  paintBox2_ = strip;

  // Two columns of eight swatches each, one for each of the 16 palette entries.
  auto* palette = new TPaintBox("PaintBox3", QRect(4, 2, 2 * SwatchWidth, 8 * SwatchHeight), this);
  palette->onPaint = [this](QPainter& p) { PaintPalette(p); };
  palette->onDown = [this](QMouseEvent* e) { PaintBox3MouseDown(e); };
  paintBox3_ = palette;

  auto* current = new TPaintBox("PaintBox4", QRect(4, 100, 40, 25), this);
  current->onPaint = [this](QPainter& p) { PaintCurrent(p); };
  paintBox4_ = current;

  TPX px;
  // The strip is built once. The square depends on the hue row and waits for EnsureSquare.
  BuildHueStrip(px);
  strip_ = ToImage(px);
  palette_ = LoadPalette(settings_);
  // The box starts on the brush colour; the hue row and square position are not located from it
  // here.
  shown_ = host.Brush().Colour();

  host.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });
  RestorePlace(DefaultPlace(), size());
}

// Saving on destruction keeps the swatches that right clicks replaced.
TColorWindow::~TColorWindow() { SavePalette(settings_, palette_); }

QPoint TColorWindow::DefaultPlace() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0};
  const QRect area = screen->availableGeometry();
  // right() + 1 is the first column past the area, so the window's right edge meets it. On a 1920
  // x 1040 area this gives x = 1718 and y = 1040 - 158 - 129 = 753.
  const int x = area.right() + 1 - width();
  const int y = area.bottom() + 1 - (kBrushWindowHeight + kTitleAllowance) - height();
  return {x, y};
}

void TColorWindow::SetTexts(TLanguage language) {
  setWindowTitle(QString::fromUtf8(txt::ColorWindowCaption.In(language)));
  const QString paletteHint = QString::fromUtf8(txt::ColorPaletteHint.In(language));
  paintBox3_->setToolTip(paletteHint);
  paintBox3_->setStatusTip(paletteHint);
  const QString currentHint = QString::fromUtf8(txt::ColorCurrentHint.In(language));
  paintBox4_->setToolTip(currentHint);
  paintBox4_->setStatusTip(currentHint);
}

// ---- Showing ------------------------------------------------------------------------------

std::uint32_t TColorWindow::ShowColour(bool picker, std::uint32_t colour) {
  // The picked colour comes from the place before shown_ changes, so it is returned even when
  // picker is false. The mask drops the top byte.
  const std::uint32_t picked = PickedColour(place_);
  shown_ = (picker ? picked : colour) & 0xFFFFFF;
  EnsureSquare();
  paintBox1_->update();
  paintBox2_->update();
  paintBox3_->update();
  paintBox4_->update();
  return picked;
}

void TColorWindow::EnsureSquare() {
  // squareHueRow_ starts at -1, so the first call builds the picture. Later calls cost nothing
  // until the hue row moves.
  if (squareHueRow_ == place_.hueRow) return;
  TPX px;
  BuildColourSquare(HueColour(place_.hueRow), px);
  square_ = ToImage(px);
  squareHueRow_ = place_.hueRow;
}

// The qualified name calls the core's free function rather than this member, which would call
// itself.
void TColorWindow::LocateColour(std::uint32_t colour) { place_ = ::vt::LocateColour(colour); }

void TColorWindow::TakeColour(std::uint32_t colour) {
  LocateColour(colour);
  // With picker false, the box shows the given colour itself, not the nearest match the located
  // place picks.
  ShowColour(false, colour);
}

void TColorWindow::Refresh() { ShowColour(false, host_.Brush().Colour()); }

void TColorWindow::showEvent(QShowEvent* event) {
  TToolWindow::showEvent(event);
  Refresh();
}

std::uint32_t TColorWindow::PaperColour() const {
  TDrawWindow* window = host_.ActiveDrawWindow();
  // With no active window, or a paper that is not ready or has no layer manager, the box's
  // background is white.
  if (!window) return 0xFFFFFF;
  const TPaper& paper = window->Paper();
  return paper.Ready && paper.LayerManager ? paper.LayerManager->BackColor & 0xFFFFFF : 0xFFFFFF;
}

// ---- Painting -----------------------------------------------------------------------------

void TColorWindow::PaintSquare(QPainter& p) {
  EnsureSquare();
  // Pixel replication when the screen scales, so the square stays crisp.
  p.drawImage(QRect(0, 0, SquareSide, SquareSide), square_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(kMarkerOpacity);
  // The +0.5 puts the marker on the centre of the chosen pixel rather than its corner.
  const QPointF centre(place_.x + 0.5, place_.y + 0.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 2.0));
  p.drawEllipse(centre, 4.5, 4.5);
  p.setPen(QPen(Qt::white, 1.0));
  p.drawEllipse(centre, 3.0, 3.0);
}

void TColorWindow::PaintStrip(QPainter& p) {
  p.drawImage(QRect(0, 0, HueStripWidth, SquareSide), strip_);
  // A 6 x 11 arrow at the strip's left edge pointing at the hue row; the strip's right
  // column, which defines the hues, stays uncovered.
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(kMarkerOpacity);
  const qreal y = place_.hueRow + 0.5;
  QPainterPath arrow;
  arrow.moveTo(0.5, y - 5.0);
  arrow.lineTo(5.5, y);
  arrow.lineTo(0.5, y + 5.0);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::white, 1.0));
  p.setBrush(Qt::black);
  p.drawPath(arrow);
}

void TColorWindow::PaintPalette(QPainter& p) {
  p.fillRect(rect(), kFrameGrey);
  for (std::int32_t i = 0; i < PaletteEntries; ++i) {
    // Entries run down the columns: index i goes to column i / 8 and row i % 8, so entry 9 lands
    // in column 1, row 1. The one-pixel shortfall lets the grey fill show as a frame.
    const QRect swatch((i / 8) * SwatchWidth, (i % 8) * SwatchHeight, SwatchWidth - 1, SwatchHeight - 1);
    p.fillRect(swatch, ToQColor(palette_[static_cast<std::size_t>(i)]));
  }
}

void TColorWindow::PaintCurrent(QPainter& p) {
  const QRect box(0, 0, paintBox4_->width(), paintBox4_->height());
  p.fillRect(box, ToQColor(PaperColour()));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ToQColor(shown_));
  // The disc sits on the paper colour, so the box shows the chosen colour against the active
  // paper.
  p.drawEllipse(QPointF(box.width() / 2.0, box.height() / 2.0), 9.5, 9.5);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(kFrameGrey);
  // The -1 adjustment keeps the right and bottom frame lines inside the box.
  p.drawRect(box.adjusted(0, 0, -1, -1));
}

// ---- Input --------------------------------------------------------------------------------

void TColorWindow::PaintBox1MouseDown(QMouseEvent* event) {
  squareDrag_ = true;
  SquareAt(event->position());
}

void TColorWindow::PaintBox1MouseMove(QMouseEvent* event) {
  if (squareDrag_) SquareAt(event->position());
}

void TColorWindow::SquareAt(QPointF pos) {
  // Whole floors and bounds the coordinate before ClampToSquare, so dragging past the box pins the
  // position at the square's edge.
  place_.x = ClampToSquare(Whole(pos.x()));
  place_.y = ClampToSquare(Whole(pos.y()));
  // With picker set, the 0 is unused: ShowColour returns the colour at the new position, and that
  // becomes the brush colour.
  SetBrushColour(ShowColour(true, 0));
}

void TColorWindow::PaintBox2MouseDown(QMouseEvent* event) {
  hueDrag_ = true;
  HueAt(event->position());
}

void TColorWindow::PaintBox2MouseMove(QMouseEvent* event) {
  if (hueDrag_) HueAt(event->position());
}

void TColorWindow::HueAt(QPointF pos) {
  // Only the vertical position counts, so any column of the strip picks the same hue row.
  place_.hueRow = ClampToSquare(Whole(pos.y()));
  SetBrushColour(ShowColour(true, 0));
}

void TColorWindow::PaintBox3MouseDown(QMouseEvent* event) {
  const QPointF pos = event->position();
  // A reference into the palette, so a right click can overwrite the swatch in place.
  auto& entry = palette_[static_cast<std::size_t>(PaletteEntryAt(Whole(pos.x()), Whole(pos.y())))];
  if (event->button() == Qt::LeftButton) {
    const std::uint32_t colour = entry;
    LocateColour(colour);
    ShowColour(false, colour);
    SetBrushColour(colour);
  } else if (event->button() == Qt::RightButton) {
    // A right click stores the brush colour, masked to 24 bits, in the swatch. The brush and the
    // place stay as they were.
    entry = host_.Brush().Colour() & 0xFFFFFF;
    ShowColour(false, host_.Brush().Colour());
  }
  // Either button hands activation back to the main window once the click is handled.
  host_.ActivateMain();
}

void TColorWindow::EndDrags() {
  squareDrag_ = false;
  hueDrag_ = false;
  // The colour is chosen: the document window takes the pen and the keys again.
  host_.ActivateMain();
}

void TColorWindow::SetBrushColour(std::uint32_t colour) {
  TStroke& brush = host_.Brush();
  // Comparing 24-bit colours skips the host notification when nothing changed. This happens when a
  // drag moves within one pixel, because Whole gives the same place.
  if (brush.Colour() == (colour & 0xFFFFFF)) return;
  brush.SetColour(colour);
  host_.BrushChanged();
}

}  // namespace vt
