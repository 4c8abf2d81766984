// The command side of the label service: the keys of a request take effect in their order
// through the key table, the action from the action table runs at the end of the request,
// then the pending label prints, and one reply line is written per request. Its extra
// part: after a "print" pair the scanner keeps backslashes (RequestPairs'
// BackslashOverride) until the label is closed.
//
// Threading: single thread; one request at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/reply_writer.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "labelsvc/dymo_output.h"
#include "labelsvc/substitutions.h"

/// Longest paper type text.
inline constexpr std::size_t kPaperTypeCapacity = 63;

class CommandDispatcher {
 public:
  /// The spooler, ports, DYMO output and writer must outlive the service.
  CommandDispatcher(Spooler& spooler, SerialPorts& ports, DymoOutput& dymo, ReplyWriter& writer)
      : spooler_(spooler), ports_(ports), dymo_(dymo), writer_(writer) {}
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  /// Answers every request object of `line` (writable, NUL-terminated), in order; a line
  /// without any object gets the success reply.
  void Dispatch(char* line);
  /// Answers a line that outgrew the line buffer: 200 "Bad JSON format", nothing done.
  void AnswerOverlongLine();

 private:
  friend class RequestPairs;
  struct Request;

  std::size_t AnswerObject(char* line, std::size_t start);
  void OnTemplate(Request& request, std::string_view value);
  void OnPrint(Request& request, std::string_view value);
  [[nodiscard]] ResultCode PrintPendingLabel();

  Spooler& spooler_;
  SerialPorts& ports_;
  DymoOutput& dymo_;
  ReplyWriter& writer_;

  // Service-wide state: the first three are reset by every request; the substitution list
  // by each "template" and "print" key.
  std::string printer_name_;
  std::optional<std::string> template_text_;
  std::uint32_t copies_ = 0;
  SubstitutionList substitutions_;
};
