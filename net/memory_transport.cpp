/*
 * Runs an in-process network in which transports share one endpoint table. Connect adds two
 * endpoints that name each other as peers and queues Accepted and Connected notes; Send copies
 * bytes into the peer's inbox and queues Readable. No transport hears anything until
 * TMemoryNetwork::Deliver runs the queue. Endpoints are only appended: an endpoint's index is its
 * connection id, a closed one stays marked not open, and one whose transport is destroyed keeps a
 * null owner.
 */
#include "net/memory_transport.h"

#include <algorithm>

namespace vt {

// Ids stay valid for the network's life, since endpoints are never removed or reused.
TConnection TMemoryNetwork::AddEndpoint(TMemoryTransport* owner) {
  endpoints_.push_back({owner, -1, true, {}});
  return static_cast<TConnection>(endpoints_.size() - 1);
}

TMemoryNetwork::TEndpoint* TMemoryNetwork::Owned(const TMemoryTransport* owner, TConnection connection) {
  if (connection < 0 || static_cast<std::size_t>(connection) >= endpoints_.size()) return nullptr;
  TEndpoint& endpoint = endpoints_[static_cast<std::size_t>(connection)];
  // Null for an out-of-range id, another transport's endpoint or a closed one; every transport
  // call goes through this check.
  return endpoint.Owner == owner && endpoint.Open ? &endpoint : nullptr;
}

std::int32_t TMemoryNetwork::Deliver(std::int32_t limit) {
  std::int32_t count = 0;
  while (!queue_.empty() && count < limit) {
    // Taken by value before pop_front, which would invalidate a reference to the front.
    const auto [note, id] = queue_.front();
    queue_.pop_front();
    ++count;
    TEndpoint& endpoint = endpoints_[static_cast<std::size_t>(id)];
    // A note for an endpoint closed meanwhile, or whose transport is gone, still counts toward
    // limit but is dropped.
    if (endpoint.Owner == nullptr || !endpoint.Open) continue;
    TTransportEvents* events = endpoint.Owner->Events();
    // Open is cleared before the callback, so a read during TransportDisconnected or
    // TransportFailed finds nothing.
    if (note == TNote::Disconnected || note == TNote::Failed) {
      endpoint.Open = false;  // gone once reported, as the interface promises
      endpoint.Inbox.clear();
    }
    // With no events set the note is consumed and lost.
    if (events == nullptr) continue;
    switch (note) {
      case TNote::Accepted:
        events->TransportAccepted(id);
        break;
      case TNote::Connected:
        events->TransportConnected(id);
        break;
      case TNote::Readable:
        events->TransportReadable(id);
        break;
      case TNote::Disconnected:
        events->TransportDisconnected(id);
        break;
      case TNote::Failed:
        events->TransportFailed(id);
        break;
    }
  }
  return count;
}

// CloseAll queues Disconnected for the peers; clearing Owner afterwards makes Deliver skip notes
// still queued for this transport and makes peers' Sends fail.
TMemoryTransport::~TMemoryTransport() {
  CloseAll();
  for (auto& endpoint : network_.endpoints_) {
    if (endpoint.Owner == this) endpoint.Owner = nullptr;
  }
}

bool TMemoryTransport::Listen(std::uint16_t port) {
  if (port_ != 0) network_.listeners_.erase(port_);
  // Port 0 takes the first free port from nextPort_ upward, 40000 on a fresh network.
  if (port == 0) {
    while (network_.listeners_.count(network_.nextPort_) != 0) ++network_.nextPort_;
    port = network_.nextPort_++;
  }
  if (network_.listeners_.count(port) != 0) return false;
  network_.listeners_[port] = this;
  port_ = port;
  return true;
}

TConnection TMemoryTransport::Connect(const std::string& address, std::uint16_t port) {
  // Any non-empty address is accepted; only the port picks the listener.
  if (address.empty()) return -1;
  const TConnection own = network_.AddEndpoint(this);
  const auto listener = network_.listeners_.find(port);
  // An unknown port still yields an id; the failure arrives as a Failed note on Deliver.
  if (listener == network_.listeners_.end()) {
    network_.Post(TMemoryNetwork::TNote::Failed, own);
    return own;
  }
  const TConnection remote = network_.AddEndpoint(listener->second);
  network_.endpoints_[static_cast<std::size_t>(own)].Peer = remote;
  network_.endpoints_[static_cast<std::size_t>(remote)].Peer = own;
  network_.Post(TMemoryNetwork::TNote::Accepted, remote);
  network_.Post(TMemoryNetwork::TNote::Connected, own);
  return own;
}

std::int32_t TMemoryTransport::Send(TConnection connection, const std::uint8_t* data, std::int32_t n) {
  auto* endpoint = network_.Owned(this, connection);
  if (endpoint == nullptr || endpoint->Peer < 0 || n <= 0 || sendLimit_ <= 0) return -1;
  auto& peer = network_.endpoints_[static_cast<std::size_t>(endpoint->Peer)];
  if (!peer.Open || peer.Owner == nullptr) return -1;
  // Room is the receiver's limit minus its unread bytes: with limit 100 and 70 unread, a 50-byte
  // Send under a send limit of 40 takes min(50, 40, 30) = 30; a full inbox gives -1.
  const std::int32_t room = peer.Owner->ReceiveLimit() - static_cast<std::int32_t>(peer.Inbox.size());
  const std::int32_t taken = std::min({n, sendLimit_, room});
  if (taken <= 0) return -1;
  peer.Inbox.insert(peer.Inbox.end(), data, data + taken);
  network_.Post(TMemoryNetwork::TNote::Readable, endpoint->Peer);
  return taken;
}

std::int32_t TMemoryTransport::BytesAvailable(TConnection connection) {
  auto* endpoint = network_.Owned(this, connection);
  return endpoint == nullptr ? 0 : static_cast<std::int32_t>(endpoint->Inbox.size());
}

std::int32_t TMemoryTransport::Read(TConnection connection, std::uint8_t* data, std::int32_t n) {
  auto* endpoint = network_.Owned(this, connection);
  if (endpoint == nullptr || n <= 0) return 0;
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), endpoint->Inbox.size());
  std::copy_n(endpoint->Inbox.begin(), count, data);
  endpoint->Inbox.erase(endpoint->Inbox.begin(),
                        endpoint->Inbox.begin() + static_cast<std::ptrdiff_t>(count));
  return static_cast<std::int32_t>(count);
}

void TMemoryTransport::CloseConnection(TConnection connection) {
  auto* endpoint = network_.Owned(this, connection);
  if (endpoint == nullptr) return;
  // This side closes at once; only the peer is told, on a later Deliver.
  endpoint->Open = false;
  endpoint->Inbox.clear();
  if (endpoint->Peer >= 0) network_.Post(TMemoryNetwork::TNote::Disconnected, endpoint->Peer);
}

void TMemoryTransport::CloseAll() {
  if (port_ != 0) network_.listeners_.erase(port_);
  port_ = 0;
  for (std::size_t i = 0; i < network_.endpoints_.size(); ++i) {
    // Connections this transport already closed are skipped by Owned.
    if (network_.endpoints_[i].Owner == this) CloseConnection(static_cast<TConnection>(i));
  }
}

std::string TMemoryTransport::RemoteAddress(TConnection connection) {
  return network_.Owned(this, connection) != nullptr ? "127.0.0.1" : std::string();
}

}  // namespace vt
