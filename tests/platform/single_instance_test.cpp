/*
 * Tests the single-instance claim and hand-over over a local socket whose name lies in a temporary
 * folder of its own for each test. One TSingleInstance claims the name and listens, and TReceived
 * records the signals it emits. Hand-overs run on another thread through std::async while the test
 * thread pumps Qt events, so the listener can serve them. Raw QLocalSocket clients send hand-built
 * frames to check refusals and the connection limit. A derived fixture starts the probe program as
 * real processes and reads their output line by line.
 */
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <future>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vt {
namespace {

// Runs the event loop in 5 ms slices until done returns true or timeoutMs passes; a done that is
// always false turns it into a plain wait that still serves events.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A frame is the 4-byte tag vTsi, the length as 4 little-endian bytes, then the payload; the
// length is a separate argument, so a case can claim more or fewer bytes than it sends.
QByteArray Message(const QByteArray& payload, quint32 length) {
  QByteArray bytes("vTsi");
  const quint32 le = qToLittleEndian(length);
  bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
  return bytes + payload;
}
QByteArray Message(const QByteArray& payload) { return Message(payload, payload.size()); }
// The same frame with vTls in place of vTsi; mid(4) drops the first tag.
QByteArray LobbyMessage(const QByteArray& payload) { return "vTls" + Message(payload).mid(4); }

// What a listening copy received.
struct TReceived {
  int Raises = 0;
  QStringList Paths;
  int LobbyStarts = 0;
  // The signals in the order they came: "raise", "path", "lobby".
  QStringList Order;
  // The lambdas capture this, so the object must stay in place and alive while the instance can
  // still emit.
  explicit TReceived(TSingleInstance& instance) {
    QObject::connect(&instance, &TSingleInstance::Raise, [this] {
      ++Raises;
      Order << "raise";
    });
    QObject::connect(&instance, &TSingleInstance::FileHandedOver, [this](const QString& p) {
      Paths << p;
      Order << "path";
    });
    QObject::connect(&instance, &TSingleInstance::LobbyStart, [this] {
      ++LobbyStarts;
      Order << "lobby";
    });
  }
};

// Each test gets its own name in its own folder, so parallel tests and a running program
// never meet.
class SingleInstance : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // Set after dir_, since members initialise in declaration order; the folder and the socket
  // inside it go away with the test.
  QString name_ = dir_.path() + "/instance";

  // A hand-over from another thread while this one serves the listening copy.
  bool HandOverServed(const QString& path, int timeoutMs = 5000) {
    // HandOver blocks until it is answered, so it runs on another thread while this one pumps
    // events; the wait allows 2 s beyond the hand-over's own timeout.
    auto result =
        std::async(std::launch::async, [&] { return TSingleInstance::HandOver(name_, path, timeoutMs); });
    PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              timeoutMs + 2000);
    return result.get();
  }

  // A socket file nobody listens behind, as a crashed copy leaves it.
  void LeaveStaleSocket() {
    // Binding creates the socket file; closing without listen or unlink leaves the file behind
    // with nobody accepting on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name_);
    // sun_path must also hold the terminating zero, which the zero-initialised address supplies.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name_));
  }
};

TEST_F(SingleInstance, SecondClaimFailsWhileTheFirstListensAndSucceedsAfterIt) {
  auto first = std::make_unique<TSingleInstance>(name_);
  ASSERT_TRUE(first->Claim());
  EXPECT_TRUE(first->Listening());
  TSingleInstance second(name_);
  EXPECT_FALSE(second.Claim());
  EXPECT_FALSE(second.Listening());
  // Destroying the first copy must remove the socket file, so the second Claim finds the name
  // free.
  first.reset();
  EXPECT_FALSE(QFileInfo::exists(name_)) << "a clean end removes the socket file";
  EXPECT_TRUE(second.Claim());
}

TEST_F(SingleInstance, HandsOverPathsAndBareRaiseRequests) {
  TSingleInstance first(name_);
  ASSERT_TRUE(first.Claim());
  TReceived received(first);
  const struct {
    QString Sent;
    QString Opened;  // empty: only a raise
  } cases[] = {
      {"/data/pictures/cat.wpb", "/data/pictures/cat.wpb"},
      {QString::fromUtf8("/データ/猫 の 絵.jpg"), QString::fromUtf8("/データ/猫 の 絵.jpg")},
      {"relative/cat.bmp", QDir::current().absoluteFilePath("relative/cat.bmp")},
      {"", ""},
  };
  int raises = 0;
  QStringList opened;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sent.toStdString());
    EXPECT_TRUE(HandOverServed(c.Sent));
    // Every hand-over raises, with or without a path.
    ++raises;
    if (!c.Opened.isEmpty()) opened << c.Opened;
    EXPECT_TRUE(PumpUntil([&] { return received.Raises == raises; }));
    // A short wait gives a path that should not arrive the chance to do so before the lists are
    // compared.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(received.Paths, opened);
  }
}

TEST_F(SingleInstance, ALobbyStartRequestComesAfterTheRaiseAndTheFile) {
  TSingleInstance first(name_);
  ASSERT_TRUE(first.Claim());
  TReceived received(first);
  auto result =
      std::async(std::launch::async, [&] { return TSingleInstance::HandOver(name_, "", 5000, true); });
  // The lobby request is the last signal of a hand-over, so its count means the raise and path
  // before it have come too.
  ASSERT_TRUE(PumpUntil([&] { return received.LobbyStarts == 1; }));
  EXPECT_TRUE(result.get());
  result = std::async(std::launch::async,
                      [&] { return TSingleInstance::HandOver(name_, "/pictures/a.wpb", 5000, true); });
  ASSERT_TRUE(PumpUntil([&] { return received.LobbyStarts == 2; }));
  EXPECT_TRUE(result.get());
  // A bare request gives raise then lobby; one with a file gives raise, path, then lobby.
  EXPECT_EQ(received.Order, (QStringList{"raise", "lobby", "raise", "path", "lobby"}));
  EXPECT_EQ(received.Paths, QStringList{"/pictures/a.wpb"});
  // A plain hand-over asks for no session.
  EXPECT_TRUE(HandOverServed("/pictures/b.wpb"));
  PumpUntil([] { return false; }, 20);
  EXPECT_EQ(received.LobbyStarts, 2);
}

TEST_F(SingleInstance, HandOverWithoutARunningCopyFailsAtOnce) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(TSingleInstance::HandOver(name_, "/a.wpb", 5000));
  LeaveStaleSocket();
  EXPECT_FALSE(TSingleInstance::HandOver(name_, "/a.wpb", 5000));
  // Both the missing name and the stale file must fail without spending the 5000 ms timeout; 2000
  // ms bounds the two together.
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(SingleInstance, ALeftoverFileUnderTheNameIsReplaced) {
  // The second pass reuses the name after the first pass's instance was destroyed, so it finds
  // only the plain file written for it.
  for (const bool socketFile : {true, false}) {
    SCOPED_TRACE(socketFile ? "stale socket" : "plain file");
    if (socketFile) {
      LeaveStaleSocket();
    } else {
      QFile file(name_);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("junk");
    }
    TSingleInstance instance(name_);
    ASSERT_TRUE(instance.Claim());
    TReceived received(instance);
    EXPECT_TRUE(HandOverServed("/b.wpb"));
    EXPECT_TRUE(PumpUntil([&] { return received.Paths == QStringList{"/b.wpb"}; }));
  }
}

TEST_F(SingleInstance, RefusesMalformedMessagesAndKeepsServing) {
  TSingleInstance first(name_);
  // A 300 ms client timeout lets the cases that go silent end quickly.
  first.SetClientTimeout(300);
  ASSERT_TRUE(first.Claim());
  TReceived received(first);
  const QByteArray nack(1, TSingleInstance::kNack);
  const struct {
    const char* What;
    QByteArray Bytes;
    QByteArray Reply;  // empty: closed without an answer
  } cases[] = {
      {"not our protocol", "GET / HTTP/1.0\r\n\r\n", {}},
      {"length beyond the limit", Message("", 0xFFFFFFFFu), nack},
      {"one byte beyond the limit", Message("", TSingleInstance::kMaxPathBytes + 1), nack},
      {"invalid UTF-8", Message("/\xff\xfe.wpb"), nack},
      {"NUL inside the path", Message(QByteArray("/a\0b.wpb", 8)), nack},
      {"relative path", Message("a.wpb"), nack},
      {"lobby request with a relative path", LobbyMessage("a.wpb"), nack},
      {"header cut short, then silence", "vTs", {}},
      {"path cut short, then silence", Message("/a.w", 10), {}},
      {"nothing at all", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    QLocalSocket client;
    QByteArray reply;
    QObject::connect(&client, &QLocalSocket::readyRead, [&] { reply += client.readAll(); });
    client.connectToServer(name_);
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(c.Bytes);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(PumpUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 3000))
        << "the server must close every connection";
    reply += client.readAll();
    EXPECT_EQ(reply, c.Reply);
  }
  PumpUntil([] { return false; }, 50);
  // No refused message may emit a signal, and a valid hand-over afterwards must still be served.
  EXPECT_EQ(received.Raises, 0);
  EXPECT_TRUE(received.Paths.isEmpty());
  EXPECT_EQ(received.LobbyStarts, 0);
  EXPECT_TRUE(HandOverServed("/after.wpb"));
  EXPECT_TRUE(PumpUntil([&] { return received.Paths == QStringList{"/after.wpb"}; }));
}

TEST_F(SingleInstance, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  TSingleInstance first(name_);
  // With a 30 s client timeout, only the connection limit can close sockets within the 3 s wait.
  first.SetClientTimeout(30000);
  ASSERT_TRUE(first.Claim());
  constexpr int kExtra = 4;
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < TSingleInstance::kMaxClients + kExtra; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(name_);
    ASSERT_TRUE(idle.back()->waitForConnected(2000));
  }
  const auto closed = [&] {
    int n = 0;
    for (const auto& s : idle) n += s->state() == QLocalSocket::UnconnectedState;
    return n;
  };
  EXPECT_TRUE(PumpUntil([&] { return closed() >= kExtra; }, 3000));
  PumpUntil([] { return false; }, 100);
  // Exactly the extra connections close; the first kMaxClients stay open waiting for a message.
  EXPECT_EQ(closed(), kExtra) << "connections within the limit wait for their message";
}

TEST(SingleInstanceName, IsPerUserAndLivesInTheRuntimeFolderWhenThereIsOne) {
  // Saved to restore later; the name is the suffix with the user id, inside XDG_RUNTIME_DIR when
  // set and bare otherwise.
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QString suffix = QString("VeryRareString-%1").arg(::getuid());
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  EXPECT_EQ(TSingleInstance::DefaultName(), runtime.path() + "/" + suffix);
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(TSingleInstance::DefaultName(), suffix);
  if (!saved.isNull()) qputenv("XDG_RUNTIME_DIR", saved);
}

// ---- Two real processes -------------------------------------------------------------------

class SingleInstanceProcesses : public SingleInstance {
 protected:
  std::unique_ptr<QProcess> Start(const QStringList& args) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(VT_SINGLE_INSTANCE_PROBE);
    // The probe always gets this test's name as its first argument, followed by any path.
    process->setArguments(QStringList{name_} + args);
    process->start();
    EXPECT_TRUE(process->waitForStarted(5000));
    output_.erase(process.get());  // a new process may reuse the address of an ended one
    return process;
  }
  // Lines the probe printed so far, gathered across calls.
  QStringList Lines(QProcess& process) {
    // readAllStandardOutput returns only what is new, so output builds up per process and is split
    // again on each call.
    output_[&process] += process.readAllStandardOutput();
    return QString::fromUtf8(output_[&process]).split('\n', Qt::SkipEmptyParts);
  }
  bool WaitForLine(QProcess& process, const QString& line, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!Lines(process).contains(line)) {
      // Gives up on the timeout or when the process has ended without printing the line.
      if (clock.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(100);
    }
    return true;
  }
  // Ends a first copy the way the probe allows: by closing its input.
  void End(QProcess& process) {
    // Closing the write channel closes the probe's standard input, which ends it; kill only if it
    // is still running after 5 s.
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) process.kill();
  }

  // Keyed by process address, which is why Start clears the entry for each new process.
  std::map<QProcess*, QByteArray> output_;
};

TEST_F(SingleInstanceProcesses, ASecondStartHandsItsFileToTheFirstAndEndsQuickly) {
  auto first = Start({});
  ASSERT_TRUE(WaitForLine(*first, "first"));

  const struct {
    QStringList Args;
    QString Expected;
  } starts[] = {
      {{"/pictures/one.wpb"}, "path /pictures/one.wpb"},
      {{}, "raise"},
      {{"two.jpg"}, "path " + QDir::current().absoluteFilePath("two.jpg")},
  };
  for (const auto& s : starts) {
    SCOPED_TRACE(s.Expected.toStdString());
    QElapsedTimer clock;
    clock.start();
    auto second = Start(s.Args);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardOutput().toStdString();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(WaitForLine(*first, s.Expected)) << Lines(*first).join(" | ").toStdString();
  }
  // Three later starts must give three raises.
  EXPECT_EQ(Lines(*first).count("raise"), 3) << "every later start raises the first copy";

  End(*first);
  EXPECT_EQ(first->exitCode(), 0);
  auto next = Start({});
  EXPECT_TRUE(WaitForLine(*next, "first")) << "after the first copy ends, the next start is first";
  End(*next);
}

TEST_F(SingleInstanceProcesses, RacingStartsOverAStaleSocketLeaveExactlyOneFirst) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Each round lays a stale socket file again, since the previous first copy removed the name
    // when it ended.
    LeaveStaleSocket();
    auto a = Start({});
    auto b = Start({});
    // The one that is not first hands over and exits 0; the first keeps running.
    QProcess* firstCopy = nullptr;
    // Whichever process prints first wins; the other hands over to it, so the winner then prints
    // raise.
    PumpUntil(
        [&] {
          for (QProcess* p : {a.get(), b.get()})
            if (Lines(*p).contains("first")) firstCopy = p;
          return firstCopy != nullptr;
        },
        10000);
    ASSERT_NE(firstCopy, nullptr);
    QProcess* other = firstCopy == a.get() ? b.get() : a.get();
    ASSERT_TRUE(other->waitForFinished(8000));
    EXPECT_EQ(other->exitCode(), 0);
    EXPECT_FALSE(Lines(*other).contains("first"));
    EXPECT_TRUE(WaitForLine(*firstCopy, "raise"));
    End(*firstCopy);
    // A first copy that ended cleanly leaves no file under the name.
    EXPECT_FALSE(QFileInfo::exists(name_));
  }
}

}  // namespace
}  // namespace vt
