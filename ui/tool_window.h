#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "brush/settings_store.h"

namespace vt {

class TToolWindowHost;

// The frame every tool window shares: a Qt::Tool window of the main window (so it stays
// above it on X11 and on Wayland, which refuses always-on-top), its place read from the
// settings store at creation and written back when destroyed, a place off every screen
// pulled back onto the nearest one, and keys that no widget of the window took passed
// on to the program's key table.
class TToolWindow : public QWidget {
  Q_OBJECT

 public:
  // The names of the settings values that keep the window's place; the size names may
  // be null for a window of fixed size.
  struct TPlaceKeys {
    const char* x = nullptr;
    const char* y = nullptr;
    const char* width = nullptr;
    const char* height = nullptr;
  };

  TToolWindow(TToolWindowHost& host, const QString& objectName, TPlaceKeys keys, QWidget* parent);
  ~TToolWindow() override;

  // Puts the window at its default place (the one before any stored value), as "default
  // tool positions" of the Window menu does.
  void MoveToDefaultPlace();

  // The place nearest to rect that lies on a screen: the whole frame when it fits, else
  // at least its top-left part.
  static QPoint OnScreen(const QRect& rect);

 protected:
  // Called by the window once its size is known: places it at the default place, then
  // at the stored one when present.
  void RestorePlace(QPoint defaultPlace, QSize defaultSize = QSize());
  void keyPressEvent(QKeyEvent* event) override;

  TToolWindowHost& host_;

 private:
  void SavePlace();

  TSettingsStore& settings_;
  TPlaceKeys keys_;
  QPoint defaultPlace_;
  QSize defaultSize_;
};

}  // namespace vt
