// The service's one open pad port, shared by the JSON and the plain-text commands, and the
// commands that act on it.
//
// Opening while a port is open never leaks the older port: the same port is closed and
// reopened; another port is opened first and the older one closed once the new one is
// open, so a failed open leaves the open port as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "pinpadsvc/pad_link.h"

class PadSession {
 public:
  /// `link` must outlive the session.
  explicit PadSession(PadLink& link) : link_(link) {}

  [[nodiscard]] ResultCode Open(std::uint32_t port, std::uint32_t baud);
  /// Open, then check; a failed check closes the open port and gives the check's code.
  [[nodiscard]] ResultCode Init(std::uint32_t port, std::uint32_t baud);
  [[nodiscard]] ResultCode Check();
  [[nodiscard]] ResultCode Display(std::string_view text);
  [[nodiscard]] ResultCode RequestPin(std::string_view account, std::string_view dc_mark,
                                      std::uint32_t amount, std::string_view engine,
                                      std::string* pin_result);
  [[nodiscard]] ResultCode SetKey(std::string_view key, std::string_view ksn);
  [[nodiscard]] ResultCode Close();
  [[nodiscard]] ResultCode Search(std::uint32_t first_port,
                                  const std::function<void(const FoundPad&)>& found);

  [[nodiscard]] bool is_open() const { return port_ != nullptr; }

 private:
  PadLink& link_;
  PadPort port_;
  std::uint32_t port_number_ = 0;  // COM number of port_, modulo 65536
};
