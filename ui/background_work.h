#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vt {

// Runs `work` on a thread of its own while this thread's event loop keeps turning: the
// windows repaint, and after a moment a modal dialog with a busy bar and the label shows
// that the program is working. Input waits until the work has ended, so nothing the work
// reads is changed under it. `work` must not touch widgets. Returns when it has ended.
void RunInBackground(QWidget* parent, const QString& label, const std::function<void()>& work);

// How long work runs before its dialog shows.
inline constexpr int kBackgroundDialogDelayMs = 300;

}  // namespace vt
