#pragma once

#include <cstdint>

#include <QImage>

#include "document/colour_square.h"
#include "document/ui_text.h"
#include "ui/tool_window.h"

class QMouseEvent;
class QPainter;

namespace vt {

class TToolWindowHost;

// The colour window: a hue strip, the saturation/brightness square of the chosen hue, a
// box showing the current colour and a palette of 16 stored colours. It sets the colour
// of the live brush; the pictures and the arithmetic come from the core (colour_square),
// the window paints them and turns clicks into calls.
class TColorWindow : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 202;
  static constexpr int ClientHeight = 129;

  TColorWindow(TToolWindowHost& host, QWidget* parent);
  ~TColorWindow() override;

  // Repaints the strip, the square, the current-colour box and the palette. The box
  // shows the colour the square position picks when `picker` is set, else `colour`.
  // Returns the picked colour.
  std::uint32_t ShowColour(bool picker, std::uint32_t colour);
  // Moves the hue row and the square position to where `colour` lies (nearest match).
  void LocateColour(std::uint32_t colour);
  // A colour came from elsewhere (the eyedropper, a replay): locate it and show it. The
  // brush is not touched.
  void TakeColour(std::uint32_t colour);
  // Shows the brush's colour and the active paper's colour behind it.
  void Refresh();

  const TSquarePlace& Place() const { return place_; }
  const TPalette& Palette() const { return palette_; }

  void SetTexts(TLanguage language);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Rebuilds the square's picture when the hue row changed.
  void EnsureSquare();
  void PaintSquare(QPainter& p);
  void PaintStrip(QPainter& p);
  void PaintPalette(QPainter& p);
  void PaintCurrent(QPainter& p);
  void PaintBox1MouseDown(QMouseEvent* event);
  void PaintBox1MouseMove(QMouseEvent* event);
  void PaintBox2MouseDown(QMouseEvent* event);
  void PaintBox2MouseMove(QMouseEvent* event);
  void PaintBox3MouseDown(QMouseEvent* event);
  void EndDrags();
  void SquareAt(QPointF pos);
  void HueAt(QPointF pos);
  // Makes `colour` the brush colour and tells the program, when it changed.
  void SetBrushColour(std::uint32_t colour);
  std::uint32_t PaperColour() const;
  // The default place: the right edge of the work area, above the brush window.
  QPoint DefaultPlace() const;

  // Kept for the destructor, which runs while the main window is being torn down.
  TSettingsStore& settings_;
  TSquarePlace place_;
  TPalette palette_{};
  std::uint32_t shown_ = 0;
  bool squareDrag_ = false;
  bool hueDrag_ = false;
  QImage strip_;
  QImage square_;
  std::int32_t squareHueRow_ = -1;
  QWidget* paintBox1_ = nullptr;
  QWidget* paintBox2_ = nullptr;
  QWidget* paintBox3_ = nullptr;
  QWidget* paintBox4_ = nullptr;
};

}  // namespace vt
