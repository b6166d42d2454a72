#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>

#include "document/ui_text.h"
#include "ui/tool_window.h"

namespace vt {

class TDrawWindow;
class TToolWindowHost;

// The whole active paper scaled down to fit the window, with a red frame round the part
// the document window shows; a press or drag in it moves the view there. The scaled
// picture is the paper's own preview copy, which every change of the paper keeps
// current; the window chooses its size and draws the frame.
class TPreviewWindow : public TToolWindow {
  Q_OBJECT

 public:
  static constexpr int DefaultWidth = 200;
  static constexpr int DefaultHeight = 200;

  TPreviewWindow(TToolWindowHost& host, QWidget* parent);

  // Refreshes the preview and its frame for the active document (rebuilds the scaled
  // picture when the document, the paper size or the window size changed).
  void ShowPreview();
  // With no document: the client area in the window's background colour.
  void ClearPreview();
  void SetTexts(TLanguage language);

  // The shown picture with its frame, for tests.
  const QImage& Shown() const { return shown_; }
  QWidget* PaintBox() const { return paintBox_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild(TDrawWindow& window);
  void DrawFrame(TDrawWindow& window);
  // Moves the view of the active document so the preview point p is at its centre.
  void TrackDrag(QPoint p);

  QWidget* paintBox_ = nullptr;
  QImage shown_;
  QPointer<TDrawWindow> builtFor_;
  QSize builtPaper_;
  bool rebuild_ = true;
  bool dragging_ = false;
  QPoint lastDrag_;
};

}  // namespace vt
