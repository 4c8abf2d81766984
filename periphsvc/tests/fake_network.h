// Test fakes of network printer links: they record every connection and byte, and take
// their answers as data. The spooler and serial port fakes are the shared ones in tests/.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "periphsvc/network_link.h"

// Network printers as data: each "host:port" answers its bytes one per request, in order
// (a byte can be read once its request was sent); an address without answers accepts and
// stays silent, one in `refused` refuses.
struct FakeNetworkState {
  std::map<std::string, std::string> answers;
  std::set<std::string> refused;
  std::vector<std::string> connects;  // "host:port" of every connection
  std::string sent;                   // every byte sent, all connections
};

class FakeNetworkLink final : public NetworkLink {
 public:
  FakeNetworkLink(FakeNetworkState& state, std::string address)
      : state_(state), address_(std::move(address)) {}
  ResultCode Send(std::string_view bytes) override {
    state_.sent += bytes;
    ++requests_;
    return 0;
  }
  ResultCode ReceiveByte(std::chrono::milliseconds, std::uint8_t* byte) override {
    std::string& answers = state_.answers[address_];
    if (next_ >= answers.size() || next_ >= requests_) return OsError(ETIMEDOUT);
    *byte = static_cast<std::uint8_t>(answers[next_++]);
    return 0;
  }

 private:
  FakeNetworkState& state_;
  std::string address_;
  std::size_t requests_ = 0;  // requests sent so far: each lets one more byte arrive
  std::size_t next_ = 0;
};

class FakeConnector final : public NetworkConnector {
 public:
  FakeNetworkState state;
  ResultCode Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds,
                     std::unique_ptr<NetworkLink>* link) override {
    const std::string address = host + ":" + std::to_string(port);
    state.connects.push_back(address);
    if (state.refused.count(address)) return OsError(ECONNREFUSED);
    *link = std::make_unique<FakeNetworkLink>(state, address);
    return 0;
  }
};
