#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalSocket;
class QTimer;

namespace vt {

// Tells a lobby program that listens on a local socket of session changes, one line of
// UTF-8 text ending in "\n" per change:
//   "started host"  this copy began hosting a shared drawing
//   "joined"        this copy joined a shared drawing as a client
//   "full"          a newcomer joined and the session has all but one of its places taken
//   "left"          a member left the session this copy hosts
//   "ended"         this copy's shared drawing ended (host or client)
// The lines travel on one connection, opened at the first line and kept while the lobby
// keeps it. Without a listener nothing is sent and nothing fails; nothing waits on the
// socket: lines wait in a short queue while the connection is made, and a lobby that
// stops reading is dropped rather than let the queue grow.
class TLobbyNotifier : public QObject {
  Q_OBJECT

 public:
  // Lines waiting while the connection is made; more drop the oldest.
  static constexpr int kMaxQueuedLines = 32;
  // Bytes written but not yet taken by the lobby before the connection is dropped.
  static constexpr qint64 kMaxUnreadBytes = 16 * 1024;

  // "vellumTide-lobby" in the user's runtime folder, or "vellumTide-lobby-<uid>" in the
  // temporary folder when there is none.
  static QString DefaultName();

  explicit TLobbyNotifier(QString name = DefaultName(), QObject* parent = nullptr);
  ~TLobbyNotifier() override;

  const QString& Name() const { return name_; }
  void SetName(const QString& name);
  // Sends the line (without its "\n"), or drops it when no lobby listens.
  void Send(const QString& line);

 private:
  void Connected();
  void Failed();
  void Flush();
  void Reset();

  QString name_;
  QLocalSocket* socket_ = nullptr;
  QList<QByteArray> queue_;
};

}  // namespace vt
