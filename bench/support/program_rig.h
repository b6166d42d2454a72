#pragma once

// The program as the window benchmarks run it: no modal dialog may ever wait for an
// answer, and the screen is fixed so the view's margin does not depend on the machine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "ui/main_window.h"

namespace vt::bench {

// The main of a benchmark of the windows: the offscreen platform unless another is asked
// for, the program's data and settings folders in a scratch folder (autosave, journals,
// stored window places) so a benchmark neither reads nor leaves anything of the user's,
// the application, the benchmarks `registerAll` registers, then `finish` (a summary).
inline int RunProgramBenchmarks(int argc, char** argv, const std::function<void()>& registerAll,
                                const std::function<void()>& finish) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir scratch;
  if (scratch.isValid()) {
    qputenv("XDG_DATA_HOME", scratch.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.path().toLocal8Bit());
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  finish();
  benchmark::Shutdown();
  return 0;
}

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
