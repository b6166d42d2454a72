#include <QApplication>
#include <QTimer>

#include "platform/qt_settings_store.h"
#include "platform/single_instance.h"
#include "ui/draw_window.h"
#include "ui/main_window.h"
#include "ui/net_window.h"

int main(int argc, char* argv[]) {
  // Every tablet and pointer sample reaches the pen: compressed samples draw jagged lines.
  QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
  QApplication app(argc, argv);
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  QApplication::setOrganizationName("lanternworks");
  QApplication::setApplicationName("vellumTide");
  QApplication::setApplicationVersion(VT_VERSION);
  // Lets the desktop match the windows to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("vellumtide"));

  // One copy per user: a later start hands its file to the running copy, which comes to
  // the front, and ends. When no copy answers and the name cannot be taken either, this
  // copy runs on its own rather than lose the file it was given. "--lobby-start" asks the
  // running copy (or this one, when it is the first) to begin the session the lobby
  // program left in its settings.
  QStringList files = QApplication::arguments().mid(1);
  const bool lobbyStart = files.removeAll(QStringLiteral("--lobby-start")) > 0;
  vt::TSingleInstance instance;
  if (instance.ClaimOrHandOver(files.value(0), vt::TSingleInstance::kDefaultHandOverTimeoutMs, lobbyStart) ==
      vt::TSingleInstance::TStart::HandedOver)
    return 0;

  vt::TQtSettingsStore settings;
  vt::TVTMain window(settings);
  QObject::connect(&instance, &vt::TSingleInstance::Raise, &window, [&window] {
    // Restoring from minimized keeps a maximized window maximized.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
  });
  QObject::connect(&instance, &vt::TSingleInstance::FileHandedOver, &window,
                   [&window](const QString& path) { window.OpenHandedOver(path); });
  QObject::connect(&instance, &vt::TSingleInstance::LobbyStart, &window,
                   [&window] { window.NetWindow().LobbyStart(); });
  window.show();
  window.StartUp(files);
  if (lobbyStart) QTimer::singleShot(0, &window, [&window] { window.NetWindow().LobbyStart(); });
  return QApplication::exec();
}
