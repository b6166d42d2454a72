#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include "brush/stroke.h"
#include "document/ui_text.h"
#include "ui/tool_window.h"

class QMouseEvent;
class QPainter;
class QTimer;

namespace vt {

class TToolWindowHost;

// The brush window: one custom-painted 200 x 128 box that shows and edits the live
// brush. Four kind tabs down the left edge, five presets per tab along the top, a save
// button, a size preview, the pressure curve, five sliders with step buttons at their
// ends and three switches. Parameters the current kind does not use are drawn faded and
// ignore the mouse. Every change goes through the brush's setters and adders and is
// announced with host.BrushChanged().
class TPenWindow2 : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 200;
  static constexpr int ClientHeight = 128;
  static constexpr int TabCount = 4;
  static constexpr int PresetCount = 5;
  static constexpr int RepeatIntervalMs = 150;
  static constexpr std::uint32_t RepeatDelayMs = 500;
  static constexpr int FadeIntervalMs = 50;
  static constexpr std::uint32_t FadeMs = 200;
  // Sizes of the window's bitmaps; they fix the layout.
  static constexpr int TabSize = 32;
  static constexpr int PresetBoxWidth = 24;
  static constexpr int PresetBoxHeight = 13;
  static constexpr int SaveSize = 19;
  static constexpr int PanelSize = 84;
  static constexpr int SwitchWidth = 25;
  static constexpr int SwitchHeight = 13;
  static constexpr int LongBarWidth = 100;
  static constexpr int ShortBarWidth = 70;
  static constexpr int BarHeight = 13;

  // A switch: an "on" and an "off" image of one size at a place.
  struct TOnOffClickImage {
    QImage on;
    QImage off;
    QPoint pos;
    void Draw(QPainter& p, bool isOn) const;
    // The off image at alpha 96.
    void DrawDisabled(QPainter& p) const;
    bool Hit(QPoint pt) const;
  };

  // A slider: a bar with a step button zone of Margin pixels at each end; the values
  // 0..Usable() lie between the zones.
  struct TMyBarImage {
    static constexpr int Margin = 10;
    static constexpr int ThumbOffset = 2;
    QImage bar;
    QImage thumb;
    QPoint pos;
    int Width() const;
    int Height() const;
    int Usable() const { return Width() - 2 * Margin; }
    // The value v filled in colour at alpha from the left zone's end, the thumb centred
    // on it, the bar image over both.
    void Draw(QPainter& p, int v, int alpha, QColor colour) const;
    void DrawDisabled(QPainter& p) const;
    bool Hit(QPoint pt) const;
    bool HitLeft(QPoint pt) const;
    bool HitRight(QPoint pt) const;
    // The value under a pointer x, when it lies between the zones.
    std::optional<int> ValueAt(int px) const;
  };

  // The window's own bitmaps for one device pixel ratio. Tab icon 4 is the new blur's;
  // the blur tab shows icon 2 when set to the former blur.
  struct TBitmaps {
    QImage background;
    std::array<QImage, TabCount + 1> tabIcons;
    QImage panel;
    QImage checked;
    QImage checked2;
    QImage save;
    QImage longBar;
    QImage shortBar;
    QImage thumb;
    QImage switchOn;
    QImage switchOff;
    static TBitmaps Make(qreal dpr);
  };

  TPenWindow2(TToolWindowHost& host, QWidget* parent);

  // Redraws from host.Brush(); with caption the window caption names the brush kind.
  void Show(bool withCaption);
  // Shows another brush's settings (a replayed stroke's) until the next Show while the
  // active document is not replaying; the program's brush is not touched.
  void ShowStroke(const TStroke& stroke);
  // Selects the tab of a kind and loads its selected preset, as the kind keys and the
  // pen's eraser end want it. Both blur kinds go through the blur tab, whose double-click
  // choice decides between the former and the new blur.
  void SelectKind(TBrushKind kind);
  // Moves the current tab's preset by delta and loads it; stops at the first and the
  // last preset and returns whether it moved.
  bool StepPreset(int delta);
  // The selected preset (0..4) of the current tab.
  int Preset() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The sliders in hit-test order, and the drag slot of the curve after them.
  enum TSlider { SliderMIN, SliderWIDTH, SliderEFFECT, SliderENV, SliderSPEED, SliderCount };
  static constexpr int CurveDrag = SliderCount;
  enum TSwitch { SwitchSIZE, SwitchTRANSPARENCY, SwitchEDGE, SwitchCount };

  void SetTexts(TLanguage language);
  void SetCaption(const TUiText& text);
  void SetCaption(const QString& suffix);
  void KindCaption();
  int CurrentTab() const;
  void SelectTab(int tab);

  void PaintBox1MouseDown(QPoint pt);
  void PaintBox1MouseMove(QPoint pt);
  void PaintBox1MouseUp();
  void PaintBox1DblClick(QPoint pt);
  void IncTimerTimer();
  void AlphaTimerTimer();

  bool Playing() const;
  // The brush the window shows: a replayed one, else the program's.
  const TStroke& Shown() const;
  void StepSlider(TSlider slider, int direction, bool repeat);
  bool DragSlider(TSlider slider, int px);
  bool DragCurve(int px);
  void SliderCaption(TSlider slider);
  void BrushEdited();

  // Picture.
  void MakeImages(qreal dpr);
  void Compose();
  void DrawSizePreview(QPainter& p);
  void DrawCurve(QPainter& p);
  int SliderValue(TSlider slider) const;
  void PaintFrame();

  QWidget* paintBox_ = nullptr;
  QTimer* incTimer_ = nullptr;
  QTimer* alphaTimer_ = nullptr;
  TLanguage language_ = TLanguage::Japanese;

  std::array<int, TabCount> presets_{};
  bool formerBlur_ = false;
  std::array<bool, SliderCount + 1> drags_{};
  int repeatSlider_ = -1;
  int repeatDirection_ = 0;
  std::uint32_t repeatStart_ = 0;
  bool savePressed_ = false;
  bool announcing_ = false;
  bool fading_ = false;
  std::uint32_t fadeStart_ = 0;
  float lastGamma_ = -1.0f;

  qreal imagesDpr_ = 0;
  TBitmaps bitmaps_;
  QImage curve_;
  std::array<TMyBarImage, SliderCount> bars_;
  std::array<TOnOffClickImage, SwitchCount> switches_;
  // What the box shows, and the picture a tab change fades from.
  QImage buffer_;
  QImage fadeFrom_;
  // A replayed stroke's brush while the window shows it.
  std::unique_ptr<TStroke> replayed_;
};

}  // namespace vt
