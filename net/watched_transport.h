/*
 * Puts a watch on another transport. The constructor registers the wrapper as the inner
 * transport's event receiver. Each notification from the inner transport goes to the receiver
 * given by SetEvents, and then the handled callback runs. Every call into the transport passes
 * unchanged to inner_. The destructor clears the inner transport's receiver, so the inner
 * transport no longer holds a pointer to this object.
 */
#pragma once

#include "net/transport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vt {

// A transport that tells its owner after every notification has been handled: the owner
// of a session learns that bytes arrived or a connection changed without polling for it.
// Everything else passes straight to the transport inside.
class TWatchedTransport : public TTransport, private TTransportEvents {
 public:
  TWatchedTransport(std::unique_ptr<TTransport> inner, std::function<void()> handled)
      : inner_(std::move(inner)), handled_(std::move(handled)) {
    // inner must not be null, because it is dereferenced here. From here on, the inner transport
    // reports to this wrapper.
    inner_->SetEvents(this);
  }
  ~TWatchedTransport() override { inner_->SetEvents(nullptr); }

  // Only the outer receiver changes; the inner transport keeps reporting to this wrapper.
  void SetEvents(TTransportEvents* events) override { events_ = events; }
  bool Listen(std::uint16_t port) override { return inner_->Listen(port); }
  std::uint16_t ListenPort() const override { return inner_->ListenPort(); }
  TConnection Connect(const std::string& address, std::uint16_t port) override {
    return inner_->Connect(address, port);
  }
  std::int32_t Send(TConnection connection, const std::uint8_t* data, std::int32_t n) override {
    return inner_->Send(connection, data, n);
  }
  std::int32_t BytesAvailable(TConnection connection) override { return inner_->BytesAvailable(connection); }
  std::int32_t Read(TConnection connection, std::uint8_t* data, std::int32_t n) override {
    return inner_->Read(connection, data, n);
  }
  void CloseConnection(TConnection connection) override { inner_->CloseConnection(connection); }
  void CloseAll() override { inner_->CloseAll(); }
  std::string RemoteAddress(TConnection connection) override { return inner_->RemoteAddress(connection); }

 private:
  // Runs the forwarded call and then the handled callback. handled runs even when no receiver is
  // set. It runs after the receiver's handler returns, so the owner sees the state that handler
  // left.
  template <typename F>
  void Pass(F&& f) {
    if (events_ != nullptr) f(*events_);
    if (handled_) handled_();
  }
  void TransportAccepted(TConnection c) override {
    Pass([c](TTransportEvents& e) { e.TransportAccepted(c); });
  }
  void TransportConnected(TConnection c) override {
    Pass([c](TTransportEvents& e) { e.TransportConnected(c); });
  }
  void TransportReadable(TConnection c) override {
    Pass([c](TTransportEvents& e) { e.TransportReadable(c); });
  }
  void TransportDisconnected(TConnection c) override {
    Pass([c](TTransportEvents& e) { e.TransportDisconnected(c); });
  }
  void TransportFailed(TConnection c) override {
    Pass([c](TTransportEvents& e) { e.TransportFailed(c); });
  }

  std::unique_ptr<TTransport> inner_;
  std::function<void()> handled_;
  TTransportEvents* events_ = nullptr;
};

}  // namespace vt
