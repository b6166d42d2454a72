#pragma once

// The program as the window benchmarks run it: no modal dialog may ever wait for an
// answer, and the screen is fixed so the view's margin does not depend on the machine.
#include <QCoreApplication>
#include <QEvent>
#include <QSize>

#include <memory>

#include "ui/main_window.h"

namespace vt::bench {

inline std::unique_ptr<TVTMain> StartProgram(TSettingsStore& settings, QSize screen = QSize(1920, 1080)) {
  auto main = std::make_unique<TVTMain>(settings);
  main->SetMessageHook([](TMessageKind, const QString&) { return true; });
  main->SetFileDialogHook([](TFileDialogKind, const QString&, const QString&) { return QString(); });
  main->SetScreenSize(screen);
  main->show();
  return main;
}

// Closes the program and lets Qt delete what it deletes later, before and after the main
// window goes.
inline void EndProgram(std::unique_ptr<TVTMain>& main) {
  main->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  main.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vt::bench
