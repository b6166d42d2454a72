#include "platform/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace vt {

namespace {

constexpr char kMagic[4] = {'v', 'T', 's', 'i'};
constexpr char kLobbyMagic[4] = {'v', 'T', 'l', 's'};
// A listening copy accepts a connection at once, even while it is busy; a stale socket
// refuses at once. This only bounds a pathological case.
constexpr int kProbeTimeoutMs = 1000;
// How long a start waits for another start that is claiming the name right now. Claiming
// takes milliseconds; a lock older than the stale time belongs to a hung or dead start.
constexpr int kLockWaitMs = 3000;
constexpr int kLockStaleMs = 10000;

// Where the socket file lives: Qt places a plain name in the temporary folder.
QString SocketPath(const QString& name) {
  return QDir::isAbsolutePath(name) ? name : QDir::tempPath() + "/" + name;
}

// On a shared temporary folder another user could plant a socket under our name to catch
// the paths we hand over, or to keep us from starting: such a file is never trusted.
bool OwnedByOtherUser(const QString& path) {
  const QFileInfo info(path);
  return (info.exists() || info.isSymLink()) && info.ownerId() != ::getuid();
}

bool Answers(const QString& name) {
  QLocalSocket probe;
  probe.connectToServer(name);
  const bool answered = probe.waitForConnected(kProbeTimeoutMs);
  probe.abort();
  return answered;
}

// The path the server opens, or nothing: valid UTF-8 without NUL, absolute or empty.
std::optional<QString> DecodePath(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString path = decoder(bytes);
  if (decoder.hasError() || path.contains(QChar(0))) return std::nullopt;
  if (!path.isEmpty() && !QDir::isAbsolutePath(path)) return std::nullopt;
  return path;
}

}  // namespace

QString TSingleInstance::DefaultName() {
  const QString base = QStringLiteral("VeryRareString-%1").arg(::getuid());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == ::getuid())
    return runtime + "/" + base;
  return base;
}

TSingleInstance::TSingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), server_(new QLocalServer(this)) {
  server_->setMaxPendingConnections(kMaxClients);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptPending);
}

TSingleInstance::~TSingleInstance() {
  // Sockets are children of the server; closing it removes the socket file.
  server_->close();
}

bool TSingleInstance::Listening() const { return server_->isListening(); }

bool TSingleInstance::TryListen() { return server_->listen(name_); }

bool TSingleInstance::Claim() {
  if (Listening()) return true;
  const QString path = SocketPath(name_);
  if (OwnedByOtherUser(path)) return false;
  // While one start holds the lock, no other start removes a socket file: without it, a
  // start could remove the socket another start has just created after the same stale one.
  QLockFile lock(path + ".lock");
  lock.setStaleLockTime(kLockStaleMs);
  const bool locked = lock.tryLock(kLockWaitMs);
  if (TryListen()) return true;
  if (!locked || server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  if (Answers(name_)) return false;
  // Nobody listens behind the file: a copy that crashed left it.
  QLocalServer::removeServer(name_);
  return TryListen();
}

bool TSingleInstance::HandOver(const QString& name, const QString& path, int timeoutMs, bool lobbyStart) {
  if (OwnedByOtherUser(SocketPath(name))) return false;
  const QByteArray payload = path.isEmpty() ? QByteArray() : QFileInfo(path).absoluteFilePath().toUtf8();
  if (payload.size() > kMaxPathBytes) return false;
  QByteArray message(lobbyStart ? kLobbyMagic : kMagic, sizeof kMagic);
  const quint32 length = qToLittleEndian(static_cast<quint32>(payload.size()));
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message.append(payload);

  QElapsedTimer clock;
  clock.start();
  const auto left = [&] { return static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(left())) return false;
  socket.write(message);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(left())) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(left())) return false;
  char reply = 0;
  return socket.getChar(&reply) && reply == kAck;
}

TSingleInstance::TStart TSingleInstance::ClaimOrHandOver(const QString& path, int timeoutMs,
                                                         bool lobbyStart) {
  // A running copy that is just ending stops answering before its socket goes away; the
  // second round then finds the name free.
  for (int round = 0; round < 2; ++round) {
    if (Claim()) return TStart::First;
    if (HandOver(path, timeoutMs, lobbyStart)) return TStart::HandedOver;
  }
  return TStart::Alone;
}

void TSingleInstance::AcceptPending() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (static_cast<int>(clients_.size()) >= kMaxClients) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // The socket never buffers more than one whole message.
    socket->setReadBufferSize(kHeaderBytes + kMaxPathBytes);
    TClient& client = clients_[socket];
    client.Deadline = new QTimer(socket);
    client.Deadline->setSingleShot(true);
    connect(client.Deadline, &QTimer::timeout, this, [this, socket] { Drop(socket); });
    client.Deadline->start(clientTimeoutMs_);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    // A client may write and close at once: what it sent is still read first.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      ReadFrom(socket);
      Drop(socket);
    });
    ReadFrom(socket);
  }
}

void TSingleInstance::ReadFrom(QLocalSocket* socket) {
  auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  QByteArray& bytes = it->second.Bytes;
  // Read the header, then exactly the announced length; nothing more is ever taken.
  if (bytes.size() < kHeaderBytes) bytes.append(socket->read(kHeaderBytes - bytes.size()));
  if (bytes.size() < kHeaderBytes) return;
  const bool lobbyStart = std::equal(kLobbyMagic, kLobbyMagic + sizeof kLobbyMagic, bytes.constData());
  if (!lobbyStart && !std::equal(kMagic, kMagic + sizeof kMagic, bytes.constData())) {
    Drop(socket);
    return;
  }
  const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + sizeof kMagic);
  if (length > static_cast<quint32>(kMaxPathBytes)) {
    Finish(socket, kNack);
    return;
  }
  const qint64 total = kHeaderBytes + static_cast<qint64>(length);
  if (bytes.size() < total) bytes.append(socket->read(total - bytes.size()));
  if (bytes.size() < total) return;

  const std::optional<QString> path = DecodePath(bytes.mid(kHeaderBytes));
  if (!path) {
    Finish(socket, kNack);
    return;
  }
  Finish(socket, kAck);
  // Queued: the slots may open files and dialogs, which must not run inside this socket's
  // signal handler.
  QMetaObject::invokeMethod(
      this,
      [this, path = *path, lobbyStart] {
        emit Raise();
        if (!path.isEmpty()) emit FileHandedOver(path);
        if (lobbyStart) emit LobbyStart();
      },
      Qt::QueuedConnection);
}

void TSingleInstance::Finish(QLocalSocket* socket, char reply) {
  auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  it->second.Deadline->stop();
  clients_.erase(it);
  socket->disconnect(this);
  if (socket->state() != QLocalSocket::ConnectedState) {
    socket->deleteLater();
    return;
  }
  socket->write(&reply, 1);
  // Closing after the reply is written; the socket deletes itself once it is gone, and a
  // client that never reads the reply cannot keep the socket alive beyond the deadline.
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(clientTimeoutMs_, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  socket->disconnectFromServer();
}

void TSingleInstance::Drop(QLocalSocket* socket) {
  if (clients_.erase(socket) == 0) return;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

}  // namespace vt
