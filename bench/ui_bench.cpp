// The document window on Qt's offscreen platform, over a 3000 x 3000 paper with 24 painted
// layers of mixed modes, each figure beside its baseline from the same run:
// - pen input: WIDTH 40 strokes sent to the window as QTabletEvents, with one pass of the
//   event loop after every sample so the changed rectangle is repainted into the backing
//   store, at 100 %, 25 % and 100 % rotated 30 degrees; beside it the core alone (the
//   paper points the window recorded, through BeginStroke, StrokeTo with its recomposite
//   of the dirty rectangle, and EndStroke on a paper without a window), and the same
//   samples through the pen routines without a window. The paper refreshes its preview
//   copy per segment at the size it has without a preview window;
// - a full repaint of a 1920 x 1080 view at 100 % beside a plain QPainter::drawImage of an
//   image that size onto an image of the backing store's format;
// - the CPU the program uses with one document open and nothing happening, over 10 s.
// A summary of the ratios and goals follows the benchmark table.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <QApplication>
#include <QAbstractButton>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QEventLoop>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "brush/memory_settings_store.h"
#include "document/draw_document.h"
#include "document/pen_pipeline.h"
#include "platform/px_image.h"
#include "ui/draw_window.h"
#include "ui/layer_window.h"
#include "ui/main_window.h"
#include "ui/net_window.h"
#include "bench/support/program_rig.h"
#include "tests/support/drawing.h"

namespace vt {
namespace {

constexpr std::int32_t kPaperSide = 3000;
constexpr std::int32_t kLayers = TLayerMng::MaxLayers;
constexpr float kPenWidth = 40.0f;
constexpr std::uint32_t kPenColour = 0x203060;
constexpr QSize kClient(1920, 1080);
// A full-HD screen: the grey margin around the paper is half its width.
constexpr QSize kScreen(1920, 1080);
// Strokes per measured batch, each of kSamples tablet samples 1.5 device pixels apart: a
// brisk 1500 pixels per second from a 1 kHz tablet.
constexpr int kStrokes = 4;
constexpr int kSamples = 350;
constexpr double kSampleStep = 1.5;
constexpr int kIdleMs = 10000;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall-clock and process CPU time (Qt's worker threads included). The machine may be
// shared with other work, which stretches wall-clock time but not CPU time, so the
// summary gives both.
struct TSpent {
  double real = 0;
  double cpu = 0;
  TSpent& operator+=(const TSpent& other) {
    real += other.real;
    cpu += other.cpu;
    return *this;
  }
  TSpent Per(double n) const { return {real / n, cpu / n}; }
  bool Measured() const { return real > 0; }
};

// The fastest lap, by wall-clock and by CPU time separately: on a machine shared with other
// work it is the one least disturbed, so the summary compares fastest laps.
struct TFastest {
  TSpent lap{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  void Add(const TSpent& t) {
    lap.real = std::min(lap.real, t.real);
    lap.cpu = std::min(lap.cpu, t.cpu);
  }
};

class TStopwatch {
 public:
  TSpent Elapsed() const { return {Seconds(TClock::now() - real_), CpuSeconds() - cpu_}; }

 private:
  TClock::time_point real_ = TClock::now();
  double cpu_ = CpuSeconds();
};

// ---- What the summary reports -------------------------------------------------------

struct TPenFigures {
  TSpent window;    // fastest batch
  TSpent routine;   // fastest batch, pen routines without a window
  TSpent core;      // fastest batch, the recorded points on a paper without a window
  int samples = 0;  // tablet samples per batch
  int points = 0;   // paper points the window recorded per batch
  double paintsPerSample = 0;
  double pixelsPerSample = 0;
  double barPaintsPerStroke = 0;
};

struct TFigures {
  std::map<int, TPenFigures> pen;  // by view case
  TSpent repaint;                  // fastest
  TSpent drawImage;                // fastest
  double repaintPixels = 0;
  double idleCpuPercent = -1;
  double idleWakeupsPerSecond = 0;
  double sharedIdleCpuPercent = -1;
  double sharedIdleWakeupsPerSecond = 0;
};

TFigures figures;

// ---- The views measured -------------------------------------------------------------

struct TViewCase {
  const char* name;
  std::int32_t zoom;  // TDisplay zoom index
  float degrees;
  // The preview image's longer side as a preview window would size it; 0 leaves the size
  // the paper gives it without one.
  std::int32_t previewSide;
};

constexpr TViewCase kViews[] = {
    {"zoom100", 0, 0.0f, 0}, {"zoom25", -2, 0.0f, 0}, {"zoom100_rotated30", 0, 30.0f, 0}};

bool PlainFullSize(const TViewCase& view) { return view.zoom == 0 && view.degrees == 0.0f; }

void SizePreview(TPaper& paper, std::int32_t side) {
  if (side <= 0) return;
  const std::int32_t longer = std::max(paper.Width(), paper.Height());
  const std::int32_t w = std::max(1, paper.Width() * side / longer);
  const std::int32_t h = std::max(1, paper.Height() * side / longer);
  if (paper.PreviewImage.Width == w && paper.PreviewImage.Height == h) return;
  paper.PreviewImage.SetSize(w, h);
  paper.UpdatePreview();
}

// ---- The picture ----------------------------------------------------------------------

// Layer modes as a user mixes them: mostly multiply, some add and subtract; the top
// layer, where the strokes go, is a multiply layer.
std::int32_t LayerMode(std::int32_t index) {
  if (index == kLayers - 1) return 0;
  return index % 4 == 1 ? 1 : index % 4 == 3 ? 2 : 0;
}

// Builds the 24 layers through recorded commands, as the layer window and the shape tools
// would: each layer gets an opacity, a large filled rectangle and a filled star (with
// anti-aliased edges) in a colour that suits its mode, so every layer has tiles under
// every stroke. Display work is put off until the whole picture is there.
void PaintLayers(TDrawDocument& doc) {
  TPaper& paper = doc.Paper;
  TEventPacket& recorder = doc.OwnStream();
  TStroke& engine = doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())];
  std::uint32_t seed = 20240611u;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int32_t>((seed >> 8) % range);
  };
  const auto colourFor = [&next](std::int32_t mode) {
    // Multiply layers are light, add and subtract layers dark, so the picture stays
    // readable with 24 of them stacked.
    const std::int32_t base = mode == 0 ? 190 : 0, span = mode == 0 ? 66 : 40;
    return static_cast<std::uint32_t>(((base + next(span)) << 16) | ((base + next(span)) << 8) |
                                      (base + next(span)));
  };
  paper.SetDeferDisplay(true);
  for (std::int32_t i = 0; i < kLayers; ++i) {
    const std::int32_t mode = LayerMode(i);
    if (i > 0) {
      TEventArgs a;
      a.layer = static_cast<std::uint8_t>(mode);
      paper.Command(recorder, engine, TEventKind::LayerNew, a);
    }
    const auto layer = static_cast<std::uint8_t>(i);
    TEventArgs opacity;
    opacity.layer = layer;
    opacity.value = static_cast<std::uint8_t>(96 + next(160));
    paper.Command(recorder, engine, TEventKind::LayerOpacity, opacity);
    TEventArgs rect;
    rect.layer = layer;
    rect.x = 100 + next(400);
    rect.y = 100 + next(400);
    rect.w = 2300 + next(500);
    rect.h = 2300 + next(500);
    rect.colour = colourFor(mode);
    paper.Command(recorder, engine, TEventKind::RectFill, rect);
    TEventArgs star;
    star.layer = layer;
    star.colour = colourFor(mode);
    const double cx = 600 + next(1800), cy = 600 + next(1800), radius = 300 + next(500);
    for (int k = 0; k < 10; ++k) {
      const double a = k * std::numbers::pi / 5, r = k % 2 == 0 ? radius : radius * 0.45;
      star.points.push_back(
          {static_cast<std::int32_t>(cx + r * std::cos(a)), static_cast<std::int32_t>(cy + r * std::sin(a))});
    }
    paper.Command(recorder, engine, TEventKind::PolygonFill, star);
  }
  paper.SetDeferDisplay(false);
}

void SetUpBrush(TStroke& brush) {
  brush.SetKind(TBrushKind::Pen);
  brush.SetWIDTH(kPenWidth);
  brush.SetColour(kPenColour);
}

// ---- Pen paths ----------------------------------------------------------------------------

struct TSample {
  QPointF pos;  // client position, logical pixels
  double pressure = 0;
};
using TPath = std::vector<TSample>;

// kStrokes wavy strokes across the part of the client that shows paper, one per band,
// alternating direction; pressure rises from 0.25 to 0.9 and falls again.
std::vector<TPath> PenPaths(QRectF area) {
  std::vector<TPath> paths;
  const double length = kSampleStep * (kSamples - 1);
  const double band = area.height() / kStrokes;
  const double amplitude = std::min(60.0, band / 3);
  for (int k = 0; k < kStrokes; ++k) {
    const double x0 = area.left() + (area.width() - length) * (k % 3) / 2.0;
    const double yc = area.top() + band * (k + 0.5);
    TPath path;
    for (int j = 0; j < kSamples; ++j) {
      const double t = static_cast<double>(j) / (kSamples - 1);
      const double along = k % 2 == 0 ? t * length : (1 - t) * length;
      path.push_back({QPointF(x0 + along, yc + amplitude * std::sin(2 * std::numbers::pi * 2.5 * t)),
                      0.25 + 0.65 * std::sin(std::numbers::pi * t)});
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

// The pressure as the window's tablet adapter hands it on (a raw value over 65535).
float AdapterPressure(double pressure) {
  return static_cast<float>(std::lround(pressure * TQtPressureSource::RawMaximum)) /
         static_cast<float>(TQtPressureSource::RawMaximum);
}

// ---- Recorded strokes ---------------------------------------------------------------------

struct TRecordedStroke {
  std::uint16_t code = 0;
  TStrokeParams params;
  TEventPoint first;
  std::vector<TEventPoint> points;
  bool valid = false;
};

// The stroke record that starts at byte `from` of a stream.
TRecordedStroke ReadStroke(const TEventPacket& stream, std::int32_t from) {
  TRecordedStroke r;
  const std::int32_t size = stream.Stream().Size() - from;
  if (size <= 0) return r;
  TEventPacket copy(size);
  copy.Stream().WriteBytes(stream.Stream().Memory() + from, size);
  if (copy.PeekRecord().check != TRecordCheck::Complete) return r;
  r.code = copy.ReadCode();
  if (!IsStrokeCode(r.code)) return r;
  copy.ReadStrokeBegin(r.params, r.first);
  bool last = false;
  while (copy.InStroke()) r.points.push_back(copy.ReadStrokePoint(last));
  r.valid = true;
  return r;
}

bool SamePoints(const TRecordedStroke& a, const TRecordedStroke& b) {
  const auto same = [](const TEventPoint& p, const TEventPoint& q) {
    return p.x == q.x && p.y == q.y && p.pressure == q.pressure;
  };
  return a.valid && b.valid && same(a.first, b.first) && a.points.size() == b.points.size() &&
         std::equal(a.points.begin(), a.points.end(), b.points.begin(), same);
}

// ---- The program with one document window -----------------------------------------------

// Counts the paint events the document window and its scroll bars get, and the pixels the
// window's events cover; notes the backing store's image format while it is painted.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(TDrawWindow* window) : window_(window) {
    for (QWidget* w : Watched()) w->installEventFilter(this);
  }
  ~TPaintCounter() override {
    for (QWidget* w : Watched()) w->removeEventFilter(this);
  }

  std::int64_t paints = 0;
  std::int64_t pixels = 0;
  std::int64_t barPaints = 0;
  QImage::Format backingFormat = QImage::Format_Invalid;

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (object != window_) {
      barPaints += 1;
      return false;
    }
    paints += 1;
    for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
      pixels += std::int64_t{r.width()} * r.height();
    if (backingFormat == QImage::Format_Invalid && window_->backingStore())
      if (const auto* image = dynamic_cast<const QImage*>(window_->backingStore()->paintDevice()))
        backingFormat = image->format();
    return false;
  }

 private:
  std::vector<QWidget*> Watched() const {
    return {window_, window_->HorizontalBar(), window_->VerticalBar()};
  }

  TDrawWindow* window_;
};

std::unique_ptr<TVTMain> StartProgram(TSettingsStore& settings) { return bench::StartProgram(settings, kScreen); }
using bench::EndProgram;

class TWindowRig {
 public:
  TWindowRig()
      : stylus_("bench stylus", 1, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3) {
    // Not maximised: the document window gets an exact client size below.
    settings_.WriteBool(kSettingsRootKey, "Maximized", false);
    settings_.WriteInteger(kSettingsRootKey, "WinWidth", kClient.width() + 100);
    settings_.WriteInteger(kSettingsRootKey, "WinHeight", kClient.height() + 200);
    main_ = StartProgram(settings_);
    main_->activateWindow();
    QCoreApplication::processEvents();
    main_->OpenNewPaper(kPaperSide, kPaperSide);
    window_ = main_->ActiveDrawWindow();
    if (!window_) return;
    FitClient();
    paints_ = std::make_unique<TPaintCounter>(window_);
    PaintLayers(window_->Document());
    window_->FullRedraw();
    SetUpBrush(main_->Brush());
    // The pen comes near the tablet once; proximity goes to the application.
    QTabletEvent enter(QEvent::TabletEnterProximity, &stylus_, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(qApp, &enter);
    QCoreApplication::processEvents();
  }

  ~TWindowRig() {
    paints_.reset();
    EndProgram(main_);
  }

  // Empty when the rig could not be built as intended.
  std::string Problem() const {
    if (!window_) return "no document window opened";
    if (window_->size() != kClient)
      return "document window client is " + std::to_string(window_->width()) + "x" +
             std::to_string(window_->height());
    const QSize area = main_->DocumentArea()->viewport()->size();
    if (area.width() < window_->parentWidget()->width() || area.height() < window_->parentWidget()->height())
      return "document area too small to show the whole window";
    if (!main_->isActiveWindow()) return "main window is not active";
    return {};
  }

  TDrawWindow& Window() { return *window_; }
  TPaintCounter& Paints() { return *paints_; }

  void ShowView(const TViewCase& view) {
    TPaper& paper = window_->Paper();
    SizePreview(paper, view.previewSide);
    TDisplay& d = paper.Display;
    d.Zoom = view.zoom;
    d.SetAngle(static_cast<float>(view.degrees * std::numbers::pi / 180.0));
    d.SetCentre(kPaperSide / 2.0f, kPaperSide / 2.0f);
    // Bar positions that put the paper's centre at the window's centre.
    const float z = d.ZoomFactor();
    const TViewSize c = window_->ClientSize();
    const std::int32_t m = main_->ScreenMargin();
    const std::int32_t centre = static_cast<std::int32_t>(kPaperSide / 2 * z);
    window_->SetPositions({m + centre - c.w / 2, m + centre - c.h / 2});
    // The program saves the document after 50 strokes and 5 s without input; that
    // whole-file save is not pen input and is kept out of these measurements.
    window_->Document().AutosaveMark = window_->Document().StrokeCounter;
    QCoreApplication::processEvents();
  }

  // The part of the client that shows paper, without the scroll bars, 40 pixels in.
  QRectF PaperArea() {
    const TDisplay& d = window_->Paper().Display;
    const TViewSize c = window_->ClientSize();
    QRectF area(0, 0, c.w, c.h);
    if (!d.Rotated()) {
      area.adjust(0, 0, -TDisplay::BarSize, -TDisplay::BarSize);
      const TPointI a = d.PaperToWindow(c, 0, 0), b = d.PaperToWindow(c, kPaperSide, kPaperSide);
      area &= QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
    }
    const qreal dpr = window_->devicePixelRatioF();
    return QRectF(area.topLeft() / dpr, area.bottomRight() / dpr).adjusted(40, 40, -40, -40);
  }

  // One stroke as a tablet delivers it: press, moves, release, with one pass of the event
  // loop after every sample, which is when a running program repaints.
  void Stroke(const TPath& path) {
    Send(QEvent::TabletPress, path.front().pos, path.front().pressure, Qt::LeftButton, Qt::LeftButton);
    for (std::size_t i = 1; i < path.size(); ++i)
      Send(QEvent::TabletMove, path[i].pos, path[i].pressure, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::TabletRelease, path.back().pos, 0.0, Qt::LeftButton, Qt::NoButton);
  }

  // A stroke, and what the window recorded of it.
  TRecordedStroke RecordedStroke(const TPath& path) {
    const TEventPacket& stream = window_->Document().OwnStream();
    const std::int32_t from = stream.Stream().Size();
    Stroke(path);
    return ReadStroke(stream, from);
  }

 private:
  // Sizes the document window's client to kClient and makes the main window large enough
  // to show all of it.
  void FitClient() {
    auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
    if (!sub) return;
    sub->move(0, 0);
    sub->resize(kClient + (sub->size() - window_->size()));
    QCoreApplication::processEvents();
    const QSize area = main_->DocumentArea()->viewport()->size();
    const QSize missing = (sub->size() - area).expandedTo(QSize(0, 0));
    if (missing.width() > 0 || missing.height() > 0) {
      main_->resize(main_->size() + missing + QSize(8, 8));
      QCoreApplication::processEvents();
    }
  }

  void Send(QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton button,
            Qt::MouseButtons buttons) {
    QTabletEvent event(type, &stylus_, pos, window_->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
    QCoreApplication::sendEvent(window_, &event);
    QCoreApplication::processEvents();
  }

  TMemorySettingsStore settings_;
  std::unique_ptr<TVTMain> main_;
  TDrawWindow* window_ = nullptr;
  QPointingDevice stylus_;
  std::unique_ptr<TPaintCounter> paints_;
};

// ---- The same paper without a window ----------------------------------------------------

class TSteadyMsClock : public TMsClock {
 public:
  std::uint32_t NowMs() override {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count());
  }
};

// A paper with the same layers and no paint sink: strokes recomposite their dirty
// rectangle and refresh the preview, and nothing is shown.
class TCoreRig {
 public:
  TCoreRig() : pen_(penBrush_, clock_) {
    doc_.Paper.Init("bench", kPaperSide, kPaperSide);
    PaintLayers(doc_);
    doc_.Paper.RecompositeAll();
    SetUpBrush(penBrush_);
  }

  TPaper& Paper() { return doc_.Paper; }

  // The recorded points, as replaying the record draws them.
  void Stroke(const TRecordedStroke& r) {
    TPaper& paper = doc_.Paper;
    stroke_.SetKind(static_cast<std::int32_t>(r.code));
    TEventPacket::ApplyParams(r.params, stroke_);
    paper.BeginStroke(stroke_, r.first.pressure, static_cast<float>(r.first.x),
                      static_cast<float>(r.first.y));
    for (const TEventPoint& p : r.points)
      paper.StrokeTo(stroke_, p.pressure, static_cast<float>(p.x), static_cast<float>(p.y));
    paper.EndStroke(stroke_);
  }

  // The tablet samples through the pen routines, with the window's view, client size and
  // screen position; positions are screen pixels, as the tablet adapter reports them.
  void PenStroke(const TPath& path, const TDisplay& view, TViewSize client, QPointF origin) {
    doc_.Paper.Display = view;
    TPenTarget t;
    t.paper = &doc_.Paper;
    t.recorder = &doc_.OwnStream();
    t.client = client;
    t.clientOrigin = {static_cast<std::int32_t>(std::floor(origin.x())),
                      static_cast<std::int32_t>(std::floor(origin.y()))};
    t.penDown = true;
    const auto at = [origin](const TSample& s, float pressure) {
      const QPointF g = s.pos + origin;
      return TPenSample{TruncToInt(static_cast<float>(g.x())), TruncToInt(static_cast<float>(g.y())), true,
                        1.0f, pressure};
    };
    for (const TSample& s : path) pen_.PenMove(t, at(s, AdapterPressure(s.pressure)), TPenGate{});
    pen_.PenUp(t, at(path.back(), 0.0f));
  }

  TRecordedStroke RecordedPenStroke(const TPath& path, const TDisplay& view, TViewSize client,
                                    QPointF origin) {
    const std::int32_t from = doc_.OwnStream().Stream().Size();
    PenStroke(path, view, client, origin);
    return ReadStroke(doc_.OwnStream(), from);
  }

 private:
  TDrawDocument doc_;
  TStroke stroke_;
  TStroke penBrush_;
  TSteadyMsClock clock_;
  TPenPipeline pen_;
};

// ---- Shared state -------------------------------------------------------------------------

struct TPenCase {
  std::vector<TPath> paths;
  std::vector<TRecordedStroke> recorded;
  int points = 0;
};

struct TRigs {
  std::unique_ptr<TWindowRig> window;
  std::unique_ptr<TCoreRig> core;
  std::map<int, TPenCase> cases;
  int shownView = -1;

  void Drop() {
    cases.clear();
    core.reset();
    window.reset();
    shownView = -1;
  }
};

TRigs rigs;

// The window rig, built on first use; an error text when it is not usable.
std::string EnsureWindow() {
  if (!rigs.window) rigs.window = std::make_unique<TWindowRig>();
  return rigs.window->Problem();
}

std::string EnsureView(int view) {
  if (std::string problem = EnsureWindow(); !problem.empty()) return problem;
  if (rigs.shownView != view) {
    rigs.window->ShowView(kViews[view]);
    rigs.shownView = view;
  }
  return {};
}

// The paths of a view and the points the window records for them (each path is drawn
// through the window once, which also warms it up).
std::string EnsureCase(int view) {
  if (std::string problem = EnsureView(view); !problem.empty()) return problem;
  if (rigs.cases.count(view)) return {};
  TPenCase c;
  c.paths = PenPaths(rigs.window->PaperArea());
  for (const TPath& path : c.paths) {
    TRecordedStroke r = rigs.window->RecordedStroke(path);
    if (!r.valid || r.points.empty()) return "the window recorded no stroke for a pen path";
    c.points += 1 + static_cast<int>(r.points.size());
    c.recorded.push_back(std::move(r));
  }
  rigs.cases[view] = std::move(c);
  return {};
}

TCoreRig& Core() {
  if (!rigs.core) rigs.core = std::make_unique<TCoreRig>();
  return *rigs.core;
}

// ---- Pen input ----------------------------------------------------------------------------

void SetSampleCounters(benchmark::State& state, const TPenCase& c) {
  const double batches = static_cast<double>(state.iterations());
  state.counters["samples/s"] =
      benchmark::Counter(batches * kStrokes * kSamples, benchmark::Counter::kIsRate);
  state.counters["points/s"] = benchmark::Counter(batches * c.points, benchmark::Counter::kIsRate);
}

void BM_PenWindow(benchmark::State& state, int view) {
  if (std::string problem = EnsureCase(view); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const TPenCase& c = rigs.cases[view];
  TWindowRig& rig = *rigs.window;
  const TPaintCounter& paints = rig.Paints();
  const std::int64_t paintsBefore = paints.paints, pixelsBefore = paints.pixels,
                     barsBefore = paints.barPaints;
  TFastest fastest;
  for (auto _ : state) {
    const TStopwatch watch;
    for (const TPath& path : c.paths) rig.Stroke(path);
    fastest.Add(watch.Elapsed());
  }
  SetSampleCounters(state, c);
  const double samples = static_cast<double>(state.iterations()) * kStrokes * kSamples;
  const double paintsPerSample = static_cast<double>(paints.paints - paintsBefore) / samples;
  state.counters["paints/sample"] = paintsPerSample;
  const double pixelsPerSample = static_cast<double>(paints.pixels - pixelsBefore) / samples;
  const double barPaintsPerStroke = static_cast<double>(paints.barPaints - barsBefore) /
                                    (static_cast<double>(state.iterations()) * kStrokes);
  state.counters["px/sample"] = pixelsPerSample;
  state.counters["bar paints/stroke"] = barPaintsPerStroke;
  TPenFigures& f = figures.pen[view];
  f.window = fastest.lap;
  f.samples = kStrokes * kSamples;
  f.points = c.points;
  f.paintsPerSample = paintsPerSample;
  f.pixelsPerSample = pixelsPerSample;
  f.barPaintsPerStroke = barPaintsPerStroke;
}

// The same samples through the pen routines on the paper without a window: view mapping,
// spacing, recording and the paper's strokes, with nothing shown.
void BM_PenRoutines(benchmark::State& state, int view) {
  if (std::string problem = EnsureCase(view); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const TPenCase& c = rigs.cases[view];
  TCoreRig& core = Core();
  SizePreview(core.Paper(), kViews[view].previewSide);
  const TDisplay display = rigs.window->Window().Paper().Display;
  const TViewSize client = rigs.window->Window().ClientSize();
  const QPointF origin = rigs.window->Window().mapToGlobal(QPointF(0, 0));
  // Like for like: the routines must draw exactly the points the window recorded.
  for (std::size_t i = 0; i < c.paths.size(); ++i)
    if (!SamePoints(core.RecordedPenStroke(c.paths[i], display, client, origin), c.recorded[i])) {
      state.SkipWithError("the pen routines without a window drew other points than the window");
      return;
    }
  TFastest fastest;
  for (auto _ : state) {
    const TStopwatch watch;
    for (const TPath& path : c.paths) core.PenStroke(path, display, client, origin);
    fastest.Add(watch.Elapsed());
  }
  SetSampleCounters(state, c);
  figures.pen[view].routine = fastest.lap;
}

// The core alone: the recorded paper points through BeginStroke, StrokeTo (render,
// working copy, recomposite of the dirty rectangle, preview) and EndStroke (undo snapshot,
// commit). Samples/s counts the tablet samples these points stand for.
void BM_PenCore(benchmark::State& state, int view) {
  if (std::string problem = EnsureCase(view); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const TPenCase& c = rigs.cases[view];
  TCoreRig& core = Core();
  SizePreview(core.Paper(), kViews[view].previewSide);
  TFastest fastest;
  for (auto _ : state) {
    const TStopwatch watch;
    for (const TRecordedStroke& r : c.recorded) core.Stroke(r);
    fastest.Add(watch.Elapsed());
  }
  SetSampleCounters(state, c);
  TPenFigures& f = figures.pen[view];
  f.core = fastest.lap;
  if (f.window.Measured()) state.counters["window/core"] = f.window.real / f.core.real;
}

// ---- Full repaint -------------------------------------------------------------------------

// Refresh (layout and painting the whole view into the client image) and the event loop
// pass that repaints the whole widget into the backing store.
void BM_FullRepaint(benchmark::State& state) {
  if (std::string problem = EnsureView(0); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  TWindowRig& rig = *rigs.window;
  const TPaintCounter& paints = rig.Paints();
  const std::int64_t paintsBefore = paints.paints, pixelsBefore = paints.pixels,
                     barsBefore = paints.barPaints;
  TFastest fastest;
  for (auto _ : state) {
    const TStopwatch watch;
    rig.Window().Refresh();
    QCoreApplication::processEvents();
    fastest.Add(watch.Elapsed());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["paints/iter"] = static_cast<double>(paints.paints - paintsBefore) / n;
  state.counters["bar paints/iter"] = static_cast<double>(paints.barPaints - barsBefore) / n;
  figures.repaintPixels = static_cast<double>(paints.pixels - pixelsBefore) / n;
  state.counters["px/iter"] = figures.repaintPixels;
  figures.repaint = fastest.lap;
}

// Baseline: one QPainter::drawImage of a client-sized RGB32 image (the view's pixels) onto
// an image of the backing store's format, with a painter begun and ended each time as a
// paint event does: the least any repaint of the whole view costs.
void BM_DrawImageBaseline(benchmark::State& state) {
  if (std::string problem = EnsureView(0); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  TWindowRig& rig = *rigs.window;
  const QImage source = WrapPX(rig.Window().Paper().Composite)
                            .copy(QRect(QPoint(500, 500), kClient))
                            .convertToFormat(QImage::Format_RGB32);
  const QImage::Format format = rig.Paints().backingFormat != QImage::Format_Invalid
                                    ? rig.Paints().backingFormat
                                    : QImage::Format_RGB32;
  QImage target(kClient, format);
  TFastest fastest;
  for (auto _ : state) {
    const TStopwatch watch;
    QPainter p(&target);
    p.drawImage(QPoint(0, 0), source);
    p.end();
    fastest.Add(watch.Elapsed());
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetLabel(rig.Paints().backingFormat == QImage::Format_Invalid ? "backing store format unseen: RGB32"
                 : format == QImage::Format_RGB32                     ? "RGB32 onto RGB32"
                 : format == QImage::Format_ARGB32_Premultiplied      ? "RGB32 onto ARGB32_Premultiplied"
                                                                 : "RGB32 onto the backing store's format");
  figures.drawImage = fastest.lap;
}

// ---- Idle ---------------------------------------------------------------------------------

std::int64_t ContextSwitches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The event loop left to itself for kIdleMs per iteration: the process's CPU time as a
// percentage of one core and its context switches per second.
void MeasureIdle(benchmark::State& state, double& cpuPercent, double& wakeupsPerSecond) {
  double cpu = 0, wall = 0;
  std::int64_t switches = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds();
    const std::int64_t switches0 = ContextSwitches();
    const auto start = TClock::now();
    RunEventLoop(kIdleMs);
    wall += Seconds(TClock::now() - start);
    cpu += CpuSeconds() - cpu0;
    switches += ContextSwitches() - switches0;
  }
  cpuPercent = 100.0 * cpu / wall;
  wakeupsPerSecond = static_cast<double>(switches) / wall;
  state.counters["cpu%"] = cpuPercent;
  state.counters["wakeups/s"] = wakeupsPerSecond;
}

// The program with one freshly opened document and nothing happening: the event loop runs
// for 10 s and the process's CPU time is measured around it.
void BM_IdleCpu(benchmark::State& state) {
  rigs.Drop();
  if (std::string problem = EnsureWindow(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  RunEventLoop(500);
  MeasureIdle(state, figures.idleCpuPercent, figures.idleWakeupsPerSecond);
  rigs.Drop();
}

// Two copies of the program in this process sharing one paper over loopback TCP (a host
// and a member, each with its network, chat and shared document windows), after a stroke
// each, then nobody drawing: the event loop runs for 10 s and the process's CPU time, for
// both copies together, is measured around it. The baseline is BM_IdleCpu in the same run.
void BM_IdleCpuSharedDrawing(benchmark::State& state) {
  rigs.Drop();
  TMemorySettingsStore hostSettings, memberSettings;
  auto host = bench::StartProgram(hostSettings);
  auto member = bench::StartProgram(memberSettings);
  const auto button = [](TVTMain& m, const char* name) {
    QAbstractButton* b = m.NetWindow().findChild<QAbstractButton*>(name);
    if (b) b->click();
    return b != nullptr;
  };
  host->NetWindow().findChild<QSpinBox*>("SpinEditPort")->setValue(0);
  if (!button(*host, "ButtonStandby") || host->NetWindow().Session().Socket() == nullptr) {
    state.SkipWithError("the host did not start");
    return;
  }
  member->NetWindow().findChild<QSpinBox*>("SpinEditPort")->setValue(
      host->NetWindow().Session().Socket()->ListenPort());
  member->NetWindow().findChild<QLineEdit*>("EditIP")->setText("127.0.0.1");
  button(*member, "ButtonConnect");
  QElapsedTimer waited;
  waited.start();
  const auto joined = [&] {
    return member->NetWindow().SharedWindow() != nullptr && host->NetWindow().Session().NetPhase() == npRunning &&
           host->NetWindow().Session().Socket()->MemberCount() == 2;
  };
  while (!joined() && waited.elapsed() < 20000) RunEventLoop(10);
  if (!joined()) {
    state.SkipWithError("the member did not join");
    return;
  }
  // A stroke from each, recorded as the pen records it, then quiet.
  for (TVTMain* m : {host.get(), member.get()}) {
    TDrawDocument& d = *m->NetWindow().Session().SharedDocument();
    TStroke& brush = d.StrokeEngines[static_cast<std::size_t>(d.OwnSlot())];
    brush.SetLayer(d.Paper.LayerManager->ActiveIndex);
    test::DrawRecordedStroke(d.Paper, d.OwnStream(), brush, test::Wave(20, 40 + 100 * d.OwnSlot(), 90));
    m->ChooseSchedule();
  }
  RunEventLoop(2000);
  MeasureIdle(state, figures.sharedIdleCpuPercent, figures.sharedIdleWakeupsPerSecond);
  bench::EndProgram(member);
  bench::EndProgram(host);
}

// ---- Layer window ---------------------------------------------------------------------------
// The layer window after a stroke on a 5000 x 5000 paper with 24 painted layers: refreshing
// its rows (thumbnails, opacity marks, overlays) and its caption with the memory figures,
// painted into the backing store, beside the stroke's own rendering in the core (WIDTH 40,
// kSamples points kSampleStep pixels apart: BeginStroke, StrokeTo, EndStroke with its undo
// snapshot and thumbnail update, the preview sized by a preview window). The window keeps
// no thumbnails of its own: it draws each layer's, which the core brings up to date only
// for the layer a stroke changed; the rig counts the thumbnails a stroke changes.

void PrintGoal(const char* goal, bool realMet, bool cpuMet);

constexpr std::int32_t kLayerPaperSide = 5000;
// The window's default height shows three rows; the tall one all 24.
constexpr int kLayerWindowHeights[] = {TLayerWindow::DefaultHeight, 1320};

struct TLayerWindowFigures {
  TSpent stroke;                    // per stroke
  std::map<int, TSpent> refresh;    // per refresh, by window height
  TSpent rows;                      // per refresh of the rows alone, tall window
  double thumbnailsPerStroke = -1;  // thumbnails a stroke changed, on average
};

TLayerWindowFigures layerFigures;

class TLayerWindowRig {
 public:
  TLayerWindowRig() {
    settings_.WriteBool(kSettingsRootKey, "Maximized", false);
    main_ = StartProgram(settings_);
    QCoreApplication::processEvents();
    main_->OpenNewPaper(kLayerPaperSide, kLayerPaperSide);
    drawWindow_ = main_->ActiveDrawWindow();
    if (!drawWindow_) return;
    TDrawDocument& doc = drawWindow_->Document();
    PaintLayers(doc);
    // The preview at the size a preview window gives it, as in the running program.
    SizePreview(doc.Paper, 256);
    drawWindow_->FullRedraw();
    TStroke& engine = Engine();
    SetUpBrush(engine);
    engine.SetLayer(doc.Paper.LayerManager->ActiveIndex);
    TEventPacket::ApplyParams(TEventPacket::Quantized(TEventPacket::ParamsOf(engine)), engine);
    layerWindow_ = std::make_unique<TLayerWindow>(*main_, main_.get());
    layerWindow_->show();
    list_ = layerWindow_->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    QCoreApplication::processEvents();
  }

  ~TLayerWindowRig() {
    layerWindow_.reset();
    EndProgram(main_);
  }

  std::string Problem() const {
    if (!drawWindow_) return "no document window opened";
    if (!list_) return "the layer window has no list";
    if (drawWindow_->Paper().LayerManager->TopIndex + 1 != kLayers)
      return "the paper does not have 24 layers";
    return {};
  }

  void SetHeight(int height) {
    layerWindow_->resize(TLayerWindow::DefaultWidth, height);
    QCoreApplication::processEvents();
  }
  int VisibleRows() const {
    return (list_->height() + TLayerWindow::RowHeight - 1) / TLayerWindow::RowHeight;
  }

  // One recorded stroke across the middle of the paper, a little lower each time; returns
  // how many layer thumbnails it changed.
  int Stroke() {
    TDrawDocument& doc = drawWindow_->Document();
    const std::vector<std::vector<std::uint32_t>> before = Thumbnails();
    const double y0 = 1500 + 40 * (strokes_++ % 50);
    TStroke& engine = Engine();
    TEventPacket& recorder = doc.OwnStream();
    for (int j = 0; j < kSamples; ++j) {
      const double t = static_cast<double>(j) / (kSamples - 1);
      const auto x = static_cast<std::int32_t>(1600 + kSampleStep * j);
      const auto y = static_cast<std::int32_t>(y0 + 60 * std::sin(2 * std::numbers::pi * 2.5 * t));
      // Recorded pressure, as the pen routines draw it; the last point lifts the pen.
      const float p = j + 1 == kSamples ? 0.0f
                                        : TEventPacket::QuantizedPressure(static_cast<float>(
                                              0.25 + 0.65 * std::sin(std::numbers::pi * t)));
      if (j == 0) {
        recorder.RecordStrokeBegin(engine, x, y, p);
        doc.Paper.BeginStroke(engine, p, static_cast<float>(x), static_cast<float>(y));
      } else {
        recorder.RecordStrokePoint(x, y, p);
        doc.Paper.StrokeTo(engine, p, static_cast<float>(x), static_cast<float>(y));
      }
    }
    recorder.RecordStrokeEnd();
    doc.Paper.EndStroke(engine);
    const std::vector<std::vector<std::uint32_t>> after = Thumbnails();
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i] ? 1 : 0;
    return changed;
  }

  // What the update pass asks of the window after a stroke, painted at once; the rows
  // alone without the caption.
  void Refresh(bool caption) {
    layerWindow_->RefreshList();
    if (caption) layerWindow_->RefreshCaption();
    list_->repaint();
  }

 private:
  TStroke& Engine() {
    TDrawDocument& doc = drawWindow_->Document();
    return doc.StrokeEngines[static_cast<std::size_t>(doc.OwnSlot())];
  }
  std::vector<std::vector<std::uint32_t>> Thumbnails() {
    std::vector<std::vector<std::uint32_t>> out;
    const TLayerMng& m = *drawWindow_->Paper().LayerManager;
    for (std::int32_t i = 0; i <= m.TopIndex; ++i) {
      const TPX& t = m.LayerAt(i).Thumbnail;
      std::vector<std::uint32_t> pixels;
      for (std::int32_t y = 0; y < t.Height; ++y) pixels.insert(pixels.end(), t.Row(y), t.Row(y) + t.Width);
      out.push_back(std::move(pixels));
    }
    return out;
  }

  TMemorySettingsStore settings_;
  std::unique_ptr<TVTMain> main_;
  TDrawWindow* drawWindow_ = nullptr;
  std::unique_ptr<TLayerWindow> layerWindow_;
  QWidget* list_ = nullptr;
  int strokes_ = 0;
};

std::unique_ptr<TLayerWindowRig> layerRig;

std::string EnsureLayerRig() {
  if (!layerRig) {
    // The pen benchmarks' papers are not needed any more; two large papers at once are.
    rigs.Drop();
    layerRig = std::make_unique<TLayerWindowRig>();
  }
  return layerRig->Problem();
}

void BM_LayerStroke(benchmark::State& state) {
  if (std::string problem = EnsureLayerRig(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  TSpent spent;
  std::int64_t changed = 0;
  for (auto _ : state) {
    const TStopwatch watch;
    const int n = layerRig->Stroke();
    spent += watch.Elapsed();
    changed += n;
  }
  const auto n = static_cast<double>(state.iterations());
  layerFigures.stroke = spent.Per(n);
  layerFigures.thumbnailsPerStroke = static_cast<double>(changed) / n;
  state.counters["thumbnails changed/stroke"] = layerFigures.thumbnailsPerStroke;
}

void BM_LayerWindowRefresh(benchmark::State& state, int height, bool caption) {
  if (std::string problem = EnsureLayerRig(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  layerRig->SetHeight(height);
  TSpent spent;
  for (auto _ : state) {
    state.PauseTiming();
    layerRig->Stroke();
    state.ResumeTiming();
    const TStopwatch watch;
    layerRig->Refresh(caption);
    spent += watch.Elapsed();
  }
  state.counters["rows shown"] = layerRig->VisibleRows();
  (caption ? layerFigures.refresh[height] : layerFigures.rows) =
      spent.Per(static_cast<double>(state.iterations()));
}

void RegisterLayerWindowBenchmarks() {
  benchmark::RegisterBenchmark("BM_LayerStroke", BM_LayerStroke)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  for (int height : kLayerWindowHeights)
    benchmark::RegisterBenchmark(("BM_LayerWindowRefresh/height:" + std::to_string(height)).c_str(),
                                 BM_LayerWindowRefresh, height, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        // Each refresh follows an untimed stroke: a fixed count keeps the run short.
        ->Iterations(40);
  const int tall = kLayerWindowHeights[std::size(kLayerWindowHeights) - 1];
  benchmark::RegisterBenchmark(("BM_LayerWindowRows/height:" + std::to_string(tall)).c_str(),
                               BM_LayerWindowRefresh, tall, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(40);
}

// Prints the layer window's figures and frees its paper.
void FinishLayerWindowBenchmarks() {
  layerRig.reset();
  const TSpent& s = layerFigures.stroke;
  if (!s.Measured()) return;
  std::printf("Layer window after a stroke: %dx%d paper, %d layers, WIDTH %.0f, %d points per stroke\n",
              kLayerPaperSide, kLayerPaperSide, kLayers, static_cast<double>(kPenWidth), kSamples);
  std::printf("  stroke %.2f ms [%.2f]; thumbnails changed per stroke %.2f of %d\n", 1e3 * s.real,
              1e3 * s.cpu, layerFigures.thumbnailsPerStroke, kLayers);
  for (const auto& [height, r] : layerFigures.refresh) {
    std::printf("  refresh, window %d px tall: %.3f ms [%.3f], %.1f %% [%.1f %%] of the stroke", height,
                1e3 * r.real, 1e3 * r.cpu, 100 * r.real / s.real, 100 * r.cpu / s.cpu);
    PrintGoal("< 10 %", r.real < 0.1 * s.real, r.cpu < 0.1 * s.cpu);
  }
  const TSpent& rows = layerFigures.rows;
  if (rows.Measured())
    std::printf("  of which the rows alone, all 24 shown: %.3f ms [%.3f], %.1f %% [%.1f %%] of the stroke\n",
                1e3 * rows.real, 1e3 * rows.cpu, 100 * rows.real / s.real, 100 * rows.cpu / s.cpu);
}

// ---- Summary ------------------------------------------------------------------------------

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// A goal checked on wall-clock time and on CPU time.
void PrintGoal(const char* goal, bool realMet, bool cpuMet) {
  std::printf("   goal %s: %s [%s]\n", goal, Verdict(realMet), Verdict(cpuMet));
}

void PrintPenCase(int view, const TPenFigures& f) {
  const TViewCase& v = kViews[view];
  std::printf(
      "  %s, %s:\n    %d points/batch; %.2f paints/sample covering %.0f px/sample; %.1f scroll bar "
      "paints/stroke\n",
      v.name, v.previewSide > 0 ? "preview sized by a preview window" : "preview at the paper's own size",
      f.points, f.paintsPerSample, f.pixelsPerSample, f.barPaintsPerStroke);
  const auto rate = [&f](const char* what, const TSpent& t) {
    std::printf("    %-13s %6.0f samples/s [%6.0f]", what, f.samples / t.real, f.samples / t.cpu);
  };
  if (f.window.Measured()) {
    rate("window", f.window);
    PrintGoal(">= 1000 samples/s", f.samples / f.window.real >= 1000, f.samples / f.window.cpu >= 1000);
  }
  if (f.routine.Measured()) {
    rate("pen routines", f.routine);
    std::printf("\n");
  }
  if (f.core.Measured()) {
    rate("core alone", f.core);
    std::printf("\n");
  }
  if (f.window.Measured() && f.core.Measured()) {
    const double real = f.window.real / f.core.real, cpu = f.window.cpu / f.core.cpu;
    std::printf("    the window adds %.0f %% [%.0f %%] to the core's time", 100 * (real - 1),
                100 * (cpu - 1));
    if (PlainFullSize(v))
      PrintGoal("<= 50 %", real <= 1.5, cpu <= 1.5);
    else
      std::printf("\n");
  }
}

void PrintSummary() {
  std::printf("\nThe document window against its baselines (same run, offscreen platform; fastest\n");
  std::printf("batch or repaint by wall-clock time, by CPU time in brackets)\n");
  std::printf("Pen input: %dx%d paper, %d layers, WIDTH %.0f; a batch is %d strokes of %d tablet samples\n",
              kPaperSide, kPaperSide, kLayers, static_cast<double>(kPenWidth), kStrokes, kSamples);
  for (const auto& [view, f] : figures.pen) PrintPenCase(view, f);
  if (figures.repaint.Measured() && figures.drawImage.Measured()) {
    const TSpent& r = figures.repaint;
    const TSpent& d = figures.drawImage;
    std::printf("Full repaint %dx%d at 100 %%: %.2f ms [%.2f], %.0f px painted; drawImage %.2f ms [%.2f];\n",
                kClient.width(), kClient.height(), 1e3 * r.real, 1e3 * r.cpu, figures.repaintPixels,
                1e3 * d.real, 1e3 * d.cpu);
    std::printf("  ratio %.2f [%.2f]", r.real / d.real, r.cpu / d.cpu);
    PrintGoal("<= 2", r.real / d.real <= 2.0, r.cpu / d.cpu <= 2.0);
  }
  if (figures.idleCpuPercent >= 0) {
    std::printf("Idle with one document for %d s: %.3f %% of a core, %.1f context switches/s", kIdleMs / 1000,
                figures.idleCpuPercent, figures.idleWakeupsPerSecond);
    PrintGoal("< 1 %", figures.idleCpuPercent < 1.0, figures.idleCpuPercent < 1.0);
  }
  if (figures.sharedIdleCpuPercent >= 0) {
    std::printf("Idle sharing one paper, host and member in one process, for %d s: %.3f %% of a core, "
                "%.1f context switches/s",
                kIdleMs / 1000, figures.sharedIdleCpuPercent, figures.sharedIdleWakeupsPerSecond);
    if (figures.idleCpuPercent > 0)
      std::printf(" (%.1f x one idle document)", figures.sharedIdleCpuPercent / figures.idleCpuPercent);
    PrintGoal("< 5 %", figures.sharedIdleCpuPercent < 5.0, figures.sharedIdleCpuPercent < 5.0);
  }
  FinishLayerWindowBenchmarks();
}

void RegisterBenchmarks() {
  for (int view = 0; view < static_cast<int>(std::size(kViews)); ++view) {
    const std::string name = kViews[view].name;
    benchmark::RegisterBenchmark(("BM_PenWindow/" + name).c_str(), BM_PenWindow, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.5);
    benchmark::RegisterBenchmark(("BM_PenRoutines/" + name).c_str(), BM_PenRoutines, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("BM_PenCore/" + name).c_str(), BM_PenCore, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  benchmark::RegisterBenchmark("BM_FullRepaint", BM_FullRepaint)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DrawImageBaseline", BM_DrawImageBaseline)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_IdleCpu", BM_IdleCpu)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_IdleCpuSharedDrawing", BM_IdleCpuSharedDrawing)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  RegisterLayerWindowBenchmarks();
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  return vt::bench::RunProgramBenchmarks(argc, argv, vt::RegisterBenchmarks, [] {
    vt::rigs.Drop();
    vt::PrintSummary();
  });
}
