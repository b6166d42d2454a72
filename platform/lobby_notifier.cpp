#include "platform/lobby_notifier.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <unistd.h>

namespace vt {

QString TLobbyNotifier::DefaultName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).ownerId() == ::getuid())
    return runtime + QStringLiteral("/vellumTide-lobby");
  return QStringLiteral("vellumTide-lobby-%1").arg(::getuid());
}

TLobbyNotifier::TLobbyNotifier(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

TLobbyNotifier::~TLobbyNotifier() { Reset(); }

void TLobbyNotifier::SetName(const QString& name) {
  Reset();
  name_ = name;
}

void TLobbyNotifier::Send(const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.replace('\n', ' ');
  queue_.append(bytes + '\n');
  while (queue_.size() > kMaxQueuedLines) queue_.removeFirst();
  if (socket_ && socket_->state() == QLocalSocket::ConnectedState) {
    Flush();
    return;
  }
  if (socket_) return;  // the connection is being made: the line waits for it
  // A socket another user put under the name in a shared temporary folder is not a lobby
  // of ours.
  const QString path = QDir::isAbsolutePath(name_) ? name_ : QDir::tempPath() + "/" + name_;
  const QFileInfo file(path);
  if ((file.exists() || file.isSymLink()) && file.ownerId() != ::getuid()) {
    queue_.clear();
    return;
  }
  socket_ = new QLocalSocket(this);
  connect(socket_, &QLocalSocket::connected, this, &TLobbyNotifier::Connected);
  connect(socket_, &QLocalSocket::errorOccurred, this, &TLobbyNotifier::Failed);
  connect(socket_, &QLocalSocket::disconnected, this, &TLobbyNotifier::Failed);
  // Connecting to a local socket does not wait: a missing listener is reported at once or
  // from the event loop.
  socket_->connectToServer(name_, QIODevice::WriteOnly);
}

void TLobbyNotifier::Connected() { Flush(); }

void TLobbyNotifier::Flush() {
  if (!socket_) return;
  for (const QByteArray& line : queue_) socket_->write(line);
  queue_.clear();
  if (socket_->bytesToWrite() > kMaxUnreadBytes) Reset();
}

// No lobby, or it went away: what waited is dropped, the next line tries again.
void TLobbyNotifier::Failed() {
  queue_.clear();
  Reset();
}

void TLobbyNotifier::Reset() {
  if (!socket_) return;
  QLocalSocket* socket = socket_;
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

}  // namespace vt
