#include "labelsvc/commands.h"

#include <limits>

#include "foundation/command_shape.h"
#include "foundation/main_loop.h"
#include "foundation/os_errors.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/text_file.h"
#include "labelsvc/label_job.h"
#include "labelsvc/printer_list.h"
#include "labelsvc/printer_maintenance.h"
#include "labelsvc/printer_units.h"
#include "labelsvc/result_codes.h"

namespace labelsvc {
namespace {
constexpr std::string_view kSuccessStatus = "success";
constexpr ScannerVariant kVariant{kShortValueCapacity, BackslashRule::kNextLiteral};

// A decimal count from its leading digits (blanks and a sign allowed, no digits read 0);
// nullopt when it is negative or does not fit 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  std::int64_t v = ParseInteger(text);
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

struct Request;
using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
using ActionEntry = command_shape::ActionEntry<ServiceState, Request>;

struct Request {
  ResultCode result = kSuccess;
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  std::string paper_type;
  std::uint32_t thickness = 0;
  std::string reply;  // written by getPrinters / getStatus; else the status reply

  void Fail(ResultCode code) {
    if (result == kSuccess) result = code;
  }
};

ResultCode PrintPendingLabel(ServiceState& state) {
  LabelRequest label;
  label.template_text = state.template_text ? &*state.template_text : nullptr;
  label.printer_name = state.printer_name;
  label.substitutions = &state.substitutions;
  label.copies = state.copies;
  return RenderLabel(state.spooler, state.dymo, label);
}

void SetAction(ServiceState& state, Request& request, std::string_view value);

void OnTemplate(ServiceState& state, Request& request, std::string_view value) {
  if (request.result == kSuccess) {
    std::string text;
    ResultCode rc = ReadTextFile(std::string(value), &text);
    if (os_error::IsFileNotFound(rc)) rc = kTemplateNotFound;
    if (rc == os_error::kNoMemory) rc = kNoMemoryForFile;
    if (rc == kSuccess) {
      state.template_text = std::move(text);
    } else {
      state.template_text.reset();
      request.Fail(rc);
    }
  }
  state.copies = 0;
  state.substitutions.Clear();
}

void OnPaperType(ServiceState&, Request& request, std::string_view value) {
  // A cut paper type could name another media: refuse it.
  if (value.size() > kPaperTypeCapacity) return request.Fail(kBadJson);
  request.paper_type.assign(value);
}

void OnThickness(ServiceState&, Request& request, std::string_view value) {
  std::optional<std::uint32_t> thickness = ParseCount(value);
  if (!thickness) return request.Fail(kBadJson);
  request.thickness = *thickness;
}

// Prints the label pending before it, then opens the next one.
void OnPrint(ServiceState& state, Request& request, std::string_view value) {
  if (state.copies != 0 && request.result == kSuccess) request.result = PrintPendingLabel(state);
  std::optional<std::uint32_t> copies = ParseCount(value);
  if (!copies) {
    request.Fail(kBadJson);
    state.copies = 0;
  } else {
    state.copies = *copies;
  }
  state.substitutions.Clear();
}

constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"template", &OnTemplate},
    {"paperType", &OnPaperType},
    {"thickness", &OnThickness},
    {"printerName", [](ServiceState& state, Request&,
                       std::string_view value) { state.printer_name.assign(value); }},
    {"print", &OnPrint},
    {"name",
     [](ServiceState& state, Request& request, std::string_view value) {
       if (!state.substitutions.SetName(value)) request.Fail(kBadJson);
     }},
    {"value",
     [](ServiceState& state, Request& request, std::string_view value) {
       if (!state.substitutions.SetValue(value)) request.Fail(kBadJson);
     }},
};
static_assert(command_shape::WellFormed(kKeys));

void GetPrinters(ServiceState& state, Request& request) {
  if (request.result == kSuccess) request.result = ListPrinters(state.spooler, &request.reply);
}

void SetPaperType(ServiceState& state, Request& request) {
  request.result =
      SetPaper(state.spooler, state.printer_name, request.paper_type, request.thickness);
}

void CalibratePrinter(ServiceState& state, Request& request) {
  request.result = Calibrate(state.spooler, state.printer_name);
}

void GetStatus(ServiceState& state, Request& request) {
  std::string status;
  request.result = GetPrinterStatus(state.spooler, state.ports, state.printer_name, &status);
  // Ends with CR LF like every other reply, so the front-end's line reader sees it.
  if (request.result == kSuccess) request.reply = StatusReply(status);
}

constexpr ActionEntry kActions[] = {
    {"getPrinters", &GetPrinters, nullptr},
    {"setPaper", nullptr, &SetPaperType},
    {"calibrate", nullptr, &CalibratePrinter},
    {"getStatus", nullptr, &GetStatus},
};
static_assert(command_shape::WellFormed(kActions));

// An unknown action changes nothing.
void SetAction(ServiceState& state, Request& request, std::string_view value) {
  (void)command_shape::NameAction(kActions, state, request, value);
}

// The shape's pair handler, extended: while a label is pending (copies nonzero) values
// keep their escapes, so the EPL2 data fields get substitutions exactly as sent. A
// "template" key or "print" 0 closes the label, and the values after it drop their
// backslashes again.
class RequestPairs final : public command_shape::TablePairs<ServiceState, Request> {
 public:
  RequestPairs(ServiceState& state, Request& request) : TablePairs(kKeys, state, request) {}

  std::optional<BackslashRule> BackslashOverride() const override {
    if (state().copies != 0) return BackslashRule::kKeepBoth;
    return std::nullopt;
  }
};
}  // namespace

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  ForEachRequestObject(chunk, [&](std::size_t start) { return AnswerObject(chunk, start); });
  return LoopAction::kContinue;
}

void CommandDispatcher::AnswerOverlongLine() {
  writer_.WriteLine(StatusReply(ErrorText(kBadJson)));
}

std::size_t CommandDispatcher::AnswerObject(char* chunk, std::size_t start) {
  state_.printer_name.clear();
  state_.template_text.reset();
  state_.copies = 0;
  Request request;
  RequestPairs pairs(state_, request);
  ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
  if (request.result == kSuccess) {
    if (scan.depth != 0 || scan.overflow) {
      request.result = kBadJson;
    } else {
      command_shape::RunAtEnd(state_, request);
      if (request.result == kSuccess && state_.copies != 0) {
        request.result = PrintPendingLabel(state_);
      }
    }
  }
  state_.template_text.reset();
  if (request.reply.empty()) {
    request.reply = StatusReply(request.result == kSuccess ? std::string(kSuccessStatus)
                                                           : ErrorText(request.result));
  }
  writer_.WriteLine(request.reply);
  return scan.next;
}

}  // namespace labelsvc
