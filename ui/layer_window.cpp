/*
 * A layer panel for the active document, one row per layer with the top layer drawn first.
 * RefreshList paints the rows into an off-screen image, and TLayerList only blits that image and
 * passes pointer events back. Clicks on the icons toggle visibility, show one layer alone, or
 * cycle the blend mode. A press on the active row's opacity zone starts an opacity drag, a press
 * on another row selects it, and a press elsewhere on the active row starts a reorder drag that
 * the timer scrolls. Every change and every menu command goes through Record into the document's
 * own event stream, and then through Repaint. In a shared drawing (NetMode not 0), OwnLayer and
 * PeersAccept limit edits to the member's own block of layers.
 */
#include "ui/layer_window.h"

#include <algorithm>

#include "document/draw_document.h"
#include "net/event_exchange.h"
#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/texts.h"
#include "ui/tool_window_host.h"
#include "ui/wait_cursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vt {

namespace {

constexpr int kIconWidth = 25;
constexpr int kPanelLeft = 50;
// The panel covers the row to the right of the two icons, from x 50 to RowWidth.
constexpr int kPanelWidth = TLayerWindow::RowWidth - kPanelLeft;
constexpr int kThumbCentreX = 81;
constexpr int kWedgeLeft = 115;
constexpr int kWedgeWidth = 50;
// The opacity zone of the active row, and where its scale starts.
constexpr int kOpacityZoneLeft = 108;
// The zone from 108 to 172 is wider than the wedge (115 to 164), so a press just beside the wedge
// still starts an opacity drag.
constexpr int kOpacityZoneRight = 172;
constexpr int kOpacityScaleLeft = 116;
// How far the rows beside the drop place move apart while a row is dragged over them.
constexpr int kDropGap = 20;

const QColor kListGrey(128, 128, 128);
const QColor kPanelGrey(216, 216, 216);
const QColor kThumbFrame(96, 96, 96);
const QColor kActiveTint(0, 0, 255, 64);
const QColor kForeignShade(0, 0, 0, 96);
const QColor kDragTint(255, 0, 0, 64);
// 200 of 255, about 0.78 opacity, for the row that follows the pointer.
constexpr qreal kDragRowOpacity = 200.0 / 255.0;

QImage DeviceImage(QSize logical, qreal dpr) {
  // The size is logical, and the pixels are multiplied by the ratio: a 25-wide icon at ratio 2 is
  // 50 pixels wide. Painting still uses logical coordinates.
  QImage image(logical * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  return image;
}

// The button face under an icon, with a dark line at its right and bottom edges so that
// neighbouring rows and buttons stay apart.
void IconFace(QPainter& p, const QColor& face) {
  p.fillRect(QRect(0, 0, kIconWidth, TLayerWindow::RowHeight), face);
  p.fillRect(QRect(kIconWidth - 1, 0, 1, TLayerWindow::RowHeight), QColor(64, 64, 64));
  p.fillRect(QRect(0, TLayerWindow::RowHeight - 1, kIconWidth, 1), QColor(64, 64, 64));
}

QImage VisibilityIcon(bool visible, qreal dpr) {
  QImage image = DeviceImage(QSize(kIconWidth, TLayerWindow::RowHeight), dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  IconFace(p, visible ? QColor(236, 236, 236) : QColor(160, 160, 160));
  const QRectF eye(3.5, 19.5, 17, 11);
  if (visible) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(eye);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(12, 25), 2.5, 2.5);
  } else {
    // A closed eye: the lower lid only.
    p.setPen(QPen(QColor(64, 64, 64), 1.5));
    // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. This arc
    // runs from 200 to 340 degrees, so it is the lower half of the eye outline.
    p.drawArc(eye, 200 * 16, 140 * 16);
  }
  return image;
}

// Multiply, add, subtract, and a layer without a blend.
QImage ModeIcon(int mode, qreal dpr) {
  QImage image = DeviceImage(QSize(kIconWidth, TLayerWindow::RowHeight), dpr);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  static const QColor faces[4] = {QColor(236, 236, 236), QColor(255, 236, 200), QColor(200, 220, 255),
                                  QColor(176, 176, 176)};
  // The mode is used as a direct index, so it must be 0 to 3. DrawRow clamps it and EnsureImages
  // passes only 0 to 3.
  IconFace(p, faces[mode]);
  p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
  const QPointF c(12, 25);
  // Mode 0 draws a cross, 1 a plus, 2 a minus, and anything else a square.
  switch (mode) {
    case 0:
      p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
      p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
      break;
    case 1:
      p.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
      p.drawLine(c + QPointF(0, -6), c + QPointF(0, 6));
      break;
    case 2:
      p.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
      break;
    default:
      p.setPen(QPen(Qt::black, 1.5));
      p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
      break;
  }
  return image;
}

// The part of every row's panel that does not depend on the layer: the grey face with a
// black line along its top and left edges, and the opacity wedge, a column per pixel
// getting darker (k / 50 black) and shorter (bottom at 40 - k / 5) to the right.
QImage PanelImage(qreal dpr) {
  QImage image = DeviceImage(QSize(kPanelWidth, TLayerWindow::RowHeight), dpr);
  QPainter p(&image);
  p.fillRect(QRect(0, 0, kPanelWidth, TLayerWindow::RowHeight), kPanelGrey);
  p.fillRect(QRect(0, 0, kPanelWidth, 1), Qt::black);
  p.fillRect(QRect(0, 0, 1, TLayerWindow::RowHeight), Qt::black);
  for (int k = 0; k < kWedgeWidth; ++k) {
    // For k = 0 the grey is 216 and the column runs from 15 to 40. For k = 49 the grey is 216 * 1
    // / 50 = 4 and the bottom is 40 - 9 = 31. The columns start 65 pixels into the panel, which is
    // x 115 in the row.
    const int grey = kPanelGrey.red() * (kWedgeWidth - k) / kWedgeWidth;
    const int bottom = 40 - k / 5;
    p.fillRect(QRect(kWedgeLeft - kPanelLeft + k, 15, 1, bottom - 15), QColor(grey, grey, grey));
  }
  return image;
}

}  // namespace

// The list itself (PaintBox1): shows the list image and hands pointer input to the window.
class TLayerList : public QWidget {
 public:
  TLayerList(TLayerWindow& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("PaintBox1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(TLayerWindow::RowWidth);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The image is null until RefreshList or ClearList has run once.
    if (owner_.listImage_.isNull())
      p.fillRect(rect(), kListGrey);
    else
      p.drawImage(QPoint(0, 0), owner_.listImage_);
  }
  // Every resize rebuilds the list image at the new size.
  void resizeEvent(QResizeEvent*) override { owner_.RefreshList(); }
  void mousePressEvent(QMouseEvent* event) override { owner_.ListMouseDown(event); }
  void mouseMoveEvent(QMouseEvent* event) override { owner_.ListMouseMove(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { owner_.ListMouseUp(event); }
  // The wheel over the rows scrolls them.
  void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(owner_.scrollBar_, event); }

 private:
  TLayerWindow& owner_;
};

TLayerWindow::TLayerWindow(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("LayerWindow"), {"LayerX", "LayerY", "LayerWidth", "LayerHeight"},
                  parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CreateMenus();
  // Set as the layout's menu bar, the menus sit above the list, outside the layout's rows.
  layout->setMenuBar(menuBar_);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  list_ = new TLayerList(*this, this);
  row->addWidget(list_, 1);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(QStringLiteral("ScrollBar1"));
  // The bar stays disabled until the rows are taller than the list (UpdateScrollBar). While it is
  // disabled, ScrollPosition counts as 0.
  scrollBar_->setEnabled(false);
  row->addWidget(scrollBar_);
  layout->addLayout(row, 1);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar_->setSizeGripEnabled(false);
  layout->addWidget(statusBar_);

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  // Each tick of a reorder drag scrolls by AutoScrollStep while the pointer is above or below the
  // list.
  timer1_->setInterval(AutoScrollMs);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // Scrolling redraws the rows at the new offset. Range changes made inside the window block this
  // signal.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { RefreshList(); });

  setMinimumWidth(DefaultWidth);
  // The minimum and maximum widths are equal, so only the height can be resized.
  setMaximumWidth(DefaultWidth);
  setMinimumHeight(MinimumHeight);
  host_.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });

  // At the left edge of the screen, its bottom on the bottom of the work area.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024 x 768 area is assumed.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // QRect::bottom is one less than top plus height, so the +1 puts the window's bottom edge on the
  // work area's bottom edge.
  RestorePlace(QPoint(area.left(), area.bottom() + 1 - DefaultHeight), QSize(DefaultWidth, DefaultHeight));
}

TLayerWindow::~TLayerWindow() = default;

TDrawDocument* TLayerWindow::ActiveDocument() const {
  TDrawWindow* window = host_.ActiveDrawWindow();
  // Null when no draw window is active. Everything that reads the list checks for this.
  return window ? &window->Document() : nullptr;
}

void TLayerWindow::CreateMenus() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("MainMenu1"));
  static const char* const menuNames[] = {"LayerItem", "EditItem", "FilterItem"};
  for (std::size_t i = 0; i < menus_.size(); ++i) {
    menus_[i] = menuBar_->addMenu(QString());
    menus_[i]->setObjectName(QString::fromLatin1(menuNames[i]));
    // Each menu refreshes the enabled state of every item just before it opens.
    connect(menus_[i], &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
  }
  struct TItemPlace {
    TItem item;
    int menu;
    const char* name;
  };
  static const TItemPlace places[] = {{MultiItem, 0, "MultiItem"},
                                      {AddItem, 0, "AddItem"},
                                      {SubItem, 0, "SubItem"},
                                      {CopyItem, 0, "CopyItem"},
                                      {DeleteItem, 0, "DeleteItem"},
                                      {CombineItem, 1, "CombineItem"},
                                      {CombLowerItem, 1, "CombLowerItem"},
                                      {UpsideDownItem, 2, "UpsideDownItem"},
                                      {MirrorItem, 2, "MirrorItem"},
                                      {NegaposiItem, 2, "NegaposiItem"},
                                      {Rot180Item, 2, "Rot180Item"}};
  for (const TItemPlace& place : places) {
    QMenu* menu = menus_[static_cast<std::size_t>(place.menu)];
    // The separator sets Copy and Delete apart from the three new-layer items in the layer menu.
    if (place.item == CopyItem) menu->addSeparator();
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(place.name));
    const TItem item = place.item;
    connect(action, &QAction::triggered, this, [this, item] { RunItem(item); });
    // items_ is indexed by the TItem value, not by the order in which the items appear in the
    // menus.
    items_[item] = action;
  }
}

QString TLayerWindow::Text(const TUiText& text) const { return host_.Texts().Text(text); }

void TLayerWindow::SetTexts(TLanguage language) {
  const auto text = [language](const TUiText& t) { return QString::fromUtf8(t.In(language)); };
  menus_[0]->setTitle(text(txt::LayerMenuLayer));
  menus_[1]->setTitle(text(txt::LayerMenuEdit));
  menus_[2]->setTitle(text(txt::LayerMenuFilter));
  // captions[i] is applied to items_[i], so this array must follow the TItem numbering, not the
  // menu order.
  static const TUiText* const captions[ItemCount] = {
      &txt::LayerMultiItem,   &txt::LayerAddItem,      &txt::LayerSubItem,       &txt::LayerDeleteItem,
      &txt::LayerCombineItem, &txt::LayerCopyItem,     &txt::LayerCombLowerItem, &txt::LayerUpsideDownItem,
      &txt::LayerMirrorItem,  &txt::LayerNegaposiItem, &txt::LayerRot180Item};
  for (int i = 0; i < ItemCount; ++i) items_[static_cast<std::size_t>(i)]->setText(text(*captions[i]));
  RefreshCaption();
}

void TLayerWindow::showEvent(QShowEvent* event) {
  TToolWindow::showEvent(event);
  RefreshList();
  RefreshCaption();
}

void TLayerWindow::hideEvent(QHideEvent* event) {
  // A drag whose button release will not reach the list ends here, without effect.
  EndDrag();
  TToolWindow::hideEvent(event);
}

// ---- Caption ------------------------------------------------------------------------------

void TLayerWindow::RefreshCaption() {
  const TDrawDocument* doc = ActiveDocument();
  if (doc == nullptr || !doc->Paper.Ready || !doc->Paper.LayerManager) {
    setWindowTitle(Text(txt::LayerWindowCaption));
    statusBar_->clearMessage();
    return;
  }
  // The figures are divided by 1024 with integer division, so 1536 shows as 1 and anything under
  // 1024 shows as 0.
  const TPaper::TMemoryFigures m = doc->Paper.MemoryFigures();
  setWindowTitle(Text(txt::LayerCaptionPrefix) + QString::number(m.total / 1024) +
                 Text(txt::LayerCaptionUnit));
  statusBar_->showMessage(Text(txt::LayerStatusLayer) + QString::number(m.layers / 1024) +
                          Text(txt::LayerStatusUndo) + QString::number(m.undo / 1024) +
                          Text(txt::LayerStatusUnit));
}

// ---- The list -----------------------------------------------------------------------------

int TLayerWindow::ScrollPosition() const { return scrollBar_->isEnabled() ? scrollBar_->value() : 0; }

int TLayerWindow::HitTest(int y) const {
  const TDrawDocument* doc = ActiveDocument();
  // Returns -1 for no layer, no document, or a y outside the list.
  if (doc == nullptr || !doc->Paper.LayerManager || y < 0 || y >= list_->height()) return -1;
  const int rows = doc->Paper.LayerManager->TopIndex + 1;
  const int v = y + ScrollPosition();
  if (v < 0 || v >= RowHeight * rows) return -1;
  // Rows run from the top layer down. With three layers, the first RowHeight pixels give (3 *
  // RowHeight - 1 - v) / RowHeight = 2, and the last pixel, v = 3 * RowHeight - 1, gives 0.
  return (RowHeight * rows - v - 1) / RowHeight;
}

void TLayerWindow::UpdateScrollBar(int layerCount) {
  const int free = list_->height();
  const int total = RowHeight * layerCount;
  // Changing the range can clamp the value. Without the blocker, that would emit valueChanged and
  // redraw the list again from inside RefreshList.
  const QSignalBlocker block(scrollBar_);
  if (free < total) {
    scrollBar_->setRange(0, total - free);
    scrollBar_->setPageStep(free);
    // The single step equals the timer's step, so the arrow buttons and auto-scroll move the rows
    // by the same amount.
    scrollBar_->setSingleStep(AutoScrollStep);
    scrollBar_->setEnabled(true);
  } else {
    scrollBar_->setRange(0, 0);
    scrollBar_->setValue(0);
    scrollBar_->setEnabled(false);
  }
}

void TLayerWindow::ClearList() {
  {
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(0, 0);
    scrollBar_->setValue(0);
    scrollBar_->setEnabled(false);
  }
  const qreal dpr = list_->devicePixelRatioF();
  // A list of zero size still gets a 1 x 1 image, so the image is never null after this.
  listImage_ = DeviceImage(list_->size().expandedTo(QSize(1, 1)), dpr);
  listImage_.fill(kListGrey);
  list_->update();
}

void TLayerWindow::EnsureImages(qreal dpr) {
  // The icons, panel and row image are rebuilt only when the ratio differs from the one they were
  // made at, for example after the window moves to another screen.
  if (imagesDpr_ == dpr) return;
  imagesDpr_ = dpr;
  visibilityIcons_ = {VisibilityIcon(true, dpr), VisibilityIcon(false, dpr)};
  for (int mode = 0; mode < 4; ++mode) modeIcons_[static_cast<std::size_t>(mode)] = ModeIcon(mode, dpr);
  panelImage_ = PanelImage(dpr);
  rowImage_ = DeviceImage(QSize(RowWidth, RowHeight), dpr);
}

void TLayerWindow::RefreshList() {
  // The list's first resize may come while the window is still being built.
  if (refreshing_ || list_ == nullptr || scrollBar_ == nullptr) return;
  // The flag stops re-entry, for example a resize that arrives while the list is being painted.
  refreshing_ = true;
  TDrawDocument* doc = ActiveDocument();
  // A drag started on a document that is no longer active ends without effect.
  if (drag_ != TDrag::None && doc != dragDocument_) EndDrag();
  if (doc == nullptr || !doc->Paper.Ready || !doc->Paper.LayerManager) {
    ClearList();
    refreshing_ = false;
    return;
  }
  const TLayerMng& m = *doc->Paper.LayerManager;
  UpdateScrollBar(m.TopIndex + 1);
  const qreal dpr = list_->devicePixelRatioF();
  EnsureImages(dpr);
  const QSize size = list_->size().expandedTo(QSize(1, 1));
  // The list image is reallocated only when its pixel size or ratio has changed, and otherwise it
  // is painted over.
  if (listImage_.size() != size * dpr || listImage_.devicePixelRatio() != dpr)
    listImage_ = DeviceImage(size, dpr);

  QPainter p(&listImage_);
  p.fillRect(QRect(QPoint(0, 0), size), kListGrey);
  const int scroll = ScrollPosition();
  // While a row is dragged over another, the rows on the far side of the drop place
  // move apart to show where it lands.
  const int target = drag_ == TDrag::Reorder && dragMoved_ ? HitTest(pointer_.y()) : -1;
  const bool gap = target >= 0 && target != dragSource_;
  for (int i = m.TopIndex; i >= 0; --i) {
    int top = RowHeight * (m.TopIndex - i) - scroll;
    // Example with dragSource_ 3 and target 1: layers 1 and above move up by 20, leaving a gap
    // just below layer 1. With target above the source, layers at and below the target move down
    // instead, leaving a gap just above it.
    if (gap && target < dragSource_ && i >= target) top -= kDropGap;
    if (gap && target > dragSource_ && i <= target) top += kDropGap;
    // Rows wholly above or below the visible list are skipped.
    if (top + RowHeight <= 0 || top >= size.height()) continue;
    // During an opacity drag the dragged row shows the pending opacity. Nothing is recorded until
    // the button is released.
    const int opacity = drag_ == TDrag::Opacity && i == dragSource_ ? dragOpacity_ : m.LayerAt(i).Opacity;
    DrawRow(p, *doc, i, top, opacity);
  }
  // The dragged row is drawn last, so it lies over the other rows.
  if (drag_ == TDrag::Reorder && dragMoved_) DrawDraggedRow(p, *doc);
  p.end();
  list_->update();
  refreshing_ = false;
}

void TLayerWindow::DrawRow(QPainter& p, TDrawDocument& doc, int layer, int top, int opacity) {
  TLayerMng& m = *doc.Paper.LayerManager;
  TLayer& l = m.LayerAt(layer);
  p.drawImage(QPoint(0, top), visibilityIcons_[l.Visible ? 0 : 1]);
  p.drawImage(QPoint(kIconWidth, top), modeIcons_[static_cast<std::size_t>(std::clamp(l.Mode, 0, 3))]);
  p.drawImage(QPoint(kPanelLeft, top), panelImage_);

  const QImage thumb = WrapPX(l.Thumbnail);
  // The thumbnail is centred on x 81 and on the middle of the row, whatever its size.
  const QPoint at(kThumbCentreX - thumb.width() / 2, top + RowHeight / 2 - thumb.height() / 2);
  p.drawImage(at, thumb);
  // A one-pixel frame is drawn just outside the thumbnail on all four sides.
  p.fillRect(QRect(at.x() - 1, at.y() - 1, thumb.width() + 2, 1), kThumbFrame);
  p.fillRect(QRect(at.x() - 1, at.y() + thumb.height(), thumb.width() + 2, 1), kThumbFrame);
  p.fillRect(QRect(at.x() - 1, at.y(), 1, thumb.height()), kThumbFrame);
  p.fillRect(QRect(at.x() + thumb.width(), at.y(), 1, thumb.height()), kThumbFrame);

  // The opacity marker: a red 3 x 3 square centred over the wedge column of the opacity.
  const int markerX = kWedgeLeft - 1 + opacity * kWedgeWidth / 255;
  // Opacity 0 centres the marker at x 114, 128 at 114 + 25 = 139, and 255 at 164.
  p.fillRect(QRect(markerX - 1, top + 10, 3, 3), Qt::red);

  const QRect row(0, top, RowWidth, RowHeight);
  // The tints go on last, over icons, panel and thumbnail alike. Rows that are not the member's
  // own are darkened in a shared drawing.
  if (layer == m.ActiveIndex) p.fillRect(row, kActiveTint);
  if (doc.Paper.NetMode != 0 && !OwnLayer(doc, layer)) p.fillRect(row, kForeignShade);
}

void TLayerWindow::DrawDraggedRow(QPainter& p, TDrawDocument& doc) {
  // The source layer can be gone if the layers changed during the drag.
  if (!doc.Paper.LayerManager->InRange(dragSource_)) return;
  {
    // The inner painter is scoped so that it ends before rowImage_ is drawn into the list.
    QPainter row(&rowImage_);
    DrawRow(row, doc, dragSource_, 0, doc.Paper.LayerManager->LayerAt(dragSource_).Opacity);
    row.fillRect(QRect(0, 0, RowWidth, RowHeight), kDragTint);
  }
  p.setOpacity(kDragRowOpacity);
  // The row image is centred on the pointer.
  p.drawImage(QPoint(pointer_.x() - RowWidth / 2, pointer_.y() - RowHeight / 2), rowImage_);
  p.setOpacity(1.0);
}

// ---- Pointer ------------------------------------------------------------------------------

std::uint8_t TLayerWindow::OpacityAt(int x) {
  // x 116 gives 0, x 141 gives 0.5 and so 127, and x 164 gives 0.96 and so 244. From x 165, t
  // reaches 0.98 and is rounded up to the full 255. Anything left of 116 gives 0.
  double t = static_cast<double>(x - kOpacityScaleLeft) / kWedgeWidth;
  if (t < 0) t = 0;
  if (t >= 0.98) t = 1;
  return static_cast<std::uint8_t>(t * 255);
}

void TLayerWindow::ListMouseDown(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A drag whose release never arrived (the grab was lost) ends without effect.
  EndDrag();
  // There is no document while events are playing back or the member's own stroke is open. Then
  // clicks do nothing.
  TDrawDocument* doc = EditableDocument();
  if (doc == nullptr) return;
  const QPoint pos = event->position().toPoint();
  const int layer = HitTest(pos.y());
  if (layer < 0) return;
  TLayerMng& m = *doc->Paper.LayerManager;
  const bool shared = doc->Paper.NetMode != 0;
  TEventArgs args;
  // The layer index is stored in one byte.
  args.layer = static_cast<std::uint8_t>(layer);

  // Left of the panel are the two icons: visibility, with Ctrl for showing one layer alone, and
  // the blend mode.
  if (pos.x() < kPanelLeft) {
    if (pos.x() < kIconWidth && (event->modifiers() & Qt::ControlModifier)) {
      // Showing one layer against all the others changes other members' layers.
      if (shared) return;
      Record(*doc, TEventKind::LayerSolo, args);
    } else if (pos.x() < kIconWidth) {
      if (!PeersAccept(*doc, TEventKind::LayerVisible, layer)) return;
      // Sends the opposite of the current visibility as 0 or 1.
      args.value = m.LayerAt(layer).Visible ? 0 : 1;
      Record(*doc, TEventKind::LayerVisible, args);
    } else {
      // Multiply, add, subtract in turn; a layer without a blend keeps its mode.
      const int mode = m.LayerAt(layer).Mode;
      if (mode < 0 || mode > 2 || !PeersAccept(*doc, TEventKind::LayerType, layer)) return;
      // 0 goes to 1, 1 to 2, and 2 back to 0.
      args.value = static_cast<std::uint8_t>((mode + 1) % 3);
      Record(*doc, TEventKind::LayerType, args);
    }
    Repaint();
    return;
  }

  // The press point starts both kinds of drag, and the dragged row is drawn there until the
  // pointer moves.
  pointer_ = pos;
  dragMoved_ = false;
  if (layer == m.ActiveIndex && pos.x() >= kOpacityZoneLeft && pos.x() <= kOpacityZoneRight) {
    if (!PeersAccept(*doc, TEventKind::LayerOpacity, layer)) return;
    drag_ = TDrag::Opacity;
    dragDocument_ = doc;
    dragSource_ = layer;
    dragOpacity_ = m.LayerAt(layer).Opacity;
  } else if (pos.x() >= RowWidth) {
    return;
  } else if (layer != m.ActiveIndex) {
    if (!shared) {
      Record(*doc, TEventKind::LayerSelect, args);
    } else if (OwnLayer(*doc, layer) && PeersAccept(*doc, TEventKind::LayerSelect, layer)) {
      // In a shared drawing the record only readies the layer's working copy on every
      // copy; which layer is active is this copy's own affair.
      Record(*doc, TEventKind::LayerSelect, args);
      m.SetActive(layer);
    }
  } else if (!shared) {
    drag_ = TDrag::Reorder;
    dragDocument_ = doc;
    dragSource_ = layer;
    timer1_->start();
  }
  RefreshList();
}

void TLayerWindow::ListMouseMove(QMouseEvent* event) {
  if (drag_ == TDrag::None) return;
  pointer_ = event->position().toPoint();
  dragMoved_ = true;
  // Only opacity drags track a value. Reorder drags just follow the pointer.
  if (drag_ == TDrag::Opacity) dragOpacity_ = OpacityAt(pointer_.x());
  RefreshList();
}

void TLayerWindow::ListMouseUp(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == TDrag::None) return;
  // The drag state is copied first, because EndDrag clears it before anything is recorded.
  const TDrag drag = drag_;
  const TDrawDocument* started = dragDocument_;
  const int source = dragSource_;
  const int opacity = dragOpacity_;
  pointer_ = event->position().toPoint();
  EndDrag();

  TDrawDocument* doc = EditableDocument();
  // If the active document changed, became busy, or lost the layer during the drag, the release
  // has no effect.
  if (doc == nullptr || doc != started || !doc->Paper.LayerManager->InRange(source)) {
    RefreshList();
    return;
  }
  TEventArgs args;
  args.layer = static_cast<std::uint8_t>(source);
  if (drag == TDrag::Reorder) {
    const int target = HitTest(pointer_.y());
    // A drop outside the rows or back on the source moves nothing. Shared drawings never move
    // layers.
    if (target >= 0 && target != source && doc->Paper.NetMode == 0) {
      args.value = static_cast<std::uint8_t>(target);
      Record(*doc, TEventKind::LayerMove, args);
      Repaint();
      return;
    }
  } else if (opacity != doc->Paper.LayerManager->LayerAt(source).Opacity &&
             PeersAccept(*doc, TEventKind::LayerOpacity, source)) {
    args.value = static_cast<std::uint8_t>(opacity);
    Record(*doc, TEventKind::LayerOpacity, args);
    Repaint();
    return;
  }
  RefreshList();
}

void TLayerWindow::Timer1Timer() {
  if (drag_ != TDrag::Reorder) {
    timer1_->stop();
    return;
  }
  // The value is clamped by the scroll bar itself, and each change redraws the list through
  // valueChanged.
  if (pointer_.y() < 0)
    scrollBar_->setValue(scrollBar_->value() - AutoScrollStep);
  else if (pointer_.y() > scrollBar_->height())
    scrollBar_->setValue(scrollBar_->value() + AutoScrollStep);
}

void TLayerWindow::EndDrag() {
  // Each field is set back to its idle value, so a second call does nothing more.
  timer1_->stop();
  drag_ = TDrag::None;
  dragDocument_ = nullptr;
  dragSource_ = -1;
  dragMoved_ = false;
}

// ---- Commands -----------------------------------------------------------------------------

TDrawDocument* TLayerWindow::EditableDocument() const {
  // This is also the gate for every menu command. A null result disables them all.
  TDrawDocument* doc = ActiveDocument();
  // A record written while the own stroke is open would land among its points.
  if (doc == nullptr || !doc->Paper.Ready || !doc->Paper.LayerManager || doc->Playing ||
      doc->OwnStream().InStroke())
    return nullptr;
  return doc;
}

bool TLayerWindow::OwnLayer(const TDrawDocument& doc, int layer) {
  if (doc.Paper.NetMode == 0) return true;
  const int layers = doc.Paper.LayerManager->TopIndex + 1;
  // Layers are split into equal blocks, one per member. Example: 8 layers and 4 members give
  // blocks of 2, and layer 5 belongs to slot 5 / 2 = 2. The max(1, ...) calls keep the division
  // defined with no members or fewer layers than members.
  const int perMember = std::max(1, layers / std::max(1, doc.Paper.ParticipantCount));
  return layer / perMember == doc.OwnSlot();
}

bool TLayerWindow::PeersAccept(const TDrawDocument& doc, TEventKind kind, int layer) {
  if (doc.Paper.NetMode == 0) return true;
  const auto code = static_cast<std::uint16_t>(kind);
  // The record holds the event code, low byte first, followed by the layer. It uses the same block
  // size as OwnLayer.
  const std::uint8_t record[3] = {static_cast<std::uint8_t>(code & 0xFF),
                                  static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(layer)};
  const int layers = doc.Paper.LayerManager->TopIndex + 1;
  const int perMember = std::max(1, layers / std::max(1, doc.Paper.ParticipantCount));
  return TEventExchange::Admissible(doc.OwnSlot(), perMember, record, code);
}

bool TLayerWindow::ItemEnabled(TItem item) const {
  const TDrawDocument* doc = EditableDocument();
  if (doc == nullptr) return false;
  const TLayerMng& m = *doc->Paper.LayerManager;
  // Adding, removing, merging and moving layers would break the member blocks of a
  // shared drawing.
  const bool offline = doc->Paper.NetMode == 0;
  const int active = m.ActiveIndex;
  switch (item) {
    case MultiItem:
    case AddItem:
    case SubItem:
    case CopyItem:
      // Each of the four adds a layer, so all four depend on whether there is room for another.
      return offline && m.CanAddLayer();
    case DeleteItem:
      return offline && m.CanDeleteLayer();
    case CombineItem:
      // Merging the visible layers needs at least two of them.
      return offline && m.VisibleSummary().count > 1;
    case CombLowerItem:
      return offline && m.CanMergeDown(active);
    case UpsideDownItem:
      // The filters work on the active layer alone, so they stay available in a shared drawing
      // when peers accept them.
      return m.InRange(active) && PeersAccept(*doc, TEventKind::LayerFlipVertical, active);
    case MirrorItem:
      return m.InRange(active) && PeersAccept(*doc, TEventKind::LayerFlipHorizontal, active);
    case NegaposiItem:
      return m.InRange(active) && PeersAccept(*doc, TEventKind::LayerNegative, active);
    case Rot180Item:
      return m.InRange(active) && PeersAccept(*doc, TEventKind::LayerRotate180, active);
    default:
      return false;
  }
}

void TLayerWindow::UpdateMenuItems() {
  for (int i = 0; i < ItemCount; ++i)
    items_[static_cast<std::size_t>(i)]->setEnabled(ItemEnabled(static_cast<TItem>(i)));
}

void TLayerWindow::RunItem(TItem item) {
  // The state may have changed since the menu was shown, so it is checked again.
  if (!ItemEnabled(item)) return;
  // This is never null here, because ItemEnabled has just returned true.
  const TDrawDocument* asked = EditableDocument();
  const TUiText* question = nullptr;
  switch (item) {
    case DeleteItem:
      question = &txt::CannotUndoQuestion;
      break;
    case CombineItem:
      // Visible layers of different modes cannot be merged: say so and change nothing.
      if (!asked->Paper.LayerManager->VisibleSummary().canMerge) {
        host_.Message(TMessageKind::Warning, Text(txt::LayerCombineRefused));
        return;
      }
      question = &txt::LayerCombineQuestion;
      break;
    case CombLowerItem:
      question = &txt::LayerCombineQuestion;
      break;
    default:
      break;
  }
  // A refused question ends the command with nothing recorded.
  if (question && !host_.Message(TMessageKind::Question, Text(*question))) return;
  // The question box ran the event loop: the document must still be there and as it was.
  TDrawDocument* doc = EditableDocument();
  if (doc == nullptr || doc != asked || !ItemEnabled(item)) return;

  const TLayerMng& m = *doc->Paper.LayerManager;
  TEventArgs args;
  // Every command defaults to the active layer. The new-layer commands replace it.
  args.layer = static_cast<std::uint8_t>(m.ActiveIndex);
  {
    // The wait cursor lasts while the record is written and the views repaint.
    const TWaitCursor wait;
    switch (item) {
      case MultiItem:
      case AddItem:
      case SubItem:
        // MultiItem, AddItem and SubItem must stay consecutive in TItem. Their offset, 0 to 2,
        // goes in the layer field as the new layer's mode, in the same order as the mode icons.
        args.layer = static_cast<std::uint8_t>(item - MultiItem);
        Record(*doc, TEventKind::LayerNew, args);
        break;
      case DeleteItem:
        Record(*doc, TEventKind::LayerDelete, args);
        break;
      // Merges leave the undo rings pointing at pixels that moved: they are emptied, and
      // that is recorded too.
      case CombineItem:
        // The second argument sends the merge through PaperCommand instead of Command.
        Record(*doc, TEventKind::LayerCombineVisible, args, true);
        break;
      case CopyItem:
        Record(*doc, TEventKind::LayerDuplicate, args);
        break;
      case CombLowerItem:
        Record(*doc, TEventKind::LayerMergeDown, args, true);
        break;
      case UpsideDownItem:
        Record(*doc, TEventKind::LayerFlipVertical, args);
        break;
      case MirrorItem:
        Record(*doc, TEventKind::LayerFlipHorizontal, args);
        break;
      case NegaposiItem:
        Record(*doc, TEventKind::LayerNegative, args);
        break;
      case Rot180Item:
        Record(*doc, TEventKind::LayerRotate180, args);
        break;
      default:
        return;
    }
    Repaint();
  }
  // The main window is activated after every command except the vertical flip.
  if (item != UpsideDownItem) host_.ActivateMain();
}

void TLayerWindow::Record(TDrawDocument& doc, TEventKind kind, const TEventArgs& args, bool paperWide) {
  // The event is written into the member's own stream using the stroke engine of the member's own
  // slot.
  TEventPacket& stream = doc.OwnStream();
  TStroke& engine = doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())];
  if (paperWide)
    doc.Paper.PaperCommand(stream, engine, kind, args);
  else
    doc.Paper.Command(stream, engine, kind, args);
}

void TLayerWindow::Repaint() {
  // The paper views are told first, and then the list is redrawn from the changed layers.
  host_.PaperChanged();
  RefreshList();
}

}  // namespace vt
