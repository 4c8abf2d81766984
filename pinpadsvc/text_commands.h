// Plain-text mode: one command of space-separated words per read, as a person types it on
// a console, answered with short text lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/main_loop.h"
#include "foundation/result_code.h"
#include "pinpadsvc/pad_session.h"
#include "pinpadsvc/pad_values.h"

class TextCommands {
 public:
  /// `session` must outlive this object.
  TextCommands(PadSession& session, LineSink sink) : session_(session), sink_(std::move(sink)) {}

  /// Runs the command in `text` (one read). When `last_json_outcome` is not 0 the command
  /// is not run and that outcome's error line is written instead. kStop after EXIT.
  LoopAction Handle(std::string_view text, ResultCode last_json_outcome);

  /// Words of the command after upper-casing, at most 16 (the rest are dropped).
  using Words = std::vector<std::string>;

 private:
  void WriteHelp();
  void WriteError(ResultCode code);

  PadSession& session_;
  LineSink sink_;
};

/// Upper-cases `text` (ASCII letters) and splits it at white space; keeps the first 16.
[[nodiscard]] TextCommands::Words SplitCommandWords(std::string_view text);
