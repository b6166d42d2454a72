/*
 * Tests ReadLobbyStart against an in-memory settings store. HostValues and ClientValues each write
 * a valid full set of lobby keys for one side, and every case reads them into a TLobbyStart. The
 * first test checks that each side takes only its own keys and that the fields of the other side
 * come back unset. The second changes one value at a time and expects the return to name the
 * changed key, with Port, User and Address all cleared.
 */
#include "net/lobby_start.h"

#include <gtest/gtest.h>

#include <functional>

#include "brush/memory_settings_store.h"

namespace vt {
namespace {

// Every value here must stay accepted: each host case in the error table changes exactly one of
// them and expects only that key to be named.
void HostValues(TSettingsStore& s) {
  s.WriteBool(kLobbyKey, "IsServer", true);
  s.WriteString(kLobbyKey, "User", "sora");
  s.WriteString(kLobbyKey, "Password", "pw");
  s.WriteInteger(kLobbyKey, "X", 800);
  s.WriteInteger(kLobbyKey, "Y", 600);
  s.WriteInteger(kLobbyKey, "Port", 9100);
  s.WriteInteger(kLobbyKey, "MaxConnections", 4);
  s.WriteInteger(kLobbyKey, "Layer", 3);
}

// The user name is multibyte text, so a successful read shows non-ASCII names pass; X, Y,
// MaxConnections and Layer are left out because a client does not read them.
void ClientValues(TSettingsStore& s) {
  s.WriteBool(kLobbyKey, "IsServer", false);
  s.WriteString(kLobbyKey, "User", "ねこ");
  s.WriteString(kLobbyKey, "Password", "pw");
  s.WriteInteger(kLobbyKey, "Port", 9100);
  s.WriteString(kLobbyKey, "IPAddress", "192.168.10.2");
}

TEST(LobbyStart, HostAndClientValuesAreTakenForTheirSideOnly) {
  TMemorySettingsStore host;
  HostValues(host);
  host.WriteString(kLobbyKey, "IPAddress", "not read by a host");
  TLobbyStart start;
  ASSERT_EQ(ReadLobbyStart(host, start), "");
  EXPECT_TRUE(start.IsServer);
  EXPECT_EQ(start.User, "sora");
  EXPECT_EQ(start.Password, "pw");
  EXPECT_EQ(start.Width, 800);
  EXPECT_EQ(start.Height, 600);
  EXPECT_EQ(start.Port, 9100);
  EXPECT_EQ(start.MaxMembers, 4);
  EXPECT_EQ(start.Layers, 3);
  EXPECT_FALSE(start.Address);

  TMemorySettingsStore client;
  ClientValues(client);
  client.WriteInteger(kLobbyKey, "X", 99999);  // a host value: not read by a client
  // The same start that holds the host's values is read again; Width coming back false shows the
  // read clears the other side's fields instead of leaving them as they were.
  ASSERT_EQ(ReadLobbyStart(client, start), "");
  EXPECT_FALSE(start.IsServer);
  EXPECT_EQ(start.User, "ねこ");
  EXPECT_EQ(start.Address, "192.168.10.2");
  EXPECT_EQ(start.Port, 9100);
  EXPECT_FALSE(start.Width);

  // Only IsServer is needed: the rest keeps what the window shows.
  TMemorySettingsStore bare;
  bare.WriteBool(kLobbyKey, "IsServer", true);
  ASSERT_EQ(ReadLobbyStart(bare, start), "");
  EXPECT_TRUE(start.IsServer);
  // After the client read above, User and Port were set; their being false now shows a read resets
  // every field it does not find.
  EXPECT_FALSE(start.User || start.Port || start.Width || start.MaxMembers);
}

TEST(LobbyStart, AValueTheWindowWouldNotTakeNamesItselfAndStartsNothing) {
  struct Case {
    const char* bad;
    std::function<void(TSettingsStore&)> values;
  };
  const auto host = [](std::function<void(TSettingsStore&)> change) {
    return [change](TSettingsStore& s) {
      HostValues(s);
      change(s);
    };
  };
  const auto client = [](std::function<void(TSettingsStore&)> change) {
    return [change](TSettingsStore& s) {
      ClientValues(s);
      change(s);
    };
  };
  // Each case pairs the key the read must name with the values that break it: the first two have
  // IsServer missing or not a bool, and the next ones push a number just outside what the
  // neighbouring valid values allow, such as MaxConnections 5 or 1 against the accepted 4.
  const Case cases[] = {
      {"IsServer", [](TSettingsStore&) {}},
      {"IsServer", [](TSettingsStore& s) { s.WriteString(kLobbyKey, "IsServer", "perhaps"); }},
      {"Port", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "Port", 70000); })},
      {"Port", client([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "Port", -1); })},
      {"Port", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "Port", "ninety"); })},
      {"X", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "X", 0); })},
      {"Y", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "Y", 3001); })},
      {"MaxConnections", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "MaxConnections", 5); })},
      {"MaxConnections", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "MaxConnections", 1); })},
      {"Layer", host([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "Layer", 0); })},
      {"User", host([](TSettingsStore& s) { s.WriteString(kLobbyKey, "User", "ABCDEFGHIJKLMNO"); })},
      {"User", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "User", "two\nlines"); })},
      {"User", client([](TSettingsStore& s) { s.WriteInteger(kLobbyKey, "User", 7); })},
      {"Password", host([](TSettingsStore& s) { s.WriteString(kLobbyKey, "Password", "tab\there"); })},
      {"IPAddress", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "IPAddress", "evil.example"); })},
      {"IPAddress", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "IPAddress", "10.0.0.256"); })},
      {"IPAddress", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "IPAddress", "10.0.0"); })},
      {"IPAddress", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "IPAddress", "10..0.1"); })},
      {"IPAddress", client([](TSettingsStore& s) { s.WriteString(kLobbyKey, "IPAddress", ""); })},
  };
  for (const Case& c : cases) {
    TMemorySettingsStore store;
    c.values(store);
    TLobbyStart start;
    // Port is set beforehand so the check below proves a failed read clears it, not merely that it
    // was never written.
    start.Port = 1;
    EXPECT_EQ(ReadLobbyStart(store, start), c.bad);
    EXPECT_FALSE(start.Port || start.User || start.Address) << c.bad;
  }
  // Fourteen characters of three bytes each fit the field.
  TMemorySettingsStore wide;
  ClientValues(wide);
  // Fourteen three-byte characters are 42 bytes, yet they pass while the fifteen one-byte letters
  // above are refused, so the limit counts characters, not bytes.
  wide.WriteString(kLobbyKey, "User", "あいうえおかきくけこさしすせ");
  TLobbyStart start;
  EXPECT_EQ(ReadLobbyStart(wide, start), "");
}

}  // namespace
}  // namespace vt
