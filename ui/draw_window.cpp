/*
 * Shows a drawing's paper in a widget and turns mouse, tablet, wheel and key input into calls on
 * the host's tools, pen routines and the paper's commands. The paper's paint output goes through
 * painter_ into a window-sized tracked surface, which keeps its own pixels and can also show a
 * one-to-one part of a source image without copying it. The surface records a dirty rectangle, and
 * FlushDirty turns it into an update region that paintEvent draws, adding the outline of any shape
 * in progress. Each call into the pen routines is wrapped by PenTarget and TakePenTarget, which
 * copy document state out and back. Refresh lays out the scroll bars from positions_, repaints,
 * flushes and tells the host; most view changes end with it.
 */
#include "ui/draw_window.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>

#include "platform/px_image.h"
#include "ui/wait_cursor.h"

namespace vt {

namespace {

// A rectangle with no width or height adds nothing, so an empty dirty_ simply takes the other one;
// otherwise the result is the smallest rectangle covering both, e.g. {0,0,10,10} and {5,5,10,10}
// give {0,0,15,15}.
TIntRect Union(TIntRect a, TIntRect b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const std::int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The keys the tools and the pen routines look at, from a Qt key code.
std::uint16_t KeyBit(int key) {
  // Keys not listed give 0, so OR-ing or clearing that bit in keys_.held leaves it unchanged.
  switch (key) {
    case Qt::Key_Space:
      return static_cast<std::uint16_t>(TKey::Space);
    case Qt::Key_X:
      return static_cast<std::uint16_t>(TKey::X);
    case Qt::Key_M:
      return static_cast<std::uint16_t>(TKey::M);
    case Qt::Key_A:
      return static_cast<std::uint16_t>(TKey::A);
    case Qt::Key_S:
      return static_cast<std::uint16_t>(TKey::S);
    case Qt::Key_D:
      return static_cast<std::uint16_t>(TKey::D);
    case Qt::Key_F:
      return static_cast<std::uint16_t>(TKey::F);
    case Qt::Key_E:
      return static_cast<std::uint16_t>(TKey::E);
    case Qt::Key_R:
      return static_cast<std::uint16_t>(TKey::R);
    default:
      return 0;
  }
}

// Mouse events Qt makes from pen input: the tablet events drew them already.
bool FromPen(const QMouseEvent& event) {
  // A mouse event with no device counts as coming from a mouse; the stylus, airbrush and puck
  // types count as pen.
  if (event.source() == Qt::MouseEventSynthesizedByQt) return true;
  const QInputDevice::DeviceType type =
      event.device() ? event.device()->type() : QInputDevice::DeviceType::Mouse;
  return type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush ||
         type == QInputDevice::DeviceType::Puck;
}

bool SelectionTool(TToolType t) {
  return t == TToolType::Rect || t == TToolType::Line || t == TToolType::Freehand ||
         static_cast<std::uint8_t>(t) == 6;
}

}  // namespace

// ---- Tracked surface ----------------------------------------------------------------------

void TTrackedSurface::Reset(std::int32_t width, std::int32_t height) {
  // The buffer is at least 1 x 1, so a zero-sized widget still gets a surface; any live view is
  // dropped and the whole area becomes dirty.
  pixels_ = std::make_unique<TPxSurface>(std::max(width, 1), std::max(height, 1));
  pixels_->FillRect({0, 0, width, height}, PlainMargin);
  live_ = {};
  dirty_ = {0, 0, width, height};
}

// Before the first Reset there is nothing to mark; otherwise the rectangle is clipped to the
// surface and grows the dirty area.
void TTrackedSurface::Touch(TIntRect r) {
  if (!pixels_) return;
  const TIntRect clipped = Intersect(r, Bounds());
  if (clipped.w > 0 && clipped.h > 0) dirty_ = Union(dirty_, clipped);
}

TIntRect TTrackedSurface::Bounds() const {
  return pixels_ ? TIntRect{0, 0, pixels_->Image().Width, pixels_->Image().Height} : TIntRect{};
}

// Copies into the pixels only the part of r the live view covers, reading the source at the live
// offset: with dx = 100, part {10,10,5,5} reads source {110,10,5,5} if dy = 0.
void TTrackedSurface::Materialize(TIntRect r) {
  const TIntRect part = Intersect(r, live_.to);
  if (part.w <= 0 || part.h <= 0) return;
  pixels_->Blit(*live_.source, {part.x + live_.dx, part.y + live_.dy, part.w, part.h}, part);
}

void TTrackedSurface::Blit(const TPX& source, TIntRect from, TIntRect to) {
  if (!pixels_) return;
  // A scaled copy cannot be shown straight from the source, so the current live part is first kept
  // as pixels and the live view dropped.
  if (from.w != to.w || from.h != to.h) {
    // Scaled: drawn into the pixels, over whatever the live copy showed.
    Materialize(live_.to);
    live_ = {};
    pixels_->Blit(source, from, to);
    Touch(to);
    return;
  }
  // A one-to-one copy is not made: the window shows that part straight from the source,
  // which stays current because every change of it is followed by a blit of the change.
  const std::int32_t dx = from.x - to.x, dy = from.y - to.y;
  // The shown part is the target clipped to the surface and to where the source actually lies in
  // window coordinates.
  const TIntRect shown = Intersect(Intersect(to, Bounds()), {-dx, -dy, source.Width, source.Height});
  // Marked dirty even when the view is unchanged: the source's pixels there have changed and must
  // be repainted.
  Touch(shown);
  if (shown.w <= 0 || shown.h <= 0) return;
  // A reference into live_, read only before live_ is replaced at the end of this method.
  const TIntRect& old = live_.to;
  const bool sameView = live_.source == &source && live_.dx == dx && live_.dy == dy;
  // The same source and offset already covering the shown part need no change of the live view.
  if (sameView && Intersect(old, shown) == shown) return;
  // A new view: what the old one showed outside it stays, as pixels.
  if (live_.source)
    for (const TIntRect& strip :
         {TIntRect{old.x, old.y, old.w, shown.y - old.y},
          TIntRect{old.x, shown.y + shown.h, old.w, old.y + old.h - shown.y - shown.h},
          TIntRect{old.x, shown.y, shown.x - old.x, shown.h},
          TIntRect{shown.x + shown.w, shown.y, old.x + old.w - shown.x - shown.w, shown.h}})
      Materialize(strip);
  // The strips above, below, left and right of the new part were shown by the old view; they are
  // kept as pixels first, and strips with no area are skipped by Materialize.
  live_ = {&source, dx, dy, shown};
}

// Without a surface there is nothing to fill.
void TTrackedSurface::FillRect(TIntRect r, std::uint32_t colour) {
  if (!pixels_) return;
  // Paint would draw the live source over this fill, so an overlapping live view is turned into
  // pixels and dropped before filling.
  if (live_.source && Intersect(r, live_.to).w > 0) {
    Materialize(live_.to);
    live_ = {};
  }
  pixels_->FillRect(r, colour);
  Touch(r);
}

// The logical rectangle becomes device pixels with the origin rounded down and the size rounded
// up, e.g. dpr 1.5 and {3,3,5,5} give {4,4,8,8}.
void TTrackedSurface::Paint(QPainter& painter, const QRect& logical, qreal dpr) {
  const TIntRect device{static_cast<std::int32_t>(std::floor(logical.x() * dpr)),
                        static_cast<std::int32_t>(std::floor(logical.y() * dpr)),
                        static_cast<std::int32_t>(std::ceil(logical.width() * dpr)),
                        static_cast<std::int32_t>(std::ceil(logical.height() * dpr))};
  // The image is wrapped with the device pixel ratio, so drawing at part / dpr puts each device
  // pixel in place; dx, dy move the rectangle read from the image.
  const auto draw = [&](TPX& image, TIntRect part, std::int32_t dx, std::int32_t dy) {
    if (part.w <= 0 || part.h <= 0) return;
    QImage wrapped = WrapPX(image);
    wrapped.setDevicePixelRatio(dpr);
    painter.drawImage(QPointF(part.x / dpr, part.y / dpr), wrapped,
                      QRectF(part.x + dx, part.y + dy, part.w, part.h));
  };
  // Only the part of the repaint rectangle covered by the live view comes from the source.
  const TIntRect fromSource = live_.source ? Intersect(device, live_.to) : TIntRect{};
  if (fromSource.w <= 0 || fromSource.h <= 0) {
    draw(pixels_->Image(), device, 0, 0);
    return;
  }
  // WrapPX takes a non-const image, while live_ holds the source as const.
  draw(*const_cast<TPX*>(live_.source), fromSource, live_.dx, live_.dy);
  // The rest of the rectangle comes from the pixels: the bands above and below the
  // source's part, and beside it.
  const TIntRect d = device, f = fromSource;
  // Each of the four bands can come out with no area; draw skips those.
  draw(pixels_->Image(), {d.x, d.y, d.w, f.y - d.y}, 0, 0);
  draw(pixels_->Image(), {d.x, f.y + f.h, d.w, d.y + d.h - f.y - f.h}, 0, 0);
  draw(pixels_->Image(), {d.x, f.y, f.x - d.x, f.h}, 0, 0);
  draw(pixels_->Image(), {f.x + f.w, f.y, d.x + d.w - f.x - f.w, f.h}, 0, 0);
}

// Hands the dirty area to FlushDirty and starts a new empty one.
TIntRect TTrackedSurface::TakeDirty() {
  const TIntRect r = dirty_;
  dirty_ = {};
  return r;
}

// ---- Window -------------------------------------------------------------------------------

TDrawWindow::TDrawWindow(TDrawWindowHost& host, QWidget* parent, std::shared_ptr<TDrawDocument> document)
    : QWidget(parent),
      host_(host),
      documentHolder_(document ? std::move(document) : std::make_shared<TDrawDocument>()),
      document_(*documentHolder_),
      painter_(document_.Paper, &surface_, {}) {
  setObjectName("DrawWindow");
  // paintEvent covers every pixel it is given, either from the surface or with the margin colour,
  // so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_StaticContents);
  // With input methods off, letter keys reach keyPressEvent as plain key events.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Tablet hover packets arrive even with the pen lifted.
  setAttribute(Qt::WA_TabletTracking);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(64, 64);
  bar1_ = new QScrollBar(Qt::Horizontal, this);
  bar1_->setObjectName("ScrollBar1");
  bar2_ = new QScrollBar(Qt::Vertical, this);
  bar2_->setObjectName("ScrollBar2");
  // The tool cursor set on the window would otherwise show over the scroll bars too.
  for (QScrollBar* bar : {bar1_, bar2_}) bar->setCursor(Qt::ArrowCursor);
  connect(bar1_, &QScrollBar::valueChanged, this, [this](int v) {
    // ApplyLayout's range and value changes emit valueChanged; the guard keeps them from writing
    // positions_ and starting another Refresh.
    if (layingOut_) return;
    positions_.h = v;
    Refresh();
  });
  connect(bar2_, &QScrollBar::valueChanged, this, [this](int v) {
    if (layingOut_) return;
    positions_.v = v;
    Refresh();
  });
  // The destructor unhooks this sink, so the paper never paints through a destroyed painter.
  document_.Paper.SetPaintSink(&painter_);
  UpdateCursor();
}

TDrawWindow::~TDrawWindow() { document_.Paper.SetPaintSink(nullptr); }

// Device pixels, rounded to nearest: 401 logical pixels at dpr 1.25 give 501.
TViewSize TDrawWindow::ClientSize() const {
  const qreal dpr = devicePixelRatioF();
  return {static_cast<std::int32_t>(std::lround(width() * dpr)),
          static_cast<std::int32_t>(std::lround(height() * dpr))};
}

// Rounded down, so a logical point falls in the device pixel that contains it.
TPointI TDrawWindow::ClientPoint(QPointF logical) const {
  const qreal dpr = devicePixelRatioF();
  return {static_cast<std::int32_t>(std::floor(logical.x() * dpr)),
          static_cast<std::int32_t>(std::floor(logical.y() * dpr))};
}

TPointI TDrawWindow::ScreenPoint(QPointF logicalGlobal) const {
  const QPointF g = logicalGlobal * devicePixelRatioF();
  return {static_cast<std::int32_t>(std::floor(g.x())), static_cast<std::int32_t>(std::floor(g.y()))};
}

TPointI TDrawWindow::PaperPoint(TPointI client) const {
  return document_.Paper.Display.WindowToPaper(ClientSize(), client);
}

QRectF TDrawWindow::LogicalRect(TIntRect r) const {
  const qreal dpr = devicePixelRatioF();
  return QRectF(r.x / dpr, r.y / dpr, r.w / dpr, r.h / dpr);
}

std::int32_t TDrawWindow::ActiveLayer() const {
  const TPaper& p = document_.Paper;
  // A paper without a layer manager counts as layer 0.
  return p.LayerManager ? p.LayerManager->ActiveIndex : 0;
}

// ---- Painting -----------------------------------------------------------------------------

void TDrawWindow::ResizeSurface() {
  const TViewSize c = ClientSize();
  surface_.Reset(c.w, c.h);
  painter_.SetClientSize(c);
}

void TDrawWindow::ApplyLayout() {
  TPaper& paper = document_.Paper;
  // Nothing is laid out until the paper is ready.
  if (!paper.Ready) return;
  TScrollInput in{
      ClientSize(), {paper.Width(), paper.Height()}, host_.ScreenMargin(), positions_.h, positions_.v};
  const TScrollLayout layout = paper.Display.LayoutScrollBars(in);
  layingOut_ = true;
  if (!layout.visible) {
    bar1_->hide();
    bar2_->hide();
  } else {
    const auto place = [this](QScrollBar* bar, const TScrollBarLayout& l) {
      bar->setGeometry(LogicalRect(l.place).toAlignedRect());
      // The bar's value runs over the scrollable part only: maximum 2000 and page 800 give 0 to
      // 1200.
      bar->setRange(0, std::max(0, l.maximum - l.page));
      bar->setPageStep(std::max(1, l.page));
      bar->setSingleStep(std::max(1, l.smallChange));
      bar->setValue(l.position);
      bar->show();
    };
    place(bar1_, layout.horizontal);
    place(bar2_, layout.vertical);
    // positions_ takes the layout's positions, which may differ from the ones passed in.
    positions_ = {layout.horizontal.position, layout.vertical.position};
  }
  layingOut_ = false;
  // The grey bands are filled after the layout, outside the guard, since FillRect does not touch
  // the bars.
  for (const TIntRect& band : layout.greyBands) surface_.FillRect(band, PlainMargin);
}

void TDrawWindow::FlushDirty() {
  const TIntRect r = surface_.TakeDirty();
  if (r.w <= 0 || r.h <= 0) return;
  // One pixel more on every side: logical rounding must never leave a seam. The scroll
  // bars lie over the view's edges; they repaint themselves when they change, not with
  // every repaint of the picture under them.
  QRegion region(LogicalRect({r.x - 1, r.y - 1, r.w + 2, r.h + 2}).toAlignedRect());
  // Bars not shown are left in the region.
  for (const QScrollBar* bar : {bar1_, bar2_})
    if (bar->isVisible()) region -= bar->geometry();
  update(region);
}

// The surface must exist before layout fills bands into it, and the painter must run before the
// dirty area is flushed.
void TDrawWindow::Refresh() {
  if (!surface_.Valid()) ResizeSurface();
  ApplyLayout();
  painter_.PaintWindow();
  FlushDirty();
  host_.ViewChanged(*this);
}

// Every layer and the preview are composited again before the window repaints.
void TDrawWindow::FullRedraw() {
  document_.Paper.RecompositeAll();
  document_.Paper.UpdatePreview();
  Refresh();
}

void TDrawWindow::FullRefresh(bool fitAndCentre) {
  // A maximized frame keeps its size, so fitting and centring are skipped.
  if (fitAndCentre && !(parentWidget() && parentWidget()->isMaximized())) {
    FitToPaper();
    CentreScrollBars();
  }
  FullRedraw();
  RebuildCaption();
}

void TDrawWindow::RebuildCaption() {
  // While a replay plays its own caption is shown, in the host's current language.
  if (replay_ && document_.Playing) {
    replay_->SetLanguage(host_.Language());
    setWindowTitle(QString::fromStdString(replay_->Caption()));
    return;
  }
  setWindowTitle(QString::fromStdString(document_.Paper.CaptionText()));
}

bool TDrawWindow::StartReplay(const std::vector<std::uint8_t>& bytes, float scale) {
  auto replay = std::make_unique<TReplayDriver>(document_, host_.Clock(), host_.Language());
  // A failed import leaves any earlier replay_ in place and returns false.
  if (!replay->Import(bytes.data(), bytes.size(), scale)) return false;
  replay_ = std::move(replay);
  return true;
}

void TDrawWindow::ShowReplay(bool captionChanged) {
  FlushDirty();
  if (!captionChanged || !replay_) return;
  // The end and stop captions stay until the caption is next rebuilt (a zoom, a size).
  replay_->SetLanguage(host_.Language());
  setWindowTitle(QString::fromStdString(replay_->Caption()));
}

void TDrawWindow::FitToPaper() {
  TPaper& paper = document_.Paper;
  QWidget* frame = parentWidget();
  // Minimized or maximized frames keep their size.
  if (!paper.Ready || (frame && (frame->isMaximized() || frame->isMinimized()))) return;
  const TViewSize fit = paper.Display.FitWindow({paper.Width(), paper.Height()});
  const qreal dpr = devicePixelRatioF();
  // Rounded up, so the logical size never cuts off a device pixel of the fitted view: 801 device
  // pixels at dpr 2 give 401.
  const QSize client(static_cast<int>(std::ceil(fit.w / dpr)), static_cast<int>(std::ceil(fit.h / dpr)));
  if (frame) {
    // The frame's extra size beyond this widget is kept, and the result is bounded by the area the
    // frame sits in.
    const QSize extra = frame->size() - size();
    QSize want = client + extra;
    if (QWidget* area = frame->parentWidget()) want = want.boundedTo(area->size());
    frame->resize(want);
  } else {
    resize(client);
  }
}

void TDrawWindow::CentreScrollBars() {
  TPaper& paper = document_.Paper;
  const float z = paper.Display.ZoomFactor();
  const std::int32_t m = host_.ScreenMargin();
  // With width 1000, zoom 0.5 and margin 100, maxH is 700 and the horizontal position becomes 350
  // - 250 - 32 = 68; callers must refresh.
  const std::int32_t maxH = static_cast<std::int32_t>(paper.Width() * z) + 2 * m;
  const std::int32_t maxV = static_cast<std::int32_t>(paper.Height() * z) + 2 * m;
  positions_ = {maxH / 2 - static_cast<std::int32_t>(paper.Width() * z) / 2 - 32,
                maxV / 2 - static_cast<std::int32_t>(paper.Height() * z) / 2 - 32};
}

void TDrawWindow::PlaceForNewPaper(bool composited) {
  FitToPaper();
  CentreScrollBars();
  RebuildCaption();
  // A paper already composited needs only a Refresh; otherwise FullRedraw composites it first.
  if (composited) {
    Refresh();
  } else {
    FullRedraw();
  }
  host_.PaperReplaced(*this);
}

void TDrawWindow::LeaveRotation() {
  TPaper& paper = document_.Paper;
  // Only a rotated view of a ready paper changes; Display gives the scroll positions for the
  // unrotated view.
  if (!paper.Ready || !paper.Display.Rotated()) return;
  positions_ = paper.Display.LeaveRotation(ClientSize(), host_.ScreenMargin());
  Refresh();
}

void TDrawWindow::ResetView() {
  TPaper& paper = document_.Paper;
  if (!paper.Ready) return;
  paper.Display.SetAngle(0.0f);
  paper.Display.ResetZoom();
  PlaceForNewPaper();
}

void TDrawWindow::CentreViewOn(std::int32_t paperX, std::int32_t paperY) {
  TPaper& paper = document_.Paper;
  if (!paper.Ready) return;
  TDisplay& d = paper.Display;
  // A rotated view keeps its centre in Display; an unrotated one scrolls so the point sits
  // mid-window, e.g. margin 100, x 400, zoom 2 and width 600 give 100 + 800 - 300 = 600.
  if (d.Rotated()) {
    d.SetCentre(static_cast<float>(paperX), static_cast<float>(paperY));
  } else {
    const float z = d.ZoomFactor();
    const TViewSize c = ClientSize();
    const std::int32_t m = host_.ScreenMargin();
    positions_ = {m + static_cast<std::int32_t>(paperX * z) - c.w / 2,
                  m + static_cast<std::int32_t>(paperY * z) - c.h / 2};
  }
  Refresh();
}

void TDrawWindow::SetPositions(TScrollPositions positions) {
  positions_ = positions;
  Refresh();
}

void TDrawWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Before the first resize there is no surface, so the margin colour fills the widget.
  if (!surface_.Valid()) {
    p.fillRect(rect(), QColor::fromRgb(PlainMargin));
    return;
  }
  const qreal dpr = devicePixelRatioF();
  for (const QRect& r : event->region()) surface_.Paint(p, r, dpr);
  // The shape being drawn: a black line with a white line one pixel beside it.
  const TToolMode& tools = host_.Tools();
  const auto vertices = tools.Vertices();
  if (vertices.empty() || !document_.Paper.Ready) return;
  const TViewSize client = ClientSize();
  const auto toWidget = [&](TPointI pp) {
    const TPointI w = document_.Paper.Display.PaperToWindow(client, pp.x, pp.y);
    return QPointF(w.x / dpr, w.y / dpr);
  };
  QPolygonF outline;
  // A rectangle in progress is drawn through its four corners from the first vertex to the current
  // end, closed.
  if (tools.Type() == TToolType::Rect && tools.ShapeActive()) {
    const QPointF a = toWidget(vertices[0]), b = toWidget(tools.ShapeEnd());
    outline << a << QPointF(b.x(), a.y()) << b << QPointF(a.x(), b.y()) << a;
  } else {
    for (TPointI v : vertices) outline << toWidget(v);
    // An active polygon is closed back to its first vertex; other shapes except freehand add a
    // segment to the current end, and an active freehand outline is also closed.
    const bool closed = tools.Type() == TToolType::Polygon && tools.ShapeActive();
    if (!closed && tools.Type() != TToolType::Freehand) outline << toWidget(tools.ShapeEnd());
    if (closed || (tools.Type() == TToolType::Freehand && tools.ShapeActive())) outline << outline.front();
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, 0));
  // The white copy one pixel down and right keeps the black outline visible on any colour; pen
  // width 0 draws one pixel whatever the scale.
  p.drawPolyline(outline.translated(1, 1));
  p.setPen(QPen(Qt::black, 0));
  p.drawPolyline(outline);
}

void TDrawWindow::resizeEvent(QResizeEvent*) {
  ResizeSurface();
  Refresh();
}

// ---- Pointer input ------------------------------------------------------------------------

void TDrawWindow::UpdateModifiers(Qt::KeyboardModifiers mods) {
  // The modifier bits follow the event's flags each time, while letter bits change only in the key
  // events.
  std::uint16_t held = keys_.held;
  const auto set = [&held](TKey k, bool on) {
    const auto bit = static_cast<std::uint16_t>(k);
    held = static_cast<std::uint16_t>(on ? (held | bit) : (held & ~bit));
  };
  set(TKey::Ctrl, mods.testFlag(Qt::ControlModifier));
  set(TKey::Alt, mods.testFlag(Qt::AltModifier));
  set(TKey::Shift, mods.testFlag(Qt::ShiftModifier));
  keys_.held = held;
}

void TDrawWindow::UpdateCursor() { setCursor(host_.CursorFor(host_.Tools().Cursor())); }

// The pen routines get a copy of the document state; every call into them is followed by
// TakePenTarget, which writes it back.
TPenTarget TDrawWindow::PenTarget() {
  TPenTarget t;
  t.paper = document_.Paper.Ready ? &document_.Paper : nullptr;
  t.recorder = &Recorder();
  t.client = ClientSize();
  t.clientOrigin = ScreenPoint(mapToGlobal(QPointF(0, 0)));
  t.penDown = document_.PenDown;
  t.playing = document_.Playing;
  t.lastSample = document_.LastActivity;
  t.strokeCount = document_.StrokeCounter;
  return t;
}

void TDrawWindow::TakePenTarget(const TPenTarget& target) {
  // A changed stroke counter means a stroke ended, and only then is the host told of activity.
  const bool ended = target.strokeCount != document_.StrokeCounter;
  document_.LastActivity = target.lastSample;
  document_.StrokeCounter = target.strokeCount;
  FlushDirty();
  if (ended) host_.DocumentActivity(*this);
}

TPenGate TDrawWindow::PenGate() const {
  return {host_.MainActive(), keys_, host_.Tools().Type() == TToolType::Brush};
}

void TDrawWindow::PickColourUnderPointer() {
  PickColour(PaperPoint(ClientPoint(mapFromGlobal(QCursor::pos()))));
}

void TDrawWindow::PickColour(TPointI p) {
  TPaper& paper = document_.Paper;
  // Points off the paper pick nothing.
  if (!paper.Ready || p.x < 0 || p.y < 0 || p.x >= paper.Width() || p.y >= paper.Height()) return;
  std::uint32_t colour = 0;
  // With Ctrl held the colour comes from the active layer rather than the composite.
  if (keys_.Has(TKey::Ctrl) && paper.LayerManager)
    colour = paper.LayerManager->LayerAt(ActiveLayer()).Block().PixelAt(p.x, p.y);
  else
    colour = paper.Composite.PixelAt(p.x, p.y);
  // Only the low 24 bits are kept, so the comparison with the brush colour ignores the top byte.
  colour &= 0xFFFFFFu;
  TStroke& brush = host_.Brush();
  if (colour == brush.Colour()) return;
  brush.SetColour(colour);
  host_.BrushColourPicked(colour);
}

void TDrawWindow::PointerDown(Qt::MouseButton button, TPointI client, TPointI screen,
                              Qt::KeyboardModifiers mods) {
  UpdateModifiers(mods);
  // Modifiers are brought up to date even for a swallowed press; the flag drops only that one
  // press.
  if (swallowNextPress_) {
    swallowNextPress_ = false;
    return;
  }
  down_ = client;
  downScreen_ = screen;
  TToolMode& tools = host_.Tools();
  tools.UpdateTemporaryTool(keys_);
  const TPointI p = PaperPoint(client);
  if (button == Qt::LeftButton) {
    document_.PenDown = true;
    tools.StartDrags(screen, keys_, host_.Brush().WIDTH());
    // Shapes are not started while a replay plays.
    if (!document_.Playing) tools.ShapePress(p, keys_);
  } else if (button == Qt::RightButton) {
    tools.SetEyedropperTemporary(true);
  }
  const bool brushTool = tools.Type() == TToolType::Brush;
  const bool pick = (button == Qt::RightButton && brushTool) ||
                    (button == Qt::LeftButton && tools.Type() == TToolType::Eyedropper);
  // Picking is skipped while the recorder is inside a stroke.
  if (pick && !Recorder().InStroke()) PickColour(p);
  if (button == Qt::LeftButton) {
    if (tools.ZoomOutTemporary() || tools.Type() == TToolType::ZoomOut)
      ZoomAbout(TZoomStep::Out, p, false);
    else if (tools.ZoomInTemporary() || tools.Type() == TToolType::ZoomIn)
      ZoomAbout(TZoomStep::In, p, false);
  }
  UpdateCursor();
  // Only a shape's outline is drawn over the view; a brush press repaints nothing.
  if (!tools.Vertices().empty()) update();
}

void TDrawWindow::DragMove(TPointI screen) {
  TToolMode& tools = host_.Tools();
  TPaper& paper = document_.Paper;
  // The hand, rotate, layer-move and pen-width drags are each checked on their own.
  if (tools.HandState() == TDragState::Dragging) {
    const TPointI d = tools.HandMove(screen, keys_);
    if (d.x != 0 || d.y != 0) {
      positions_ = paper.Display.HandDrag(d.x, d.y, positions_);
      Refresh();
    }
  }
  if (tools.RotateState() == TDragState::Dragging) {
    const float delta = tools.RotateMove(screen);
    if (delta != 0.0f) {
      paper.Display.RotateDrag(ClientSize(), delta);
      Refresh();
    }
  }
  if (tools.MoveState() == TDragState::Dragging && paper.LayerManager) {
    // During the drag the layer is only shown shifted; FinishLayerMove records the move on
    // release.
    const TPointI off = tools.LayerMoveOffset(screen, paper.Display.Angle, paper.Display.ZoomFactor());
    paper.RecompositeShifted(ActiveLayer(), off.x, off.y);
    painter_.PaintWindow();
    FlushDirty();
  }
  if (tools.PenWidthState() == TDragState::Dragging) {
    if (const auto width = tools.PenWidthMove(screen, paper.Display.ZoomFactor(), keys_)) {
      host_.Brush().SetWIDTH(*width);
      host_.BrushWidthChanged();
    }
  }
}

void TDrawWindow::PointerMove(TPointI client, TPointI screen, Qt::KeyboardModifiers mods, bool buttonDown) {
  UpdateModifiers(mods);
  TToolMode& tools = host_.Tools();
  tools.UpdateTemporaryTool(keys_);
  UpdateCursor();
  if (!document_.Paper.Ready) return;
  if (buttonDown) DragMove(screen);
  // Read before ShapeMove, so the window repaints when a shape was in progress even if this move
  // ends it.
  const bool shaping = !tools.Vertices().empty();
  tools.ShapeMove(PaperPoint(client), buttonDown);
  if (shaping) update();
}

void TDrawWindow::FinishLayerMove(TPointI screen) {
  TPaper& paper = document_.Paper;
  const TPointI off = host_.Tools().LayerMoveOffset(screen, paper.Display.Angle, paper.Display.ZoomFactor());
  // No offset means nothing to record; FullRedraw brings back the unshifted composite.
  if (off.x == 0 && off.y == 0) {
    FullRedraw();
    return;
  }
  TEventArgs a;
  a.layer = static_cast<std::uint8_t>(ActiveLayer());
  a.x = off.x;
  a.y = off.y;
  // The move is recorded as a LayerOffset command on the active layer.
  paper.Command(Recorder(), Engine(), TEventKind::LayerOffset, a);
  FlushDirty();
  host_.DocumentActivity(*this);
}

void TDrawWindow::FinishShape(const TShapeResult& shape) {
  TPaper& paper = document_.Paper;
  TToolMode& tools = host_.Tools();
  TStroke& brush = host_.Brush();
  // Other kinds return at once, without flushing or telling the host.
  switch (shape.kind) {
    case TShapeResult::TKind::Rect: {
      TEventArgs a;
      a.layer = static_cast<std::uint8_t>(ActiveLayer());
      a.x = shape.rect.x;
      a.y = shape.rect.y;
      a.w = shape.rect.w;
      a.h = shape.rect.h;
      a.colour = brush.Colour();
      paper.Command(Recorder(), Engine(), shape.fill ? TEventKind::RectFill : TEventKind::RectClear, a);
      tools.CancelShape();
      break;
    }
    case TShapeResult::TKind::Line: {
      TEventArgs a;
      // The line carries the brush parameters, quantized, and stores its end point in w and h.
      a.params = TEventPacket::Quantized(TEventPacket::ParamsOf(brush));
      a.params.layer = static_cast<std::uint8_t>(ActiveLayer());
      a.brushKind = static_cast<std::uint16_t>(brush.Kind());
      a.x = shape.from.x;
      a.y = shape.from.y;
      a.w = shape.to.x;
      a.h = shape.to.y;
      paper.Command(Recorder(), Engine(), TEventKind::StraightLine, a);
      tools.CancelShape();
      break;
    }
    case TShapeResult::TKind::Outline: {
      // A closed freehand outline selects its area; the shift and alt keys held when it
      // started add to, subtract from or intersect the selection.
      TSelectMng& sel = *paper.Selection;
      sel.SelectPolygon(sel.CurrentSlot(), tools.Vertices(), tools.StartModifiers());
      tools.CancelShape();
      Refresh();
      break;
    }
    default:
      return;
  }
  FlushDirty();
  update();
  host_.DocumentActivity(*this);
}

void TDrawWindow::PointerUp(Qt::MouseButton button, TPointI client, TPointI screen) {
  TToolMode& tools = host_.Tools();
  // The pen routines end the stroke before the tools see the release.
  if (document_.PenDown && button == Qt::LeftButton) {
    TPenTarget t = PenTarget();
    host_.Pen().MouseUp(t, client);
    TakePenTarget(t);
  }
  if (button == Qt::RightButton) tools.SetEyedropperTemporary(false);
  if (button != Qt::LeftButton) {
    UpdateCursor();
    return;
  }
  const TShapeResult shape = document_.Paper.Ready ? tools.ShapeRelease(PaperPoint(client)) : TShapeResult{};
  // A click that ends where it started, with one of these tools, clears the current selection
  // instead of finishing a shape.
  if (shape.kind == TShapeResult::TKind::SelectPoint && client == down_ && SelectionTool(tools.Type())) {
    TSelectMng& sel = *document_.Paper.Selection;
    sel.ClearSelection(sel.CurrentSlot());
    tools.CancelShape();
    Refresh();
    document_.PenDown = false;
    UpdateCursor();
    return;
  }
  tools.EndHandDrag();
  tools.EndRotateDrag();
  tools.EndPenWidthDrag();
  // EndMoveDrag tells whether a layer move was going on; only then is it recorded.
  if (tools.EndMoveDrag()) FinishLayerMove(screen);
  FinishShape(shape);
  UpdateCursor();
  document_.PenDown = false;
}

bool TDrawWindow::TakesMouse(const QMouseEvent& event) {
  // Events Qt makes from tablet input, or any mouse event while the pen is near, were
  // taken from the tablet events already.
  if (FromPen(event)) return false;
  // The host hears of mouse use before the proximity check.
  host_.MouseInputSeen();
  // While the pen is in proximity, mouse events are not taken.
  return !host_.Tablet()->InProximity();
}

void TDrawWindow::mousePressEvent(QMouseEvent* event) {
  if (!TakesMouse(*event)) return;
  PointerDown(event->button(), ClientPoint(event->position()), ScreenPoint(event->globalPosition()),
              event->modifiers());
}

void TDrawWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!TakesMouse(*event)) return;
  const TPointI client = ClientPoint(event->position());
  // Only the left button counts as held for drags and shapes.
  PointerMove(client, ScreenPoint(event->globalPosition()), event->modifiers(),
              event->buttons().testFlag(Qt::LeftButton));
  TPenTarget t = PenTarget();
  // The same move also goes to the pen routines, which decide whether it draws.
  host_.Pen().MouseMove(t, client, host_.Tablet(), PenGate());
  TakePenTarget(t);
}

void TDrawWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!TakesMouse(*event)) return;
  PointerUp(event->button(), ClientPoint(event->position()), ScreenPoint(event->globalPosition()));
}

void TDrawWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a double click as this event.
  if (!TakesMouse(*event)) return;
  TToolMode& tools = host_.Tools();
  TPaper& paper = document_.Paper;
  // Closing the polygon with the left button records a fill or clear of its vertices on the active
  // layer.
  if (event->button() == Qt::LeftButton && paper.Ready && tools.Type() == TToolType::Polygon &&
      tools.ClosePolygon()) {
    {
      // The wait cursor lasts only while the command runs and the window is flushed.
      const TWaitCursor wait;
      TEventArgs a;
      a.layer = static_cast<std::uint8_t>(ActiveLayer());
      a.colour = host_.Brush().Colour();
      a.points.assign(tools.Vertices().begin(), tools.Vertices().end());
      paper.Command(Recorder(), Engine(),
                    tools.FillMode() ? TEventKind::PolygonFill : TEventKind::PolygonClear, a);
      tools.CancelShape();
      FlushDirty();
      update();
    }
    host_.DocumentActivity(*this);
    return;
  }
  // A double click that does not close the polygon drops it.
  if (tools.Type() == TToolType::Polygon) {
    tools.CancelShape();
    update();
  }
  // Otherwise it is an ordinary press: quick strokes one after another must all draw.
  PointerDown(event->button(), ClientPoint(event->position()), ScreenPoint(event->globalPosition()),
              event->modifiers());
}

void TDrawWindow::wheelEvent(QWheelEvent* event) {
  const int dy = event->angleDelta().y();
  if (dy == 0 || !document_.Paper.Ready) return;
  const TPointI p = PaperPoint(ClientPoint(event->position()));
  // A negative vertical delta zooms in and a positive one zooms out, about the paper point under
  // the pointer.
  ZoomAbout(dy < 0 ? TZoomStep::In : TZoomStep::Out, p, false);
  event->accept();
}

void TDrawWindow::tabletEvent(QTabletEvent* event) {
  // An accepted tablet event is not turned into mouse events by Qt.
  event->accept();
  const QEvent::Type type = event->type();
  if (type != QEvent::TabletPress && type != QEvent::TabletMove && type != QEvent::TabletRelease) return;
  TQtPressureSource& tablet = *host_.Tablet();
  tablet.TakeSample(*event, devicePixelRatioF(), host_.Clock().NowMs());
  // The correction rectangle moves the pen's position; the tools see the same place as
  // the pen routines.
  const QPointF global = tablet.Corrected(event->globalPosition());
  // The client point takes the same shift as the corrected global position.
  const TPointI client = ClientPoint(event->position() + (global - event->globalPosition()));
  const TPointI screen = ScreenPoint(global);
  // A packet with no button counts as the left button.
  const Qt::MouseButton button = event->button() == Qt::NoButton ? Qt::LeftButton : event->button();
  if (type == QEvent::TabletPress) {
    // tabletDown_ carries whether the pen touches into the move packets.
    if (button == Qt::LeftButton) tabletDown_ = true;
    PointerDown(button, client, screen, event->modifiers());
  } else if (type == QEvent::TabletMove) {
    PointerMove(client, screen, event->modifiers(), tabletDown_);
  }
  // The pen routines take every packet: a pressure draws, a hover or a lift ends the
  // stroke and may turn on the eraser switch.
  TPenTarget t = PenTarget();
  // The pen routines see the packet after the tools saw a press or move and before they see the
  // release.
  host_.Pen().TabletMessage(t, tablet, true, PenGate());
  TakePenTarget(t);
  if (type == QEvent::TabletRelease) {
    if (button == Qt::LeftButton) tabletDown_ = false;
    PointerUp(button, client, screen);
  }
}

// ---- Keys ---------------------------------------------------------------------------------

void TDrawWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Auto-repeats neither change key bits nor count toward an Alt tap.
  if (!event->isAutoRepeat()) {
    if (key == Qt::Key_Alt) {
      altPressTime_ = host_.Clock().NowMs();
      altKeyCount_ = 0;
    } else {
      // Any other key pressed while Alt is held stops the release from counting as a tap.
      altKeyCount_ += 1;
    }
    keys_.held = static_cast<std::uint16_t>(keys_.held | KeyBit(key));
  }
  UpdateModifiers(event->modifiers());
  host_.HandleKey(*this, key, event->modifiers());
  host_.Tools().UpdateTemporaryTool(keys_);
  UpdateCursor();
  document_.KeyHeld = true;
}

void TDrawWindow::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  const int key = event->key();
  keys_.held = static_cast<std::uint16_t>(keys_.held & ~KeyBit(key));
  UpdateModifiers(event->modifiers());
  TToolMode& tools = host_.Tools();
  tools.UpdateTemporaryTool(keys_);
  if (key == Qt::Key_Alt) {
    // Alt released within AltTapMs with no other key pressed leaves the rotated view.
    const bool tap = host_.Clock().NowMs() - altPressTime_ < AltTapMs && altKeyCount_ == 0;
    if (tap) LeaveRotation();
    altKeyCount_ = 0;
  }
  UpdateCursor();
  document_.KeyHeld = false;
}

void TDrawWindow::focusOutEvent(QFocusEvent* event) {
  // Keys released while another window had the focus never reach this one.
  keys_ = {};
  document_.KeyHeld = false;
  host_.Tools().UpdateTemporaryTool(keys_);
  QWidget::focusOutEvent(event);
}

// ---- Commands -----------------------------------------------------------------------------

bool TDrawWindow::ZoomAbout(TZoomStep step, TPointI paperPoint, bool fitWindow) {
  TPaper& paper = document_.Paper;
  if (!paper.Ready) return false;
  const QWidget* frame = parentWidget();
  TZoomRequest r;
  r.step = step;
  r.point = paperPoint;
  r.client = ClientSize();
  r.paper = {paper.Width(), paper.Height()};
  r.margin = host_.ScreenMargin();
  // Fitting the window is refused when the frame is maximized or minimized.
  r.fitWindow = fitWindow && !(frame && (frame->isMaximized() || frame->isMinimized()));
  const TZoomResult result = paper.Display.ZoomAbout(r);
  // An unchanged zoom returns false and redraws nothing.
  if (!result.changed) return false;
  if (result.resized) FitToPaper();
  positions_ = result.positions;
  RebuildCaption();
  // The host is told the brush width changed after every zoom.
  host_.BrushWidthChanged();
  Refresh();
  return true;
}

bool TDrawWindow::ZoomAtCentre(TZoomStep step, bool fitWindow) {
  if (!document_.Paper.Ready) return false;
  return ZoomAbout(step, document_.Paper.Display.CentrePoint(ClientSize()), fitWindow);
}

void TDrawWindow::Undo() {
  TPaper& paper = document_.Paper;
  // Nothing is undone while the recorder is inside a stroke.
  if (!paper.Ready || Recorder().InStroke()) return;
  paper.UndoCommand(Recorder(), Engine(), ActiveLayer());
  FlushDirty();
  host_.DocumentActivity(*this);
}

void TDrawWindow::closeEvent(QCloseEvent* event) {
  // A shared drawing ends with its own offer to save the session's history instead.
  if (document_.Paper.NetMode != 0) {
    host_.SharedWindowClosing(*this);
    event->accept();
    return;
  }
  // The question is asked only when confirmClose_ is set; a refusal keeps the window open.
  if (confirmClose_ && !host_.Message(TMessageKind::Question,
                                      QString::fromUtf8(txt::CloseDocumentQuestion.In(host_.Language())))) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace vt
