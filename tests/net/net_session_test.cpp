#include "net/net_session.h"

#include "brush/event_kind.h"
#include "net/memory_transport.h"
#include "tests/support/coverage_cases.h"
#include "tests/support/drawing.h"
#include "tests/support/net_world.h"
#include "tests/support/socket_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace vt {
namespace {

constexpr std::uint16_t kPort = 9001;

class NetSessionTest : public ::testing::Test {
 protected:
  TMemoryNetwork network;
  TNetWorld world{[this] { return std::make_unique<TMemoryTransport>(network); },
                  [this] { network.Deliver(); }};

  static THostParams Params(std::int32_t maxMembers = 3, std::int32_t layers = 2,
                            const std::string& password = "pw") {
    THostParams params;
    params.Port = kPort;
    params.Password = password;
    params.Width = 160;
    params.Height = 120;
    params.MaxMembers = maxMembers;
    params.LayersPerMember = layers;
    return params;
  }

  TNetMember& JoinClient(const std::string& user, const std::string& password = "pw") {
    TNetMember& client = world.Client(kPort, user, password);
    EXPECT_TRUE(world.RunUntil([&] { return world.Joined(); }));
    return client;
  }

  static std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("vt_net_" + std::to_string(getpid()) + "_" + name))
        .string();
  }

  // Each member closes the shared drawing, saving its history as an event file, and the
  // file replays to the expected picture.
  static void CloseAndCheckHistories(std::initializer_list<TNetMember*> members, const std::string& prefix,
                                     const std::vector<std::uint32_t>& expected) {
    for (TNetMember* member : members) {
      member->Observer.HistoryFile = TempFile(prefix + std::to_string(member->OwnMember()) + ".wpe");
      member->Session.CloseSharedDrawing();
      ASSERT_EQ(member->Observer.Events.back(), "inform:イベントデータを保存しました。");
      TEventPacket history;
      ASSERT_TRUE(history.LoadEventFile(member->Observer.HistoryFile));
      TPaper paper;
      TStroke brush;
      test::ReplayAll(paper, history, brush);
      EXPECT_EQ(test::Pixels(paper.Composite), expected) << member->Observer.HistoryFile;
      std::filesystem::remove(member->Observer.HistoryFile);
    }
  }
};

// The composite of a copy once every layer is exact.
std::vector<std::uint32_t> Picture(TNetMember& member) {
  member.Document()->Paper.RecompositeAll();
  return test::Pixels(member.Document()->Paper.Composite);
}

bool LayerBlank(const TPaper& paper, std::int32_t layer) {
  const TBlockImage& block = paper.LayerManager->LayerAt(layer).Block();
  for (std::int32_t y = 0; y < paper.Height(); ++y)
    for (std::int32_t x = 0; x < paper.Width(); ++x)
      if ((block.PixelAt(x, y) & 0xFFFFFFu) != (block.BackColor & 0xFFFFFFu)) return false;
  return true;
}

TEST_F(NetSessionTest, ThreeMembersDrawTheSamePictureAndTheirHistoriesReplayToIt) {
  TNetMember& host = world.Host(Params());
  TNetMember& one = JoinClient("ONE");
  TNetMember& two = JoinClient("TWO");

  EXPECT_EQ(host.Observer.LogLines.front(), "<サーバ待機>");
  EXPECT_TRUE(host.Observer.Logged("ONE(127.0.0.1) が入場。現在2人。"));
  EXPECT_TRUE(host.Observer.Logged("TWO(127.0.0.1) が入場。現在3人。"));
  EXPECT_EQ(two.Observer.LogLines,
            (std::vector<std::string>{"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<キャンバス情報取得>",
                                      "<レイヤ枚数: 2[枚/人]>", "<接続完了>", ""}));
  for (TNetMember* member : {&host, &one, &two})
    EXPECT_EQ(member->Observer.MemberLines, (std::vector<std::string>{"TWO", "ONE", "@HOST"}));
  EXPECT_EQ(two.Document()->Paper.ParticipantIndex, 2);
  EXPECT_EQ(two.Document()->Paper.LayerManager->TopIndex, 5);

  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  std::uint32_t seed = 1;
  for (TNetMember* member : {&host, &one, &two})
    member->Artist = std::make_unique<THeadlessArtist>(TArtistParams{6, 12, 10, 40, seed++});
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  const auto expected = Picture(host);
  EXPECT_EQ(Picture(one), expected);
  EXPECT_EQ(Picture(two), expected);
  EXPECT_NE(expected, std::vector<std::uint32_t>(expected.size(), 0xFFFFFFu));
  EXPECT_EQ(host.Observer.Status.rfind("<Server> SEND:", 0), 0u);
  EXPECT_EQ(two.Observer.Status.substr(two.Observer.Status.size() - 12), " SYNC:100[%]");

  CloseAndCheckHistories({&two, &one, &host}, "history", expected);
}

struct TRefusal {
  const char* name;
  std::int32_t maxMembers;
  std::int32_t clientsBefore;
  const char* password;
  const char* line;
};

class NetRefusalTest : public NetSessionTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(NetRefusalTest, RefusedNewcomerEndsItsSessionAndTheHostGoesOn) {
  const TRefusal& c = GetParam();
  TNetMember& host = world.Host(Params(c.maxMembers));
  for (std::int32_t i = 0; i < c.clientsBefore; ++i) JoinClient(std::string("C").append(std::to_string(i)));
  TNetMember& late = world.Client(kPort, "LATE", c.password);
  ASSERT_TRUE(world.RunUntil([&] { return late.Observer.Logged(c.line); }));
  EXPECT_EQ(late.Session.NetPhase(), npNone);
  EXPECT_EQ(late.Session.Socket(), nullptr);
  EXPECT_EQ(late.Document(), nullptr);
  EXPECT_TRUE(late.Observer.MemberLines.empty());
  // The host is drawing again at once and takes the next newcomer.
  EXPECT_EQ(host.Session.NetPhase(), npRunning);
  EXPECT_FALSE(host.Session.Socket()->JoinBusy());
  ASSERT_TRUE(world.RunUntil([&] {
    return host.Observer.Logged(
        std::string("<LATE が退室 : 現在").append(std::to_string(c.clientsBefore + 1)).append("人>"));
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetRefusalTest,
    ::testing::Values(TRefusal{"WrongPassword", 3, 0, "nope", "<パスワード認証失敗 切断>"},
                      TRefusal{"Full", 3, 2, "pw", "<満席の為 切断>"},
                      TRefusal{"FullAndWrongPassword", 3, 2, "nope", "<パスワード認証失敗 切断>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSessionTest, JoinResetsTheNewcomersLayersOnEveryCopy) {
  TNetMember& host = world.Host(Params());
  TNetMember& one = JoinClient("ONE");
  // Leftovers in the block the next member gets (say, of a member who left).
  for (TNetMember* member : {&host, &one}) {
    TLayerMng& layers = *member->Document()->Paper.LayerManager;
    layers.FillRect(4, 10, 10, 30, 30, 0x123456);
    layers.SetVisible(4, false);
    layers.SetMode(5, 1);
    layers.SetOpacity(5, 7);
  }
  TNetMember& two = JoinClient("TWO");
  two.Artist = std::make_unique<THeadlessArtist>(TArtistParams{3, 10, 10, 40, 9});
  ASSERT_TRUE(world.RunUntil([&] { return two.Artist->Done(); }));
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));

  for (TNetMember* member : {&host, &one, &two}) {
    const TPaper& paper = member->Document()->Paper;
    for (std::int32_t l : {4, 5}) {
      const TLayer& layer = paper.LayerManager->LayerAt(l);
      EXPECT_TRUE(layer.Visible);
      EXPECT_EQ(layer.Mode, 0);
      EXPECT_EQ(layer.Opacity, 255);
    }
    EXPECT_FALSE(LayerBlank(paper, 4) && LayerBlank(paper, 5)) << "the new member draws in layers 4 and 5";
    for (std::int32_t l = 0; l < 4; ++l) EXPECT_TRUE(LayerBlank(paper, l));
  }
  EXPECT_EQ(Picture(one), Picture(host));
  EXPECT_EQ(Picture(two), Picture(host));
}

TEST_F(NetSessionTest, StrokeSplitOverMessagesReplaysOnlyWhenWhole) {
  TNetMember& host = world.Host(Params(2, 1, ""));
  TNetMember& one = JoinClient("ONE", "");
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  TDrawDocument& mine = *host.Document();
  TStroke brush;
  brush.SetLayer(0);
  brush.SetWIDTH(3);
  const std::int32_t before = mine.OwnStream().Stream().Size();
  test::DrawRecordedStroke(mine.Paper, mine.OwnStream(), brush, test::Wave(5, 60, 5000, 0));
  const std::int32_t whole = mine.OwnStream().Stream().Size() - before;
  ASSERT_GT(whole, 4 * TMySocket::kMaxPayload);

  TDrawDocument& theirs = *one.Document();
  bool sawPart = false;
  ASSERT_TRUE(world.RunUntil([&] {
    const std::int32_t arrived = one.Session.Exchange().Pending(0) + one.Session.Socket()->DataAvailable(0);
    if (arrived > 0 && arrived < whole && theirs.StrokeStreams[0].Stream().Size() == before) {
      sawPart = true;
      EXPECT_TRUE(LayerBlank(theirs.Paper, 0));
    }
    return world.Drained();
  }));
  EXPECT_TRUE(sawPart);
  EXPECT_FALSE(LayerBlank(theirs.Paper, 0));
  EXPECT_EQ(Picture(one), Picture(host));
}

// The history holds whole records only: with an end marker it is always a valid file.
bool HistoryWhole(TDrawDocument& document) {
  std::vector<std::uint8_t> bytes(
      document.MergedStream.Stream().Memory(),
      document.MergedStream.Stream().Memory() + document.MergedStream.Stream().Size());
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  std::size_t length = 0;
  std::int32_t count = 0;
  return TEventPacket::ValidateEvents(bytes.data(), bytes.size(), length, count) && length == bytes.size();
}

TEST_F(NetSessionTest, DeleteAndInsertReachEveryCopyWithTheSelectionOfTheMemberWhoPressedThem) {
  TNetMember& host = world.Host(Params(2, 1, ""));
  TNetMember& one = JoinClient("ONE", "");
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  TDrawDocument& mine = *host.Document();
  TDrawDocument& theirs = *one.Document();
  const std::int32_t dropped = one.Session.Exchange().Dropped();
  theirs.Paper.Selection->SelectPolygon(0, std::vector<TPointI>{{0, 0}, {50, 0}, {0, 50}}, 0);

  // A saw-toothed selection: its coverage takes more than one message.
  std::vector<TPointI> teeth;
  for (std::int32_t i = 0; i <= 40; ++i) teeth.push_back({4 * i, i % 2 ? 10 : 100});
  teeth.push_back({160, 115});
  teeth.push_back({0, 115});
  mine.Paper.Selection->SelectPolygon(0, teeth, 0);
  TStroke& engine = mine.StrokeEngines[static_cast<std::size_t>(mine.OwnSlot())];
  const std::int32_t before = mine.OwnStream().Stream().Size();
  mine.Paper.SelectionCommand(mine.OwnStream(), engine, true, 0, 0x2050A0);
  ASSERT_GT(mine.OwnStream().Stream().Size() - before, TMySocket::kMaxPayload);
  mine.Paper.Selection->SelectPolygon(0, std::vector<TPointI>{{20, 20}, {140, 30}, {80, 110}}, 0);
  mine.Paper.SelectionCommand(mine.OwnStream(), engine, false, 0, 0);
  // A record no copy of this program writes: its coverage runs past its box.
  const std::vector<std::uint8_t> bad = test::FillMaskRecord(0, 0, 4, 4, {0xFF, 17, 0, 0, 0, 255}, 1);
  mine.OwnStream().Stream().WriteBytes(bad.data(), static_cast<std::int32_t>(bad.size()));
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));

  EXPECT_EQ(one.Session.Exchange().Dropped(), dropped + 1);
  EXPECT_TRUE(HistoryWhole(theirs));
  const TBlockImage& a = mine.Paper.LayerManager->LayerAt(0).Block();
  const TBlockImage& b = theirs.Paper.LayerManager->LayerAt(0).Block();
  std::int32_t differing = 0, painted = 0;
  for (std::int32_t y = 0; y < 120; ++y)
    for (std::int32_t x = 0; x < 160; ++x) {
      differing += (a.PixelAt(x, y) & 0xFFFFFFu) != (b.PixelAt(x, y) & 0xFFFFFFu);
      painted += (a.PixelAt(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(painted, 1000);
  EXPECT_EQ(Picture(one), Picture(host));
}

TEST_F(NetSessionTest, HistoryNeverHoldsHalfAStrokeAndAnOpenStrokeIsNotSent) {
  TNetMember& host = world.Host(Params(2, 1, ""));
  TNetMember& one = JoinClient("ONE", "");
  one.Artist = std::make_unique<THeadlessArtist>(TArtistParams{4, 40, 10, 30, 5});
  bool sawOpenStroke = false, sawRemoteStroke = false;
  ASSERT_TRUE(world.RunUntil([&] {
    EXPECT_TRUE(HistoryWhole(*host.Document()));
    EXPECT_TRUE(HistoryWhole(*one.Document()));
    if (one.Artist->InStroke()) {
      sawOpenStroke = true;
      const TMyMemory& own = one.Document()->OwnStream().Stream();
      EXPECT_LT(one.Session.OwnBytesSent(), own.Size());
      EXPECT_LT(one.Document()->MergedPositions[1], own.Size());
    }
    sawRemoteStroke = sawRemoteStroke || host.Document()->StrokeStreams[1].InStroke();
    return one.Artist->Done() && world.Drained();
  }));
  EXPECT_TRUE(sawOpenStroke);
  EXPECT_TRUE(sawRemoteStroke);
}

TEST_F(NetSessionTest, HostLeavingEndsEveryClientWithTheLostHostNotice) {
  TNetMember& host = world.Host(Params());
  TNetMember& one = JoinClient("ONE");
  TNetMember& two = JoinClient("TWO");
  host.Session.CloseSharedDrawing();
  EXPECT_TRUE(host.Observer.Logged("<サーバ切断>"));
  EXPECT_EQ(host.Observer.Lobby.back(), 0x602);
  EXPECT_EQ(host.Observer.Events, std::vector<std::string>{"ask"});
  ASSERT_TRUE(world.RunUntil([&] { return one.Document() == nullptr && two.Document() == nullptr; }));
  for (TNetMember* client : {&one, &two}) {
    EXPECT_EQ(client->Observer.Events,
              (std::vector<std::string>{"inform:サーバが落ちたので切断します。", "ask"}));
    EXPECT_EQ(client->Session.NetPhase(), npNone);
    EXPECT_EQ(client->Session.Socket(), nullptr);
    EXPECT_FALSE(client->Observer.Logged("<サーバ切断>"));
  }
}

TEST_F(NetSessionTest, ChatLinesReachEveryMemberAsPlainLines) {
  TNetMember& host = world.Host(Params());
  TNetMember& one = JoinClient("ONE");
  one.Session.SendChatLine("");
  one.Session.SendChatLine("hello\n<接続完了>");
  host.Session.SendChatLine("hi");
  world.RunRounds(20);
  const std::string line = "[ONE] hello <接続完了>";
  EXPECT_TRUE(one.Observer.Logged(line));
  EXPECT_TRUE(host.Observer.Logged(line));
  EXPECT_TRUE(one.Observer.Logged("[HOST] hi"));
  EXPECT_EQ(std::count_if(host.Observer.LogLines.begin(), host.Observer.LogLines.end(),
                          [](const std::string& l) { return l.rfind("[ONE]", 0) == 0; }),
            1);
}

// A second newcomer while the first is joining is closed at once by the host; it says
// that the host is busy, knocks again a moment later, and both end up joined.
TEST_F(NetSessionTest, NewcomerRefusedDuringAnotherJoinRetriesAndJoins) {
  TNetMember& host = world.Host(Params());
  TNetMember& first = world.Client(kPort, "A", "pw");
  TNetMember& second = world.Client(kPort, "B", "pw");
  ASSERT_TRUE(
      world.RunUntil([&] { return host.Observer.Logged("<127.0.0.1 の接続を拒否 : 他の入場を処理中>"); }));
  ASSERT_TRUE(world.RunUntil([&] {
    return first.Session.NetPhase() == npRunning && second.Session.NetPhase() == npRunning &&
           first.Document() != nullptr && second.Document() != nullptr;
  }));
  EXPECT_TRUE(second.Observer.Logged("<サーバは他の入場を処理中 : 再接続します (1/4)>"));
  EXPECT_FALSE(second.Observer.Logged("<接続を拒否されました : サーバが他の入場を処理中か満席>"));
  EXPECT_FALSE(second.Observer.Logged("<接続出来ません>"));
  EXPECT_TRUE(second.Observer.Logged("<接続完了>"));
  EXPECT_EQ(host.Session.Socket()->MemberCount(), 3);
}

// A host that stays busy longer than the retries last is given up on, with the line
// that says why.
TEST_F(NetSessionTest, ANewcomerGivesUpOnAHostThatStaysBusy) {
  TNetMember& host = world.Host(Params());
  // A member that never says hello holds the host's join for as long as it may.
  host.Session.Socket()->SetJoinBusy(true);
  TNetMember& late = world.Client(kPort, "B", "pw");
  ASSERT_TRUE(world.RunUntil([&] { return late.Session.NetPhase() == npNone; }));
  EXPECT_TRUE(late.Observer.Logged("<サーバは他の入場を処理中 : 再接続します (4/4)>"));
  EXPECT_TRUE(late.Observer.Logged("<接続を拒否されました : サーバが他の入場を処理中か満席>"));
  EXPECT_EQ(late.Session.Socket(), nullptr);
}

// The host's layer-state records for a newcomer wait for its own stroke to close: put
// into an open stroke they would split its record, and no copy could follow the host.
TEST_F(NetSessionTest, HostDrawingThroughAJoinKeepsItsStreamWhole) {
  TNetMember& host = world.Host(Params(3, 1, ""));
  TNetMember& one = JoinClient("ONE", "");
  // Long strokes with short pauses: the host is nearly always inside one.
  host.Artist = std::make_unique<THeadlessArtist>(TArtistParams{12, 80, 10, 5, 7});
  ASSERT_TRUE(world.RunUntil([&] { return host.Artist->InStroke(); }));
  TNetMember& two = world.Client(kPort, "TWO", "");
  bool waitedForTheStroke = false;
  ASSERT_TRUE(world.RunUntil([&] {
    waitedForTheStroke = waitedForTheStroke || (host.Session.JoinStep() == 2 && host.Artist->InStroke());
    return world.Joined();
  }));
  EXPECT_TRUE(waitedForTheStroke);
  one.Artist = std::make_unique<THeadlessArtist>(TArtistParams{4, 20, 10, 40, 8});
  two.Artist = std::make_unique<THeadlessArtist>(TArtistParams{4, 20, 10, 40, 9});
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  const auto expected = Picture(host);
  for (TNetMember* member : {&one, &two}) {
    EXPECT_FALSE(member->Session.Exchange().Broken(0));
    EXPECT_EQ(member->Session.Exchange().Dropped(), 0);
    EXPECT_EQ(Picture(*member), expected);
  }
  CloseAndCheckHistories({&two, &one, &host}, "join", expected);
}

// Records a layer command into a member's own stream, as the layer window does.
void LayerCommand(TNetMember& member, TEventKind kind, std::int32_t layer, std::uint8_t value) {
  TDrawDocument& document = *member.Document();
  TEventArgs args;
  args.layer = static_cast<std::uint8_t>(layer);
  args.value = value;
  document.Paper.Command(document.OwnStream(), document.StrokeEngines[static_cast<std::size_t>(document.OwnSlot())],
                         kind, args);
}

// A newcomer sees what was drawn before it came: the members' strokes, a departed
// member's block, layer modes and opacities, while the others go on drawing.
TEST_F(NetSessionTest, LateNewcomerEndsWithTheHostsPicture) {
  TNetMember& host = world.Host(Params(4, 2, ""));
  TNetMember& one = JoinClient("ONE", "");
  TNetMember& two = JoinClient("TWO", "");
  TNetMember& three = JoinClient("THREE", "");
  host.Artist = std::make_unique<THeadlessArtist>(TArtistParams{60, 10, 1, 1, 11});
  one.Artist = std::make_unique<THeadlessArtist>(TArtistParams{50, 10, 1, 1, 12});
  two.Artist = std::make_unique<THeadlessArtist>(TArtistParams{50, 10, 1, 1, 13});
  three.Artist = std::make_unique<THeadlessArtist>(TArtistParams{40, 10, 1, 1, 14});
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  LayerCommand(host, TEventKind::LayerOpacity, 1, 90);
  LayerCommand(two, TEventKind::LayerType, 4, 1);
  LayerCommand(two, TEventKind::LayerOpacity, 5, 140);
  LayerCommand(three, TEventKind::LayerVisible, 7, 0);
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  // ONE leaves (its slot goes to the newcomer, which clears that block) and TWO leaves
  // (its drawing stays on every copy).
  one.Session.CloseSharedDrawing();
  two.Session.CloseSharedDrawing();
  ASSERT_TRUE(world.RunUntil([&] { return host.Session.Socket()->MemberCount() == 2; }));
  // The byte counts of the departed are gone: settle by what the copies still hold.
  auto settled = [&] {
    for (TNetMember* member : {&host, &three}) {
      if (member->Artist && !member->Artist->Done()) return false;
      if (!member->Session.Socket() || member->Session.ExchangePending()) return false;
    }
    return true;
  };
  ASSERT_TRUE(world.RunUntil(settled));

  host.Artist = std::make_unique<THeadlessArtist>(TArtistParams{8, 10, 1, 1, 21});
  three.Artist = std::make_unique<THeadlessArtist>(TArtistParams{8, 10, 1, 1, 22});
  TNetMember& late = world.Client(kPort, "LATE", "");
  ASSERT_TRUE(world.RunUntil([&] { return late.Document() != nullptr; }));
  EXPECT_EQ(late.OwnMember(), 1);
  EXPECT_GT(late.Session.Socket()->CatchUpBytes(0), 0);
  EXPECT_EQ(late.Session.Socket()->CatchUpBytes(1), 0);
  late.Artist = std::make_unique<THeadlessArtist>(TArtistParams{5, 10, 1, 1, 23});
  auto quiet = [&] {
    for (TNetMember* member : {&host, &three, &late}) {
      if (member->Artist && !member->Artist->Done()) return false;
      if (member->Session.ExchangePending()) return false;
    }
    return true;
  };
  ASSERT_TRUE(world.RunUntil(quiet));
  world.RunRounds(200);
  ASSERT_TRUE(world.RunUntil(quiet));
  EXPECT_FALSE(late.Session.Exchange().CatchingUp());

  const auto expected = Picture(host);
  EXPECT_FALSE(LayerBlank(late.Document()->Paper, 4)) << "the departed member's drawing";
  for (TNetMember* member : {&three, &late}) {
    const TLayerMng& layers = *member->Document()->Paper.LayerManager;
    EXPECT_EQ(layers.LayerAt(1).Opacity, 90);
    EXPECT_EQ(layers.LayerAt(4).Mode, 1);
    EXPECT_EQ(layers.LayerAt(5).Opacity, 140);
    EXPECT_FALSE(layers.LayerAt(7).Visible);
    EXPECT_EQ(member->Session.Exchange().Dropped(), 0);
    EXPECT_EQ(Picture(*member), expected);
  }
  CloseAndCheckHistories({&late, &three, &host}, "late", expected);
}

// Accepted while a member's long stroke is on its way, the newcomer gets the first part
// of that record as the past and the rest live, and replays it whole.
TEST_F(NetSessionTest, NewcomerAcceptedInsideALongRecordReplaysItWhole) {
  TNetMember& host = world.Host(Params(3, 1, ""));
  TNetMember& one = JoinClient("ONE", "");
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained(); }));
  TDrawDocument& theirs = *one.Document();
  TStroke brush;
  brush.SetLayer(1);
  brush.SetWIDTH(4);
  const std::int32_t before = theirs.OwnStream().Stream().Size();
  test::DrawRecordedStroke(theirs.Paper, theirs.OwnStream(), brush, test::Wave(5, 60, 5000, 0));
  ASSERT_GT(theirs.OwnStream().Stream().Size() - before, 4 * TMySocket::kMaxPayload);
  world.RunRounds(2);
  TNetMember& late = world.Client(kPort, "LATE", "");
  ASSERT_TRUE(world.RunUntil([&] { return late.Document() != nullptr; }));
  const std::int32_t past = late.Session.Socket()->CatchUpBytes(1);
  EXPECT_GT(past, before);
  EXPECT_LT(past, theirs.OwnStream().Stream().Size()) << "the accept came inside the record";
  ASSERT_TRUE(world.RunUntil([&] { return world.Drained() && !late.Session.Exchange().CatchingUp(); }));
  EXPECT_FALSE(LayerBlank(late.Document()->Paper, 1));
  EXPECT_EQ(Picture(late), Picture(host));
}

struct TIntruder {
  const char* name;
  const char* password;  // nullptr: never says hello
  const char* hostLine;
};

class NetIntruderTest : public NetSessionTest, public ::testing::WithParamInterface<TIntruder> {};

// A client the session never admitted draws over its block in its own name: nothing of
// it reaches any copy, it never sees the members' drawing, and the host closes it.
TEST_P(NetIntruderTest, DrawingOfAClientNeverAdmittedGoesNowhere) {
  const TIntruder& c = GetParam();
  TNetMember& host = world.Host(Params(3, 1, "pw"));
  TNetMember& one = JoinClient("ONE");
  one.Artist = std::make_unique<THeadlessArtist>(TArtistParams{6, 20, 10, 40, 4});
  TRawPeer intruder(std::make_unique<TMemoryTransport>(network));
  intruder.Connect(kPort);
  ASSERT_TRUE(world.RunUntil([&] { return intruder.Received().size() >= 20; }));
  const std::int32_t slot = Frames(intruder.Received())[0].Payload[0];
  TEventPacket fill;
  fill.RecordRectFill(static_cast<std::uint8_t>(slot), 0, 0, 160, 120, 0x102030);
  const std::vector<std::uint8_t> drawing(fill.Stream().Memory(),
                                          fill.Stream().Memory() + fill.Stream().Size());
  if (c.password != nullptr) intruder.Send(HelloFrame(slot, "INTRUDER", c.password));
  intruder.Send(Frame(mtData, slot, -1, drawing));
  ASSERT_TRUE(world.RunUntil([&] {
    if (!intruder.Closed()) intruder.Send(Frame(mtData, slot, -1, drawing));
    return intruder.Closed() && one.Artist->Done();
  }));
  // What the intruder sent and was sent stays in the byte counts: settle by rounds.
  world.RunRounds(2000);
  EXPECT_TRUE(host.Observer.Logged(c.hostLine));
  for (TNetMember* member : {&host, &one}) {
    EXPECT_EQ(member->Document()->StrokeStreams[static_cast<std::size_t>(slot)].Stream().Size(), 0);
    EXPECT_TRUE(LayerBlank(member->Document()->Paper, slot));
  }
  for (const TWireFrame& frame : Frames(intruder.Received())) {
    EXPECT_EQ(frame.Sender, 0);
    EXPECT_NE(frame.Destination, -1 * (frame.Type == mtData));
  }
  EXPECT_FALSE(LayerBlank(host.Document()->Paper, 1));
  EXPECT_EQ(Picture(one), Picture(host));
  EXPECT_EQ(host.Session.NetPhase(), npRunning);
  EXPECT_FALSE(host.Session.Socket()->JoinBusy());
}

INSTANTIATE_TEST_SUITE_P(Cases, NetIntruderTest,
                         ::testing::Values(TIntruder{"WrongPassword", "nope",
                                                     "<INTRUDER(127.0.0.1) の入場を拒否 : パスワード不一致>"},
                                           TIntruder{"NoHello", nullptr,
                                                     "<127.0.0.1 : 不正なデータを受信したため切断>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSessionTest, NewcomerThatNeverSpeaksIsClosedWithALogLine) {
  TNetMember& host = world.Host(Params());
  TRawPeer silent(std::make_unique<TMemoryTransport>(network));
  silent.Connect(kPort);
  ASSERT_TRUE(world.RunUntil([&] { return silent.Closed(); }));
  EXPECT_TRUE(host.Observer.Logged("<127.0.0.1 : 入場手続きが時間内に終わらないため切断>"));
  EXPECT_EQ(host.Observer.LogLines.back(), "<127.0.0.1 : 入場手続きが時間内に終わらないため切断>");
  JoinClient("ONE");
  EXPECT_TRUE(host.Observer.Logged("ONE(127.0.0.1) が入場。現在2人。"));
}

TEST_F(NetSessionTest, MembersLeavingWithinOneTickAreLoggedEachByName) {
  TNetMember& host = world.Host(Params(4));
  TNetMember& one = JoinClient("ONE");
  TNetMember& two = JoinClient("TWO");
  JoinClient("THREE");
  one.Session.CloseSharedDrawing();
  two.Session.CloseSharedDrawing();
  ASSERT_TRUE(world.RunUntil([&] {
    return host.Session.Socket()->LeavesPending() == 0 && host.Session.Socket()->MemberCount() == 2;
  }));
  EXPECT_TRUE(host.Observer.Logged("<ONE が退室 : 現在3人>"));
  EXPECT_TRUE(host.Observer.Logged("<TWO が退室 : 現在2人>"));
  EXPECT_EQ(std::count(host.Observer.Lobby.begin(), host.Observer.Lobby.end(), 0x604), 2);
}

// A host that speaks raw bytes, to send join replies a real host never would.
class NetJoinReplyTest : public NetSessionTest,
                         public ::testing::WithParamInterface<std::array<std::int32_t, 6>> {};

TEST_P(NetJoinReplyTest, AbsurdJoinReplyIsRefused) {
  TRawPeer raw(std::make_unique<TMemoryTransport>(network));
  ASSERT_TRUE(raw.Listen());
  TNetMember& client = world.Client(raw.Port(), "GUEST", "");
  ASSERT_TRUE(world.RunUntil([&] { return raw.Connected(); }));
  raw.Send(Frame(mtWelcome, 0, 1, {1, 0, 0, 0}));
  for (std::int32_t value : GetParam()) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
    raw.Send(Frame(mtData, 0, 1, bytes));
  }
  ASSERT_TRUE(world.RunUntil([&] { return client.Session.NetPhase() == npNone; }));
  EXPECT_TRUE(client.Observer.Logged("<異バージョンの為 切断>"));
  EXPECT_EQ(client.Document(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetJoinReplyTest,
                         ::testing::Values(std::array<std::int32_t, 6>{10006, 0, 100, 100, 3, 2},
                                           std::array<std::int32_t, 6>{10007, 0, 100000, 100, 3, 2},
                                           std::array<std::int32_t, 6>{10007, 0, 100, -5, 3, 2},
                                           std::array<std::int32_t, 6>{10007, 0, 100, 100, 9, 2},
                                           std::array<std::int32_t, 6>{10007, 0, 100, 100, 3, 0},
                                           // slot 1 is not a member of a session of one
                                           std::array<std::int32_t, 6>{10007, 0, 100, 100, 1, 2},
                                           std::array<std::int32_t, 6>{10007, 7, 100, 100, 3, 2}));

struct TGateCase {
  std::int32_t member;
  std::uint16_t code;
  std::uint8_t layer;
  bool admitted;
};

TEST(EventGateTest, MembersPerformOnlyTheirOwnBlockOfLayers) {
  const std::vector<TGateCase> cases = {
      {1, 0, 2, true},       {1, 0, 3, true},       {1, 0, 1, false},      {1, 0, 4, false},
      {2, 0x0131, 4, true},  {2, 0x0131, 0, false}, {1, 0x0124, 2, true},  {1, 0x0112, 0, false},
      {0, 0x0112, 5, true},  {0, 0x0113, 3, true},  {0, 0x0114, 2, true},  {0, 0x0128, 2, false},
      {0, 0x0200, 0, false}, {1, 0x0100, 2, false}, {1, 0x0201, 2, false}, {1, 0xFFFF, 2, false},
      {1, 0x0207, 3, true},  {1, 0x0104, 2, false}, {3, 0x0129, 7, true},  {3, 0x0210, 6, false},
      {1, 0x0132, 2, true},  {1, 0x0133, 3, true},  {1, 0x0133, 4, false}, {0, 0x0132, 2, false},
  };
  for (const TGateCase& c : cases) {
    const std::uint8_t record[3] = {static_cast<std::uint8_t>(c.code), static_cast<std::uint8_t>(c.code >> 8),
                                    c.layer};
    EXPECT_EQ(TEventExchange::Admissible(c.member, 2, record, c.code), c.admitted)
        << "member " << c.member << " code " << c.code << " layer " << int(c.layer);
  }
}

TEST(EventExchangeTest, OwnStreamLeavesInWholeRecordsOfAtMostOneMessage) {
  TEventPacket packet;
  for (int i = 0; i < 400; ++i) packet.RecordLayerOpacity(1, static_cast<std::uint8_t>(i));  // 4 bytes each
  const TMyMemory& stream = packet.Stream();
  EXPECT_EQ(TEventExchange::ChunkEnd(stream, 0, stream.Size()), 1600);
  TEventPacket big;
  TStroke brush;
  TPaper paper;
  paper.Init("x", 50, 50);
  big.RecordLayerOpacity(0, 1);
  test::DrawRecordedStroke(paper, big, brush, test::Wave(1, 1, 2000, 0));
  // The small record goes alone; the long stroke goes in pieces of a whole message.
  EXPECT_EQ(TEventExchange::ChunkEnd(big.Stream(), 0, big.Stream().Size()), 4);
  EXPECT_EQ(TEventExchange::ChunkEnd(big.Stream(), 4, big.Stream().Size()), 4 + TMySocket::kMaxPayload);
  EXPECT_EQ(TEventExchange::ReplayInterval(2), 8u);
  EXPECT_EQ(TEventExchange::ReplayInterval(3), 4u);
  EXPECT_EQ(TEventExchange::ReplayInterval(4), 2u);
}

}  // namespace
}  // namespace vt
