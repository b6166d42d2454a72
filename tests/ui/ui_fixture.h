#pragma once

// The program's main window with a stepped clock, answered message boxes and helpers that
// send input to a document window as Qt delivers it.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStringList>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "brush/memory_settings_store.h"
#include "tests/support/drawing.h"
#include "tests/support/fake_clock.h"
#include "ui/draw_window.h"
#include "ui/main_window.h"

namespace vt::test {

// Runs the event loop until done() holds (true) or ms milliseconds have passed (false).
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

// One record of a stream as read back: its code and, for strokes, every point.
struct TRecord {
  std::uint16_t code = 0;
  std::vector<TEventPoint> points;
};

// Reads a copy of the stream's complete records; the stream itself is not touched.
inline std::vector<TRecord> Records(const TEventPacket& stream) {
  TEventPacket copy;
  copy.Stream().WriteBytes(stream.Stream().Memory(), stream.Stream().Size());
  std::vector<TRecord> out;
  while (copy.Stream().Remaining() > 0 && copy.PeekRecord().check == TRecordCheck::Complete) {
    TRecord r;
    r.code = copy.ReadCode();
    if (r.code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
    if (r.code <= static_cast<std::uint16_t>(TEventKind::StrokeNewBlur)) {
      TStrokeParams params;
      TEventPoint first;
      copy.ReadStrokeBegin(params, first);
      r.points.push_back(first);
      bool last = false;
      while (copy.InStroke()) r.points.push_back(copy.ReadStrokePoint(last));
    } else {
      copy.ReadArgs(r.code);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// A tablet pen of the given end, alive for the whole test program.
inline const QPointingDevice& Pen(QPointingDevice::PointerType type) {
  static QPointingDevice pen("test pen", 7001, QInputDevice::DeviceType::Stylus,
                             QPointingDevice::PointerType::Pen,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  static QPointingDevice eraser(
      "test pen eraser", 7001, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return type == QPointingDevice::PointerType::Eraser ? eraser : pen;
}

class TMainFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.WriteBool(kSettingsRootKey, "Maximized", false);
    main = std::make_unique<TVTMain>(settings, &clock);
    main->SetMessageHook([this](TMessageKind kind, const QString& text) {
      messages << text;
      kinds.push_back(kind);
      return answer;
    });
    main->setGeometry(0, 0, 1000, 760);
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }

  void TearDown() override {
    if (main) {
      main->SetMessageHook([](TMessageKind, const QString&) { return true; });
      main->close();
      main.reset();
    }
    QApplication::processEvents();
  }

  TDrawWindow* OpenPaper(int width, int height) {
    main->OpenNewPaper(width, height);
    QApplication::processEvents();
    TDrawWindow* w = main->ActiveDrawWindow();
    if (w) w->setFocus();
    return w;
  }

  // The widget position (logical pixels) of a paper pixel's centre in the active window.
  QPoint Client(int x, int y) {
    TDrawWindow* w = main->ActiveDrawWindow();
    const TPointI c = w->Paper().Display.PaperToWindow(w->ClientSize(), x, y);
    const qreal dpr = w->devicePixelRatioF();
    return QPoint(static_cast<int>(c.x / dpr), static_cast<int>(c.y / dpr));
  }

  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = main->ActiveDrawWindow();
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
  }

  // One key event as the window system delivers it (QTest would add presses and releases
  // of the modifier keys around it).
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(type, key, mods);
    QApplication::sendEvent(main->ActiveDrawWindow(), &e);
  }

  void Tablet(const QPointingDevice& device, QEvent::Type type, QPoint pos, qreal pressure,
              Qt::MouseButton button = Qt::NoButton) {
    QWidget* w = main->ActiveDrawWindow();
    if (type == QEvent::TabletPress) tabletButtons_ |= button;
    if (type == QEvent::TabletRelease) tabletButtons_ &= ~Qt::MouseButtons(button);
    QTabletEvent e(type, &device, QPointF(pos), w->mapToGlobal(QPointF(pos)), pressure, 0, 0, 0, 0, 0,
                   Qt::NoModifier, button, tabletButtons_);
    QApplication::sendEvent(w, &e);
  }

  TMemorySettingsStore settings;
  TFakeClock clock{1000};
  std::unique_ptr<TVTMain> main;
  QStringList messages;
  std::vector<TMessageKind> kinds;
  bool answer = true;

 private:
  Qt::MouseButtons tabletButtons_;
};

}  // namespace vt::test
