/*
 * Holds one pad port with its number and hands that port to the link for each pad command. Open or
 * Init must succeed first: the commands don't test for an open port themselves, so before that
 * they pass the link a null one. Search works without the session's port.
 */
#include "pinpadsvc/pad_session.h"

ResultCode PadSession::Open(std::uint32_t port, std::uint32_t baud) {
  // Compared in the same reduced form as port_number_, so 65539 counts as port 3, while the link
  // still gets the full value.
  const std::uint32_t number = port % 65536;
  // The port is held exclusively: reopening it needs it closed first.
  if (port_ != nullptr && number == port_number_) (void)link_.ClosePadPort(&port_);
  PadPort fresh;
  ResultCode rc = link_.OpenPadPort(port, baud, &fresh);
  if (rc != kSuccess) return rc;
  port_ = std::move(fresh);  // releases the older port, if any
  port_number_ = number;
  return kSuccess;
}

ResultCode PadSession::Init(std::uint32_t port, std::uint32_t baud) {
  ResultCode rc = Open(port, baud);
  if (rc != kSuccess) return rc;
  rc = link_.CheckPad(port_.get());
  // The close result is dropped so that the caller gets the check's code.
  if (rc != kSuccess) (void)link_.ClosePadPort(&port_);
  return rc;
}

ResultCode PadSession::Check() { return link_.CheckPad(port_.get()); }

ResultCode PadSession::Display(std::string_view text) {
  return link_.ShowPadText(port_.get(), text);
}

ResultCode PadSession::RequestPin(std::string_view account, std::string_view dc_mark,
                                  std::uint32_t amount, std::string_view engine,
                                  std::string* pin_result) {
  return link_.RequestPin(port_.get(), account, dc_mark, amount, engine, pin_result);
}

ResultCode PadSession::SetKey(std::string_view key, std::string_view ksn) {
  return link_.LoadPadKey(port_.get(), key, ksn);
}

ResultCode PadSession::Close() { return link_.ClosePadPort(&port_); }

ResultCode PadSession::Search(std::uint32_t first_port,
                              const std::function<void(const FoundPad&)>& found) {
  return link_.SearchPads(first_port, found);
}
