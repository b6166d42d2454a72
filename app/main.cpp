#include <QApplication>

#include "platform/qt_settings_store.h"
#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  // Every tablet and pointer sample reaches the pen: compressed samples draw jagged lines.
  QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
  QApplication app(argc, argv);
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  QApplication::setOrganizationName("lanternworks");
  QApplication::setApplicationName("vellumTide");
  QApplication::setApplicationVersion(VT_VERSION);
  vt::TQtSettingsStore settings;
  vt::TVTMain window(settings);
  window.show();
  window.StartUp(QApplication::arguments().mid(1));
  return QApplication::exec();
}
