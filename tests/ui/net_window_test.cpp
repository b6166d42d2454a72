// Shared drawing between copies of the program's windows in one process, over real
// sockets on 127.0.0.1: the network and chat windows, the join, drawing through the
// document windows, the exchange in the update pass and the end of a shared drawing.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "brush/memory_settings_store.h"
#include "net/event_exchange.h"
#include "tests/support/drawing.h"
#include "tests/ui/ui_fixture.h"
#include "ui/chat_window.h"
#include "ui/draw_window.h"
#include "ui/main_window.h"
#include "ui/net_window.h"

namespace vt::test {
namespace {

// One copy of the program: its main window with its own settings, answered message boxes
// and a file dialog that names a file in the test's folder.
struct TCopy {
  explicit TCopy(const QString& historyFile = QString()) : history(historyFile) {
    settings.WriteBool(kSettingsRootKey, "Maximized", false);
    main = std::make_unique<TVTMain>(settings);
    main->SetMessageHook([this](TMessageKind, const QString& text) {
      messages << text;
      asked << QStringLiteral("message");
      return true;
    });
    main->SetFileDialogHook([this](TFileDialogKind kind, const QString&, const QString&) {
      if (kind == TFileDialogKind::SaveEvents) {
        asked << QStringLiteral("save");
        // The picture as the drawing ends, for the saved history to be checked against.
        if (TDrawDocument* d = Document()) {
          d->Paper.RecompositeAll();
          finalPicture = Pixels(d->Paper.Composite);
        }
      }
      return history;
    });
    main->setGeometry(0, 0, 900, 700);
    main->show();
  }
  ~TCopy() {
    main->SetMessageHook([](TMessageKind, const QString&) { return true; });
    main->SetFileDialogHook([](TFileDialogKind, const QString&, const QString&) { return QString(); });
    main->close();
    main.reset();
  }

  TNetWindow& Net() { return main->NetWindow(); }
  TChatWindow& Chat() { return main->ChatWindow(); }
  template <typename T>
  T* Find(const char* name) {
    T* w = Net().findChild<T*>(name);
    if (w == nullptr) w = Chat().findChild<T*>(name);
    return w;
  }
  QString Log() { return Find<QPlainTextEdit>("MemoMsg")->toPlainText(); }
  QString Members() { return Find<QPlainTextEdit>("MemoList")->toPlainText(); }
  TDrawWindow* Shared() { return Net().SharedWindow(); }
  TDrawDocument* Document() { return Net().Session().SharedDocument(); }

  void Host(int port, int members, const QString& password = QString(), const QString& user = "HOST") {
    Find<QSpinBox>("SpinEditPort")->setValue(port);
    Find<QSpinBox>("SpinEditMaxMember")->setValue(members);
    Find<QSpinBox>("SpinEditNetWidth")->setValue(160);
    Find<QSpinBox>("SpinEditNetHeight")->setValue(120);
    Find<QLineEdit>("EditServerUser")->setText(user);
    Find<QLineEdit>("EditServerPassword")->setText(password);
    QTest::mouseClick(Find<QPushButton>("ButtonStandby"), Qt::LeftButton);
  }
  void Join(int port, const QString& user, const QString& password = QString()) {
    Find<QSpinBox>("SpinEditPort")->setValue(port);
    Find<QLineEdit>("EditIP")->setText("127.0.0.1");
    Find<QLineEdit>("EditClientUser")->setText(user);
    Find<QLineEdit>("EditClientPassword")->setText(password);
    QTest::mouseClick(Find<QPushButton>("ButtonConnect"), Qt::LeftButton);
  }
  int Port() { return Net().Session().Socket()->ListenPort(); }

  // A stroke with the mouse across the shared window, as a person draws it.
  void Stroke(int x0, int y, int x1) {
    // The pen draws in the program whose window is active.
    QApplication::setActiveWindow(main.get());
    TDrawWindow* w = Shared();
    const std::int32_t before = w->Document().OwnStream().Stream().WritePosition();
    const auto at = [w](int x, int yy) {
      const TPointI c = w->Paper().Display.PaperToWindow(w->ClientSize(), x, yy);
      const qreal dpr = w->devicePixelRatioF();
      return QPointF(c.x / dpr, c.y / dpr);
    };
    const auto send = [w](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, at(x0, y), Qt::LeftButton, Qt::LeftButton);
    for (int x = x0 + 2; x <= x1; x += 2)
      send(QEvent::MouseMove, at(x, y + (x % 5)), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(x1, y), Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(w->Document().OwnStream().Stream().WritePosition(), before) << "the stroke was not drawn";
  }

  TMemorySettingsStore settings;
  std::unique_ptr<TVTMain> main;
  QString history;
  QStringList messages;
  QStringList asked;
  std::vector<std::uint32_t> finalPicture;
};

// What a saved history rebuilds on a fresh paper.
std::vector<std::uint32_t> ReplayedFile(const QString& path) {
  TDrawDocument fresh;
  TEventPacket packet;
  if (!packet.LoadEventFile(path.toStdString())) return {};
  ReplayAll(fresh.Paper, packet, fresh.StrokeEngines[0]);
  return Pixels(fresh.Paper.Composite);
}

// Everything each copy drew has reached and been replayed by every other copy.
bool Settled(std::vector<TCopy*> copies) {
  for (TCopy* c : copies) {
    TDrawDocument* d = c->Document();
    if (d == nullptr || c->Net().ExchangePending()) return false;
    if (d->OwnStream().Stream().WritePosition() != c->Net().Session().OwnBytesSent()) return false;
  }
  return true;
}

std::vector<std::uint32_t> Picture(TCopy& c) {
  c.Document()->Paper.RecompositeAll();
  return Pixels(c.Document()->Paper.Composite);
}

bool Blank(const std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t p : pixels)
    if (p != pixels.front()) return false;
  return true;
}

TEST(NetWindowTest, FieldsHaveTheirDefaultsLimitsAndMasks) {
  TCopy c;
  struct TField {
    const char* name;
    int low, high, value;
  };
  for (const TField& f : {TField{"SpinEditNetWidth", 1, 3000, 600}, TField{"SpinEditNetHeight", 1, 3000, 600},
                          TField{"SpinEditPort", 0, 65535, 9001}, TField{"SpinEditMaxMember", 2, 4, 3},
                          TField{"SpinEditLayer", 1, 4, 2}}) {
    SCOPED_TRACE(f.name);
    QSpinBox* spin = c.Find<QSpinBox>(f.name);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), f.low);
    EXPECT_EQ(spin->maximum(), f.high);
    EXPECT_EQ(spin->value(), f.value);
  }
  EXPECT_EQ(c.Find<QLineEdit>("EditServerUser")->text(), "HOST");
  EXPECT_EQ(c.Find<QLineEdit>("EditClientUser")->text(), "GUEST");
  EXPECT_EQ(c.Find<QLineEdit>("EditIP")->text(), "127.0.0.1");
  for (const char* name : {"EditServerPassword", "EditClientPassword"}) {
    EXPECT_EQ(c.Find<QLineEdit>(name)->echoMode(), QLineEdit::Password) << name;
    EXPECT_TRUE(c.Find<QLineEdit>(name)->text().isEmpty()) << name;
  }
  // Typing into the address takes digits and dots only, at most 15 of them.
  QLineEdit* ip = c.Find<QLineEdit>("EditIP");
  ip->clear();
  QTest::keyClicks(ip, "10.a0.0.1:99 1234567890");
  EXPECT_EQ(ip->text(), "10.0.0.19912345");
  QLineEdit* user = c.Find<QLineEdit>("EditServerUser");
  user->clear();
  QTest::keyClicks(user, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(user->text(), "ABCDEFGHIJKLMN");
  EXPECT_EQ(c.Net().size(), QSize(TNetWindow::kClientWidth, TNetWindow::kClientHeight));
  for (const char* name : {"MemoMsg", "MemoList", "EditText"})
    EXPECT_NE(c.Chat().findChild<QWidget*>(name), nullptr);
}

TEST(NetWindowTest, StoredValuesAreReadAtCreationAndWrittenAtTheEnd) {
  TMemorySettingsStore settings;
  settings.WriteBool(kSettingsRootKey, "Maximized", false);
  settings.WriteString(kSettingsRootKey, "NetIP", "192.168.0.7");
  settings.WriteString(kSettingsRootKey, "NetClientUser", "mika");
  settings.WriteInteger(kSettingsRootKey, "NetWidth", 9999);  // more than the field takes
  settings.WriteInteger(kSettingsRootKey, "NetHeight", 480);
  auto main = std::make_unique<TVTMain>(settings);
  const auto find = [&main](const char* name) { return main->NetWindow().findChild<QWidget*>(name); };
  EXPECT_EQ(static_cast<QLineEdit*>(find("EditIP"))->text(), "192.168.0.7");
  EXPECT_EQ(static_cast<QLineEdit*>(find("EditClientUser"))->text(), "mika");
  EXPECT_EQ(static_cast<QLineEdit*>(find("EditServerUser"))->text(), "HOST");
  EXPECT_EQ(static_cast<QSpinBox*>(find("SpinEditNetWidth"))->value(), 3000);
  EXPECT_EQ(static_cast<QSpinBox*>(find("SpinEditNetHeight"))->value(), 480);
  static_cast<QLineEdit*>(find("EditServerUser"))->setText("sora");
  static_cast<QSpinBox*>(find("SpinEditPort"))->setValue(9100);
  static_cast<QLineEdit*>(find("EditServerPassword"))->setText("secret");
  main.reset();
  EXPECT_EQ(settings.ReadString(kSettingsRootKey, "NetServerUser", ""), "sora");
  EXPECT_EQ(settings.ReadString(kSettingsRootKey, "NetIP", ""), "192.168.0.7");
  EXPECT_EQ(settings.ReadInteger(kSettingsRootKey, "NetWidth", 0), 3000);
  // Port, limits and passwords are not kept.
  for (const char* name : {"NetPort", "NetPassword", "NetServerPassword", "NetMaxMember"})
    EXPECT_FALSE(settings.ValueExists(kSettingsRootKey, name)) << name;
  // An address from a damaged store that the field would not take is replaced.
  settings.WriteString(kSettingsRootKey, "NetIP", "evil\nhost");
  main = std::make_unique<TVTMain>(settings);
  EXPECT_EQ(static_cast<QLineEdit*>(find("EditIP"))->text(), "127.0.0.1");
}

TEST(NetWindowTest, ThreeCopiesJoinDrawAndShowTheSamePicture) {
  TCopy host, first, second;
  host.Host(0, 3);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  EXPECT_TRUE(host.Log().startsWith("<サーバ待機>"));
  EXPECT_FALSE(host.Net().isVisible());
  EXPECT_FALSE(host.Find<QPushButton>("ButtonStandby")->isEnabled());
  first.Join(host.Port(), "ANN");
  ASSERT_TRUE(WaitFor([&] { return first.Log().contains("<接続完了>"); })) << first.Log().toStdString();
  for (const char* line :
       {"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<キャンバス情報取得>", "<レイヤ枚数: 2[枚/人]>"})
    EXPECT_TRUE(first.Log().contains(QString::fromUtf8(line))) << line;
  ASSERT_TRUE(WaitFor([&] { return host.Log().contains("ANN(127.0.0.1) が入場。現在2人。"); }));
  second.Join(host.Port(), "BEN");
  ASSERT_TRUE(WaitFor([&] { return second.Log().contains("<接続完了>"); })) << second.Log().toStdString();
  ASSERT_TRUE(WaitFor([&] { return host.Log().contains("BEN(127.0.0.1) が入場。現在3人。"); }));
  // The member list: newest slot first, the host last with "@".
  ASSERT_TRUE(WaitFor([&] { return second.Members() == "BEN\nANN\n@HOST"; }))
      << second.Members().toStdString();
  EXPECT_EQ(host.Members(), "BEN\nANN\n@HOST");
  EXPECT_FALSE(first.Net().isVisible());
  EXPECT_TRUE(first.main->findChild<QAction*>("NetFinishItem")->isEnabled());

  // Each draws in its own window, on its own layers.
  host.Stroke(10, 20, 80);
  first.Stroke(20, 50, 120);
  second.Stroke(30, 90, 140);
  host.Stroke(100, 30, 150);
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &first, &second}); }));
  EXPECT_EQ(first.Document()->Paper.LayerManager->ActiveIndex, 2);
  EXPECT_EQ(second.Document()->Paper.LayerManager->ActiveIndex, 4);
  const std::vector<std::uint32_t> picture = Picture(host);
  EXPECT_FALSE(Blank(picture));
  EXPECT_EQ(Picture(first), picture);
  EXPECT_EQ(Picture(second), picture);
  EXPECT_TRUE(host.Net().windowTitle().startsWith("<Server> SEND:"));
  EXPECT_TRUE(first.Net().windowTitle().endsWith(" SYNC:100[%]")) << first.Net().windowTitle().toStdString();
}

TEST(NetWindowTest, RefusedJoinsSayWhy) {
  struct TCase {
    const char* what;
    int members;
    const char* password;
    const char* line;
  };
  for (const TCase& k : {TCase{"wrong password", 3, "nope", "<パスワード認証失敗 切断>"},
                         TCase{"session full", 2, "", "<満席の為 切断>"},
                         TCase{"full and wrong password", 2, "nope", "<パスワード認証失敗 切断>"}}) {
    SCOPED_TRACE(k.what);
    TCopy host, member, late;
    host.Host(0, k.members);
    ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
    if (k.members == 2) {
      member.Join(host.Port(), "ANN");
      ASSERT_TRUE(WaitFor([&] { return host.Log().contains("が入場"); }));
    }
    late.Join(host.Port(), "LATE", QString::fromUtf8(k.password));
    ASSERT_TRUE(WaitFor([&] { return late.Log().contains(QString::fromUtf8(k.line)); }))
        << late.Log().toStdString();
    // The session is over for the refused copy: its controls are free again, no paper.
    EXPECT_TRUE(WaitFor([&] { return late.Find<QPushButton>("ButtonConnect")->isEnabled(); }));
    EXPECT_EQ(late.Shared(), nullptr);
    EXPECT_FALSE(late.Net().Session().TimerActive());
  }
}

// Two copies press Connect at the same moment: the host lets one in and turns the other
// away, which says so, knocks again and joins too.
TEST(NetWindowTest, TwoNewcomersAtOnceBothJoin) {
  TCopy host, first, second;
  host.Host(0, 3);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  first.Join(host.Port(), "ANN");
  second.Join(host.Port(), "BEN");
  ASSERT_TRUE(WaitFor([&] { return first.Shared() != nullptr && second.Shared() != nullptr; }, 15000))
      << first.Log().toStdString() << "\n"
      << second.Log().toStdString();
  EXPECT_TRUE(first.Log().contains("再接続します") || second.Log().contains("再接続します"));
  ASSERT_TRUE(WaitFor([&] { return host.Members().split('\n').size() == 3; }));
  first.Stroke(10, 50, 100);
  second.Stroke(20, 80, 120);
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &first, &second}); }));
  EXPECT_EQ(Picture(first), Picture(host));
  EXPECT_EQ(Picture(second), Picture(host));
}

TEST(NetWindowTest, ChatLinesReachTheOthersAndAnEmptyLineSendsNothing) {
  TCopy host, member;
  host.Host(0, 2);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  member.Join(host.Port(), "ANN");
  ASSERT_TRUE(WaitFor([&] { return member.Shared() != nullptr && host.Log().contains("が入場"); }));
  QLineEdit* entry = member.Chat().findChild<QLineEdit*>("EditText");
  QTest::keyClick(entry, Qt::Key_Return);
  entry->setText("hello there");
  QTest::keyClick(entry, Qt::Key_Return);
  EXPECT_TRUE(entry->text().isEmpty());
  EXPECT_TRUE(member.Log().endsWith("[ANN] hello there"));
  ASSERT_TRUE(WaitFor([&] { return host.Log().contains("[ANN] hello there"); }));
  EXPECT_EQ(host.Log().count("[ANN]"), 1);
}

// With two members and nobody drawing the update pass stops: socket reports and the join
// timer wake the program, nothing else does.
// A copy that joins after two hundred strokes shows the picture everyone else sees: on
// its screen as soon as it has caught up, and in the paper it goes on drawing on.
TEST(NetWindowTest, ANewcomerAfterTwoHundredStrokesShowsTheSamePicture) {
  TCopy host, first, late;
  host.Host(0, 3);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  first.Join(host.Port(), "ANN");
  ASSERT_TRUE(WaitFor([&] {
    return first.Shared() != nullptr && host.Log().contains("ANN(127.0.0.1) が入場。現在2人。");
  }));
  for (int i = 0; i < 100; ++i) {
    // Short strokes: the other copy replays them one event per replay interval.
    host.Stroke(2 + i % 97, 4 + i, 12 + i % 97 + i % 7);
    first.Stroke(40 + i % 89, 110 - i, 50 + i % 89 + i % 5);
  }
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &first}); }, 30000));
  late.Join(host.Port(), "BEN");
  ASSERT_TRUE(WaitFor([&] { return late.Log().contains("<接続完了>"); })) << late.Log().toStdString();
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &first, &late}); }, 30000));
  EXPECT_FALSE(late.Net().Session().Exchange().CatchingUp());
  // What the window shows, before any full recomposite.
  const std::vector<std::uint32_t> shown = Pixels(late.Document()->Paper.Composite);
  const std::vector<std::uint32_t> picture = Picture(host);
  EXPECT_FALSE(Blank(picture));
  EXPECT_EQ(shown, picture);
  late.Stroke(10, 60, 150);
  host.Stroke(10, 70, 150);
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &first, &late}); }));
  const std::vector<std::uint32_t> after = Picture(host);
  EXPECT_EQ(Picture(first), after);
  EXPECT_EQ(Picture(late), after);
}

TEST(NetWindowTest, AnIdleSharedPaperRunsNoUpdatePasses) {
  TCopy host, member;
  host.Host(0, 2);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  member.Join(host.Port(), "ANN");
  ASSERT_TRUE(WaitFor([&] { return member.Shared() != nullptr && host.Log().contains("が入場"); }));
  member.Stroke(10, 10, 60);
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &member}); }));
  for (TCopy* c : {&host, &member}) {
    QTest::qWait(30);
    EXPECT_FALSE(c->main->UpdateTimer()->isActive());
  }
  // Drawing starts the passes again at the replay interval.
  host.Stroke(10, 40, 60);
  EXPECT_TRUE(host.Net().ExchangePending());
  EXPECT_TRUE(host.main->UpdateTimer()->isActive());
  EXPECT_EQ(host.main->UpdateTimer()->interval(), static_cast<int>(TEventExchange::ReplayInterval(2)));
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &member}); }));
  EXPECT_EQ(Picture(member), Picture(host));
}

// The host closes its window right after a stroke: the stroke still reaches the member,
// which is told that the host went away and offered the history, and each saved history
// replays to that copy's picture.
TEST(NetWindowTest, TheHostEndingTheDrawingEndsItEverywhereWithTheSaveOffer) {
  QTemporaryDir folder;
  TCopy host(folder.filePath("host.wpe")), member(folder.filePath("member.wpe"));
  // The member reads its messages in English; the log lines stay as they are.
  member.main->findChild<QAction*>("EnglishItem")->trigger();
  host.Host(0, 2);
  ASSERT_TRUE(WaitFor([&] { return host.Shared() != nullptr; }));
  member.Join(host.Port(), "ANN");
  ASSERT_TRUE(WaitFor([&] { return member.Shared() != nullptr && host.Log().contains("が入場"); }));
  member.Stroke(10, 60, 90);
  ASSERT_TRUE(WaitFor([&] { return Settled({&host, &member}); }));
  host.Stroke(20, 30, 140);
  const std::vector<std::uint32_t> hostPicture = Picture(host);
  host.main->FinishNetworking();
  EXPECT_EQ(host.Shared(), nullptr);
  EXPECT_TRUE(host.Log().contains("<サーバ切断>"));
  EXPECT_EQ(host.asked.value(0), "save");
  EXPECT_TRUE(host.messages.contains("イベントデータを保存しました。"));

  ASSERT_TRUE(WaitFor([&] { return member.Shared() == nullptr; }));
  EXPECT_EQ(member.messages.value(0), "The host has gone away: the shared drawing ends.");
  EXPECT_TRUE(member.messages.contains("Saved the event data."));
  EXPECT_EQ(member.asked.mid(0, 2), QStringList({"message", "save"}));
  EXPECT_TRUE(member.Find<QPushButton>("ButtonConnect")->isEnabled());

  EXPECT_EQ(host.finalPicture, hostPicture);
  EXPECT_EQ(member.finalPicture, hostPicture);
  EXPECT_EQ(ReplayedFile(folder.filePath("host.wpe")), hostPicture);
  EXPECT_EQ(ReplayedFile(folder.filePath("member.wpe")), member.finalPicture);
}

}  // namespace
}  // namespace vt::test
