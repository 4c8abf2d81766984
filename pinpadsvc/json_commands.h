// JSON mode: the pair handler, the action table and the dispatcher that answers every
// request object of a chunk with one reply line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/request_scanner.h"
#include "foundation/result_code.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/pad_values.h"

enum class PadAction : std::uint8_t {
  kNone,
  kSearch,
  kInit,
  kOpen,
  kCheck,
  kDisplay,
  kPinRequest,
  kSetKey,
  kClose,
};

/// The fields of one request object, fresh for every object.
struct PadRequest {
  PadAction action = PadAction::kNone;
  std::uint32_t port = 0;
  std::uint32_t baud = 0;
  std::string text;
  std::string account;
  std::string dc_mark;
  std::uint32_t amount = 0;
  std::string engine;  // empty: not set
  std::string key;
  std::string ksn;
  std::string mid;
  bool refused = false;  // a value beyond its field, or an amount no field can hold
};

/// Applies each pair to a PadRequest. `action` clears port and mid, so those must follow
/// it; a key given twice keeps its last value; unknown keys are ignored.
class PadPairHandler final : public PairHandler {
 public:
  explicit PadPairHandler(PadRequest& request) : request_(request) {}
  void OnPair(std::string_view key, std::string_view value) override;

 private:
  PadRequest& request_;
};

class JsonCommands {
 public:
  /// `session` must outlive this object.
  JsonCommands(PadSession& session, LineSink sink) : session_(session), sink_(std::move(sink)) {}

  /// Answers every request object of `chunk` (writable, NUL-terminated), one reply line
  /// each, in order. Returns the result of the first object.
  ResultCode HandleChunk(char* chunk);

 private:
  /// Scans and answers the object at `start`; returns where its scan stopped.
  std::size_t AnswerObject(char* chunk, std::size_t start, ResultCode* result);

  PadSession& session_;
  LineSink sink_;
};
