// The document window driven through its widgets, as a person drives it: mouse, wheel,
// keys and tablet events go in; the paper's pixels and the recorded event stream are
// what the tests look at.
#include "ui/draw_window.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brush/memory_settings_store.h"
#include "tests/support/drawing.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/ui_fixture.h"
#include "document/px_surface.h"
#include "document/view_painter.h"
#include "ui/main_window.h"

namespace vt {
namespace {

using test::TRecord;

// Each test starts from a 200×150 paper at zoom 1, with a black brush of width 3. At that zoom the
// x passed to Client comes back as the same paper x in the recorded points, which the spacing test
// relies on.
class DrawWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    window = OpenPaper(200, 150);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Paper().Display.ZoomFactor(), 1.0f);
    main->Brush().SetColour(0x000000);
    main->Brush().SetWIDTH(3);
  }

  TDrawWindow* window = nullptr;
};

// ---- Mouse strokes -----------------------------------------------------------------------

TEST_F(DrawWindowTest, AMouseDragRecordsOneStrokeSpacedByTheRuleAndPaintsIt) {
  // The stream size taken before the drag shows that something was appended, independent of what
  // PaperNew wrote.
  const std::int32_t before = window->Document().StrokeStreams[0].Stream().Size();
  const QPoint start = Client(20, 60);
  Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  // The pointer moves one pixel at a time, so the spacing rule, not the input, decides which
  // points are kept.
  for (int x = 21; x <= 80; ++x) Mouse(QEvent::MouseMove, Client(x, 60), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(80, 60), Qt::LeftButton, Qt::NoButton);

  ASSERT_GT(window->Document().StrokeStreams[0].Stream().Size(), before);
  const std::vector<TRecord> records = test::Records(window->Document().StrokeStreams[0]);
  // The stream holds the PaperNew record from opening the paper, then the single stroke.
  ASSERT_EQ(records.size(), 2u);  // the paper and one stroke
  EXPECT_EQ(records[0].code, static_cast<std::uint16_t>(TEventKind::PaperNew));
  const TRecord& stroke = records[1];
  ASSERT_EQ(stroke.code, static_cast<std::uint16_t>(TEventKind::StrokePen));
  // The first move starts the stroke; the next two points always count; after them a
  // point counts only when it lies more than 2 paper pixels from the last one kept; the
  // release closes the stroke at pressure 0.
  std::vector<std::int32_t> expected{21, 22, 23};
  // Starting from 23, each kept point needs a gap of 3, giving 26, 29 and so on up to 80 (23 + 19
  // × 3). The release then adds 80 once more, so the list ends with two points at 80.
  for (int x = 24; x <= 80; ++x)
    if (x - expected.back() > 2) expected.push_back(x);
  expected.push_back(80);
  ASSERT_EQ(stroke.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(stroke.points[i].x, expected[i]) << i;
    EXPECT_EQ(stroke.points[i].y, 60) << i;
  }
  EXPECT_EQ(stroke.points.back().pressure, 0.0f);
  EXPECT_EQ(window->Document().StrokeCounter, 1);

  const TPX& composite = window->Paper().Composite;
  // Masking with 0xFFFFFF drops the top byte so only colour is compared; (50, 60) lies on the
  // line, while (50, 100) is 40 pixels below a stroke 3 wide.
  EXPECT_NE(composite.PixelAt(50, 60) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(composite.PixelAt(50, 100) & 0xFFFFFF, 0xFFFFFFu);
  // What the window shows is what a replay of the stream gives.
  EXPECT_EQ(test::Replayed(window->Document()), test::Pixels(composite));
}

TEST_F(DrawWindowTest, AClickWithoutMovementRecordsNothing) {
  // A press and a release at one spot with no move in between must leave the stream size unchanged
  // and the paper white.
  const std::int32_t before = window->Document().StrokeStreams[0].Stream().Size();
  Mouse(QEvent::MouseButtonPress, Client(50, 50), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(50, 50), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->Document().StrokeStreams[0].Stream().Size(), before);
  EXPECT_EQ(window->Paper().Composite.PixelAt(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawWindowTest, QuickStrokesOneAfterAnotherAllDraw) {
  // The second press of a quick pair arrives as a double click; it must still draw.
  for (int i = 0; i < 2; ++i) {
    // The strokes run along y = 40 and y = 70, so (40, 70) lies on the second one, the stroke that
    // began with the double click.
    const int y = 40 + 30 * i;
    Mouse(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, Client(20, y), Qt::LeftButton);
    for (int x = 22; x <= 60; x += 2) Mouse(QEvent::MouseMove, Client(x, y), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Client(60, y), Qt::LeftButton, Qt::NoButton);
  }
  EXPECT_EQ(window->Document().StrokeCounter, 2);
  EXPECT_NE(window->Paper().Composite.PixelAt(40, 70) & 0xFFFFFF, 0xFFFFFFu);
}

// A tool window of the program may be active while drawing, but a foreign window stops the pen.
// The expected count accumulates, so each case checks the running total.
TEST_F(DrawWindowTest, ThePenDrawsWhileAToolWindowIsActiveButNotWhileAnotherProgramIs) {
  struct Case {
    const char* what;
    QWidget* active;
    int strokes;
  };
  QWidget stranger;  // a window that is not the program's
  stranger.show();
  // The brush tool window is found by object name; the assertion stops the test if that name is
  // absent.
  QWidget* brushWindow = main->findChild<QWidget*>("PenWindow2");
  ASSERT_NE(brushWindow, nullptr);
  brushWindow->show();
  int expected = 0;
  for (const Case& c : {Case{"brush window", brushWindow, 1}, Case{"another window", &stranger, 0}}) {
    // The assertion confirms that the platform really made the window active, so a failure points
    // to the platform and not to the drawing code.
    QApplication::setActiveWindow(c.active);
    ASSERT_EQ(QApplication::activeWindow(), c.active) << c.what;
    Mouse(QEvent::MouseButtonPress, Client(20, 40), Qt::LeftButton);
    for (int x = 22; x <= 60; x += 2) Mouse(QEvent::MouseMove, Client(x, 40), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Client(60, 40), Qt::LeftButton, Qt::NoButton);
    expected += c.strokes;
    EXPECT_EQ(window->Document().StrokeCounter, expected) << c.what;
  }
}

// With Shift held from press to release, no stroke is counted and the stream keeps only its
// PaperNew record.
TEST_F(DrawWindowTest, SamplesWhileAModifierIsHeldDrawNothing) {
  Mouse(QEvent::MouseButtonPress, Client(20, 60), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  for (int x = 22; x <= 60; x += 2)
    Mouse(QEvent::MouseMove, Client(x, 60), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, Client(60, 60), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(window->Document().StrokeCounter, 0);
  EXPECT_EQ(test::Records(window->Document().StrokeStreams[0]).size(), 1u);
}

// ---- Rectangles, undo and the selection keys ---------------------------------------------

TEST_F(DrawWindowTest, ARectangleFillThroughTheMouseIsRecordedAndUndoneWithCtrlZ) {
  const TIntRect cell = TToolMode::CellRect(TToolType::Rect, true);
  // Clicking the centre of the rectangle tool's cell in the tool box selects the tool the way a
  // user's click does.
  main->Tools().HitToolBox(cell.x + cell.w / 2, cell.y + cell.h / 2);
  ASSERT_EQ(main->Tools().Type(), TToolType::Rect);
  main->Brush().SetColour(0xFF0000);
  // The drag runs from (30, 30) to (30 + 3 × 10, 30 + 2 × 10) = (60, 50), so (45, 40) lies inside
  // the rectangle and (70, 40) lies outside it.
  Mouse(QEvent::MouseButtonPress, Client(30, 30), Qt::LeftButton);
  for (int i = 1; i <= 10; ++i)
    Mouse(QEvent::MouseMove, Client(30 + 3 * i, 30 + 2 * i), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(60, 50), Qt::LeftButton, Qt::NoButton);

  std::vector<TRecord> records = test::Records(window->Document().StrokeStreams[0]);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].code, static_cast<std::uint16_t>(TEventKind::RectFill));
  const TPX& composite = window->Paper().Composite;
  EXPECT_EQ(composite.PixelAt(45, 40) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(composite.PixelAt(70, 40) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(test::Replayed(window->Document()), test::Pixels(composite));

  main->UpdateMenuItems();
  // Undo does not drop the rectangle record; it appends a LayerUndo record, and a replay of all
  // three records must again give the white pixel.
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(composite.PixelAt(45, 40) & 0xFFFFFF, 0xFFFFFFu);
  records = test::Records(window->Document().StrokeStreams[0]);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].code, static_cast<std::uint16_t>(TEventKind::LayerUndo));
  EXPECT_EQ(test::Replayed(window->Document()), test::Pixels(composite));
}

TEST_F(DrawWindowTest, DeleteAndInsertChangeWhatTheSelectionCoversInEveryReplay) {
  main->Brush().SetColour(0x3366CC);
  // Insert fills the layer with the brush colour 0x3366CC, then Delete clears only the inside of
  // the triangle selected next.
  QTest::keyClick(window, Qt::Key_Insert);  // nothing selected: the whole layer
  const std::vector<TPointI> triangle{{20, 20}, {150, 30}, {60, 120}};
  TSelectMng& selection = *window->Paper().Selection;
  selection.SelectPolygon(selection.CurrentSlot(), triangle, 0);
  QTest::keyClick(window, Qt::Key_Delete);

  const std::vector<TRecord> records = test::Records(window->Document().StrokeStreams[0]);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].code, static_cast<std::uint16_t>(TEventKind::SelectionFill));
  EXPECT_EQ(records[2].code, static_cast<std::uint16_t>(TEventKind::SelectionClearMask));
  const TPX& composite = window->Paper().Composite;
  EXPECT_GE(composite.PixelAt(60, 50) & 0xFF, 0xF0u);  // inside: cleared (the mask blend keeps 1/255)
  // (180, 140) lies outside the triangle with corners (20, 20), (150, 30) and (60, 120), so the
  // fill colour stays there.
  EXPECT_EQ(composite.PixelAt(180, 140) & 0xFFFFFF, 0x3366CCu);  // outside: kept
  EXPECT_EQ(test::Replayed(window->Document()), test::Pixels(composite));
}

// ---- View: wheel and Alt ---------------------------------------------------------------

TEST_F(DrawWindowTest, TheWheelZoomsAboutThePaperPointUnderThePointer) {
  const QPoint pointer = Client(150, 40);
  const auto wheel = [&](int delta) {
    // The angle delta is vertical only; a negative value is the wheel turned towards the user.
    QWheelEvent e(QPointF(pointer), window->mapToGlobal(QPointF(pointer)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &e);
  };
  // Each step centres the view on the paper point that was under the pointer.
  const auto centre = [&] {
    const TViewSize c = window->ClientSize();
    // The client centre is mapped back to paper coordinates, giving the paper point now in the
    // middle of the view.
    return window->Paper().Display.WindowToPaper(c, {c.w / 2, c.h / 2});
  };
  wheel(-120);  // towards the user: in
  // One step in gives factor 1.5; one step out returns to 1.0.
  EXPECT_EQ(window->Paper().Display.ZoomFactor(), 1.5f);
  EXPECT_NEAR(centre().x, 150, 1);
  EXPECT_NEAR(centre().y, 40, 1);
  wheel(120);
  EXPECT_EQ(window->Paper().Display.ZoomFactor(), 1.0f);
  // At the largest zoom a further step changes nothing.
  window->Paper().Display.Zoom = TDisplay::MaxZoom;
  wheel(-120);
  EXPECT_EQ(window->Paper().Display.Zoom, TDisplay::MaxZoom);
}

TEST_F(DrawWindowTest, AnAltTapLeavesRotationOnlyWhenShortAndAlone) {
  struct Case {
    const char* what;
    std::uint32_t heldMs;
    bool otherKey;
    bool leaves;
  };
  // Each case starts rotated at 0.5 and releases Alt at the end. Only the 100 ms tap with no key
  // in between is expected to reset the rotation. The fake clock supplies the held time, so the
  // 300 ms case needs no real wait.
  for (const Case& c : {Case{"100 ms tap", 100, false, true}, Case{"300 ms hold", 300, false, false},
                        Case{"Alt with R between", 100, true, false}}) {
    window->Paper().Display.SetAngle(0.5f);
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    if (c.otherKey) {
      Key(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier);
      Key(QEvent::KeyRelease, Qt::Key_R, Qt::AltModifier);
    }
    clock.Advance(c.heldMs);
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    // Rotated() false means the view left rotation, which must match the expected outcome.
    EXPECT_EQ(!window->Paper().Display.Rotated(), c.leaves) << c.what;
  }
}

// ---- What the window shows -----------------------------------------------------------------

TEST_F(DrawWindowTest, TheWindowShowsWhatTheViewPainterPaintsInEveryView) {
  // A picture with detail everywhere, so a pixel in the wrong place shows.
  TPaper& paper = window->Paper();
  // Twelve rectangles are stepped across and down in colours 0x102030 × (i + 1); the largest, 12 ×
  // 0x102030 = 0xC18240, still fits in 24 bits.
  for (int i = 0; i < 12; ++i)
    paper.LayerManager->FillRect(0, i * 15, i * 11, 20, 13, 0x102030u * static_cast<std::uint32_t>(i + 1));
  // Layers edited directly bypass the window, so a full redraw is needed before the first
  // comparison.
  window->FullRedraw();
  const auto expectShown = [&](const char* what) {
    // Pending paint events run first, so the grab shows the current state.
    QApplication::processEvents();
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TViewSize c = window->ClientSize();
    // A view painter draws the same paper into a surface of client size, giving the pixels the
    // window should show.
    TPxSurface reference(c.w, c.h);
    TViewPainter painter(paper, &reference, c);
    painter.PaintWindow();
    // The scroll bars cover the right and bottom edges.
    const int w = window->VerticalBar()->isVisible() ? window->VerticalBar()->x() : c.w;
    const int h = window->HorizontalBar()->isVisible() ? window->HorizontalBar()->y() : c.h;
    // Mismatches are counted rather than asserted one by one, so a failure reports how many pixels
    // differ in that view.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) != (reference.Image().PixelAt(x, y) & 0xFFFFFF)) ++wrong;
    EXPECT_EQ(wrong, 0) << what;
  };
  expectShown("100 %");
  // A stroke, then a scroll: the view moves and the picture follows.
  Mouse(QEvent::MouseButtonPress, Client(30, 100), Qt::LeftButton);
  for (int x = 32; x < 170; x += 3)
    Mouse(QEvent::MouseMove, Client(x, 100 - x / 10), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(170, 90), Qt::LeftButton, Qt::NoButton);
  expectShown("after a stroke");
  window->SetPositions({window->Positions().h + 37, window->Positions().v + 23});
  expectShown("scrolled");
  window->ZoomAtCentre(TZoomStep::In, false);
  expectShown("150 %");
  // Display fields set directly do not notify the window, so Refresh follows each such change.
  window->Paper().Display.Zoom = -2;
  window->Refresh();
  expectShown("25 %");
  window->Paper().Display.Zoom = 0;
  window->Paper().Display.SetAngle(0.4f);
  window->Refresh();
  expectShown("rotated");
  window->Paper().Display.SetAngle(0.0f);
  window->Refresh();
  expectShown("back to 100 %");
}

// ---- Tablet ------------------------------------------------------------------------------

TEST_F(DrawWindowTest, ATabletStrokeRecordsTheRisingPressure) {
  main->Brush().SetWIDTH(12);
  const QPointingDevice& pen = test::Pen(QPointingDevice::PointerType::Pen);
  // Proximity is announced before the press so that the pen, not the mouse, owns the input.
  main->TabletProximity(true, QPointingDevice::PointerType::Pen);
  Tablet(pen, QEvent::TabletPress, Client(20, 75), 0.05, Qt::LeftButton);
  // Pressure rises by 0.02 per move, from 0.05 up to 0.05 + 40 × 0.02 = 0.85, which the last point
  // before the release must carry.
  for (int i = 1; i <= 40; ++i) Tablet(pen, QEvent::TabletMove, Client(20 + 4 * i, 75), 0.05 + i * 0.02);
  Tablet(pen, QEvent::TabletRelease, Client(180, 75), 0.0, Qt::LeftButton);
  // Qt also makes mouse events of the pen's; they must not draw a second stroke.
  const QPointF at(Client(20, 20));
  QMouseEvent synthetic(QEvent::MouseButtonPress, at, at, window->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier, Qt::MouseEventSynthesizedByQt, &pen);
  QApplication::sendEvent(window, &synthetic);

  const std::vector<TRecord> records = test::Records(window->Document().StrokeStreams[0]);
  ASSERT_EQ(records.size(), 2u);
  const TRecord& stroke = records[1];
  ASSERT_EQ(stroke.code, static_cast<std::uint16_t>(TEventKind::StrokePen));
  ASSERT_GE(stroke.points.size(), 5u);
  // Every point except the closing one must have a higher pressure than the point before it.
  for (std::size_t i = 1; i + 1 < stroke.points.size(); ++i)
    EXPECT_GT(stroke.points[i].pressure, stroke.points[i - 1].pressure) << i;
  EXPECT_EQ(stroke.points.back().pressure, 0.0f);
  EXPECT_NEAR(stroke.points[stroke.points.size() - 2].pressure, 0.85f, 0.01f);
  EXPECT_EQ(test::Replayed(window->Document()), test::Pixels(window->Paper().Composite));
  // While the pen is near, the mouse does not draw either.
  Mouse(QEvent::MouseButtonPress, Client(20, 20), Qt::LeftButton);
  Mouse(QEvent::MouseMove, Client(60, 20), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Client(60, 20), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(test::Records(window->Document().StrokeStreams[0]).size(), 2u);
}

// Eraser proximity switches the brush kind to Eraser. Leaving must restore Watercolor, both
// through a proximity-out event and silently once SilentPenMs passes without pen input.
TEST_F(DrawWindowTest, TheEraserEndSwitchesTheBrushUntilThePenLeaves) {
  const QPointingDevice& eraser = test::Pen(QPointingDevice::PointerType::Eraser);
  main->Brush().SetKind(TBrushKind::Watercolor);
  // Leaving by the proximity event, and leaving silently (mouse input returns).
  for (const bool silent : {false, true}) {
    main->TabletProximity(true, QPointingDevice::PointerType::Eraser);
    Tablet(eraser, QEvent::TabletMove, Client(50, 50), 0.0);
    EXPECT_EQ(main->Brush().Kind(), TBrushKind::Eraser) << silent;
    // Erasing with it records an eraser stroke.
    Tablet(eraser, QEvent::TabletPress, Client(50, 50), 0.5, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i) Tablet(eraser, QEvent::TabletMove, Client(50 + 5 * i, 50), 0.5);
    Tablet(eraser, QEvent::TabletRelease, Client(75, 50), 0.0, Qt::LeftButton);
    EXPECT_EQ(test::Records(window->Document().StrokeStreams[0]).back().code,
              static_cast<std::uint16_t>(TEventKind::StrokeEraser));
    if (silent) {
      // Mouse moves 50 ms short of the limit must not count as the pen having left; the next 100
      // ms puts the move 50 ms past it.
      clock.Advance(TQtPressureSource::SilentPenMs - 50);
      Mouse(QEvent::MouseMove, Client(90, 90), Qt::NoButton, Qt::NoButton);
      EXPECT_EQ(main->Brush().Kind(), TBrushKind::Eraser) << "too soon after the pen";
      clock.Advance(100);
      Mouse(QEvent::MouseMove, Client(91, 90), Qt::NoButton, Qt::NoButton);
    } else {
      main->TabletProximity(false, QPointingDevice::PointerType::Eraser);
    }
    EXPECT_EQ(main->Brush().Kind(), TBrushKind::Watercolor) << silent;
    // The tablet must also report that it has left proximity, not only that the brush kind has
    // been restored.
    EXPECT_FALSE(main->Tablet()->InProximity());
  }
}

}  // namespace
}  // namespace vt
