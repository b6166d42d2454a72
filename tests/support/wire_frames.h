/*
 * Builds and parses the wire format that the session tests write and inspect. Each message is a
 * 16-byte header of four little-endian 32-bit values (type, sender, destination, payload length)
 * followed by the payload. Frame encodes one message, HelloFrame fills a hello's fixed name and
 * password fields, and Frames splits received bytes back into whole messages.
 */
#pragma once

#include "net/my_socket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// One framed message as raw wire bytes.
inline std::vector<std::uint8_t> Frame(std::int32_t type, std::int32_t sender, std::int32_t destination,
                                       std::vector<std::uint8_t> payload,
                                       std::optional<std::int32_t> len = std::nullopt) {
  // The optional len lets a header claim a length other than the payload size. For example,
  // Frame(mtData, 2, -1, {}, 5000) yields 16 bytes that announce 5000.
  std::vector<std::uint8_t> bytes;
  for (std::int32_t value :
       {type, sender, destination, len.value_or(static_cast<std::int32_t>(payload.size()))}) {
    // Writes the low byte first. Shifting the value as unsigned turns -1 into FF FF FF FF.
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
  }
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// The hello a client sends: name and password in zero-filled 16-byte fields.
inline std::vector<std::uint8_t> HelloFrame(std::int32_t slot, const std::string& name,
                                            const std::string& password) {
  // Each field keeps at most kFieldBytes bytes of its string. A string that fills the field whole
  // has no zero after it.
  std::vector<std::uint8_t> fields(TMySocket::kHelloBytes, 0);
  std::memcpy(fields.data(), name.data(), std::min<std::size_t>(name.size(), TMySocket::kFieldBytes));
  std::memcpy(fields.data() + TMySocket::kFieldBytes, password.data(),
              std::min<std::size_t>(password.size(), TMySocket::kFieldBytes));
  return Frame(mtHello, slot, 0, fields);
}

struct TWireFrame {
  std::int32_t Type;
  std::int32_t Sender;
  std::int32_t Destination;
  std::vector<std::uint8_t> Payload;
};

// The whole messages in received bytes, in order.
inline std::vector<TWireFrame> Frames(const std::vector<std::uint8_t>& bytes) {
  // Rebuilds each value low byte first. The top byte is widened to unsigned before the shift so
  // that it never shifts into the sign bit of an int.
  auto load = [&](std::size_t at) {
    return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                     (std::uint32_t{bytes[at + 3]} << 24));
  };
  std::vector<TWireFrame> frames;
  for (std::size_t at = 0; at + 16 <= bytes.size();) {
    const std::int32_t len = load(at + 12);
    // A negative length or an incomplete payload stops the parse. A partial message at the end is
    // left out rather than reported.
    if (len < 0 || at + 16 + static_cast<std::size_t>(len) > bytes.size()) break;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at + 16);
    frames.push_back({load(at), load(at + 4), load(at + 8), {begin, begin + len}});
    at += 16 + static_cast<std::size_t>(len);
  }
  return frames;
}

}  // namespace vt
