#pragma once

#include <QString>

#include "brush/ms_clock.h"
#include "brush/settings_store.h"
#include "brush/stroke.h"
#include "brush/tool_mode.h"
#include "ui/draw_window_host.h"

class QKeyEvent;

namespace vt {

class TDrawWindow;
class TTexts;

// What a tool window (brush, colour, layer window) needs of the program: the texts, the
// settings store, the live brush, the active document window, message boxes, the key
// table, and the ways to tell the program that the paper or the brush changed. The main
// window implements it.
class TToolWindowHost {
 public:
  virtual ~TToolWindowHost() = default;

  virtual TTexts& Texts() = 0;
  virtual TSettingsStore& Settings() = 0;
  virtual TStroke& Brush() = 0;
  // The current tool and the tool box image.
  virtual TToolMode& Tools() = 0;
  // The program's millisecond clock (tests step it): button repeats, fades.
  virtual TMsClock& Clock() = 0;
  // The active document window, or null when there is none.
  virtual TDrawWindow* ActiveDrawWindow() const = 0;
  // Yes/No questions return true for Yes; other kinds return true.
  virtual bool Message(TMessageKind kind, const QString& text) = 0;
  // A key pressed in a tool window (and not taken by one of its text fields) goes to the
  // program's key table, as if pressed in the active document window.
  virtual void ToolWindowKey(QKeyEvent* event) = 0;
  // A tool window changed the active paper (layers, their modes, opacity, order) through
  // a recorded command, which recomposites and repaints the paper itself: the view is laid
  // out again and every tool window shows the new state.
  virtual void PaperChanged() = 0;
  // A tool window changed the live brush (kind, preset, parameters, colour): the other
  // tool windows show it.
  virtual void BrushChanged() = 0;
  // After a command of a tool window the main window takes the keyboard again.
  virtual void ActivateMain() = 0;
};

}  // namespace vt
