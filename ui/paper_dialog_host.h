#pragma once

#include <cstdint>

#include "brush/settings_store.h"
#include "document/draw_document.h"
#include "document/ui_text.h"

namespace vt {

// What the paper dialogs need of the main window: the active document, a way to open a
// new paper, the refresh after a size change, the settings store and the language. The
// main window implements it; tests use a fake.
class TPaperDialogHost {
 public:
  virtual ~TPaperDialogHost() = default;

  // The active document window's document, or null when none is active.
  virtual TDrawDocument* ActiveDocument() = 0;
  // Opens a new document window with a paper of the size (already clamped to 1..5000),
  // named "NONAME", with PaperNew recorded in its slot-0 stream; placed, fitted and shown.
  virtual void OpenNewPaper(std::int32_t width, std::int32_t height) = 0;
  // After the active paper's size changed (resize or resolution): rebuilds the caption,
  // fits the window to the view and moves it to (0, 0) unless maximised, refreshes the
  // window, the layer window and the preview.
  virtual void PaperSizeChanged() = 0;
  virtual TSettingsStore& Settings() = 0;
  virtual TLanguage Language() const = 0;
};

}  // namespace vt
