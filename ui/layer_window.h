#pragma once

#include <array>
#include <cstdint>

#include <QImage>
#include <QPoint>

#include "brush/event_kind.h"
#include "brush/event_packet.h"
#include "document/ui_text.h"
#include "ui/tool_window.h"

class QAction;
class QMenu;
class QMenuBar;
class QMouseEvent;
class QPainter;
class QScrollBar;
class QStatusBar;
class QTimer;

namespace vt {

class TDrawDocument;
class TLayerList;
class TToolWindowHost;

// The layer window: the layer stack of the active paper as rows of 175 x 50 pixels, top
// layer first, each with its visibility and mode buttons, its thumbnail and an opacity
// wedge. A click shows or hides a layer (Ctrl: the others inverted), cycles its mode or
// makes it active; dragging the active row reorders the stack, dragging its wedge sets
// its opacity; the menus add, copy, delete and merge layers and filter the active one.
//
// Every change is recorded first in the document's own member stream and then performed
// by the paper from the record, as a replay does, so that files, replays and the other
// copies of a shared drawing see the same change. In a shared drawing the window only
// records what every other copy will accept of this member, so no copy's picture drifts
// from the others: other members' rows are darkened and cannot be made active.
class TLayerWindow : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int RowWidth = 175;
  static constexpr int RowHeight = 50;
  static constexpr int DefaultWidth = 210;
  static constexpr int DefaultHeight = 169;
  static constexpr int MinimumHeight = 120;
  static constexpr int AutoScrollMs = 100;
  static constexpr int AutoScrollStep = 10;

  TLayerWindow(TToolWindowHost& host, QWidget* parent);
  ~TLayerWindow() override;

  // Redraws every row for the active document's paper, or clears the list without one.
  void RefreshList();
  // The caption (the paper's memory) and the status bar (layers and undo) in KB.
  void RefreshCaption();

 protected:
  // The document the window shows and changes: the active document window's.
  virtual TDrawDocument* ActiveDocument() const;

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class TLayerList;

  enum class TDrag { None, Reorder, Opacity };
  enum TItem {
    MultiItem,
    AddItem,
    SubItem,
    DeleteItem,
    CombineItem,
    CopyItem,
    CombLowerItem,
    UpsideDownItem,
    MirrorItem,
    NegaposiItem,
    Rot180Item,
    ItemCount
  };

  void CreateMenus();
  void SetTexts(TLanguage language);
  QString Text(const TUiText& text) const;

  // ---- The list ----
  void ClearList();
  // The layer whose row is at height y of the list, or -1.
  int HitTest(int y) const;
  int ScrollPosition() const;
  void UpdateScrollBar(int layerCount);
  void EnsureImages(qreal dpr);
  void DrawRow(QPainter& painter, TDrawDocument& doc, int layer, int top, int opacity);
  void DrawDraggedRow(QPainter& painter, TDrawDocument& doc);

  // ---- Pointer ----
  void ListMouseDown(QMouseEvent* event);
  void ListMouseMove(QMouseEvent* event);
  void ListMouseUp(QMouseEvent* event);
  void Timer1Timer();
  void EndDrag();
  static std::uint8_t OpacityAt(int x);

  // ---- Commands ----
  // A document whose layers may be changed now: a paper, no replay, no stroke open.
  TDrawDocument* EditableDocument() const;
  bool ItemEnabled(TItem item) const;
  void UpdateMenuItems();
  void RunItem(TItem item);
  // Whether every copy of the drawing performs this record of this member: always when
  // the paper is not shared.
  static bool PeersAccept(const TDrawDocument& doc, TEventKind kind, int layer);
  static bool OwnLayer(const TDrawDocument& doc, int layer);
  // Records the event in the own member stream and performs it.
  void Record(TDrawDocument& doc, TEventKind kind, const TEventArgs& args, bool paperWide = false);
  // The paper, the document view, the preview and this list show the change.
  void Repaint();

  QMenuBar* menuBar_ = nullptr;
  TLayerList* list_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QTimer* timer1_ = nullptr;
  std::array<QMenu*, 3> menus_{};
  std::array<QAction*, ItemCount> items_{};

  // The list as shown, the base of a row's panel and the row being dragged, all at the
  // screen's device pixel ratio.
  QImage listImage_;
  QImage panelImage_;
  QImage rowImage_;
  // Visible, hidden; modes 0 to 3.
  std::array<QImage, 2> visibilityIcons_;
  std::array<QImage, 4> modeIcons_;
  qreal imagesDpr_ = 0;

  TDrag drag_ = TDrag::None;
  // The document a drag began in; a drag ends without effect when another one is active.
  const TDrawDocument* dragDocument_ = nullptr;
  int dragSource_ = -1;
  // The opacity the wedge shows while it is dragged; the layer takes it, recorded, when
  // the button is released.
  int dragOpacity_ = 0;
  bool dragMoved_ = false;
  QPoint pointer_;
  bool refreshing_ = false;
};

}  // namespace vt
