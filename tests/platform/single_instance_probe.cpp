// A start of the program reduced to its single-instance decision, for the tests that need
// two real processes:
//   single_instance_probe NAME [PATH]
// Claims NAME or hands PATH over, as the program does. The first copy prints "first", then
// "raise" and "path <path>" for every later start, and ends when its standard input closes
// (or after a minute, so a lost probe never lingers). A later start exits 0 when the first
// copy took its message; a start that could neither claim nor hand over prints "alone" and
// exits 3.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

void Say(const QString& line) {
  std::fputs((line + "\n").toUtf8().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2 || args.size() > 3) {
    std::fputs("usage: single_instance_probe NAME [PATH]\n", stderr);
    return 2;
  }
  vt::TSingleInstance instance(args[1]);
  switch (instance.ClaimOrHandOver(args.value(2))) {
    case vt::TSingleInstance::TStart::HandedOver:
      return 0;
    case vt::TSingleInstance::TStart::Alone:
      Say("alone");
      return 3;
    case vt::TSingleInstance::TStart::First:
      break;
  }
  QObject::connect(&instance, &vt::TSingleInstance::Raise, [] { Say("raise"); });
  QObject::connect(&instance, &vt::TSingleInstance::FileHandedOver,
                   [](const QString& path) { Say("path " + path); });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
  });
  QTimer::singleShot(60000, &app, &QCoreApplication::quit);
  Say("first");
  return QCoreApplication::exec();
}
