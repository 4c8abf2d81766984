// The command front-end: scans each request object, applies its keys, runs the action and
// writes its answer. Actions: "initialize" (the two folders) and "stream" (one transfer).
//
// Threading: one thread; a stream runs to its end inside HandleChunk.
#pragma once

#include <cstddef>
#include <string>

#include "fetchsvc/fetch_file.h"
#include "fetchsvc/transfer_request.h"
#include "foundation/error_text.h"
#include "foundation/main_loop.h"

/// One read of up to 16384 bytes per chunk; only \" is an escape in values.
inline constexpr ReadPolicy kTransferReadPolicy{16384, 16384, false, BackslashRule::kQuoteOnly};

class TransferService {
 public:
  /// `context` must outlive the service.
  explicit TransferService(FetchContext& context);
  TransferService(const TransferService&) = delete;
  TransferService& operator=(const TransferService&) = delete;

  /// Answers every request object of `chunk` (writable, NUL-terminated), in order.
  void HandleChunk(char* chunk);

 private:
  friend class TransferPairHandler;

  std::size_t AnswerObject(char* chunk, std::size_t start);
  [[nodiscard]] ResultCode CheckInitialize(const std::string& mid) const;
  [[nodiscard]] ResultCode RunStream();

  FetchContext& context_;
  TransferFolders folders_;
  bool initialized_ = false;  // the latest "initialize" succeeded
  StreamRequest request_;
  std::string status_text_;  // of the latest refused HTTP response (code 1)
  ServiceErrorTable errors_;
};
