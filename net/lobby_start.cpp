#include "net/lobby_start.h"

#include <limits>

#include "document/draw_document.h"
#include "net/net_session.h"

namespace vt {

namespace {

// Reads a value twice with different defaults: a value that is present and of its type
// reads the same both times; one the store cannot take as that type gives the defaults.
struct TReader {
  TSettingsStore& store;
  std::string bad;

  bool Present(const char* name) { return store.ValueExists(kLobbyKey, name); }

  std::optional<std::int32_t> Number(const char* name, std::int32_t low, std::int32_t high) {
    if (!bad.empty() || !Present(name)) return std::nullopt;
    const std::int32_t a = store.ReadInteger(kLobbyKey, name, std::numeric_limits<std::int32_t>::min());
    const std::int32_t b = store.ReadInteger(kLobbyKey, name, std::numeric_limits<std::int32_t>::max());
    if (a != b || a < low || a > high) bad = name;
    return bad.empty() ? std::optional<std::int32_t>(a) : std::nullopt;
  }

  std::optional<std::string> Text(const char* name, std::size_t maxChars) {
    if (!bad.empty() || !Present(name)) return std::nullopt;
    const std::string a = store.ReadString(kLobbyKey, name, "");
    const std::string b = store.ReadString(kLobbyKey, name, "-");
    std::size_t chars = 0;
    bool clean = a == b;
    for (const char c : a) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) clean = false;
      if ((byte & 0xC0) != 0x80) ++chars;  // UTF-8: count the first byte of each character
    }
    if (!clean || chars > maxChars) bad = name;
    return bad.empty() ? std::optional<std::string>(a) : std::nullopt;
  }
};

// Four decimal parts of 0..255 separated by dots, as the address field takes it.
bool DottedIPv4(const std::string& s) {
  int parts = 0, digits = 0, value = 0;
  for (const char c : s) {
    if (c == '.') {
      if (digits == 0 || ++parts > 3) return false;
      digits = value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

}  // namespace

std::string ReadLobbyStart(TSettingsStore& store, TLobbyStart& out) {
  out = {};
  TReader r{store, {}};
  if (!r.Present("IsServer") ||
      store.ReadBool(kLobbyKey, "IsServer", false) != store.ReadBool(kLobbyKey, "IsServer", true))
    return "IsServer";
  out.IsServer = store.ReadBool(kLobbyKey, "IsServer", false);
  const auto text = static_cast<std::size_t>(TNetSession::kTextBytes);
  out.User = r.Text("User", text);
  out.Password = r.Text("Password", text);
  out.Port = r.Number("Port", 0, 65535);
  if (out.IsServer) {
    out.Width = r.Number("X", 1, TNetSession::kMaxSide);
    out.Height = r.Number("Y", 1, TNetSession::kMaxSide);
    out.MaxMembers = r.Number("MaxConnections", 2, TDrawDocument::Slots);
    out.Layers = r.Number("Layer", 1, 4);
  } else {
    out.Address = r.Text("IPAddress", 15);
    if (r.bad.empty() && out.Address && !DottedIPv4(*out.Address)) r.bad = "IPAddress";
  }
  if (!r.bad.empty()) out = {};
  return r.bad;
}

}  // namespace vt
