/*
 * Runs the pad conversation over a serial port. Every framed message passes through PadExchange:
 * drain old input, write the frame, wait for the one-byte answer, then read and acknowledge a
 * reply if the caller wants one. Each waiting step starts its own PadClock, so time spent in one
 * does not shorten the next, and the first failure skips the remaining steps of that exchange. The
 * link keeps no open port itself; callers own the PadPort and pass the raw pointer, while
 * SearchPads opens and closes handles of its own.
 */
#include "pinpadsvc/pad_link.h"

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/device_port.h"
#include "foundation/os_errors.h"
#include "pinpadsvc/pad_frame.h"
#include "pinpadsvc/result_codes.h"

namespace {

constexpr std::uint32_t kPortTimeoutMs = 10;

// One byte from the port; `*got` stays false when the port's short time-out passed first.
ResultCode ReadOneByte(SerialPort& port, char* byte, bool* got) {
  std::size_t count = 0;
  const ResultCode rc = port.Read(byte, 1, &count);
  *got = count == 1;
  return rc;
}

ResultCode WriteAll(SerialPort& port, std::string_view bytes) {
  std::size_t written = 0;
  ResultCode rc = port.Write(bytes.data(), bytes.size(), &written);
  // A short write leaves the pad with a broken frame, so it counts as a device failure even when
  // the port reports success.
  if (rc == kSuccess && written != bytes.size()) rc = os_error::kDeviceFailed;
  return rc;
}

}  // namespace

std::string PadPortName(std::uint32_t port) { return "COM" + std::to_string(port % 65536); }

ResultCode PadLink::OpenPadPort(std::uint32_t port, std::uint32_t baud, PadPort* opened) {
  // 7E1 with parity checked, no flow control at all.
  const DeviceLine line{baud, 7, Parity::kEven, StopBits::kOne, true, false};
  return OpenDevicePort(ports_, PadPortName(port), line, kPortTimeoutMs, opened);
}

ResultCode PadLink::ClosePadPort(PadPort* port) {
  port->reset();
  return kSuccess;
}

// Old bytes must go before a frame is written, or a late ACK would be taken for its answer. The
// first read that brings nothing ends the drain; reaching the limit is success too.
ResultCode PadLink::Drain(SerialPort& port) {
  PadClock clock(clock_);
  for (;;) {
    char byte;
    bool got = false;
    if (ResultCode rc = ReadOneByte(port, &byte, &got)) return rc;
    if (!got || clock.Passed(0, pad::kDrainLimitMs)) return kSuccess;
  }
}

// The first byte received decides, whatever it is; noise is not skipped.
ResultCode PadLink::ReadAnswer(SerialPort& port) {
  PadClock clock(clock_);
  for (;;) {
    char byte;
    bool got = false;
    if (ResultCode rc = ReadOneByte(port, &byte, &got)) return rc;
    if (got) {
      switch (byte) {
        case pad::kAck: return kSuccess;
        case pad::kNak: return pinpadsvc::kReadNak;
        case pad::kEot: return pinpadsvc::kReadEot;
        default: return pinpadsvc::kBadAnswer;
      }
    }
    // A byte that arrives in the read that crosses the limit still counts, as the clock is looked
    // at only after an empty read.
    if (clock.Passed(0, pad::kAnswerDeadlineMs)) return pinpadsvc::kTimeout;
  }
}

ResultCode PadLink::ReadReply(SerialPort& port, Framing framing, std::uint32_t reply_seconds,
                              std::string* reply) {
  // The limit runs from here, after the ACK, and covers the whole reply rather than each piece.
  PadClock clock(clock_);
  const std::uint64_t limit_ms =
      std::uint64_t{reply_seconds == 0 ? pad::kDefaultReplySeconds : reply_seconds} * 1000;
  char buffer[pad::kReplyCapacity];
  std::size_t k = 0;
  for (;;) {
    // A reply that fills the buffer without its end byte is not one the pad should send.
    if (k == sizeof buffer) return pinpadsvc::kBadAnswer;
    std::size_t got = 0;
    std::size_t want = std::min(pad::kReplyPiece, sizeof buffer - k);
    ResultCode rc = port.Read(buffer + k, want, &got);
    if (rc != kSuccess) return rc;
    k += got;
    // Looked at only in the first position and before the end test, so a lone EOT ends the wait at
    // once as a cancel.
    if (k != 0 && buffer[0] == pad::kEot) return pinpadsvc::kPressCancel;
    // Comes before the loop returns to the full-buffer test, so a complete reply of exactly 64
    // bytes is accepted.
    if (pad::ReplyComplete(std::string_view(buffer, k), framing)) break;
    if (clock.Passed(0, limit_ms)) return pinpadsvc::kTimeout;
  }
  // The reply is stored before the ACK goes out; if that write fails, the caller gets an error
  // with `reply` already changed.
  reply->assign(buffer, k);
  return WriteAll(port, std::string_view(&pad::kAck, 1));
}

ResultCode PadLink::PadExchange(SerialPort* port, Framing framing, std::string_view payload,
                                std::uint32_t reply_seconds, std::string* reply) {
  if (port == nullptr) return os_error::kBadHandle;
  if (payload.size() > pad::kMaxPayload) return os_error::kInvalidArgument;
  ResultCode rc = Drain(*port);
  if (rc == kSuccess) rc = WriteAll(*port, pad::BuildFrame(framing, payload));
  if (rc == kSuccess) rc = ReadAnswer(*port);
  if (rc == kSuccess && reply != nullptr) rc = ReadReply(*port, framing, reply_seconds, reply);
  return rc;
}

ResultCode PadLink::CheckPad(SerialPort* port) {
  ResultCode rc = PadExchange(port, Framing::kStx, "", 0, nullptr);
  if (rc != kSuccess && port != nullptr) {
    std::size_t written = 0;
    (void)port->Write(&pad::kCheckFailed, 1, &written);  // its outcome does not matter
  }
  return rc;
}

ResultCode PadLink::ShowPadText(SerialPort* port, std::string_view text) {
  return PadExchange(port, Framing::kStx, pad::DisplayPayload(text), 0, nullptr);
}

ResultCode PadLink::RequestPin(SerialPort* port, std::string_view account, std::string_view dc_mark,
                               std::uint32_t amount, std::string_view engine,
                               std::string* pin_result) {
  std::string reply;
  ResultCode rc = PadExchange(port, Framing::kSi, pad::EngineSelectPayload(engine),
                              pad::kDefaultReplySeconds, &reply);
  if (rc == kSuccess) {
    rc = PadExchange(port, Framing::kStx, pad::PinRequestPayload(account, dc_mark, amount),
                     pad::kPinEntrySeconds, &reply);
  }
  if (rc == kSuccess) {
    std::string pin = pad::ExtractPinResult(reply);
    // A reply that carries no PIN data is no answer to a PIN request, never an empty PIN.
    if (pin.empty()) {
      rc = pinpadsvc::kBadAnswer;
    } else {
      *pin_result = std::move(pin);
    }
  }
  // The pad leaves the PIN screen only on the transaction end, whatever happened.
  (void)PadExchange(port, Framing::kStx, pad::kTransactionEnd, 0, nullptr);
  // The first failure is returned; the result of the transaction end does not change it.
  return rc;
}

ResultCode PadLink::LoadPadKey(SerialPort* port, std::string_view key, std::string_view ksn) {
  std::string reply;
  ResultCode rc = PadExchange(port, Framing::kStx, pad::KeyLoadPayload(key, ksn),
                              pad::kDefaultReplySeconds, &reply);
  if (rc != kSuccess) return rc;
  return pad::KeySaved(reply) ? kSuccess : pinpadsvc::kKeyNotSaved;
}

ResultCode PadLink::SearchPads(std::uint32_t first_port,
                               const std::function<void(const FoundPad&)>& found) {
  std::vector<std::uint32_t> candidates;
  if (first_port != 0) {
    candidates.push_back(first_port);
  } else {
    // Only ports that are present: a COM name without a device behind it would otherwise
    // resolve to a phantom /dev/ttyS port and cost a full check at every rate.
    std::vector<PresentPort> present;
    std::set<std::string> names;
    // When listing fails, `names` cannot be relied on and all of COM0 to COM63 are tried.
    bool listed = ports_.ListPresent(&present) == kSuccess;
    for (const PresentPort& p : present) names.insert(p.name);
    for (std::uint32_t port = 0; port < pad::kSearchPortCount; ++port) {
      if (!listed || names.count(PadPortName(port)) != 0) candidates.push_back(port);
    }
  }
  bool any = false;
  for (std::uint32_t port : candidates) {
    // A silent device costs more than 500 ms per rate, so over 2.5 s for a port tried at all five.
    for (std::uint32_t baud : pad::kSearchBaudRates) {
      PadPort probe;  // the search's own handle, never the service's open port
      ResultCode rc = OpenPadPort(port, baud, &probe);
      if (rc == kSuccess) rc = CheckPad(probe.get());
      (void)ClosePadPort(&probe);
      if (rc == kSuccess) {
        // The probe is closed by now, so the callback does not compete with it for the port. The
        // break leaves only the rate loop, and the next port follows.
        found(FoundPad{port, baud});
        any = true;
        break;
      }
    }
  }
  return any ? kSuccess : pinpadsvc::kNotFound;
}
