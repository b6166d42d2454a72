/*
 * Exercises the brush window by sending mouse events to its paint box at fixed widget coordinates,
 * then checking the shared brush, the window caption, the settings store and the window's timers.
 * The window is built in SetUp on top of the main fixture and destroyed in TearDown before the
 * fixture, and a test can destroy and reopen it to act as a restart. Timed behaviour, fades and
 * held-button repeats, is driven by setting the fixture's clock and then firing a timer's timeout
 * directly, not by waiting. The fixture tracks which buttons are held, so every event carries the
 * button state a real mouse would report.
 */
#include "ui/pen_window2.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "brush/memory_settings_store.h"
#include "tests/ui/ui_fixture.h"

namespace vt {
namespace {

// Places in the brush window (widget pixels).
constexpr QPoint kPenTab{10, 10};
// Points inside the tabs and the save button, in paint box pixels.
constexpr QPoint kWatercolourTab{10, 40};
constexpr QPoint kBlurTab{10, 80};
constexpr QPoint kEraserTab{10, 110};
constexpr QPoint kSave{185, 5};
// Bars: MIN and WIDTH from x = 34, 100 wide; EFFECT, ENV, SPEED from x = 125, 70 wide.
// Their values start 10 pixels in.
constexpr int kMinBarY = 105, kWidthBarY = 120, kEffectBarY = 42, kEnvBarY = 55, kSpeedBarY = 68;
// The value starts of the two bar widths: 34 + 10 and 125 + 10.
constexpr int kLongBarValueX = 44, kShortBarValueX = 135;
constexpr QPoint kPreviewCentre{75, 58};

// Preset box i spans 24 pixels from 35 + 24 * i and is hit at its centre; i = 2 gives (95, 7), and
// the tests show it stores as preset number 3.
QPoint PresetBox(int i) { return {35 + 24 * i + 12, 7}; }

class PenWindow2Test : public test::TMainFixture {
 protected:
  void SetUp() override {
    test::TMainFixture::SetUp();
    // Each test starts with the window shown and exposed.
    Open();
  }

  void TearDown() override {
    // Resetting first destroys the window while main, its parent, still exists.
    pen.reset();
    test::TMainFixture::TearDown();
  }

  void Open() {
    pen = std::make_unique<TPenWindow2>(*main, main.get());
    pen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pen.get()));
  }

  TStroke& Brush() { return main->Brush(); }
  QWidget* Box() { return pen->findChild<QWidget*>("PaintBox1"); }
  QTimer* Timer(const char* name) { return pen->findChild<QTimer*>(name); }
  QString Caption() { return pen->windowTitle(); }

  void Send(QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons) {
    // The global position is mapped from the paint box, and sendEvent delivers synchronously, so
    // the handler has run when Send returns.
    QMouseEvent e(type, QPointF(pt), Box()->mapToGlobal(QPointF(pt)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Box(), &e);
  }
  void Press(QPoint pt, Qt::MouseButton button = Qt::LeftButton) {
    // Buttons accumulate, so a second press reports both held.
    held_ |= button;
    Send(QEvent::MouseButtonPress, pt, button, held_);
  }
  void Move(QPoint pt) { Send(QEvent::MouseMove, pt, Qt::NoButton, held_); }
  void Release(QPoint pt, Qt::MouseButton button = Qt::LeftButton) {
    // Only the released button is cleared; the others stay held.
    held_ &= ~Qt::MouseButtons(button);
    Send(QEvent::MouseButtonRelease, pt, button, held_);
  }
  void Click(QPoint pt) {
    Press(pt);
    Release(pt);
  }
  // What a double click delivers: press, release, then the second press as a double click.
  void DoubleClick(QPoint pt) {
    Click(pt);
    Send(QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton);
    // The double click and its release carry the left button alone, not held_.
    Send(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
  }
  // One timeout of a window timer, as its interval elapsing delivers it.
  void Tick(const char* timer) { ASSERT_TRUE(QMetaObject::invokeMethod(Timer(timer), "timeout")); }

  QImage Picture() {
    // Advancing by FadeMs first means the grab shows the finished picture, not a fade.
    clock.Advance(TPenWindow2::FadeMs);  // past any fade
    return Box()->grab().toImage();
  }

  void WritePreset(TBrushKind kind, int number, const char* name, double value) {
    // Writes one named value into the store under the preset key of that kind and number.
    settings.WriteFloat(TStroke::PresetKey(kind, number), name, value);
  }

  std::unique_ptr<TPenWindow2> pen;

 private:
  // A default-constructed flag set, so no button is held until Press.
  Qt::MouseButtons held_;
};

TEST_F(PenWindow2Test, ChosenPresetIsSavedAndFoundAgainAfterARestart) {
  Click(kWatercolourTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Watercolor);
  EXPECT_EQ(Caption(), QString("筆情報 : 『水彩風』"));
  Click(PresetBox(2));
  EXPECT_EQ(pen->Preset(), 2);
  EXPECT_EQ(Brush().WIDTH(), 16.0f);  // an empty preset gives the kind's defaults

  // Press and release at 30 pixels into the width bar's values set the width to 30.
  Press({kLongBarValueX + 30, kWidthBarY});
  Release({kLongBarValueX + 30, kWidthBarY});
  EXPECT_EQ(Brush().WIDTH(), 30.0f);
  EXPECT_EQ(Caption(), QString("筆情報 : 最大筆幅  30[pixel]"));
  Click({118 + 12, 26});  // ifSIZE off
  ASSERT_FALSE(Brush().ifSIZE());

  Press(kSave);
  // The button shows pressed (red over its light label) until the mouse is released.
  EXPECT_LT(qGreen(Picture().pixel(kSave)), 150);
  Release(kSave);
  EXPECT_GT(qGreen(Picture().pixel(kSave)), 200);
  EXPECT_EQ(Caption(), QString("筆情報 : 「設定を保存しました」"));
  // Box index 2 saved under preset number 3; number 1 got nothing.
  EXPECT_EQ(settings.ReadFloat(TStroke::PresetKey(TBrushKind::Watercolor, 3), "WIDTH", 0), 30.0);
  EXPECT_EQ(settings.ValueCount(TStroke::PresetKey(TBrushKind::Watercolor, 1)), 0u);

  pen->move(40, 50);
  pen.reset();
  // Destroying the window wrote its position to the store.
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "PenX", -1), 40);
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "PenY", -1), 50);
  // The brush becomes the pen's preset 1, so the reopened window does not start on the watercolour
  // brush.
  Brush().SetKind(TBrushKind::Pen);
  Brush().LoadPreset(settings, TBrushKind::Pen, 1);

  Open();
  EXPECT_EQ(pen->pos(), QPoint(40, 50));
  Click(kWatercolourTab);
  // After reopening, the watercolour tab starts at preset 0 again with the default width, and box
  // 2 loads what was saved.
  EXPECT_EQ(pen->Preset(), 0);
  EXPECT_EQ(Brush().WIDTH(), 16.0f);
  Click(PresetBox(2));
  EXPECT_EQ(Brush().WIDTH(), 30.0f);
  EXPECT_FALSE(Brush().ifSIZE());
  EXPECT_EQ(Brush().EFFECT(), 65.0f);
}

TEST_F(PenWindow2Test, StepPresetMovesWithinTheFivePresetsOfTheCurrentTab) {
  // Pen presets 1 to 5 hold widths 1 to 5, so the width shows which preset was loaded.
  for (int n = 1; n <= 5; ++n) WritePreset(TBrushKind::Pen, n, "WIDTH", n);
  QSignalSpy refreshes(main.get(), &TVTMain::ToolWindowsRefresh);
  pen->SelectKind(TBrushKind::Pen);
  EXPECT_EQ(Brush().WIDTH(), 1.0f);

  EXPECT_FALSE(pen->StepPreset(-1));  // E at the first preset
  EXPECT_EQ(pen->Preset(), 0);
  const int before = refreshes.count();
  // Each step forward loads the next preset and emits one refresh, four in all.
  for (int n = 2; n <= 5; ++n) {
    EXPECT_TRUE(pen->StepPreset(1));
    EXPECT_EQ(pen->Preset(), n - 1);
    EXPECT_EQ(Brush().WIDTH(), static_cast<float>(n));
  }
  EXPECT_EQ(refreshes.count(), before + 4);
  // The width is changed by hand so a refused step visibly leaves it alone.
  Brush().SetWIDTH(77);
  EXPECT_FALSE(pen->StepPreset(1));  // R at the last preset changes nothing
  EXPECT_EQ(pen->Preset(), 4);
  EXPECT_EQ(Brush().WIDTH(), 77.0f);
  EXPECT_EQ(refreshes.count(), before + 4);
  // Back one step, to preset 3, which holds width 4.
  EXPECT_TRUE(pen->StepPreset(-1));
  EXPECT_EQ(Brush().WIDTH(), 4.0f);

  // Each tab keeps its own preset.
  pen->SelectKind(TBrushKind::Eraser);
  EXPECT_EQ(pen->Preset(), 0);
  EXPECT_EQ(Brush().WIDTH(), 12.0f);
  pen->SelectKind(TBrushKind::Pen);
  EXPECT_EQ(pen->Preset(), 3);
  EXPECT_EQ(Brush().WIDTH(), 4.0f);
  EXPECT_EQ(Caption(), QString("筆情報 : 『鉛筆/ペン』"));
}

TEST_F(PenWindow2Test, DraggingASliderMapsThePointerToTheParameter) {
  struct Case {
    int barY;
    int x;
    std::function<float(const TStroke&)> param;
    float expected;
  };
  const auto width = [](const TStroke& b) { return b.WIDTH(); };
  const auto min = [](const TStroke& b) { return b.MIN(); };
  // Width: 20 and 40 pixels in give 20 and 40, 60 and 80 give 120 and 200, and the ends clamp to
  // 0.1 and 200. MIN is 1.25 per pixel: 1 pixel gives 1.25, 40 gives 50.
  const Case cases[] = {
      {kWidthBarY, kLongBarValueX + 80, width, 200.0f},  // right end
      {kWidthBarY, kLongBarValueX + 40, width, 40.0f},   // middle
      {kWidthBarY, kLongBarValueX + 20, width, 20.0f},
      {kWidthBarY, kLongBarValueX + 60, width, 120.0f},
      {kWidthBarY, 199, width, 200.0f},  // past the end holds the end
      {kWidthBarY, 0, width, 0.1f},
      {kMinBarY, kLongBarValueX + 40, min, 50.0f},
      {kMinBarY, kLongBarValueX + 80, min, 100.0f},
      {kMinBarY, kLongBarValueX + 1, min, 1.25f},
  };
  pen->SelectKind(TBrushKind::Pen);
  for (const Case& c : cases) {
    // Each drag begins on the bar's value start, then moves to x and releases there.
    Press({kLongBarValueX + 10, c.barY});
    Move({c.x, c.barY});
    Release({c.x, c.barY});
    EXPECT_FLOAT_EQ(c.param(Brush()), c.expected) << c.barY << " at x " << c.x;
  }
  EXPECT_EQ(Caption(), QString("筆情報 : 最小サイズ 1.25[%]"));

  // After the release the pointer moves over the bar without changing it.
  Move({kLongBarValueX + 40, kMinBarY});
  EXPECT_FLOAT_EQ(Brush().MIN(), 1.25f);
}

TEST_F(PenWindow2Test, StepButtonsStepOnceAndRepeatAfterHalfASecond) {
  struct Case {
    TBrushKind kind;
    QPoint button;
    TBrushParam param;
    float start;
    float afterClick;
    float perRepeat;
    const char* caption;
  };
  // The first case traced: the press adds 0.1 to 75 for 75.1, and each repeat adds 0.2, so after
  // two repeats the caption shows 75.5.
  const Case cases[] = {
      {TBrushKind::Pen, {34 + 95, kMinBarY}, TBrushParam::MIN, 75.0f, 75.1f, 0.2f, "最小サイズ 75.5[%]"},
      {TBrushKind::Pen, {34 + 3, kWidthBarY}, TBrushParam::WIDTH, 1.5f, 1.4f, -0.1f, "最大筆幅  1.2[pixel]"},
      {TBrushKind::Watercolor,
       {125 + 67, kEffectBarY},
       TBrushParam::EFFECT,
       65.0f,
       65.5f,
       1.0f,
       "効果 67.5[%]"},
      {TBrushKind::Watercolor,
       {125 + 2, kEnvBarY},
       TBrushParam::ENV,
       40.0f,
       39.5f,
       -1.0f,
       "環境影響 37.5[%]"},
      {TBrushKind::Watercolor,
       {125 + 67, kSpeedBarY + 2},
       TBrushParam::SPEED,
       30.0f,
       30.5f,
       1.0f,
       "浸透速度 32.5[%]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    pen->SelectKind(c.kind);
    ASSERT_FLOAT_EQ(Brush().Value(c.param), c.start);
    // The repeat times below are measured from the press.
    const std::uint32_t pressed = clock.NowMs();
    Press(c.button);
    EXPECT_FLOAT_EQ(Brush().Value(c.param), c.afterClick);
    ASSERT_TRUE(Timer("IncTimer")->isActive());
    EXPECT_EQ(Timer("IncTimer")->interval(), 150);
    // Ticks at 150, 300 and 450 ms change nothing; repeating starts only after half a second.
    for (const std::uint32_t t : {150u, 300u, 450u}) {
      clock.Set(pressed + t);
      Tick("IncTimer");
      EXPECT_FLOAT_EQ(Brush().Value(c.param), c.afterClick) << t;
    }
    clock.Set(pressed + 600);
    Tick("IncTimer");
    EXPECT_NEAR(Brush().Value(c.param), c.afterClick + c.perRepeat, 1e-4);
    clock.Set(pressed + 750);
    Tick("IncTimer");
    EXPECT_NEAR(Brush().Value(c.param), c.afterClick + 2 * c.perRepeat, 1e-4);
    EXPECT_EQ(Caption(), QString("筆情報 : ") + QString::fromUtf8(c.caption));
    // The release stops the timer, and a timeout delivered after it changes nothing.
    Release(c.button);
    EXPECT_FALSE(Timer("IncTimer")->isActive());
    clock.Advance(1000);
    Tick("IncTimer");  // a timeout already queued at the release
    EXPECT_NEAR(Brush().Value(c.param), c.afterClick + 2 * c.perRepeat, 1e-4);
  }

  // The adders clamp: a step past 100 % stops at 100.
  pen->SelectKind(TBrushKind::Watercolor);
  // 99.8 plus the 0.5 step would pass 100, so it stops at 100.
  Brush().SetEFFECT(99.8f);
  Click({125 + 67, kEffectBarY});
  EXPECT_EQ(Brush().EFFECT(), 100.0f);
}

TEST_F(PenWindow2Test, ControlsActOnlyOnTheParametersTheKindUses) {
  struct Control {
    QPoint at;
    TBrushParam param;
  };
  const Control controls[] = {
      {{118 + 12, 26}, TBrushParam::ifSIZE},
      {{145 + 12, 26}, TBrushParam::ifTRANSPARENCY},
      {{172 + 12, 26}, TBrushParam::ifEDGE},
      {{kLongBarValueX + 70, kMinBarY}, TBrushParam::MIN},
      {{kLongBarValueX + 70, kWidthBarY}, TBrushParam::WIDTH},
      {{kShortBarValueX + 45, kEffectBarY}, TBrushParam::EFFECT},
      {{kShortBarValueX + 45, kEnvBarY + 1}, TBrushParam::ENV},
      {{kShortBarValueX + 45, kSpeedBarY + 2}, TBrushParam::SPEED},
      {{170, 90}, TBrushParam::GAMMA},
  };
  // Compares the one field named by p, so each parameter can be checked on its own.
  const auto differs = [](const TBrushParams& a, const TBrushParams& b, TBrushParam p) {
    switch (p) {
      case TBrushParam::MIN:
        return a.MIN != b.MIN;
      case TBrushParam::WIDTH:
        return a.WIDTH != b.WIDTH;
      case TBrushParam::GAMMA:
        return a.GAMMA != b.GAMMA;
      case TBrushParam::EFFECT:
        return a.EFFECT != b.EFFECT;
      case TBrushParam::ENV:
        return a.ENV != b.ENV;
      case TBrushParam::SPEED:
        return a.SPEED != b.SPEED;
      case TBrushParam::ifSIZE:
        return a.ifSIZE != b.ifSIZE;
      case TBrushParam::ifTRANSPARENCY:
        return a.ifTRANSPARENCY != b.ifTRANSPARENCY;
      case TBrushParam::ifEDGE:
        return a.ifEDGE != b.ifEDGE;
    }
    return false;
  };
  const TBrushParam all[] = {
      TBrushParam::MIN,   TBrushParam::WIDTH, TBrushParam::GAMMA,  TBrushParam::EFFECT,
      TBrushParam::ENV,   TBrushParam::SPEED, TBrushParam::ifSIZE, TBrushParam::ifTRANSPARENCY,
      TBrushParam::ifEDGE};
  // SelectKind on the blur tab can give the other blur; a double click on the tab switches to the
  // one asked for.
  const auto select = [this](TBrushKind kind) {
    pen->SelectKind(kind);
    if (Brush().Kind() != kind) DoubleClick(kBlurTab);  // the other blur
    ASSERT_EQ(Brush().Kind(), kind);
  };
  for (const TBrushKind kind :
       {TBrushKind::Pen, TBrushKind::Watercolor, TBrushKind::Blur, TBrushKind::Eraser, TBrushKind::NewBlur}) {
    for (const Control& c : controls) {
      // Reselected before each control, so every click starts from the intended kind.
      select(kind);
      const TBrushParams before = Brush().Params();
      Click(c.at);
      const TBrushParams after = Brush().Params();
      for (const TBrushParam p : all) {
        // A control may change only its own parameter, and only when TStroke::Uses says the kind
        // uses it.
        const bool expected = p == c.param && TStroke::Uses(kind, p);
        EXPECT_EQ(differs(before, after, p), expected)
            << "kind " << static_cast<int>(kind) << ", control " << static_cast<int>(c.param) << ", param "
            << static_cast<int>(p);
      }
    }
  }
}

TEST_F(PenWindow2Test, SwitchesToggleAndNameTheirStateInTheCaption) {
  struct Case {
    TBrushKind kind;
    int x;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {TBrushKind::Pen, 118, "筆圧サイズOFF", "筆圧サイズON"},
      {TBrushKind::Pen, 145, "筆圧透明度OFF", "筆圧透明度ON"},
      {TBrushKind::Watercolor, 172, "縁を滑らかにする", "縁を滑らかにしない"},
  };
  // The program shows the brush again, with its kind in the caption, whenever it changes.
  QObject::connect(main.get(), &TVTMain::ToolWindowsRefresh, pen.get(), [this] { pen->Show(true); });
  for (const Case& c : cases) {
    pen->SelectKind(c.kind);
    // Each switch is clicked twice; the caption names the state after each click.
    Click({c.x + 12, 26});
    EXPECT_EQ(Caption(), QString("筆情報 : ") + QString::fromUtf8(c.first));
    Click({c.x + 12, 26});
    EXPECT_EQ(Caption(), QString("筆情報 : ") + QString::fromUtf8(c.second));
  }

  // A change from elsewhere names the kind again.
  main->BrushChanged();
  EXPECT_EQ(Caption(), QString("筆情報 : 『水彩風』"));

  // Switching language rewrites the caption at once, in English.
  main->SetLanguage(TLanguage::English);
  EXPECT_EQ(Caption(), QString("BrushInfo : \"Watercolor\""));
  Click({172 + 12, 26});
  EXPECT_EQ(Caption(), QString("BrushInfo : EnableEdgeSmooth"));
  Click({172 + 12, 26});
  EXPECT_EQ(Caption(), QString("BrushInfo : DisableEdgeSmooth"));
  Click(kSave);
  EXPECT_EQ(Caption(), QString("BrushInfo : \"Saved Setting\""));
  main->SetLanguage(TLanguage::Japanese);
  EXPECT_EQ(Caption(), QString("筆情報 : 『水彩風』"));
}

TEST_F(PenWindow2Test, CurveDragSetsTheCorrectionExponent) {
  const struct {
    int x;
    float gamma;
  } cases[] = {{137, 0.01f}, {148, 0.5f}, {159, 1.0f}, {170, 3.5f}, {181, 6.0f}, {199, 6.0f}, {20, 0.01f}};
  pen->SelectKind(TBrushKind::Eraser);
  // The press alone sets the exponent to 0.5, before any move.
  Press({148, 100});
  EXPECT_FLOAT_EQ(Brush().GAMMA(), 0.5f);
  EXPECT_EQ(Caption(), QString("筆情報 : 筆圧補正 0.5"));
  for (const auto& c : cases) {
    // Moves while held keep mapping, and past either end clamp to 0.01 and 6.0.
    Move({c.x, 110});
    EXPECT_FLOAT_EQ(Brush().GAMMA(), c.gamma) << c.x;
  }
  // The release at x = 20 leaves the caption with the last value, 0.01.
  Release({20, 110});
  EXPECT_EQ(Caption(), QString("筆情報 : 筆圧補正 0.01"));
}

TEST_F(PenWindow2Test, BlurTabGivesTheNewBlurUntilDoubleClicked) {
  Click(kBlurTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::NewBlur);
  EXPECT_EQ(Caption(), QString("筆情報 : 『新ぼかし』"));

  // The double click switches to the former blur and loads its defaults.
  DoubleClick(kBlurTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Blur);
  EXPECT_EQ(Caption(), QString("筆情報 : 『旧ぼかし』"));
  EXPECT_EQ(Brush().EFFECT(), 5.0f);  // the former blur's defaults

  // The choice stays with the tab, for clicks and for the kind keys alike.
  Click(kPenTab);
  Click(kBlurTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Blur);
  pen->SelectKind(TBrushKind::Pen);
  pen->SelectKind(TBrushKind::NewBlur);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Blur);

  // A double click elsewhere does not touch it; another one on the tab turns it back.
  DoubleClick(kEraserTab);
  Click(kBlurTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Blur);
  DoubleClick(kBlurTab);
  EXPECT_EQ(Brush().Kind(), TBrushKind::NewBlur);
}

TEST_F(PenWindow2Test, TabClickDuringADragEndsNothing) {
  pen->SelectKind(TBrushKind::Pen);
  // The press on the value start sets width 10.
  Press({kLongBarValueX + 10, kWidthBarY});
  EXPECT_EQ(Brush().WIDTH(), 10.0f);
  // The other button goes down on the eraser tab while the left one still drags.
  Press(kEraserTab, Qt::RightButton);
  EXPECT_EQ(Brush().Kind(), TBrushKind::Eraser);
  EXPECT_EQ(Brush().WIDTH(), 12.0f);
  Move({kLongBarValueX + 30, kWidthBarY});
  EXPECT_EQ(Brush().WIDTH(), 30.0f);
  // Any button coming up ends every drag.
  Release(kEraserTab, Qt::RightButton);
  Move({kLongBarValueX + 35, kWidthBarY});
  EXPECT_EQ(Brush().WIDTH(), 30.0f);
  Release({kLongBarValueX + 35, kWidthBarY});
}

TEST_F(PenWindow2Test, MouseIsIgnoredWhileTheActiveDocumentReplays) {
  TDrawWindow* w = OpenPaper(64, 48);
  ASSERT_NE(w, nullptr);
  pen->SelectKind(TBrushKind::Pen);
  const TBrushParams before = Brush().Params();
  // While the document replays, each click below, on tab, bar, switch and save, is ignored.
  w->Document().Playing = true;
  Click(kEraserTab);
  Click({kLongBarValueX + 70, kWidthBarY});
  Click({118 + 12, 26});
  Click(kSave);
  w->Document().Playing = false;
  EXPECT_EQ(Brush().Kind(), TBrushKind::Pen);
  EXPECT_EQ(Brush().WIDTH(), before.WIDTH);
  EXPECT_EQ(Brush().ifSIZE(), before.ifSIZE);
  EXPECT_EQ(settings.ValueCount(TStroke::PresetKey(TBrushKind::Pen, 1)), 0u);
}

TEST_F(PenWindow2Test, SizePreviewShowsWidthAndMinimumAtTheViewScale) {
  pen->SelectKind(TBrushKind::Pen);
  Brush().SetWIDTH(20);
  Brush().SetMIN(50);
  // Width 20 and minimum 50 % give discs of diameter 20 and 10.
  pen->Show(false);
  const auto at = [](const QImage& img, int dx) {
    return img.pixel(kPreviewCentre + QPoint(dx, 0)) & 0xFFFFFFu;
  };
  constexpr QRgb black = 0x000000, grey = 0x808080, background = 0xE0E0E0;

  QImage img = Picture();  // no document: scale 1, discs of diameter 20 and 10
  EXPECT_EQ(at(img, 0), black);
  EXPECT_EQ(at(img, 7), grey);
  EXPECT_EQ(at(img, -12), background);

  TDrawWindow* w = OpenPaper(64, 48);
  ASSERT_NE(w, nullptr);
  // At 200 % the discs double to diameters 40 and 20, so 7 pixels out is black, 12 is grey and 24
  // is background.
  w->Paper().Display.Zoom = 2;  // 200 %
  img = Picture();
  EXPECT_EQ(at(img, 7), black);
  EXPECT_EQ(at(img, -12), grey);
  EXPECT_EQ(at(img, 24), background);

  // The eraser draws only the width disc, so the centre is grey.
  pen->SelectKind(TBrushKind::Eraser);  // no minimum disc
  Brush().SetWIDTH(20);
  img = Picture();
  EXPECT_EQ(at(img, 0), grey);
}

TEST_F(PenWindow2Test, HoverHintsExplainTheWatercolourAndBlurSliders) {
  const struct {
    bool formerBlur;
    TBrushKind kind;
    QPoint at;
    const TUiText* hint;
  } cases[] = {
      {false, TBrushKind::Watercolor, {kShortBarValueX + 5, kEffectBarY}, &txt::PenEffectHint},
      {false, TBrushKind::Watercolor, {kShortBarValueX + 5, kEnvBarY}, &txt::PenEnvHint},
      {false, TBrushKind::Watercolor, {kShortBarValueX + 5, kSpeedBarY + 2}, &txt::PenSpeedHint},
      {false, TBrushKind::Watercolor, {70, 60}, nullptr},
      {false, TBrushKind::Pen, {kShortBarValueX + 5, kEffectBarY}, nullptr},
      {true, TBrushKind::Blur, {kShortBarValueX + 5, kEffectBarY}, &txt::PenBlurEffectHint},
  };
  main->SetLanguage(TLanguage::English);  // the hints stay Japanese
  for (const auto& c : cases) {
    pen->SelectKind(c.kind);
    // The former blur is reached only by a double click on the blur tab.
    if (c.formerBlur) DoubleClick(kBlurTab);
    ASSERT_EQ(Brush().Kind(), c.kind);
    Move(c.at);
    // Away from the bars, and on the pen's bar, no hint is shown.
    EXPECT_EQ(Box()->toolTip(), c.hint ? QString::fromUtf8(c.hint->ja) : QString());
  }
}

TEST_F(PenWindow2Test, TimersRunOnlyWhileAFadeOrARepeatNeedsThem) {
  EXPECT_FALSE(Timer("IncTimer")->isActive());
  EXPECT_FALSE(Timer("AlphaTimer")->isActive());
  Box()->grab();  // a picture to fade from
  // The kind change starts a fade, ticking every 50 ms.
  pen->SelectKind(TBrushKind::Watercolor);
  ASSERT_TRUE(Timer("AlphaTimer")->isActive());
  EXPECT_EQ(Timer("AlphaTimer")->interval(), 50);
  const QImage fading = Box()->grab().toImage();
  // At 150 ms the fade still runs; 50 ms later it ends and its timer stops.
  clock.Advance(150);
  Tick("AlphaTimer");
  EXPECT_TRUE(Timer("AlphaTimer")->isActive());
  clock.Advance(50);
  Tick("AlphaTimer");
  EXPECT_FALSE(Timer("AlphaTimer")->isActive());
  // Half way the tabs still show the pen tab's frame; at the end only the new one.
  EXPECT_NE(fading.pixel(0, 0), Box()->grab().toImage().pixel(0, 0));
}

}  // namespace
}  // namespace vt
