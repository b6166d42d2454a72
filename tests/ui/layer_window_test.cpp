// The layer window driven through its widgets: clicks and drags on the rows at their pixel
// places, and the menu items. What the tests look at is the paper's layers and pixels,
// the records in the document's stream and what a replay of that stream rebuilds.
#include "ui/layer_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "tests/support/drawing.h"
#include "tests/support/net_world.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main_window.h"

namespace vt {
namespace {

// A rectangle filled on a layer through a recorded command in the document's own
// stream, as the rectangle tool does.
void FillRect(TDrawDocument& d, int layer, TIntRect r, std::uint32_t colour) {
  TEventArgs a;
  a.layer = static_cast<std::uint8_t>(layer);
  a.x = r.x;
  a.y = r.y;
  a.w = r.w;
  a.h = r.h;
  a.colour = colour;
  d.Paper.Command(d.OwnStream(), d.StrokeEngines[static_cast<std::size_t>(d.OwnSlot())], TEventKind::RectFill,
                  a);
}

using Kind = TEventKind;

constexpr std::uint16_t Code(Kind kind) { return static_cast<std::uint16_t>(kind); }

// What a layer holds and how it is shown, for comparing two copies of a paper.
struct TLayerState {
  bool visible = true;
  int opacity = 0;
  int mode = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const TLayerState&) const = default;
};

std::vector<TLayerState> LayerStates(const TPaper& paper) {
  std::vector<TLayerState> out;
  const TLayerMng& m = *paper.LayerManager;
  for (int i = 0; i <= m.TopIndex; ++i) {
    const TLayer& l = m.LayerAt(i);
    TLayerState s{l.Visible, l.Opacity, l.Mode, {}};
    for (int y = 0; y < paper.Height(); ++y)
      for (int x = 0; x < paper.Width(); ++x) s.pixels.push_back(l.Block().PixelAt(x, y) & 0xFFFFFFu);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::uint16_t> Codes(const TEventPacket& stream) {
  std::vector<std::uint16_t> out;
  for (const test::TRecord& r : test::Records(stream)) out.push_back(r.code);
  return out;
}

// Sends mouse input to a layer list at its pixel places, as the window system delivers it.
class TListDriver {
 public:
  QWidget* list = nullptr;
  QScrollBar* bar = nullptr;

  void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(pos), list->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(list, &e);
  }
  void Press(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, mods);
  }
  void Move(QPoint pos) { Send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint pos) { Send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
  void Click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(pos, mods);
    Release(pos);
  }
  void Drag(QPoint from, QPoint to) {
    Press(from);
    Move(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    Move(to);
    Release(to);
  }
  // The middle height of a layer's row, as the list is scrolled now.
  int RowY(const TPaper& paper, int layer) const {
    const int scroll = bar->isEnabled() ? bar->value() : 0;
    return TLayerWindow::RowHeight * (paper.LayerManager->TopIndex - layer) - scroll +
           TLayerWindow::RowHeight / 2;
  }
  QPoint At(const TPaper& paper, int x, int layer) const { return {x, RowY(paper, layer)}; }
};

// Places in a row.
constexpr int kEye = 10;
constexpr int kMode = 35;
constexpr int kPanel = 90;
constexpr int kWedge = 140;

class LayerWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    drawWindow = OpenPaper(120, 90);
    ASSERT_NE(drawWindow, nullptr);
    window = std::make_unique<TLayerWindow>(*main, main.get());
    window->resize(TLayerWindow::DefaultWidth, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    mouse.list = window->findChild<QWidget*>("PaintBox1");
    mouse.bar = window->findChild<QScrollBar*>("ScrollBar1");
    ASSERT_NE(mouse.list, nullptr);
    ASSERT_NE(mouse.bar, nullptr);
    window->RefreshList();
  }

  void TearDown() override {
    window.reset();
    // The document windows go while the main window is whole.
    for (TDrawWindow* w : main->DrawWindows()) main->CloseDrawWindow(w);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    TMainFixture::TearDown();
  }

  TDrawDocument& Doc() { return drawWindow->Document(); }
  TPaper& Paper() { return Doc().Paper; }
  TLayerMng& Layers() { return *Paper().LayerManager; }
  TEventPacket& Stream() { return Doc().StrokeStreams[0]; }
  QPoint At(int x, int layer) { return mouse.At(Paper(), x, layer); }

  QAction* Item(const char* name) { return window->findChild<QAction*>(name); }
  // Opens each menu's enabling as opening the menu does.
  void OpenMenus() {
    for (const char* name : {"LayerItem", "EditItem", "FilterItem"})
      emit window->findChild<QMenu*>(name)->aboutToShow();
  }
  std::uint16_t LastCode() { return Codes(Stream()).back(); }
  std::size_t RecordCount() { return Codes(Stream()).size(); }

  // A rectangle filled on a layer through a recorded command, as the rectangle tool does.
  void Fill(int layer, int x, int y, int w, int h, std::uint32_t colour) {
    FillRect(Doc(), layer, {x, y, w, h}, colour);
  }
  void AddLayers(int count) {
    for (int i = 0; i < count; ++i) Item("MultiItem")->trigger();
  }

  // The live paper matches a replay of its stream on a fresh paper: layers and pixels.
  void ExpectReplayMatches() {
    TEventPacket copy;
    copy.Stream().WriteBytes(Stream().Stream().Memory(), Stream().Stream().Size());
    TDrawDocument fresh;
    test::ReplayAll(fresh.Paper, copy, fresh.StrokeEngines[0]);
    EXPECT_EQ(LayerStates(fresh.Paper), LayerStates(Paper()));
    Paper().RecompositeAll();
    EXPECT_EQ(test::Pixels(fresh.Paper.Composite), test::Pixels(Paper().Composite));
  }

  TDrawWindow* drawWindow = nullptr;
  std::unique_ptr<TLayerWindow> window;
  TListDriver mouse;
};

// ---- The whole path: window input, the record, the replay ---------------------------------

TEST_F(LayerWindowTest, EveryLayerActionIsRecordedAndTheStreamRebuildsTheLayers) {
  Fill(0, 10, 10, 60, 40, 0xC04020);
  Item("MultiItem")->trigger();
  EXPECT_EQ(LastCode(), Code(Kind::LayerNew));
  Fill(1, 40, 30, 60, 40, 0x2040C0);
  Item("AddItem")->trigger();
  EXPECT_EQ(LastCode(), Code(Kind::LayerNew));
  ASSERT_EQ(Layers().TopIndex, 2);
  EXPECT_EQ(Layers().LayerAt(2).Mode, 1);
  Fill(2, 20, 50, 80, 20, 0x305010);
  const std::vector<TLayerState> before = LayerStates(Paper());

  // The new add layer is active: drag its row onto the bottom row.
  ASSERT_EQ(Layers().ActiveIndex, 2);
  mouse.Drag(At(kPanel, 2), At(kPanel, 0));
  EXPECT_EQ(LastCode(), Code(Kind::LayerMove));
  EXPECT_EQ(LayerStates(Paper())[0], before[2]);
  EXPECT_EQ(LayerStates(Paper())[2], before[1]);

  mouse.Click(At(kEye, 1));
  EXPECT_EQ(LastCode(), Code(Kind::LayerVisible));
  EXPECT_FALSE(Layers().LayerAt(1).Visible);

  mouse.Click(At(kMode, 2));
  EXPECT_EQ(LastCode(), Code(Kind::LayerType));
  EXPECT_EQ(Layers().LayerAt(2).Mode, 1);

  // The moved layer stayed active: drag its opacity to 71 (t = 0.28).
  ASSERT_EQ(Layers().ActiveIndex, 0);
  mouse.Drag(At(kWedge, 0), At(130, 0));
  EXPECT_EQ(LastCode(), Code(Kind::LayerOpacity));
  EXPECT_EQ(Layers().LayerAt(0).Opacity, 71);

  mouse.Click(At(kPanel, 2));
  EXPECT_EQ(LastCode(), Code(Kind::LayerSelect));
  EXPECT_EQ(Layers().ActiveIndex, 2);

  Item("CombLowerItem")->trigger();
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::LayerCombineQuestion.ja));
  ASSERT_EQ(Layers().TopIndex, 1);

  const std::vector<std::uint16_t> codes = Codes(Stream());
  const std::vector<std::uint16_t> expected{
      Code(Kind::PaperNew),    Code(Kind::RectFill),     Code(Kind::LayerNew),    Code(Kind::RectFill),
      Code(Kind::LayerNew),    Code(Kind::RectFill),     Code(Kind::LayerMove),   Code(Kind::LayerVisible),
      Code(Kind::LayerType),   Code(Kind::LayerOpacity), Code(Kind::LayerSelect), Code(Kind::LayerMergeDown),
      Code(Kind::UndoClearAll)};
  EXPECT_EQ(codes, expected);
  ExpectReplayMatches();
  EXPECT_EQ(Layers().ActiveIndex, 1);
}

// ---- Visibility and mode buttons --------------------------------------------------------

TEST_F(LayerWindowTest, EyeAndModeButtonsToggleAndRecordEachChange) {
  AddLayers(2);
  // Hide and show again.
  mouse.Click(At(kEye, 1));
  EXPECT_FALSE(Layers().LayerAt(1).Visible);
  mouse.Click(At(kEye, 1));
  EXPECT_TRUE(Layers().LayerAt(1).Visible);
  // Ctrl inverts the others.
  const std::size_t beforeSolo = RecordCount();
  mouse.Click(At(kEye, 1), Qt::ControlModifier);
  EXPECT_EQ(RecordCount(), beforeSolo + 1);
  EXPECT_EQ(LastCode(), Code(Kind::LayerSolo));
  // Modes cycle multiply, add, subtract, multiply.
  for (int expected : {1, 2, 0}) {
    mouse.Click(At(kMode, 0));
    EXPECT_EQ(Layers().LayerAt(0).Mode, expected);
    EXPECT_EQ(LastCode(), Code(Kind::LayerType));
  }
  // A layer without a blend (it can only come from a file or a stream) keeps its mode.
  TEventArgs a;
  a.layer = 2;
  a.value = 3;
  Paper().Command(Stream(), Doc().StrokeEngines[0], Kind::LayerType, a);
  const std::size_t before = RecordCount();
  mouse.Click(At(kMode, 2));
  EXPECT_EQ(Layers().LayerAt(2).Mode, 3);
  EXPECT_EQ(RecordCount(), before);
  // Clicks off the rows and with the right button change nothing.
  mouse.Click(QPoint(kEye, mouse.RowY(Paper(), 0) + TLayerWindow::RowHeight));
  mouse.Send(QEvent::MouseButtonPress, At(kEye, 0), Qt::RightButton, Qt::RightButton);
  mouse.Send(QEvent::MouseButtonRelease, At(kEye, 0), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(RecordCount(), before);
  ExpectReplayMatches();
}

// ---- Opacity drag -------------------------------------------------------------------------

struct TOpacityCase {
  const char* name;
  int releaseX;
  int expected;
};

class LayerOpacityTest : public LayerWindowTest, public ::testing::WithParamInterface<TOpacityCase> {};

TEST_P(LayerOpacityTest, DraggingTheWedgeRecordsOneOpacityAtTheRelease) {
  const TOpacityCase& c = GetParam();
  TEventArgs a;
  a.layer = 0;
  a.value = 100;
  Paper().Command(Stream(), Doc().StrokeEngines[0], Kind::LayerOpacity, a);
  const std::size_t before = RecordCount();

  mouse.Press(At(kWedge, 0));
  mouse.Move(At(150, 0));
  mouse.Move(At(c.releaseX, 0));
  // Nothing reaches the paper before the release.
  EXPECT_EQ(Layers().LayerAt(0).Opacity, 100);
  mouse.Release(At(c.releaseX, 0));

  EXPECT_EQ(Layers().LayerAt(0).Opacity, c.expected);
  EXPECT_EQ(RecordCount(), before + 1);
  EXPECT_EQ(LastCode(), Code(Kind::LayerOpacity));
  ExpectReplayMatches();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LayerOpacityTest,
    ::testing::Values(TOpacityCase{"FarRight", 300, 255}, TOpacityCase{"NearRightEnd", 165, 255},
                      TOpacityCase{"JustBeforeIt", 164, 244}, TOpacityCase{"Middle", 141, 127},
                      TOpacityCase{"ScaleStart", 116, 0}, TOpacityCase{"FarLeft", -40, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerWindowTest, TheWedgeOfAnInactiveRowOnlySelectsAndAClickChangesNoOpacity) {
  AddLayers(1);
  ASSERT_EQ(Layers().ActiveIndex, 1);
  const std::size_t before = RecordCount();
  mouse.Drag(At(kWedge, 0), At(160, 0));
  EXPECT_EQ(Layers().ActiveIndex, 0);
  EXPECT_EQ(Layers().LayerAt(0).Opacity, 255);
  EXPECT_EQ(Codes(Stream()).size(), before + 1);
  EXPECT_EQ(LastCode(), Code(Kind::LayerSelect));
  // On the active row a click without a drag leaves the opacity and the stream alone.
  mouse.Click(At(kWedge, 0));
  EXPECT_EQ(Layers().LayerAt(0).Opacity, 255);
  EXPECT_EQ(RecordCount(), before + 1);
}

// ---- Reordering -----------------------------------------------------------------------

TEST_F(LayerWindowTest, DropsOnTheSameRowOrOffTheRowsRecordNothing) {
  AddLayers(2);
  ASSERT_EQ(Layers().ActiveIndex, 2);
  const std::size_t before = RecordCount();
  const int belowRows = mouse.RowY(Paper(), 0) + TLayerWindow::RowHeight;
  for (QPoint drop : {At(kPanel + 30, 2), QPoint(kPanel, belowRows), QPoint(kPanel, -30),
                      QPoint(kPanel, mouse.list->height() + 40)}) {
    mouse.Drag(At(kPanel, 2), drop);
    EXPECT_EQ(RecordCount(), before) << drop.x() << "," << drop.y();
    EXPECT_EQ(Layers().ActiveIndex, 2);
  }
  // The other way: the bottom layer dragged to the top.
  mouse.Click(At(kPanel, 0));
  mouse.Drag(At(kPanel, 0), At(kPanel, 2));
  EXPECT_EQ(LastCode(), Code(Kind::LayerMove));
  EXPECT_EQ(Layers().ActiveIndex, 2);
  ExpectReplayMatches();
}

TEST_F(LayerWindowTest, DraggingPastTheListScrollsItEveryTenthOfASecondOnlyWhileDragging) {
  AddLayers(7);
  window->resize(TLayerWindow::DefaultWidth, TLayerWindow::MinimumHeight + 60);
  QApplication::processEvents();
  window->RefreshList();
  auto* timer = window->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(mouse.bar->isEnabled());
  EXPECT_EQ(mouse.bar->maximum(), TLayerWindow::RowHeight * 8 - mouse.list->height());
  EXPECT_FALSE(timer->isActive());

  // The active top row, dragged below the list.
  ASSERT_EQ(Layers().ActiveIndex, 7);
  mouse.Press(At(kPanel, 7));
  EXPECT_EQ(timer->interval(), TLayerWindow::AutoScrollMs);
  EXPECT_TRUE(timer->isActive());
  mouse.Move(QPoint(kPanel, mouse.bar->height() + 20));
  QTest::qWait(350);
  const int down = mouse.bar->value();
  EXPECT_GE(down, 2 * TLayerWindow::AutoScrollStep);
  EXPECT_EQ(down % TLayerWindow::AutoScrollStep, 0);
  // Above it, back up.
  mouse.Move(QPoint(kPanel, -5));
  QTest::qWait(250);
  EXPECT_LT(mouse.bar->value(), down);
  mouse.Release(QPoint(kPanel, -5));
  EXPECT_FALSE(timer->isActive());
  const int after = mouse.bar->value();
  QTest::qWait(250);
  EXPECT_EQ(mouse.bar->value(), after);
}

// ---- Menu commands ----------------------------------------------------------------------

TEST_F(LayerWindowTest, MenuItemsAreEnabledByTheStateOfThePaper) {
  const std::vector<const char*> all{"MultiItem",   "AddItem",      "SubItem",       "DeleteItem",
                                     "CombineItem", "CopyItem",     "CombLowerItem", "UpsideDownItem",
                                     "MirrorItem",  "NegaposiItem", "Rot180Item"};
  const auto expectEnabled = [&](const std::vector<const char*>& enabled, const char* situation) {
    OpenMenus();
    for (const char* name : all) {
      const bool on = std::find_if(enabled.begin(), enabled.end(),
                                   [&](const char* e) { return std::string(e) == name; }) != enabled.end();
      EXPECT_EQ(Item(name)->isEnabled(), on) << situation << ": " << name;
    }
  };
  const std::vector<const char*> filters{"UpsideDownItem", "MirrorItem", "NegaposiItem", "Rot180Item"};
  auto with = [&](std::vector<const char*> v) {
    v.insert(v.end(), filters.begin(), filters.end());
    return v;
  };

  expectEnabled(with({"MultiItem", "AddItem", "SubItem", "CopyItem"}), "one layer");
  AddLayers(1);
  expectEnabled(
      with({"MultiItem", "AddItem", "SubItem", "CopyItem", "DeleteItem", "CombineItem", "CombLowerItem"}),
      "two layers, the top one active");
  mouse.Click(At(kEye, 0));
  expectEnabled(with({"MultiItem", "AddItem", "SubItem", "CopyItem", "DeleteItem", "CombLowerItem"}),
                "one of two layers shown");
  AddLayers(TLayerMng::MaxLayers - 2);
  ASSERT_EQ(Layers().TopIndex, TLayerMng::MaxLayers - 1);
  expectEnabled(with({"DeleteItem", "CombineItem", "CombLowerItem"}), "24 layers");
  // A disabled item does nothing even when triggered.
  const std::size_t before = RecordCount();
  Item("MultiItem")->trigger();
  Item("CopyItem")->trigger();
  EXPECT_EQ(RecordCount(), before);

  Doc().Playing = true;
  expectEnabled({}, "an event file playing");
  mouse.Click(At(kEye, 3));
  EXPECT_EQ(RecordCount(), before);
  Doc().Playing = false;

  main->CloseDrawWindow(drawWindow);
  QApplication::processEvents();
  drawWindow = nullptr;
  ASSERT_EQ(main->ActiveDrawWindow(), nullptr);
  expectEnabled({}, "no document");
}

TEST_F(LayerWindowTest, NewCopyAndDeleteItemsRecordAndPerform) {
  Fill(0, 5, 5, 50, 30, 0x80A0C0);
  for (int type = 0; type < 3; ++type) {
    Item(type == 0 ? "MultiItem" : type == 1 ? "AddItem" : "SubItem")->trigger();
    EXPECT_EQ(Layers().TopIndex, type + 1);
    EXPECT_EQ(Layers().LayerAt(type + 1).Mode, type);
  }
  mouse.Click(At(kPanel, 0));
  Item("CopyItem")->trigger();
  EXPECT_EQ(LastCode(), Code(Kind::LayerDuplicate));
  ASSERT_EQ(Layers().TopIndex, 4);
  EXPECT_EQ(LayerStates(Paper())[4], LayerStates(Paper())[0]);

  // Deleting asks first; No keeps the layer and records nothing.
  answer = false;
  const std::size_t before = RecordCount();
  Item("DeleteItem")->trigger();
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::CannotUndoQuestion.ja));
  EXPECT_EQ(RecordCount(), before);
  EXPECT_EQ(Layers().TopIndex, 4);
  answer = true;
  Item("DeleteItem")->trigger();
  EXPECT_EQ(LastCode(), Code(Kind::LayerDelete));
  EXPECT_EQ(Layers().TopIndex, 3);
  ExpectReplayMatches();
}

TEST_F(LayerWindowTest, CombiningShownLayersMergesOnlyLayersOfOneMode) {
  Fill(0, 5, 5, 50, 30, 0xC08080);
  AddLayers(1);
  Fill(1, 30, 20, 50, 30, 0x8080C0);
  Item("SubItem")->trigger();
  Fill(2, 10, 40, 30, 30, 0x404040);
  ASSERT_GT(Layers().LayerAt(1).UndoCount, 0);

  // A subtract layer among the shown ones: refused with a warning, nothing recorded and
  // the undo rings kept.
  const std::size_t before = RecordCount();
  Item("CombineItem")->trigger();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), TMessageKind::Warning);
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::LayerCombineRefused.ja));
  EXPECT_EQ(RecordCount(), before);
  EXPECT_EQ(Layers().TopIndex, 2);
  EXPECT_GT(Layers().LayerAt(1).UndoCount, 0);

  // With it hidden the two multiply layers merge, after the question.
  mouse.Click(At(kEye, 2));
  Item("CombineItem")->trigger();
  EXPECT_EQ(kinds.back(), TMessageKind::Question);
  EXPECT_EQ(messages.back(), QString::fromUtf8(txt::LayerCombineQuestion.ja));
  const std::vector<std::uint16_t> codes = Codes(Stream());
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], Code(Kind::LayerCombineVisible));
  EXPECT_EQ(codes.back(), Code(Kind::UndoClearAll));
  EXPECT_EQ(Layers().TopIndex, 1);
  EXPECT_EQ(Layers().LayerAt(0).UndoCount, 0);
  ExpectReplayMatches();
}

struct TFilterCase {
  const char* item;
  Kind kind;
};

TEST_F(LayerWindowTest, FilterItemsChangeTheActiveLayerOnlyAndCanBeUndone) {
  AddLayers(1);
  Fill(0, 0, 0, 120, 90, 0xE0E0E0);
  // An L shape in one corner, so every filter moves or changes it.
  Fill(1, 5, 5, 40, 10, 0x2050A0);
  Fill(1, 5, 5, 10, 40, 0x2050A0);
  const std::vector<TFilterCase> cases{{"UpsideDownItem", Kind::LayerFlipVertical},
                                       {"MirrorItem", Kind::LayerFlipHorizontal},
                                       {"NegaposiItem", Kind::LayerNegative},
                                       {"Rot180Item", Kind::LayerRotate180}};
  for (const TFilterCase& c : cases) {
    const std::vector<TLayerState> before = LayerStates(Paper());
    Item(c.item)->trigger();
    EXPECT_EQ(LastCode(), Code(c.kind)) << c.item;
    const std::vector<TLayerState> after = LayerStates(Paper());
    EXPECT_EQ(after[0], before[0]) << c.item;
    EXPECT_NE(after[1].pixels, before[1].pixels) << c.item;
    EXPECT_TRUE(Layers().CanUndo(1)) << c.item;
  }
  ExpectReplayMatches();
}

// ---- Guards -------------------------------------------------------------------------------

TEST_F(LayerWindowTest, NothingIsRecordedWhileTheOwnStrokeIsOpen) {
  AddLayers(1);
  main->Brush().SetWIDTH(3);
  // A stroke in the document window, still held.
  QApplication::setActiveWindow(main.get());
  Mouse(QEvent::MouseButtonPress, Client(20, 40), Qt::LeftButton);
  for (int x = 21; x <= 40; ++x) Mouse(QEvent::MouseMove, Client(x, 40), Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(Stream().InStroke());
  const std::int32_t size = Stream().Stream().Size();

  mouse.Click(At(kEye, 0));
  mouse.Click(At(kMode, 0));
  mouse.Click(At(kPanel, 0));
  mouse.Drag(At(kWedge, 1), At(120, 1));
  OpenMenus();
  for (const char* name : {"MultiItem", "CopyItem", "UpsideDownItem"}) {
    EXPECT_FALSE(Item(name)->isEnabled()) << name;
    Item(name)->trigger();
  }
  EXPECT_EQ(Stream().Stream().Size(), size);

  Mouse(QEvent::MouseButtonRelease, Client(40, 40), Qt::LeftButton, Qt::NoButton);
  ASSERT_FALSE(Stream().InStroke());
  const std::vector<std::uint16_t> codes = Codes(Stream());
  EXPECT_EQ(codes.back(), Code(Kind::StrokePen));
  EXPECT_TRUE(Layers().LayerAt(0).Visible);
  EXPECT_EQ(Layers().LayerAt(1).Opacity, 255);
  ExpectReplayMatches();
}

// ---- What the window shows --------------------------------------------------------------

TEST_F(LayerWindowTest, CaptionStatusAndMenusFollowThePaperAndTheLanguage) {
  window->RefreshCaption();
  const QString memory = QString::number(Paper().MemoryUsage() / 1024);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("レイヤ/ 使用メモリ ") + memory + "KB");
  auto* status = window->findChild<QStatusBar*>("StatusBar1");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->currentMessage(), QString("Layer: %1[KB] / Undo: %2[KB]")
                                          .arg(Layers().PaperBytes() / 1024)
                                          .arg(Layers().PaperUndoBytes() / 1024));
  EXPECT_EQ(window->findChild<QMenu*>("FilterItem")->title(), QString::fromUtf8("フィルタ"));

  main->SetLanguage(TLanguage::English);
  EXPECT_EQ(window->windowTitle(), QString("Layer/ used memory ") + memory + "KB");
  EXPECT_EQ(window->findChild<QMenu*>("LayerItem")->title(), QString("Layer"));
  EXPECT_EQ(Item("MultiItem")->text(), QString("NewLayer (MultiplyMode/Default)"));
  EXPECT_EQ(Item("Rot180Item")->text(), QString("Rotate 180[deg] (Active layer)"));

  // Without a document the list is grey, its bar off, and the caption the window's name.
  main->CloseDrawWindow(drawWindow);
  QApplication::processEvents();
  drawWindow = nullptr;
  window->RefreshList();
  window->RefreshCaption();
  EXPECT_EQ(window->windowTitle(), QString("Layer Window"));
  EXPECT_TRUE(status->currentMessage().isEmpty());
  EXPECT_FALSE(mouse.bar->isEnabled());
  const QImage shown = mouse.list->grab().toImage();
  EXPECT_EQ(shown.pixelColor(40, 25), QColor(128, 128, 128));
  mouse.Click(QPoint(kEye, 25));
}

TEST_F(LayerWindowTest, RowsShowStateAtTheirPlaces) {
  AddLayers(3);
  mouse.Click(At(kEye, 0));
  mouse.Click(At(kMode, 1));
  window->RefreshList();
  const QImage shown = mouse.list->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto region = [&](int x, int layer, int w) {
    return shown.copy(x, mouse.RowY(Paper(), layer) - TLayerWindow::RowHeight / 2, w,
                      TLayerWindow::RowHeight);
  };
  // Rows 0 (hidden, multiply), 1 (shown, add), 2 (shown, multiply); 3 is active.
  EXPECT_NE(region(0, 0, 25), region(0, 2, 25));
  EXPECT_EQ(region(0, 1, 25), region(0, 2, 25));
  EXPECT_NE(region(25, 1, 25), region(25, 2, 25));
  EXPECT_EQ(region(25, 0, 25), region(25, 2, 25));
  // The panel's plain grey below the wedge; the active row tinted blue.
  const QColor plain = shown.pixelColor(170, mouse.RowY(Paper(), 1) + 20);
  const QColor active = shown.pixelColor(170, mouse.RowY(Paper(), 3) + 20);
  EXPECT_EQ(plain, QColor(216, 216, 216));
  EXPECT_LT(active.red(), plain.red());
  EXPECT_GT(active.blue(), active.red());
  // The opacity marker of a full layer sits at the right end of the wedge.
  EXPECT_EQ(shown.pixelColor(164, mouse.RowY(Paper(), 1) - 14), QColor(Qt::red));
}

// ---- A shared drawing ---------------------------------------------------------------------

// The layer window of one member of a shared drawing: it shows that member's copy.
class TMemberLayerWindow : public TLayerWindow {
 public:
  TMemberLayerWindow(TVTMain& main, TNetMember& member) : TLayerWindow(main, &main), member_(member) {}

 protected:
  TDrawDocument* ActiveDocument() const override { return member_.Document(); }

 private:
  TNetMember& member_;
};

class SharedLayerWindowTest : public test::TMainFixture {
 protected:
  void SetUp() override {
    TMainFixture::SetUp();
    THostParams params;
    params.Port = 9001;
    params.Password = "pw";
    params.Width = 96;
    params.Height = 64;
    params.MaxMembers = 2;
    params.LayersPerMember = 2;
    host = &world.Host(params);
    client = &world.Client(params.Port, "ONE", "pw");
    ASSERT_TRUE(world.RunUntil([&] { return world.Joined(); }));
    ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
    for (TNetMember* m : {host, client}) {
      auto w = std::make_unique<TMemberLayerWindow>(*main, *m);
      w->resize(TLayerWindow::DefaultWidth, 400);
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
      w->RefreshList();
      TListDriver d;
      d.list = w->findChild<QWidget*>("PaintBox1");
      d.bar = w->findChild<QScrollBar*>("ScrollBar1");
      windows.push_back(std::move(w));
      drivers.push_back(d);
    }
  }

  void TearDown() override {
    windows.clear();
    TMainFixture::TearDown();
  }

  TPaper& PaperOf(int member) { return world.Members[static_cast<std::size_t>(member)]->Document()->Paper; }
  TEventPacket& OwnStreamOf(int member) {
    return world.Members[static_cast<std::size_t>(member)]->Document()->OwnStream();
  }
  QPoint At(int member, int x, int layer) {
    return drivers[static_cast<std::size_t>(member)].At(PaperOf(member), x, layer);
  }
  TListDriver& Mouse(int member) { return drivers[static_cast<std::size_t>(member)]; }
  QAction* Item(int member, const char* name) {
    return windows[static_cast<std::size_t>(member)]->findChild<QAction*>(name);
  }
  void Fill(int member, int layer, int x, int y, int w, int h) {
    FillRect(*world.Members[static_cast<std::size_t>(member)]->Document(), layer, {x, y, w, h},
             0x3060A0u + static_cast<std::uint32_t>(layer) * 0x200000u);
  }
  // Both copies once every byte has gone round: the same layers and the same picture.
  void ExpectCopiesEqual(const char* after) {
    ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); })) << after;
    EXPECT_EQ(LayerStates(PaperOf(0)), LayerStates(PaperOf(1))) << after;
    PaperOf(0).RecompositeAll();
    PaperOf(1).RecompositeAll();
    EXPECT_EQ(test::Pixels(PaperOf(0).Composite), test::Pixels(PaperOf(1).Composite)) << after;
    EXPECT_EQ(world.Members[0]->Session.Exchange().Dropped(), 0) << after;
    EXPECT_EQ(world.Members[1]->Session.Exchange().Dropped(), 0) << after;
  }

  TMemoryNetwork network;
  TNetWorld world{[this] { return std::make_unique<TMemoryTransport>(network); },
                  [this] { network.Deliver(); }};
  TNetMember* host = nullptr;
  TNetMember* client = nullptr;
  std::vector<std::unique_ptr<TMemberLayerWindow>> windows;
  std::vector<TListDriver> drivers;
};

TEST_F(SharedLayerWindowTest, EveryLayerActionLeavesBothCopiesAlike) {
  // The host owns layers 0 and 1, the member ONE layers 2 and 3.
  ASSERT_EQ(PaperOf(0).LayerManager->TopIndex, 3);
  ASSERT_EQ(PaperOf(1).LayerManager->ActiveIndex, 2);
  Fill(0, 0, 5, 5, 40, 20);
  Fill(0, 1, 30, 20, 40, 30);
  Fill(1, 2, 10, 30, 50, 20);
  Fill(1, 3, 50, 10, 30, 40);
  ExpectCopiesEqual("painting");

  // On their own layers each member shows and hides, changes modes, selects and drags
  // the opacity; each record goes into the member's own stream.
  Mouse(0).Click(At(0, kEye, 1));
  EXPECT_EQ(Codes(OwnStreamOf(0)).back(), Code(Kind::LayerVisible));
  Mouse(1).Click(At(1, kMode, 3));
  EXPECT_EQ(Codes(OwnStreamOf(1)).back(), Code(Kind::LayerType));
  Mouse(0).Click(At(0, kPanel, 1));
  EXPECT_EQ(PaperOf(0).LayerManager->ActiveIndex, 1);
  Mouse(0).Drag(At(0, kWedge, 1), At(0, 141, 1));
  EXPECT_EQ(Codes(OwnStreamOf(0)).back(), Code(Kind::LayerOpacity));
  Mouse(1).Drag(At(1, kWedge, 2), At(1, 126, 2));
  ExpectCopiesEqual("own layers");
  EXPECT_EQ(PaperOf(1).LayerManager->LayerAt(1).Opacity, 127);
  EXPECT_EQ(PaperOf(0).LayerManager->LayerAt(2).Opacity, 51);
  // Selecting is this copy's own affair.
  EXPECT_EQ(PaperOf(1).LayerManager->ActiveIndex, 2);

  // The filters act on the own active layer on both copies.
  for (const char* item : {"UpsideDownItem", "MirrorItem", "NegaposiItem", "Rot180Item"}) {
    Item(0, item)->trigger();
    Item(1, item)->trigger();
  }
  ExpectCopiesEqual("filters");

  // Another member's row cannot be made active or reordered; the host may show, hide
  // and change the mode of any layer, as it does for every newcomer.
  const std::size_t hostRecords = Codes(OwnStreamOf(0)).size();
  const std::size_t clientRecords = Codes(OwnStreamOf(1)).size();
  Mouse(1).Click(At(1, kPanel, 0));
  EXPECT_EQ(PaperOf(1).LayerManager->ActiveIndex, 2);
  Mouse(1).Drag(At(1, kPanel, 2), At(1, kPanel, 0));
  Mouse(0).Click(At(0, kEye, 2));
  Mouse(0).Click(At(0, kMode, 3));
  EXPECT_EQ(Codes(OwnStreamOf(0)).size(), hostRecords + 2);
  // A member's change of a layer it does not own would be refused by the other copies:
  // it is not made on its own copy either. Showing one layer against all, and the layer
  // structure, would change every member's block.
  Mouse(1).Click(At(1, kEye, 0));
  Mouse(1).Click(At(1, kMode, 1));
  Mouse(0).Click(At(0, kEye, 0), Qt::ControlModifier);
  for (int member : {0, 1}) {
    windows[static_cast<std::size_t>(member)]->findChild<QMenu*>("LayerItem")->aboutToShow();
    windows[static_cast<std::size_t>(member)]->findChild<QMenu*>("EditItem")->aboutToShow();
    for (const char* item :
         {"MultiItem", "AddItem", "SubItem", "CopyItem", "DeleteItem", "CombineItem", "CombLowerItem"}) {
      EXPECT_FALSE(Item(member, item)->isEnabled()) << item;
      Item(member, item)->trigger();
    }
  }
  EXPECT_EQ(Codes(OwnStreamOf(0)).size(), hostRecords + 2);
  EXPECT_EQ(Codes(OwnStreamOf(1)).size(), clientRecords);
  ExpectCopiesEqual("other members' layers");
  EXPECT_FALSE(PaperOf(1).LayerManager->LayerAt(2).Visible);
  EXPECT_EQ(PaperOf(1).LayerManager->LayerAt(3).Mode, 2);

  // The member's list darkens the host's rows.
  windows[1]->RefreshList();
  const QImage shown = Mouse(1).list->grab().toImage();
  const QColor foreign = shown.pixelColor(170, Mouse(1).RowY(PaperOf(1), 1) + 20);
  const QColor own = shown.pixelColor(170, Mouse(1).RowY(PaperOf(1), 3) + 20);
  EXPECT_EQ(own, QColor(216, 216, 216));
  EXPECT_LT(foreign.red(), 150);
}

}  // namespace
}  // namespace vt
