// The command loop of the peripheral service: the action table, the pair handler that
// applies each key the moment its value completes, and the dispatcher that answers every
// request object of a chunk with one reply line.
//
// Threading: runs on the main thread; the scroll workers share the device records (see
// customer_display.h).
#pragma once

#include <cstddef>
#include <string>

#include "foundation/error_text.h"
#include "foundation/reply_writer.h"
#include "periphsvc/customer_display.h"
#include "periphsvc/device_connections.h"
#include "periphsvc/receipt_printer.h"

/// The service's code table (codes 1-11 and 101-116).
const ServiceErrorTable& PeripheralErrorTable();

class PeripheralService {
 public:
  /// Everything passed in must outlive the service.
  PeripheralService(DeviceConnections& connections, CustomerDisplay& display, ReplyWriter& writer);

  /// Answers every request object of a NUL-terminated, writable chunk.
  void HandleChunk(char* chunk);

  /// The reply line of the object at `start`, and the index where its scan stopped.
  /// Exposed for tests; HandleChunk writes these lines.
  std::string AnswerObject(char* chunk, std::size_t start, std::size_t* next);

  std::size_t current_device() const { return current_; }

 private:
  friend class RequestHandler;

  DeviceConnections& connections_;
  CustomerDisplay& display_;
  ReceiptPrinter printer_;
  ReplyWriter& writer_;
  std::size_t current_ = 0;  // index into the device table
};
