#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QWidget>

#include "brush/key_state.h"
#include "document/display.h"
#include "document/draw_document.h"
#include "document/px_surface.h"
#include "document/replay_driver.h"
#include "document/view_painter.h"
#include "ui/draw_window_host.h"

class QPainter;
class QScrollBar;
class QTabletEvent;

namespace vt {

// A drawing surface that remembers the client rectangle it changed since the window last
// asked, so that only that part of the widget is repainted. A one-to-one blit (the view
// at 100 % and more, unrotated, shows the composite pixel for pixel) is not copied: the
// surface remembers which part of the source it shows where, and Paint draws that part
// straight from the source. Scaled blits and fills go into the surface's own pixels.
class TTrackedSurface : public TDrawSurface {
 public:
  void Reset(std::int32_t width, std::int32_t height);
  void Blit(const TPX& source, TIntRect from, TIntRect to) override;
  void FillRect(TIntRect r, std::uint32_t colour) override;
  // The changed rectangle (device pixels), emptied by the call.
  TIntRect TakeDirty();
  // Draws the logical rectangle of the widget.
  void Paint(QPainter& painter, const QRect& logical, qreal devicePixelRatio);
  bool Valid() const { return pixels_ != nullptr; }

 private:
  struct TLive {
    const TPX* source = nullptr;
    std::int32_t dx = 0, dy = 0;  // source position = surface position + (dx, dy)
    TIntRect to;                  // the surface part shown from the source
  };
  void Touch(TIntRect r);
  TIntRect Bounds() const;
  // Copies what the live view shows inside r into the pixels.
  void Materialize(TIntRect r);

  std::unique_ptr<TPxSurface> pixels_;
  TLive live_;
  TIntRect dirty_;
};

// The document window: one paper shown through its view, with two scroll bars. It turns
// pointer, tablet, wheel and key input into view changes, tool-state calls and drawing;
// every change of the picture goes through the core and is recorded in the document's
// event stream first. The paper paints into a client-sized image through the view
// painter; the widget repaints only the rectangle that changed.
class TDrawWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::uint32_t AltTapMs = 250;

  // A window shows its own new document, or one it is given (the paper of a shared
  // drawing, which the session keeps as well).
  explicit TDrawWindow(TDrawWindowHost& host, QWidget* parent = nullptr,
                       std::shared_ptr<TDrawDocument> document = nullptr);
  ~TDrawWindow() override;

  TDrawDocument& Document() { return document_; }
  TPaper& Paper() { return document_.Paper; }

  // Client size in device pixels, as the view sees it.
  TViewSize ClientSize() const;

  // Layout of the bars plus a full repaint of the view.
  void Refresh();
  // RecompositeAll, then Refresh (and the preview).
  void FullRedraw();
  // After a paper-wide change: optionally fit the window to the paper and centre the
  // bars on it, then FullRedraw.
  void FullRefresh(bool fitAndCentre);
  void RebuildCaption();
  // Fits the window to the paper (unless maximised) and puts the paper's top-left corner
  // 32 pixels inside the view. A paper whose composite and preview are already built
  // (decoded in the background) is shown as it is, without building them again.
  void PlaceForNewPaper(bool composited = false);
  // Sizes the window's client area to the view's FitWindow size.
  void FitToPaper();
  void CentreScrollBars();

  // Zoom about a paper point, or about the view centre.
  bool ZoomAbout(TZoomStep step, TPointI paperPoint, bool fitWindow);
  bool ZoomAtCentre(TZoomStep step, bool fitWindow);
  void Undo();
  // The eyedropper at the pointer's place: the current layer with Ctrl held, else the
  // composite.
  void PickColourUnderPointer();
  // Asks before closing unless told not to (the program asks once for all windows).
  void SetConfirmClose(bool confirm) { confirmClose_ = confirm; }

  // What the pen routines read and write of this window.
  TPenTarget PenTarget();
  void TakePenTarget(const TPenTarget& target);
  // The keys held in this window, as the tools and pen routines see them.
  TKeyState HeldKeys() const { return keys_; }

  // Puts the paper point at the view's centre: the rotation centre of a rotated view,
  // else the scroll positions (as far as the bars allow).
  void CentreViewOn(std::int32_t paperX, std::int32_t paperY);
  // Ends rotation, keeping the former rotation centre in the middle of the view.
  void LeaveRotation();
  // The view as a new paper has it: 100 %, unrotated, the window fitted to the paper.
  void ResetView();
  // Scroll bar positions (device pixels).
  TScrollPositions Positions() const { return positions_; }
  void SetPositions(TScrollPositions positions);

  // Replay of an event file. StartReplay takes the file's records as the document's
  // history at the scale and applies the first step (the new paper); false when the
  // records are refused. The update pass then applies steps through Replay() and shows
  // what they painted with ShowReplay().
  bool StartReplay(const std::vector<std::uint8_t>& bytes, float scale);
  TReplayDriver* Replay() { return replay_.get(); }
  // Repaints what the steps since the last call changed; with captionChanged the caption
  // shows the replay's progress, end or stop.
  void ShowReplay(bool captionChanged);

  QScrollBar* HorizontalBar() const { return bar1_; }
  QScrollBar* VerticalBar() const { return bar2_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void tabletEvent(QTabletEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Tab is the program's key for hiding the tool windows, not a focus move.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // Pointer input, shared by the mouse and the tablet. Positions are client pixels of
  // the view (device pixels), screen positions logical screen pixels.
  void PointerDown(Qt::MouseButton button, TPointI client, TPointI screen, Qt::KeyboardModifiers mods);
  void PointerMove(TPointI client, TPointI screen, Qt::KeyboardModifiers mods, bool buttonDown);
  void PointerUp(Qt::MouseButton button, TPointI client, TPointI screen);
  void FinishShape(const TShapeResult& shape);
  void FinishLayerMove(TPointI screen);
  void PickColour(TPointI paperPoint);
  void DragMove(TPointI screen);

  // Whether a mouse event is the mouse's own and may act (not made from the pen, pen not
  // near); it also tells the host that the mouse is in use.
  bool TakesMouse(const QMouseEvent& event);
  // What the pen routines check a sample against.
  TPenGate PenGate() const;

  void UpdateModifiers(Qt::KeyboardModifiers mods);
  void UpdateCursor();
  void ResizeSurface();
  void ApplyLayout();
  // Repaints the part of the widget the surface changed.
  void FlushDirty();
  TPointI ClientPoint(QPointF logical) const;
  // A global logical position in device pixels of the screen.
  TPointI ScreenPoint(QPointF logicalGlobal) const;
  TPointI PaperPoint(TPointI client) const;
  QRectF LogicalRect(TIntRect deviceRect) const;
  TEventPacket& Recorder() { return document_.OwnStream(); }
  TStroke& Engine() { return document_.StrokeEngines[static_cast<std::size_t>(document_.OwnSlot())]; }
  std::int32_t ActiveLayer() const;

  TDrawWindowHost& host_;
  std::shared_ptr<TDrawDocument> documentHolder_;
  TDrawDocument& document_;
  std::unique_ptr<TReplayDriver> replay_;
  TTrackedSurface surface_;
  TViewPainter painter_;
  QScrollBar* bar1_ = nullptr;
  QScrollBar* bar2_ = nullptr;
  TScrollPositions positions_;
  bool layingOut_ = false;
  bool confirmClose_ = true;

  TPointI down_;
  TPointI downScreen_;
  bool swallowNextPress_ = false;
  std::uint32_t altPressTime_ = 0;
  std::int32_t altKeyCount_ = 0;
  TKeyState keys_;
  bool tabletDown_ = false;
};

}  // namespace vt
