#pragma once

#include <cstdint>

#include <QCursor>
#include <QString>

#include "brush/ms_clock.h"
#include "brush/stroke.h"
#include "brush/tool_mode.h"
#include "document/pen_pipeline.h"
#include "document/ui_text.h"
#include "platform/qt_pressure_source.h"

namespace vt {

class TDrawWindow;

// The kinds of message box a window may show; tests answer them without a dialog.
enum class TMessageKind { Information, Warning, Error, Question };

// What a document window needs of the program around it: the live brush and the pen
// routines that draw with it, the tool state, the clock, the tablet, the key handler,
// cursors, message boxes and the language. The main window implements it.
class TDrawWindowHost {
 public:
  virtual ~TDrawWindowHost() = default;

  virtual TStroke& Brush() = 0;
  virtual TPenPipeline& Pen() = 0;
  virtual TToolMode& Tools() = 0;
  virtual TMsClock& Clock() = 0;
  // The pen, as the tablet events report it.
  virtual TQtPressureSource* Tablet() = 0;
  // Proximity events reach the application, not the window; tests call this directly.
  virtual void TabletProximity(bool near, QPointingDevice::PointerType type) = 0;
  // A mouse event that did not come from the pen.
  virtual void MouseInputSeen() = 0;
  // The main window (or one of its tool windows) is the active window.
  virtual bool MainActive() = 0;
  // A key the document window did not take for itself: the program's key table.
  virtual void HandleKey(TDrawWindow& from, int key, Qt::KeyboardModifiers modifiers) = 0;
  // The brush colour changed through the eyedropper.
  virtual void BrushColourPicked(std::uint32_t colour) = 0;
  // The brush width changed through the pen-width drag.
  virtual void BrushWidthChanged() = 0;
  // A stroke ended or the document changed in a way the program's update pass watches.
  virtual void DocumentActivity(TDrawWindow& from) = 0;
  // The window holds a new paper (made, opened, imported or recovered).
  virtual void PaperReplaced(TDrawWindow& from) = 0;
  // The window's view was repainted after a change of zoom, scroll, rotation or size.
  virtual void ViewChanged(TDrawWindow& from) = 0;
  virtual QCursor CursorFor(TToolCursor cursor) = 0;
  // Half the screen width in device pixels: the grey margin around the paper.
  virtual std::int32_t ScreenMargin() = 0;
  virtual TLanguage Language() const = 0;
  // Yes/No questions return true for Yes; other kinds return true.
  virtual bool Message(TMessageKind kind, const QString& text) = 0;
  // The window of a shared drawing is closing: the drawing ends with it.
  virtual void SharedWindowClosing(TDrawWindow& from) { (void)from; }
};

}  // namespace vt
