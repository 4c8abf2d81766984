// The command side of the peripheral service: the key table, the action table, the pair
// handler that applies each key the moment its value completes, and the dispatcher that
// answers every request object of a chunk with one reply line. Its extra part: elements
// are printed or shown at their closing brace, while the object is still being scanned
// (each action's ElementWork, run from RequestPairs::OnBrace), and the device a "devices"
// name finds is claimed, released or given a job at once (its DeviceWork).
//
// Threading: runs on the main thread; the scroll workers share the device records (see
// customer_display.h).
#pragma once

#include <cstddef>
#include <string>

#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"
#include "periphsvc/customer_display.h"
#include "periphsvc/device_connections.h"
#include "periphsvc/receipt_printer.h"

namespace periphsvc {

/// The devices requests reach, and the one the latest lookup found.
struct ServiceState {
  ServiceState(DeviceConnections& to_connections, CustomerDisplay& to_display)
      : connections(to_connections), display(to_display), printer(to_connections) {}

  DeviceConnections& connections;
  CustomerDisplay& display;
  ReceiptPrinter printer;
  std::size_t current = 0;  // index into the device table
};

class CommandDispatcher {
 public:
  /// Everything passed in must outlive the service.
  CommandDispatcher(DeviceConnections& connections, CustomerDisplay& display, ReplyWriter& writer)
      : state_(connections, display), writer_(writer) {}

  /// Answers every request object of a NUL-terminated, writable chunk.
  LoopAction Dispatch(char* chunk, std::size_t length);

  /// The reply line of the object at `start`, and the index where its scan stopped.
  /// Exposed for tests; Dispatch writes these lines.
  std::string AnswerObject(char* chunk, std::size_t start, std::size_t* next);

 private:
  ServiceState state_;
  ReplyWriter& writer_;
};

}  // namespace periphsvc
