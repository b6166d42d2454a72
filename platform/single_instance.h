#pragma once

#include <QObject>
#include <QString>

#include <map>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace vt {

// One running copy per user. The first start listens on a local socket; a later start
// connects, sends the file it was given (or nothing) and ends, and the first copy opens the
// file and comes to the front.
//
// Wire format, client to server: the 4 bytes "vTsi", a 32-bit little-endian length n of at
// most kMaxPathBytes, then n bytes of UTF-8: an absolute path, or nothing when the second
// start had no file. A start asked to begin the lobby's session sends "vTls" in place of
// "vTsi", with the same length and path. The server answers one byte, kAck when it took
// the message, kNack when it refused it, and closes. Anything else closes the connection
// without an answer. The bytes come from any process of the user, so every connection is
// bounded in size, in time and in number.
class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr qint32 kMaxPathBytes = 64 * 1024;
  static constexpr int kHeaderBytes = 8;
  static constexpr char kAck = 0x06;
  static constexpr char kNack = 0x15;
  // Connections served at once; more are closed at once.
  static constexpr int kMaxClients = 8;
  static constexpr int kDefaultClientTimeoutMs = 5000;
  static constexpr int kDefaultHandOverTimeoutMs = 5000;

  // What a start should do after ClaimOrHandOver.
  enum class TStart {
    First,       // this copy listens: it is the one running copy
    HandedOver,  // a running copy took the file (or the raise request): end this start
    Alone,       // no copy answered and the name could not be claimed: run without the service
  };

  // "VeryRareString-<uid>" in the user's runtime folder, or in the temporary folder when
  // there is none; the uid keeps users apart on a shared temporary folder.
  static QString DefaultName();

  explicit TSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
  ~TSingleInstance() override;

  const QString& Name() const { return name_; }
  bool Listening() const;
  // Connections are dropped when their message is not complete within this time.
  void SetClientTimeout(int ms) { clientTimeoutMs_ = ms; }

  // True when this copy now listens. False when another copy answers on the name, or the
  // name cannot be taken. A socket file left by a crashed copy is removed and the name taken
  // again; a lock file beside it keeps two racing starts from both removing and listening.
  bool Claim();

  // Connects to the copy listening on name, sends path (made absolute; empty: only raise
  // it) and, with lobbyStart, the request to begin the lobby's session, and waits for its
  // answer. True only when that copy acknowledged the message.
  static bool HandOver(const QString& name, const QString& path, int timeoutMs, bool lobbyStart = false);
  bool HandOver(const QString& path, int timeoutMs, bool lobbyStart = false) const {
    return HandOver(name_, path, timeoutMs, lobbyStart);
  }

  // The start-up decision: claim, else hand path (and the lobby request) over; when the
  // running copy does not answer (it may be just ending), try both once more.
  TStart ClaimOrHandOver(const QString& path, int timeoutMs = kDefaultHandOverTimeoutMs,
                         bool lobbyStart = false);

 signals:
  // A later start connected with a complete message: first Raise, then, when it named a
  // file, FileHandedOver, then, when it asked for it, LobbyStart. All are queued, so a
  // slot may open dialogs freely.
  void Raise();
  void FileHandedOver(const QString& path);
  void LobbyStart();

 private:
  struct TClient {
    QByteArray Bytes;
    QTimer* Deadline = nullptr;
  };

  bool TryListen();
  void AcceptPending();
  void ReadFrom(QLocalSocket* socket);
  void Finish(QLocalSocket* socket, char reply);
  void Drop(QLocalSocket* socket);

  QString name_;
  QLocalServer* server_ = nullptr;
  std::map<QLocalSocket*, TClient> clients_;
  int clientTimeoutMs_ = kDefaultClientTimeoutMs;
};

}  // namespace vt
