/*
 * Reports the host name and the first non-loopback IPv4 address found on any interface, falling
 * back to the loopback address, and always returns true.
 */
#include "platform/local_host.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace vt {

bool LocalHost(std::string& name, std::string& address) {
  name = QHostInfo::localHostName().toStdString();
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
      address = a.toString().toStdString();
      return true;
    }
  }
  address = QHostAddress(QHostAddress::LocalHost).toString().toStdString();
  return true;
}

}  // namespace vt
