/*
 * A custom-drawn brush editor: one child widget whose events are filtered into mouse handlers that
 * edit host_.Brush(), and whose paint events compose the whole picture off-screen into buffer_.
 * The tables kSliders and kSwitches give each slider and switch its place, parameter, caption
 * texts and steps, while bars_ and switches_ hold their images and positions. Every edit is
 * announced through BrushEdited, which sets announcing_ while the host answers, so the Show call
 * this triggers keeps the value caption. While the active document plays back, presses are ignored
 * and ShowStroke can show a replayed stroke's brush. incTimer_ repeats a held step button, and
 * alphaTimer_ ends the fade from the picture shown before a tab change.
 */
#include "ui/pen_window2.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QtMath>

#include "ui/draw_window.h"
#include "ui/texts.h"
#include "ui/tool_window_host.h"

namespace vt {

namespace {

constexpr int kTabSize = TPenWindow2::TabSize;
// Both blur kinds share this tab index.
constexpr int kBlurTab = 2;
// Preset boxes along the top, one per 24 pixels from x = 35, rows 1..13.
constexpr int kPresetX = 35;
constexpr int kPresetY = 1;
constexpr int kPresetWidth = TPenWindow2::PresetBoxWidth;
constexpr int kPresetHeight = TPenWindow2::PresetBoxHeight;
// The save button sits in the top right corner, at x 180..198 and y 0..18.
const QRect kSaveRect(180, 0, TPenWindow2::SaveSize, TPenWindow2::SaveSize);
const QRect kPanelRect(34, 16, TPenWindow2::PanelSize, TPenWindow2::PanelSize);
const QRect kPreviewRect(36, 18, 78, 80);
const QRect kCurveRect(137, 80, 45, 45);
// The curve is computed on an 80 x 80 image and shown scaled down.
constexpr int kCurveImage = 80;
// The pointer x of the curve's middle: left of it GAMMA runs 0..1, right of it 1..6.
constexpr int kCurveMid = 159;
// With the curve box starting at x 137, a press at x 159 lies exactly kCurveHalf to the right of
// it, which makes 159 the point where GAMMA reaches 1.
constexpr double kCurveHalf = 22.0;
// Alpha of the coloured fill that TMyBarImage::Draw lays under each bar image.
constexpr int kBarFillAlpha = 160;
constexpr qreal kDimmedTabOpacity = 0.4;
// A preview disc is never drawn wider than this: anything above covers the preview.
constexpr double kMaxPreviewDiameter = 400.0;

struct TSliderPlace {
  QPoint pos;
  int width;
  QRgb colour;
  TBrushParam param;
  const TUiText* label;
  const TUiText* unit;
  // Added once per click on an end zone; repeatStep is added on each auto-repeat tick.
  float clickStep;
  float repeatStep;
  // Hints while hovering, for the watercolour and for the former blur (null: none).
  const TUiText* watercolourHint;
  const TUiText* blurHint;
};

// The order must match TSlider, since kSliders[s] and bars_[s] are both indexed by it. The ENV bar
// starts at y 50 and the SPEED bar at y 62, so a 13-pixel bar makes them overlap on row 62.
const TSliderPlace kSliders[] = {
    {{34, 100},
     TPenWindow2::LongBarWidth,
     qRgb(136, 136, 0),
     TBrushParam::MIN,
     &txt::PenMinLabel,
     &txt::PenPercentUnit,
     0.1f,
     0.2f,
     nullptr,
     nullptr},
    {{34, 115},
     TPenWindow2::LongBarWidth,
     qRgb(136, 136, 0),
     TBrushParam::WIDTH,
     &txt::PenWidthLabel,
     &txt::PenPixelUnit,
     0.1f,
     0.1f,
     nullptr,
     nullptr},
    {{125, 37},
     TPenWindow2::ShortBarWidth,
     qRgb(136, 0, 0),
     TBrushParam::EFFECT,
     &txt::PenEffectLabel,
     &txt::PenPercentUnit,
     0.5f,
     1.0f,
     &txt::PenEffectHint,
     &txt::PenBlurEffectHint},
    {{125, 50},
     TPenWindow2::ShortBarWidth,
     qRgb(0, 136, 0),
     TBrushParam::ENV,
     &txt::PenEnvLabel,
     &txt::PenPercentUnit,
     0.5f,
     1.0f,
     &txt::PenEnvHint,
     nullptr},
    {{125, 62},
     TPenWindow2::ShortBarWidth,
     qRgb(0, 0, 136),
     TBrushParam::SPEED,
     &txt::PenSpeedLabel,
     &txt::PenPercentUnit,
     0.5f,
     1.0f,
     &txt::PenSpeedHint,
     nullptr},
};

struct TSwitchPlace {
  int x;
  TBrushParam param;
  const TUiText* onText;
  const TUiText* offText;
};

constexpr int kSwitchY = 20;
// The order must match TSwitch. Switches are 25 pixels wide and spaced 27 apart.
const TSwitchPlace kSwitches[] = {
    {118, TBrushParam::ifSIZE, &txt::PenSizeOn, &txt::PenSizeOff},
    {145, TBrushParam::ifTRANSPARENCY, &txt::PenTransparencyOn, &txt::PenTransparencyOff},
    {172, TBrushParam::ifEDGE, &txt::PenEdgeOn, &txt::PenEdgeOff},
};

// Compares all nine fields with exact equality; the mouse handlers use it so that BrushEdited
// fires only when a value actually moved.
bool SameParams(const TBrushParams& a, const TBrushParams& b) {
  return a.MIN == b.MIN && a.WIDTH == b.WIDTH && a.GAMMA == b.GAMMA && a.EFFECT == b.EFFECT &&
         a.ENV == b.ENV && a.SPEED == b.SPEED && a.ifSIZE == b.ifSIZE &&
         a.ifTRANSPARENCY == b.ifTRANSPARENCY && a.ifEDGE == b.ifEDGE;
}

// Any other kind maps to tab 0. SelectTab goes the other way by casting the tab number to
// TBrushKind, except on the blur tab.
int TabOf(TBrushKind kind) {
  switch (kind) {
    case TBrushKind::Watercolor:
      return 1;
    case TBrushKind::Blur:
    case TBrushKind::NewBlur:
      return kBlurTab;
    case TBrushKind::Eraser:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

// ---- The window -----------------------------------------------------------------------

TPenWindow2::TPenWindow2(TToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("PenWindow2"), TPlaceKeys{"PenX", "PenY"}, parent) {
  setFixedSize(ClientWidth, ClientHeight);
  paintBox_ = new QWidget(this);
  paintBox_->setObjectName(QStringLiteral("PaintBox1"));
  paintBox_->setGeometry(0, 0, ClientWidth, ClientHeight);
  // PaintFrame covers every pixel with buffer_, so Qt need not clear the box first.
  paintBox_->setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves arrive even with no button held, which the hover hints in PaintBox1MouseMove need.
  paintBox_->setMouseTracking(true);
  paintBox_->installEventFilter(this);

  incTimer_ = new QTimer(this);
  incTimer_->setObjectName(QStringLiteral("IncTimer"));
  incTimer_->setInterval(RepeatIntervalMs);
  connect(incTimer_, &QTimer::timeout, this, &TPenWindow2::IncTimerTimer);
  alphaTimer_ = new QTimer(this);
  alphaTimer_->setObjectName(QStringLiteral("AlphaTimer"));
  alphaTimer_->setInterval(FadeIntervalMs);
  connect(alphaTimer_, &QTimer::timeout, this, &TPenWindow2::AlphaTimerTimer);

  for (int s = 0; s < SliderCount; ++s) bars_[s].pos = kSliders[s].pos;
  for (int s = 0; s < SwitchCount; ++s) switches_[s].pos = QPoint(kSwitches[s].x, kSwitchY);
  // Compose rebuilds these images if the paint box's ratio turns out to differ.
  MakeImages(devicePixelRatioF());

  host.Texts().Register(this, [this](TLanguage language) { SetTexts(language); });
  // The bottom right corner of the work area, until the window has been moved.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // For example, an area spanning x 0..1919 gives x = 1920 - 200 = 1720, so the window's right
  // edge meets the area's.
  RestorePlace(QPoint(area.right() + 1 - width(), area.bottom() + 1 - height()));
}

void TPenWindow2::SetTexts(TLanguage language) {
  language_ = language;
  KindCaption();
}

void TPenWindow2::SetCaption(const QString& suffix) {
  setWindowTitle(QString::fromUtf8(txt::PenCaptionPrefix.In(language_)) + suffix);
}

void TPenWindow2::SetCaption(const TUiText& text) { SetCaption(QString::fromUtf8(text.In(language_))); }

// The suffix is the kind name of the brush being shown, which may be a replayed stroke's.
void TPenWindow2::KindCaption() { SetCaption(txt::PenKindNames[static_cast<int>(Shown().Kind())]); }

const TStroke& TPenWindow2::Shown() const { return replayed_ ? *replayed_ : host_.Brush(); }

void TPenWindow2::ShowStroke(const TStroke& stroke) {
  // The replay brush is made on first use and reused after that; it lives until Show runs with no
  // playback.
  if (!replayed_) replayed_ = std::make_unique<TStroke>();
  replayed_->TakeBrushOf(stroke);
  SetCaption(txt::PenKindNames[static_cast<int>(stroke.Kind())]);
  paintBox_->update();
}

void TPenWindow2::Show(bool withCaption) {
  // Redraws requested during playback keep showing the replayed stroke.
  if (!Playing()) replayed_.reset();
  // The program answers BrushChanged() by showing the brush again; the caption this
  // window has just set (a value, a switch) stays.
  if (withCaption && !announcing_) KindCaption();
  paintBox_->update();
}

// The tab is derived from the program's brush kind each time, not stored.
int TPenWindow2::CurrentTab() const { return TabOf(host_.Brush().Kind()); }

int TPenWindow2::Preset() const { return presets_[CurrentTab()]; }

void TPenWindow2::SelectKind(TBrushKind kind) { SelectTab(TabOf(kind)); }

bool TPenWindow2::StepPreset(int delta) {
  const int tab = CurrentTab();
  const int next = presets_[tab] + delta;
  // For example, preset 4 with delta +1 gives 5, which is rejected: nothing is loaded.
  if (next < 0 || next >= PresetCount) return false;
  presets_[tab] = next;
  SelectTab(tab);
  return true;
}

void TPenWindow2::SelectTab(int tab) {
  tab = std::clamp(tab, 0, TabCount - 1);
  TBrushKind kind = static_cast<TBrushKind>(tab);
  if (tab == kBlurTab) kind = formerBlur_ ? TBrushKind::Blur : TBrushKind::NewBlur;
  TStroke& brush = host_.Brush();
  brush.SetKind(kind);
  // Presets are numbered 1..5 in the store, hence the + 1.
  brush.LoadPreset(host_.Settings(), kind, presets_[tab] + 1);
  // The picture shown so far fades out over the new one.
  if (!buffer_.isNull()) {
    fadeFrom_ = buffer_.copy();
    fadeStart_ = host_.Clock().NowMs();
    fading_ = true;
    alphaTimer_->start();
  }
  KindCaption();
  // This comes after KindCaption, so the kind name stays in the caption while the host answers.
  BrushEdited();
  paintBox_->update();
}

void TPenWindow2::BrushEdited() {
  // The flag lasts only for the host's call, which lets Show tell an answer to this window's own
  // edit apart from other updates.
  announcing_ = true;
  host_.BrushChanged();
  announcing_ = false;
}

bool TPenWindow2::Playing() const {
  TDrawWindow* w = host_.ActiveDrawWindow();
  return w && w->Document().Playing;
}

// ---- Mouse ----------------------------------------------------------------------------

bool TPenWindow2::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBox_) return TToolWindow::eventFilter(watched, event);
  // Called only for mouse events. floor rather than truncation maps a fraction such as -0.5 to -1,
  // not 0, so a point just left of or above the box never counts as column or row 0.
  const auto point = [event] {
    const QPointF p = static_cast<QMouseEvent*>(event)->position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
  };
  switch (event->type()) {
    case QEvent::Paint:
      // Returning true keeps the widget's own paint handling from running.
      PaintFrame();
      return true;
    case QEvent::MouseButtonPress:
      PaintBox1MouseDown(point());
      return true;
    case QEvent::MouseButtonDblClick:
      // The second press of a double click arrives as this event alone.
      PaintBox1DblClick(point());
      // On the blur tab, a double click first flips formerBlur_, and this press then selects the
      // tab again, loading the other blur kind.
      PaintBox1MouseDown(point());
      return true;
    case QEvent::MouseMove:
      PaintBox1MouseMove(point());
      return true;
    case QEvent::MouseButtonRelease:
      PaintBox1MouseUp();
      return true;
    default:
      return TToolWindow::eventFilter(watched, event);
  }
}

void TPenWindow2::PaintBox1MouseDown(QPoint pt) {
  if (Playing()) return;
  const int x = pt.x(), y = pt.y();
  // The press is checked against each target in turn. A tab press selects the tab first, so the
  // checks below test the new kind. For example, y 127 gives 127 / 32 = tab 3.
  if (x < kTabSize) SelectTab(std::clamp(y, 0, ClientHeight - 1) / kTabSize);
  // The preset row covers y 1..13 and x 35..154. For example, x 100 gives (100 - 35) / 24 = 2, the
  // third preset.
  if (y >= kPresetY && y <= kPresetY + kPresetHeight - 1 && x >= kPresetX &&
      x < kPresetX + PresetCount * kPresetWidth) {
    const int tab = CurrentTab();
    presets_[tab] = (x - kPresetX) / kPresetWidth;
    SelectTab(tab);
  }

  TStroke& brush = host_.Brush();
  const TBrushKind kind = brush.Kind();
  for (int s = 0; s < SwitchCount; ++s) {
    const TSwitchPlace& layout = kSwitches[s];
    if (!TStroke::Uses(kind, layout.param) || !switches_[s].Hit(pt)) continue;
    // The switch turns on when its value is 0, so each press toggles it.
    const bool on = brush.Value(layout.param) == 0.0f;
    brush.SetSwitch(layout.param, on);
    SetCaption(on ? *layout.onText : *layout.offText);
    BrushEdited();
  }
  if (TStroke::Uses(kind, TBrushParam::GAMMA) && kCurveRect.contains(pt)) {
    // A press on the curve starts a drag and applies the pointer's x at once.
    drags_[CurveDrag] = true;
    if (DragCurve(x)) BrushEdited();
  }
  // The bars of ENV and SPEED share a row of pixels: the first bar hit takes the press.
  for (int s = 0; s < SliderCount; ++s) {
    const TMyBarImage& bar = bars_[s];
    if (!TStroke::Uses(kind, kSliders[s].param) || !bar.Hit(pt)) continue;
    // A press in an end zone steps once and starts the repeat timer; a press in the middle starts
    // a drag that sets the value straight away.
    if (bar.HitLeft(pt) || bar.HitRight(pt)) {
      StepSlider(static_cast<TSlider>(s), bar.HitLeft(pt) ? -1 : 1, false);
    } else {
      drags_[s] = true;
      if (DragSlider(static_cast<TSlider>(s), x)) BrushEdited();
    }
    break;
  }
  if (kSaveRect.contains(pt)) {
    savePressed_ = true;
    // The brush is saved over the selected preset of its kind's tab, and savePressed_ tints the
    // button red until release.
    brush.SavePreset(host_.Settings(), kind, presets_[TabOf(kind)] + 1);
    SetCaption(txt::PresetSaved);
  }
  paintBox_->update();
}

void TPenWindow2::PaintBox1MouseMove(QPoint pt) {
  TStroke& brush = host_.Brush();
  // The tooltip is cleared on every move and set again only over a hinted bar.
  paintBox_->setToolTip(QString());
  const TBrushParams before = brush.Params();
  for (int s = 0; s < SliderCount; ++s)
    if (drags_[s]) DragSlider(static_cast<TSlider>(s), pt.x());
  if (drags_[CurveDrag]) DragCurve(pt.x());

  const TBrushKind kind = brush.Kind();
  for (int s = 0; s < SliderCount; ++s) {
    // Only the former blur has blur hints; the new blur and the other kinds get none.
    const TUiText* hint = kind == TBrushKind::Watercolor ? kSliders[s].watercolourHint
                          : kind == TBrushKind::Blur     ? kSliders[s].blurHint
                                                         : nullptr;
    if (hint && bars_[s].Hit(pt)) {
      paintBox_->setToolTip(QString::fromUtf8(hint->In(language_)));
      break;
    }
  }
  // A whole move is announced once, and only if some parameter changed.
  if (!SameParams(before, brush.Params())) {
    BrushEdited();
    paintBox_->update();
  }
}

void TPenWindow2::PaintBox1MouseUp() {
  // A release ends all drags, the step repeat and the save highlight.
  drags_.fill(false);
  repeatSlider_ = -1;
  incTimer_->stop();
  savePressed_ = false;
  paintBox_->update();
}

void TPenWindow2::PaintBox1DblClick(QPoint pt) {
  if (Playing()) return;
  // The blur tab's band is y 64..95 in the left 32 columns.
  if (pt.x() < kTabSize && pt.y() >= kBlurTab * kTabSize && pt.y() < (kBlurTab + 1) * kTabSize)
    formerBlur_ = !formerBlur_;
}

// ---- Slider values --------------------------------------------------------------------

void TPenWindow2::StepSlider(TSlider slider, int direction, bool repeat) {
  const TSliderPlace& layout = kSliders[slider];
  // For example, an EFFECT click adds ±0.5 and each repeat tick ±1.0, while MIN adds 0.1 per click
  // and 0.2 per tick.
  host_.Brush().Add(layout.param,
                    static_cast<float>(direction) * (repeat ? layout.repeatStep : layout.clickStep));
  SliderCaption(slider);
  BrushEdited();
  // Only the first click arms the repeat and stamps its start; the timer's own steps pass repeat =
  // true.
  if (!repeat) {
    repeatSlider_ = slider;
    repeatDirection_ = direction;
    repeatStart_ = host_.Clock().NowMs();
    incTimer_->start();
  }
}

bool TPenWindow2::DragSlider(TSlider slider, int px) {
  const TMyBarImage& bar = bars_[slider];
  // A drag past an end holds the end value, however fast the pointer left the bar.
  const std::optional<int> value = bar.ValueAt(
      std::clamp(px, bar.pos.x() + TMyBarImage::Margin, bar.pos.x() + bar.Width() - TMyBarImage::Margin));
  // ValueAt can still find no value, and then nothing is set.
  if (!value) return false;
  TStroke& brush = host_.Brush();
  const TBrushParams before = brush.Params();
  const double v = *value;
  switch (kSliders[slider].param) {
    case TBrushParam::MIN:
      // The MIN percentage is the fraction of the usable width: if Usable() is 80, v = 40 gives 50
      // %.
      brush.SetMIN(static_cast<float>(v / bar.Usable() * 100.0));
      break;
    case TBrushParam::WIDTH:
      brush.SetWIDTH(TStroke::SliderToWidth(static_cast<float>(v)));
      break;
    case TBrushParam::EFFECT:
      // EFFECT, ENV and SPEED are twice the slider value; SliderValue halves them back.
      brush.SetEFFECT(static_cast<float>(v * 2.0));
      break;
    case TBrushParam::ENV:
      brush.SetENV(static_cast<float>(v * 2.0));
      break;
    default:
      brush.SetSPEED(static_cast<float>(v * 2.0));
      break;
  }
  if (SameParams(before, brush.Params())) return false;
  SliderCaption(slider);
  return true;
}

bool TPenWindow2::DragCurve(int px) {
  TStroke& brush = host_.Brush();
  const float before = brush.GAMMA();
  const double dx = px - kCurveRect.x();
  // The left half maps linearly onto 0..1 and the right half onto 1..6. For example, x 137 gives
  // 0, x 158 gives 21 / 22 ≈ 0.95, x 159 gives 1 and x 181 gives 22 / 22 × 5 + 1 = 6.
  const double gamma = dx < kCurveHalf ? dx / kCurveHalf : (px - kCurveMid) / kCurveHalf * 5.0 + 1.0;
  brush.SetGAMMA(static_cast<float>(gamma));
  // The comparison is made after the setter, so a value the setter leaves unchanged reports no
  // change.
  if (brush.GAMMA() == before) return false;
  // The value is shown to three significant digits, for example 0.954545 as "0.955".
  SetCaption(QString::fromUtf8(txt::PenGammaLabel.In(language_)) + QString::number(brush.GAMMA(), 'g', 3));
  return true;
}

void TPenWindow2::SliderCaption(TSlider slider) {
  const TSliderPlace& layout = kSliders[slider];
  SetCaption(QString::fromUtf8(layout.label->In(language_)) +
             QString::number(host_.Brush().Value(layout.param), 'g', 3) +
             QString::fromUtf8(layout.unit->In(language_)));
}

void TPenWindow2::IncTimerTimer() {
  // A tick with no held slider stops the timer.
  if (repeatSlider_ < 0) {
    incTimer_->stop();
    return;
  }
  // Unsigned difference: the clock wraps.
  if (host_.Clock().NowMs() - repeatStart_ >= RepeatDelayMs)
    StepSlider(static_cast<TSlider>(repeatSlider_), repeatDirection_, true);
  paintBox_->update();
}

void TPenWindow2::AlphaTimerTimer() {
  // The fade ends 200 ms after the tab change, and the old picture is released then.
  if (host_.Clock().NowMs() - fadeStart_ >= FadeMs) {
    fading_ = false;
    fadeFrom_ = QImage();
    alphaTimer_->stop();
  }
  paintBox_->update();
}

// ---- Picture --------------------------------------------------------------------------

void TPenWindow2::MakeImages(qreal dpr) {
  imagesDpr_ = dpr;
  bitmaps_ = TBitmaps::Make(dpr);
  for (int s = 0; s < SliderCount; ++s) {
    // Each bar takes the long or the short image according to its table width.
    bars_[s].bar = kSliders[s].width == LongBarWidth ? bitmaps_.longBar : bitmaps_.shortBar;
    bars_[s].thumb = bitmaps_.thumb;
  }
  for (TOnOffClickImage& sw : switches_) {
    sw.on = bitmaps_.switchOn;
    sw.off = bitmaps_.switchOff;
  }
  // A GAMMA of -1 forces DrawCurve to rebuild the curve at the new ratio.
  lastGamma_ = -1.0f;
}

// This is the inverse of DragSlider's mapping, truncated and clamped into 0..Usable() so the thumb
// stays on the bar.
int TPenWindow2::SliderValue(TSlider slider) const {
  const TStroke& brush = Shown();
  double v = 0;
  switch (kSliders[slider].param) {
    case TBrushParam::MIN:
      v = double{brush.MIN()} / 100.0 * bars_[slider].Usable();
      break;
    case TBrushParam::WIDTH:
      v = TStroke::WidthToSlider(brush.WIDTH());
      break;
    default:
      v = double{brush.Value(kSliders[slider].param)} / 2.0;
      break;
  }
  return std::clamp(static_cast<int>(v), 0, bars_[slider].Usable());
}

void TPenWindow2::DrawSizePreview(QPainter& p) {
  const TStroke& brush = Shown();
  double zoom = 1.0;
  // With no active document window, the preview uses 100 % zoom.
  if (TDrawWindow* w = host_.ActiveDrawWindow()) zoom = w->Paper().Display.ZoomFactor();
  // A paper pixel at 100 % is one device pixel, as in the document window.
  const double scale = zoom / imagesDpr_;
  const QPointF centre = QRectF(kPreviewRect).center();
  const auto disc = [&](double diameter, QColor colour) {
    // Written as !(d > 0) so that NaN is skipped as well as zero and negative sizes.
    if (!(diameter > 0)) return;
    const double r = std::min(diameter, kMaxPreviewDiameter) / 2.0;
    p.setBrush(colour);
    p.drawEllipse(centre, r, r);
  };
  p.save();
  p.setClipRect(kPreviewRect);
  p.fillRect(kPreviewRect, QColor(224, 224, 224));
  p.setPen(Qt::NoPen);
  // Edges are smoothed only when the kind uses the edge switch and that switch is on.
  p.setRenderHint(QPainter::Antialiasing, TStroke::Uses(brush.Kind(), TBrushParam::ifEDGE) && brush.ifEDGE());
  disc(scale * brush.WIDTH(), QColor(128, 128, 128));
  if (TStroke::Uses(brush.Kind(), TBrushParam::MIN))
    disc(scale * brush.MIN() / 100.0 * brush.WIDTH(), QColor(0, 0, 0));
  p.restore();
}

void TPenWindow2::DrawCurve(QPainter& p) {
  const TStroke& brush = Shown();
  // The curve is rebuilt only when GAMMA changed or after MakeImages reset lastGamma_.
  if (brush.GAMMA() != lastGamma_ || curve_.isNull()) {
    QImage img(kCurveImage, kCurveImage, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb blue = qRgb(102, 102, 255);
    for (int i = 0; i < kCurveImage; ++i) {
      // Blue axes cross at the middle, row and column 40.
      img.setPixel(i, kCurveImage / 2, blue);
      img.setPixel(kCurveImage / 2, i, blue);
    }
    // The pressure curve p^GAMMA: pressure j / 79 across, the result up.
    for (int j = 1; j < kCurveImage; ++j) {
      const double out = brush.PressureCurve(static_cast<float>(j / double{kCurveImage - 1}));
      // For example, out 0.5 gives y = 79 - 40 = 39, while out 1.0 gives -1, which the bounds
      // check drops.
      const int y = kCurveImage - 1 - static_cast<int>(kCurveImage * out);
      if (y >= 0 && y < kCurveImage) img.setPixel(j, y, qRgb(0, 0, 0));
    }
    // The image is scaled to the rectangle's device pixels: at ratio 1.5, 45 × 1.5 = 67.5 is
    // rounded up to 68.
    const QSize shown(qCeil(kCurveRect.width() * imagesDpr_), qCeil(kCurveRect.height() * imagesDpr_));
    curve_ = img.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    curve_.setDevicePixelRatio(imagesDpr_);
    lastGamma_ = brush.GAMMA();
  }
  p.drawImage(kCurveRect.topLeft(), curve_);
}

// Layers are drawn back to front: background, tabs and the selected tab's frame, the panel,
// presets, preview, curve, sliders, switches and save button, then the fading old picture on top.
void TPenWindow2::Compose() {
  const qreal dpr = paintBox_->devicePixelRatioF();
  if (dpr != imagesDpr_) MakeImages(dpr);
  const TStroke& brush = Shown();
  const TBrushKind kind = brush.Kind();
  const int tab = TabOf(kind);

  QImage picture(QSize(qCeil(ClientWidth * dpr), qCeil(ClientHeight * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(dpr);
  QPainter p(&picture);
  p.drawImage(0, 0, bitmaps_.background);
  for (int t = 0; t < TabCount; ++t) {
    // The blur tab shows icon 4 for the new blur and icon 2 for the former one.
    const int icon = t == kBlurTab && !formerBlur_ ? TabCount : t;
    p.setOpacity(t == tab ? 1.0 : kDimmedTabOpacity);
    p.drawImage(0, t * kTabSize, bitmaps_.tabIcons[icon]);
  }
  p.setOpacity(1.0);
  p.setPen(QColor(68, 68, 68));
  // Two nested rectangles frame the selected tab.
  p.drawRect(0, tab * kTabSize, kTabSize - 1, kTabSize - 1);
  p.setPen(QColor(51, 51, 51));
  p.drawRect(1, tab * kTabSize + 1, kTabSize - 3, kTabSize - 3);

  p.drawImage(kPanelRect.topLeft(), bitmaps_.panel);
  for (int i = 0; i < PresetCount; ++i)
    p.drawImage(kPresetX + i * kPresetWidth, kPresetY,
                i == presets_[tab] ? bitmaps_.checked : bitmaps_.checked2);
  DrawSizePreview(p);
  DrawCurve(p);
  for (int s = 0; s < SliderCount; ++s) {
    if (TStroke::Uses(kind, kSliders[s].param))
      bars_[s].Draw(p, SliderValue(static_cast<TSlider>(s)), kBarFillAlpha, QColor(kSliders[s].colour));
    else
      bars_[s].DrawDisabled(p);
  }
  for (int s = 0; s < SwitchCount; ++s) {
    if (TStroke::Uses(kind, kSwitches[s].param))
      switches_[s].Draw(p, brush.Value(kSwitches[s].param) != 0.0f);
    else
      switches_[s].DrawDisabled(p);
  }
  p.drawImage(kSaveRect.topLeft(), bitmaps_.save);
  if (savePressed_) p.fillRect(kSaveRect, QColor(255, 0, 0, 128));

  if (fading_ && !fadeFrom_.isNull()) {
    const std::uint32_t elapsed = host_.Clock().NowMs() - fadeStart_;
    if (elapsed < FadeMs) {
      // The opacity falls linearly. For example, after 100 ms it is (255 - 127) / 255 ≈ 0.5.
      p.setOpacity((255 - static_cast<int>(elapsed / double{FadeMs} * 255.0)) / 255.0);
      p.drawImage(0, 0, fadeFrom_);
    }
  }
  p.end();
  // The result is kept so that the next tab change can fade from it.
  buffer_ = picture;
}

void TPenWindow2::PaintFrame() {
  // The picture is composed afresh on every paint, so each paint reflects the current brush and
  // fade state.
  Compose();
  QPainter p(paintBox_);
  p.drawImage(0, 0, buffer_);
}

}  // namespace vt
