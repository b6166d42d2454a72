#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vt::test {

// A plain non-blocking TCP client on 127.0.0.1, to play a hostile peer byte by byte
// without any of the program's own socket code.
class TRawTcp {
 public:
  // Bytes that send() may take at once: a hostile peer does not wait for the host.
  static constexpr int kChunk = 64 * 1024;

  explicit TRawTcp(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listening socket's backlog takes the connection at once on loopback.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      Close();
      return;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~TRawTcp() { Close(); }
  TRawTcp(const TRawTcp&) = delete;
  TRawTcp& operator=(const TRawTcp&) = delete;

  bool Open() const { return fd_ >= 0 && !closedByPeer_; }
  bool ClosedByPeer() const { return closedByPeer_; }

  // Bytes taken (possibly fewer than n, 0 when the buffers are full); -1 once the host
  // has closed the connection.
  std::int64_t Send(const std::uint8_t* data, std::size_t n) {
    if (!Open()) return -1;
    const ssize_t taken = ::send(fd_, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (taken >= 0) return taken;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    closedByPeer_ = true;
    return -1;
  }
  // Sends all of bytes unless the host closes or the buffers stay full.
  bool SendAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::int64_t taken = Send(bytes.data() + at, bytes.size() - at);
      if (taken <= 0) return false;
      at += static_cast<std::size_t>(taken);
    }
    return true;
  }

  // Appends what has arrived to Received; notices an orderly close or a reset.
  void Poll() {
    if (fd_ < 0 || closedByPeer_) return;
    std::uint8_t chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        received_.insert(received_.end(), chunk, chunk + got);
        continue;
      }
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closedByPeer_ = true;
      return;
    }
  }
  const std::vector<std::uint8_t>& Received() const { return received_; }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool closedByPeer_ = false;
  std::vector<std::uint8_t> received_;
};

// Resident memory of this process in bytes (0 where it cannot be read).
inline std::int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? static_cast<std::int64_t>(resident) * ::sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace vt::test
