// Sessions the lobby program starts: its settings key read by the network window, the
// host and client it starts over 127.0.0.1, the lines a listening lobby receives, and the
// start request a later start of the program hands to the running copy.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "brush/memory_settings_store.h"
#include "net/lobby_start.h"
#include "platform/lobby_notifier.h"
#include "platform/single_instance.h"
#include "tests/ui/ui_fixture.h"
#include "ui/chat_window.h"
#include "ui/draw_window.h"
#include "ui/main_window.h"
#include "ui/net_window.h"

#include <unistd.h>

namespace vt::test {
namespace {

// A lobby listening on a local socket: every line it received, across connections.
struct TLobby {
  // Listens before any copy of the program is built, so the first notifier line has a listener.
  // Each accepted socket gets its own readyRead handler, and the lines from all sockets go into
  // one list in arrival order. readLine keeps the trailing newline, and chopped(1) removes it;
  // canReadLine guarantees that a newline is there.
  explicit TLobby(const QString& name) {
    server.listen(name);
    QObject::connect(&server, &QLocalServer::newConnection, [this] {
      // Loops until nextPendingConnection returns null, so every connection queued by the time the
      // signal is handled gets a handler, not only the first.
      while (QLocalSocket* s = server.nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
          while (s->canReadLine()) lines << QString::fromUtf8(s->readLine()).chopped(1);
        });
      }
    });
  }
  QLocalServer server;
  // Tests compare this list whole, so both the order of lines and their count matter.
  QStringList lines;
};

// One copy of the program with its own settings, as the lobby left them, and answered
// message boxes.
struct TCopy {
  // Maximized is written false before the window is built; with no stored value the window starts
  // maximized, as StoredPlacementIsPulledBackOntoTheScreen shows, and the 900x700 geometry set
  // below would not hold. The message hook records every text and returns true. The file dialog
  // hook returns an empty path. SetName points this copy's lobby notifier at the test's socket.
  explicit TCopy(const QString& lobbyName) {
    settings.WriteBool(kSettingsRootKey, "Maximized", false);
    main = std::make_unique<TVTMain>(settings);
    main->SetMessageHook([this](TMessageKind, const QString& text) {
      messages << text;
      return true;
    });
    main->SetFileDialogHook([](TFileDialogKind, const QString&, const QString&) { return QString(); });
    main->setGeometry(0, 0, 900, 700);
    main->show();
    Net().Lobby().SetName(lobbyName);
  }
  // The replacement hook returns true without appending to messages, so a close question during
  // teardown is still accepted. main is reset here, inside the body, so the window is gone while
  // messages and settings still exist.
  ~TCopy() {
    main->SetMessageHook([](TMessageKind, const QString&) { return true; });
    main->close();
    main.reset();
  }
  TNetWindow& Net() { return main->NetWindow(); }
  // Searches the network window first and then the chat window. Returns null if neither holds a
  // child of that name.
  template <typename T>
  T* Find(const char* name) {
    T* w = Net().findChild<T*>(name);
    return w ? w : main->ChatWindow().findChild<T*>(name);
  }
  QString Log() { return Find<QPlainTextEdit>("MemoMsg")->toPlainText(); }
  TDrawWindow* Shared() { return Net().SharedWindow(); }

  // Writes the keys that LobbyStart reads for a host. The tests pass port 0 and read the real port
  // back from the session's socket. X and Y become the shared paper's 160x120 size, MaxConnections
  // becomes MaxMembers, and Layer becomes LayersPerMember.
  void HostValues(int port, int members) {
    settings.WriteBool(kLobbyKey, "IsServer", true);
    settings.WriteString(kLobbyKey, "User", "sora");
    settings.WriteString(kLobbyKey, "Password", "pw");
    settings.WriteInteger(kLobbyKey, "X", 160);
    settings.WriteInteger(kLobbyKey, "Y", 120);
    settings.WriteInteger(kLobbyKey, "Port", port);
    settings.WriteInteger(kLobbyKey, "MaxConnections", members);
    settings.WriteInteger(kLobbyKey, "Layer", 1);
  }
  void ClientValues(int port, const char* password) {
    settings.WriteBool(kLobbyKey, "IsServer", false);
    settings.WriteString(kLobbyKey, "User", "mika");
    settings.WriteString(kLobbyKey, "Password", password);
    settings.WriteInteger(kLobbyKey, "Port", port);
    settings.WriteString(kLobbyKey, "IPAddress", "127.0.0.1");
  }

  TMemorySettingsStore settings;
  std::unique_ptr<TVTMain> main;
  QStringList messages;
};

// Each test gets its own temporary folder, so socket names from Name never clash with another test
// or another process.
class LobbyTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Name(const char* lobby) const { return dir.filePath(lobby); }
};

TEST_F(LobbyTest, TheLobbyStartsAHostAndAClientThatJoinsItAndHearsEachChange) {
  TLobby hostLobby(Name("host-lobby")), clientLobby(Name("client-lobby"));
  ASSERT_TRUE(hostLobby.server.isListening() && clientLobby.server.isListening());
  // Both copies are built only after their lobbies listen, so the first line each copy sends
  // reaches a listener.
  TCopy host(Name("host-lobby")), client(Name("client-lobby"));

  host.HostValues(0, 2);
  host.Net().LobbyStart();
  // Starting the session is awaited rather than assumed: the shared draw window appears once the
  // host is up.
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  EXPECT_TRUE(host.Net().Session().IsHost());
  EXPECT_EQ(host.Shared()->Paper().Width(), 160);
  EXPECT_EQ(host.Shared()->Paper().Height(), 120);
  EXPECT_EQ(host.Net().Session().MaxMembers(), 2);
  EXPECT_EQ(host.Net().Session().LayersPerMember(), 1);
  EXPECT_EQ(host.Find<QLineEdit>("EditServerUser")->text(), "sora");
  EXPECT_FALSE(host.Net().isVisible());
  EXPECT_TRUE(host.main->ChatWindow().isVisible());
  const int port = host.Net().Session().Socket()->ListenPort();

  // A wrong password is the host's to refuse, as from the buttons. The host told the
  // lobby of the newcomer before it checked the password, and of its leaving.
  client.ClientValues(port, "wrong");
  client.Net().LobbyStart();
  ASSERT_TRUE(WaitFor([&] { return client.Log().contains("<パスワード認証失敗 切断>"); }))
      << client.Log().toStdString();
  ASSERT_TRUE(WaitFor([&] { return hostLobby.lines.contains("left"); }))
      << hostLobby.lines.join('|').toStdString();
  // The client user edit is enabled again only when the refused session has ended, so the second
  // start does not race the first.
  ASSERT_TRUE(WaitFor([&] { return client.Find<QLineEdit>("EditClientUser")->isEnabled(); }));
  client.ClientValues(port, "pw");
  client.Net().LobbyStart();
  ASSERT_TRUE(WaitFor([&] { return client.Log().contains("<接続完了>"); })) << client.Log().toStdString();
  EXPECT_TRUE(client.Log().contains("<サーバに接続 (127.0.0.1) >"));
  EXPECT_FALSE(client.Net().isVisible());
  EXPECT_TRUE(client.main->ChatWindow().isVisible());
  // The host's log shows the count 2 once mika is admitted.
  ASSERT_TRUE(WaitFor([&] { return host.Log().contains("mika(127.0.0.1) が入場。現在2人。"); }));

  // Another request while the paper is shared changes nothing.
  host.HostValues(0, 3);
  // MaxMembers stays 2 and there is still one draw window, which shows the 3 just written was
  // ignored.
  host.Net().LobbyStart();
  EXPECT_EQ(host.Net().Session().MaxMembers(), 2);
  EXPECT_EQ(host.main->DrawWindows().size(), 1);

  client.main->FinishNetworking();
  // The host lobby's second "left" is mika's departure; the first was the refused client.
  ASSERT_TRUE(WaitFor([&] { return hostLobby.lines.count("left") == 2; }))
      << hostLobby.lines.join('|').toStdString();
  host.main->FinishNetworking();
  ASSERT_TRUE(WaitFor([&] { return hostLobby.lines.size() == 6 && clientLobby.lines.size() == 2; }))
      << hostLobby.lines.join('|').toStdString() << " / " << clientLobby.lines.join('|').toStdString();
  // With MaxMembers 2, the host plus one newcomer fill the session. The refused client gives
  // "full" then "left", mika gives "full" then "left", and the host's end gives "ended". The
  // refused attempt added nothing to the client lobby.
  EXPECT_EQ(hostLobby.lines, (QStringList{"started host", "full", "left", "full", "left", "ended"}));
  EXPECT_EQ(clientLobby.lines, (QStringList{"joined", "ended"}));
  EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('|').toStdString();
}

TEST_F(LobbyTest, SettingsThatCannotBeUsedAreNamedAndStartNothing) {
  TLobby lobby(Name("lobby"));
  TCopy c(Name("lobby"));
  struct Case {
    const char* value;
    std::function<void(TSettingsStore&)> write;
  };
  // The store has nothing under the lobby key yet, so the first case is refused for IsServer. The
  // cases run in order on one store, and each one writes what the next check needs.
  const Case cases[] = {
      {"IsServer", [](TSettingsStore&) {}},
      {"Port",
       [](TSettingsStore& s) {
         s.WriteBool(kLobbyKey, "IsServer", true);
         // 70000 lies outside the 0 to 65535 range a TCP port can take.
         s.WriteInteger(kLobbyKey, "Port", 70000);
       }},
      {"IPAddress",
       [](TSettingsStore& s) {
         s.WriteBool(kLobbyKey, "IsServer", false);
         s.WriteInteger(kLobbyKey, "Port", 9001);
         s.WriteString(kLobbyKey, "IPAddress", "127.0.0.1; rm -rf /");
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c.messages.clear();
    k.write(c.settings);
    c.Net().LobbyStart();
    // Exactly one message for each refused start; the part after " : " names the key that was
    // refused.
    ASSERT_EQ(c.messages.size(), 1);
    EXPECT_TRUE(c.messages[0].startsWith(QString::fromUtf8(txt::LobbySettingsBad.In(c.main->Language()))));
    EXPECT_TRUE(c.messages[0].endsWith(QString(" : ") + k.value)) << c.messages[0].toStdString();
    EXPECT_EQ(c.Shared(), nullptr);
    EXPECT_TRUE(c.Find<QLineEdit>("EditClientUser")->isEnabled());  // no session runs
    EXPECT_EQ(c.Find<QLineEdit>("EditIP")->text(), "127.0.0.1");
  }
  // Gives any line a notifier might have queued time to arrive before the test checks that none
  // came.
  QTest::qWait(20);
  EXPECT_TRUE(lobby.lines.isEmpty());
}

TEST_F(LobbyTest, WithoutAListeningLobbyTheSessionRunsAndNothingFails) {
  TCopy c(Name("nobody-listens"));
  c.HostValues(0, 2);
  c.Net().LobbyStart();
  ASSERT_TRUE(WaitFor([&] { return c.Shared() != nullptr; }));
  // With nobody listening, the session still starts and finishes, and no message is shown.
  c.main->FinishNetworking();
  EXPECT_EQ(c.Shared(), nullptr);
  QTest::qWait(20);
  EXPECT_TRUE(c.messages.isEmpty()) << c.messages.join('|').toStdString();
}

// The lines of one notifier arrive in order on one connection; a lobby that starts later,
// or starts again, gets the lines from then on.
TEST_F(LobbyTest, TheNotifierKeepsOrderAndReachesALobbyThatComesLater) {
  TLobbyNotifier notifier(Name("later"));
  notifier.Send("started host");  // nobody listens: dropped
  QTest::qWait(20);
  auto lobby = std::make_unique<TLobby>(Name("later"));
  // A newline inside one Send arrives as a space, so one Send stays one line at the lobby.
  for (const char* line : {"started host", "full", "two\nlines"}) notifier.Send(line);
  ASSERT_TRUE(WaitFor([&] { return lobby->lines.size() == 3; })) << lobby->lines.join('|').toStdString();
  EXPECT_EQ(lobby->lines, (QStringList{"started host", "full", "two lines"}));
  // Destroying the TLobby closes its server, so the next line has no listener.
  lobby.reset();
  QTest::qWait(20);
  notifier.Send("left");  // the lobby went away: dropped
  QTest::qWait(20);
  // A new server under the same name receives only lines sent after it exists; "left" is not
  // replayed.
  lobby = std::make_unique<TLobby>(Name("later"));
  notifier.Send("ended");
  ASSERT_TRUE(WaitFor([&] { return !lobby->lines.isEmpty(); }));
  EXPECT_EQ(lobby->lines, QStringList{"ended"});
}

// "vellumtide --lobby-start" started while a copy runs hands the request to that copy and
// ends; the running copy is a listener under the program's name in a runtime folder of
// the test's own.
TEST_F(LobbyTest, ALaterStartWithTheOptionHandsTheRequestToTheRunningCopy) {
  // The runtime folder named by XDG_RUNTIME_DIR below is expected to be owner-only (0700), so the
  // folder's permissions are set to that first.
  ASSERT_TRUE(QFile::setPermissions(
      dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  TSingleInstance running(dir.path() + QStringLiteral("/VeryRareString-%1").arg(::getuid()));
  // Claim has to succeed here, because this process is the first to take the name in the test's
  // folder.
  ASSERT_TRUE(running.Claim());
  int lobbyStarts = 0;
  QStringList paths;
  QObject::connect(&running, &TSingleInstance::LobbyStart, [&] { ++lobbyStarts; });
  QObject::connect(&running, &TSingleInstance::FileHandedOver, [&](const QString& p) { paths << p; });
  for (const QStringList& args :
       {QStringList{"--lobby-start"}, QStringList{"/pictures/a.wpb", "--lobby-start"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess later;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The later copy looks for the running one through XDG_RUNTIME_DIR, so it finds this test's
    // listener and not a user's.
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    later.setProcessEnvironment(env);
    const int before = lobbyStarts;
    later.start(QStringLiteral(VT_PROGRAM), args);
    // Allows up to 20000 ms for the child to start, hand over its request and exit.
    ASSERT_TRUE(WaitFor([&] { return later.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    // Each run must raise lobbyStarts by exactly one; before is taken ahead of the start so an
    // early signal still counts.
    ASSERT_TRUE(WaitFor([&] { return lobbyStarts == before + 1; }));
  }
  EXPECT_EQ(paths, QStringList{"/pictures/a.wpb"});
}

}  // namespace
}  // namespace vt::test
