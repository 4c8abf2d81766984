// The command side of the label service: the keys of a request take effect in their order
// through the key table, the action from the action table runs at the end of the request,
// then the pending label prints, and one reply line is written per request. Its extra
// parts: after a "print" pair the scanner keeps backslashes (RequestPairs'
// BackslashOverride) until the label is closed, and a line that outgrew the line buffer
// is answered on its own (AnswerOverlongLine; the joined lines are label_loop's).
//
// Threading: single thread; one request at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/main_loop.h"
#include "foundation/reply_writer.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "labelsvc/dymo_output.h"
#include "labelsvc/substitutions.h"

namespace labelsvc {

/// Longest paper type text.
inline constexpr std::size_t kPaperTypeCapacity = 63;

/// The printers requests reach, and the label being built. The printer name, template and
/// copies are reset by every request; the substitution list by each "template" and "print"
/// key.
struct ServiceState {
  ServiceState(Spooler& to_spooler, SerialPorts& to_ports, DymoOutput& to_dymo)
      : spooler(to_spooler), ports(to_ports), dymo(to_dymo) {}

  Spooler& spooler;
  SerialPorts& ports;
  DymoOutput& dymo;
  std::string printer_name;
  std::optional<std::string> template_text;
  std::uint32_t copies = 0;  // nonzero: a label is pending
  SubstitutionList substitutions;
};

class CommandDispatcher {
 public:
  /// The spooler, ports, DYMO output and writer must outlive the service.
  CommandDispatcher(Spooler& spooler, SerialPorts& ports, DymoOutput& dymo, ReplyWriter& writer)
      : state_(spooler, ports, dymo), writer_(writer) {}
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  /// Answers every request object of `chunk` (one or more whole lines, writable,
  /// NUL-terminated), in order; a line without any object gets the success reply.
  LoopAction Dispatch(char* chunk, std::size_t length);
  /// Answers a line that outgrew the line buffer: 200 "Bad JSON format", nothing done.
  void AnswerOverlongLine();

 private:
  std::size_t AnswerObject(char* chunk, std::size_t start);

  ServiceState state_;
  ReplyWriter& writer_;
};

}  // namespace labelsvc
