#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "brush/settings_store.h"

namespace vt {

// Where the lobby program leaves what a session it starts should be.
inline constexpr const char* kLobbyKey = "Software\\lanternworks\\GatherClient\\vTConfig";

// What the lobby asks for. Each value is there when the key holds it; a missing one leaves
// the network window's field as it is. The host reads User, Password, X, Y, Port,
// MaxConnections and Layer; a client User, Password, Port and IPAddress.
struct TLobbyStart {
  bool IsServer = false;
  std::optional<std::string> User;
  std::optional<std::string> Password;
  std::optional<std::int32_t> Width;   // "X"
  std::optional<std::int32_t> Height;  // "Y"
  std::optional<std::int32_t> Port;
  std::optional<std::int32_t> MaxMembers;  // "MaxConnections"
  std::optional<std::int32_t> Layers;      // "Layer", per member
  std::optional<std::string> Address;      // "IPAddress"
};

// Reads the lobby's key. The values come from another program and are checked as the
// network window's fields would take them: numbers within the fields' ranges, names and
// passwords of at most 14 characters without control characters, a dotted IPv4 address.
// Returns the name of the first value that is missing where it is needed ("IsServer") or
// not valid, or an empty string when every value read is usable.
std::string ReadLobbyStart(TSettingsStore& store, TLobbyStart& out);

}  // namespace vt
