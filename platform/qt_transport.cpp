/*
 * Maps integer connection ids from the increasing counter next_ to QTcpSocket objects the
 * transport owns, both accepted ones (AcceptPending) and outgoing ones (Connect). Adopt hooks each
 * socket's signals through queued lambdas that look the id up again, so a notification arriving
 * after Release or CloseConnection finds nothing and is dropped. Release aborts at once, while
 * CloseConnection lets buffered output drain on a socket moved to the application. Send and Read
 * never block and report failure as -1 and 0.
 */
#include "platform/qt_transport.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vt {

TQtTransport::TQtTransport(bool loopbackOnly) : loopbackOnly_(loopbackOnly) {}

TQtTransport::~TQtTransport() { CloseAll(); }

bool TQtTransport::Listen(std::uint16_t port) {
  CloseAll();
  server_ = new QTcpServer(this);
  connect(server_, &QTcpServer::newConnection, this, &TQtTransport::AcceptPending, Qt::QueuedConnection);
  const QHostAddress address =
      loopbackOnly_ ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
  // On failure the server is deleted at once, so ListenPort reports 0.
  if (server_->listen(address, port)) return true;
  delete server_;
  server_ = nullptr;
  return false;
}

std::uint16_t TQtTransport::ListenPort() const { return server_ != nullptr ? server_->serverPort() : 0; }

void TQtTransport::AcceptPending() {
  // One queued notification may cover several connections; the loop adopts every pending one.
  while (server_ != nullptr && server_->hasPendingConnections()) {
    // Accepted sockets start as connected, so OnError leaves their errors to the disconnect.
    const TConnection connection = Adopt(server_->nextPendingConnection(), true);
    if (events_ != nullptr) events_->TransportAccepted(connection);
  }
}

TConnection TQtTransport::Adopt(QTcpSocket* socket, bool connected) {
  // Ids only grow, so a stale id never reaches a newer socket.
  const TConnection connection = next_++;
  connections_[connection] = {socket, connected};
  socket->setParent(this);
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // Queued: a handler never runs inside a call into this transport or into Qt's socket.
  connect(
      socket, &QTcpSocket::connected, this, [this, connection] { OnConnected(connection); },
      Qt::QueuedConnection);
  connect(
      socket, &QTcpSocket::readyRead, this,
      [this, connection] {
        if (events_ != nullptr && Find(connection) != nullptr) events_->TransportReadable(connection);
      },
      Qt::QueuedConnection);
  connect(
      socket, &QTcpSocket::disconnected, this, [this, connection] { OnDisconnected(connection); },
      Qt::QueuedConnection);
  connect(
      socket, &QTcpSocket::errorOccurred, this, [this, connection] { OnError(connection); },
      Qt::QueuedConnection);
  return connection;
}

TConnection TQtTransport::Connect(const std::string& address, std::uint16_t port) {
  QHostAddress host;
  // Only IPv4 literals are taken; names and IPv6 give -1 before any socket exists.
  if (!host.setAddress(QString::fromStdString(address)) || host.protocol() != QAbstractSocket::IPv4Protocol) {
    return -1;
  }
  if (loopbackOnly_ && !host.isLoopback()) return -1;
  auto* socket = new QTcpSocket(this);
  const TConnection connection = Adopt(socket, false);
  // The outcome arrives later as TransportConnected or TransportFailed.
  socket->connectToHost(host, port);
  return connection;
}

QTcpSocket* TQtTransport::Find(TConnection connection) const {
  const auto entry = connections_.find(connection);
  return entry == connections_.end() ? nullptr : entry->second.Socket;
}

void TQtTransport::OnConnected(TConnection connection) {
  const auto entry = connections_.find(connection);
  if (entry == connections_.end()) return;
  entry->second.Connected = true;
  if (events_ != nullptr) events_->TransportConnected(connection);
}

void TQtTransport::OnDisconnected(TConnection connection) {
  QTcpSocket* socket = Find(connection);
  if (socket == nullptr) return;
  // Bytes that arrived with the close are handed over before the close itself.
  if (socket->bytesAvailable() > 0 && events_ != nullptr) events_->TransportReadable(connection);
  // The readable handler may have closed the connection itself.
  if (Find(connection) == nullptr) return;
  Release(connection);
  if (events_ != nullptr) events_->TransportDisconnected(connection);
}

// Errors of an established connection are followed by its disconnect; only a failed
// connection attempt is reported as such.
void TQtTransport::OnError(TConnection connection) {
  const auto entry = connections_.find(connection);
  if (entry == connections_.end() || entry->second.Connected) return;
  // A socket that reached the connected state before its queued signal ran is left to OnConnected
  // and its later disconnect.
  if (entry->second.Socket->state() == QAbstractSocket::ConnectedState) return;
  Release(connection);
  if (events_ != nullptr) events_->TransportFailed(connection);
}

std::int32_t TQtTransport::Send(TConnection connection, const std::uint8_t* data, std::int32_t n) {
  QTcpSocket* socket = Find(connection);
  if (socket == nullptr || n <= 0 || socket->state() != QAbstractSocket::ConnectedState) return -1;
  // Example: with 1,000,000 bytes pending the room is 48,576, so a Send of 100,000 writes 48,576
  // and returns that count.
  const qint64 room = kWriteBufferLimit - socket->bytesToWrite();
  if (room <= 0) return -1;
  const qint64 written = socket->write(reinterpret_cast<const char*>(data), std::min<qint64>(n, room));
  return written > 0 ? static_cast<std::int32_t>(written) : -1;
}

std::int32_t TQtTransport::BytesAvailable(TConnection connection) {
  QTcpSocket* socket = Find(connection);
  if (socket == nullptr) return 0;
  // Clamped so the count fits the int32 result.
  return static_cast<std::int32_t>(
      std::min<qint64>(socket->bytesAvailable(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t TQtTransport::Read(TConnection connection, std::uint8_t* data, std::int32_t n) {
  QTcpSocket* socket = Find(connection);
  if (socket == nullptr || n <= 0) return 0;
  const qint64 got = socket->read(reinterpret_cast<char*>(data), n);
  return got > 0 ? static_cast<std::int32_t>(got) : 0;
}

void TQtTransport::Release(TConnection connection) {
  const auto entry = connections_.find(connection);
  if (entry == connections_.end()) return;
  QTcpSocket* socket = entry->second.Socket;
  connections_.erase(entry);
  // Signals are cut before abort so the abort's own disconnect and error never reach the handlers;
  // deletion is deferred because a signal of this socket may be running.
  QObject::disconnect(socket, nullptr, this, nullptr);
  socket->abort();
  socket->deleteLater();
}

// What was already taken from the caller still goes out and the peer sees an orderly
// close once it is written; a peer that does not read is cut off after kCloseMs.
void TQtTransport::CloseConnection(TConnection connection) {
  const auto entry = connections_.find(connection);
  if (entry == connections_.end()) return;
  QTcpSocket* socket = entry->second.Socket;
  connections_.erase(entry);
  QObject::disconnect(socket, nullptr, this, nullptr);
  // A socket still connecting or closing has nothing to drain and is aborted.
  if (socket->state() != QAbstractSocket::ConnectedState) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // The socket outlives this transport while it finishes: the transport may be destroyed
  // right after the close, as it is when a session ends.
  socket->setParent(QCoreApplication::instance());
  // Whichever comes first ends the socket: the peer's close after the flush, or the timer after
  // kCloseMs; the timer is tied to the socket and dies with it.
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(kCloseMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->disconnectFromHost();
}

void TQtTransport::CloseAll() {
  if (server_ != nullptr) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
  }
  // Each connection closes in order, so what was taken from the caller is not lost.
  while (!connections_.empty()) CloseConnection(connections_.begin()->first);
}

std::string TQtTransport::RemoteAddress(TConnection connection) {
  QTcpSocket* socket = Find(connection);
  if (socket == nullptr) return {};
  QHostAddress address = socket->peerAddress();
  bool isIPv4 = false;
  // An IPv4-mapped IPv6 peer is reported in plain IPv4 form.
  const quint32 ipv4 = address.toIPv4Address(&isIPv4);
  return (isIPv4 ? QHostAddress(ipv4) : address).toString().toStdString();
}

}  // namespace vt
