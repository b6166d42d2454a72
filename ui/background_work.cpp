/*
 * Runs the work on a worker thread while a local event loop turns, checking a shared done flag
 * every 10 ms. The busy dialog appears only if the single-shot timer fires before the flag is set.
 */
#include "ui/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "ui/wait_cursor.h"

namespace vt {

void RunInBackground(QWidget* parent, const QString& label, const std::function<void()>& work) {
  TWaitCursor busy;
  QProgressDialog dialog(label, QString(), 0, 0, parent);
  dialog.setObjectName(QStringLiteral("ProgressDialog"));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setCancelButton(nullptr);
  dialog.setMinimumDuration(0);
  dialog.hide();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  QTimer show;
  show.setSingleShot(true);
  QObject::connect(&show, &QTimer::timeout, &dialog, [&] { dialog.show(); });
  poll.start();
  show.start(kBackgroundDialogDelayMs);
  // The loop is skipped when the work has already ended. Either way, join waits for the thread, so
  // the locals it captured by reference outlive it.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
}

}  // namespace vt
