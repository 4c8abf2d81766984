#include "labelsvc/commands.h"

#include <limits>

#include "foundation/main_loop.h"
#include "foundation/name_table.h"
#include "foundation/os_errors.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/text_file.h"
#include "labelsvc/label_job.h"
#include "labelsvc/printer_list.h"
#include "labelsvc/printer_maintenance.h"
#include "labelsvc/printer_units.h"
#include "labelsvc/result_codes.h"

namespace {
constexpr std::string_view kSuccessStatus = "success";

// A decimal count from its leading digits (blanks and a sign allowed, no digits read 0);
// nullopt when it is negative or does not fit 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  std::int64_t v = ParseInteger(text);
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

struct ActionEntry;
}  // namespace

struct CommandDispatcher::Request {
  ResultCode result = kSuccess;
  const ActionEntry* action = nullptr;  // none until an "action" pair names a known one
  std::string paper_type;
  std::uint32_t thickness = 0;
  std::string reply;  // written by getPrinters / getStatus; else the status reply

  void Fail(ResultCode code) {
    if (result == kSuccess) result = code;
  }
};

// Applies each pair through the key table the moment it completes, and runs the action.
class RequestPairs final : public PairHandler {
 public:
  RequestPairs(CommandDispatcher& dispatcher, CommandDispatcher::Request& request)
      : dispatcher_(dispatcher), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    if (const KeyEntry* entry = FindByName(kKeys, key)) (this->*entry->apply)(value);
  }

  // While a label is pending (copies nonzero) values keep their escapes, so the EPL2 data
  // fields get substitutions exactly as sent. A "template" key or "print" 0 closes the
  // label, and the values after it drop their backslashes again.
  std::optional<BackslashRule> BackslashOverride() const override {
    if (dispatcher_.copies_ != 0) return BackslashRule::kKeepBoth;
    return std::nullopt;
  }

  // The action's work at the end of the request.
  void RunEndAction();

  // An action's work: `on_key` when its "action" pair arrives, `at_end` at the end of the
  // request; either may be absent.
  using ActionHandler = void (RequestPairs::*)();
  void ListPrinters();
  void SetPaper();
  void Calibrate();
  void GetStatus();

 private:
  using KeyHandler = void (RequestPairs::*)(std::string_view);
  struct KeyEntry {
    std::string_view name;
    KeyHandler apply;
  };
  static const KeyEntry kKeys[8];

  void OnAction(std::string_view value);
  void OnTemplate(std::string_view value) { dispatcher_.OnTemplate(request_, value); }
  void OnPaperType(std::string_view value) {
    // A cut paper type could name another media: refuse it.
    if (value.size() > kPaperTypeCapacity) return request_.Fail(labelsvc::kBadJson);
    request_.paper_type.assign(value);
  }
  void OnThickness(std::string_view value) {
    std::optional<std::uint32_t> thickness = ParseCount(value);
    if (!thickness) return request_.Fail(labelsvc::kBadJson);
    request_.thickness = *thickness;
  }
  void OnPrinterName(std::string_view value) { dispatcher_.printer_name_.assign(value); }
  void OnPrint(std::string_view value) { dispatcher_.OnPrint(request_, value); }
  void OnName(std::string_view value) {
    if (!dispatcher_.substitutions_.SetName(value)) request_.Fail(labelsvc::kBadJson);
  }
  void OnValue(std::string_view value) {
    if (!dispatcher_.substitutions_.SetValue(value)) request_.Fail(labelsvc::kBadJson);
  }

  CommandDispatcher& dispatcher_;
  CommandDispatcher::Request& request_;
};

const RequestPairs::KeyEntry RequestPairs::kKeys[8] = {
    {"action", &RequestPairs::OnAction},
    {"template", &RequestPairs::OnTemplate},
    {"paperType", &RequestPairs::OnPaperType},
    {"thickness", &RequestPairs::OnThickness},
    {"printerName", &RequestPairs::OnPrinterName},
    {"print", &RequestPairs::OnPrint},
    {"name", &RequestPairs::OnName},
    {"value", &RequestPairs::OnValue},
};

namespace {
struct ActionEntry {
  std::string_view name;
  RequestPairs::ActionHandler on_key;
  RequestPairs::ActionHandler at_end;
};

constexpr ActionEntry kActions[] = {
    {"getPrinters", &RequestPairs::ListPrinters, nullptr},
    {"setPaper", nullptr, &RequestPairs::SetPaper},
    {"calibrate", nullptr, &RequestPairs::Calibrate},
    {"getStatus", nullptr, &RequestPairs::GetStatus},
};
}  // namespace

void RequestPairs::OnAction(std::string_view value) {
  const ActionEntry* entry = FindByName(kActions, value);
  if (entry == nullptr) return;
  request_.action = entry;
  if (entry->on_key != nullptr) (this->*entry->on_key)();
}

void RequestPairs::RunEndAction() {
  if (request_.action != nullptr && request_.action->at_end != nullptr) {
    (this->*request_.action->at_end)();
  }
}

void RequestPairs::ListPrinters() {
  if (request_.result == kSuccess) {
    request_.result = ::ListPrinters(dispatcher_.spooler_, &request_.reply);
  }
}

void RequestPairs::SetPaper() {
  request_.result = ::SetPaper(dispatcher_.spooler_, dispatcher_.printer_name_, request_.paper_type,
                               request_.thickness);
}

void RequestPairs::Calibrate() {
  request_.result = ::Calibrate(dispatcher_.spooler_, dispatcher_.printer_name_);
}

void RequestPairs::GetStatus() {
  std::string status;
  request_.result = GetPrinterStatus(dispatcher_.spooler_, dispatcher_.ports_,
                                     dispatcher_.printer_name_, &status);
  // Ends with CR LF like every other reply, so the front-end's line reader sees it.
  if (request_.result == kSuccess) request_.reply = StatusReply(status);
}

void CommandDispatcher::Dispatch(char* line) {
  ForEachRequestObject(line, [&](std::size_t start) { return AnswerObject(line, start); });
}

void CommandDispatcher::AnswerOverlongLine() {
  writer_.WriteLine(StatusReply(labelsvc::ErrorText(labelsvc::kBadJson)));
}

std::size_t CommandDispatcher::AnswerObject(char* line, std::size_t start) {
  printer_name_.clear();
  template_text_.reset();
  copies_ = 0;
  Request request;
  RequestPairs pairs(*this, request);
  const ScannerVariant variant{kShortValueCapacity, BackslashRule::kNextLiteral};
  ScanResult scan = ScanObject(line, start, variant, pairs);
  if (request.result == kSuccess) {
    if (scan.depth != 0 || scan.overflow) {
      request.result = labelsvc::kBadJson;
    } else {
      pairs.RunEndAction();
      if (request.result == kSuccess && copies_ != 0) request.result = PrintPendingLabel();
    }
  }
  template_text_.reset();
  if (request.reply.empty()) {
    request.reply = StatusReply(request.result == kSuccess ? std::string(kSuccessStatus)
                                                           : labelsvc::ErrorText(request.result));
  }
  writer_.WriteLine(request.reply);
  return scan.next;
}

void CommandDispatcher::OnTemplate(Request& request, std::string_view value) {
  if (request.result == kSuccess) {
    std::string text;
    ResultCode rc = ReadTextFile(std::string(value), &text);
    if (os_error::IsFileNotFound(rc)) rc = labelsvc::kTemplateNotFound;
    if (rc == os_error::kNoMemory) rc = labelsvc::kNoMemoryForFile;
    if (rc == kSuccess) {
      template_text_ = std::move(text);
    } else {
      template_text_.reset();
      request.Fail(rc);
    }
  }
  copies_ = 0;
  substitutions_.Clear();
}

void CommandDispatcher::OnPrint(Request& request, std::string_view value) {
  if (copies_ != 0 && request.result == kSuccess) request.result = PrintPendingLabel();
  std::optional<std::uint32_t> copies = ParseCount(value);
  if (!copies) {
    request.Fail(labelsvc::kBadJson);
    copies_ = 0;
  } else {
    copies_ = *copies;
  }
  substitutions_.Clear();
}

ResultCode CommandDispatcher::PrintPendingLabel() {
  LabelRequest label;
  label.template_text = template_text_ ? &*template_text_ : nullptr;
  label.printer_name = printer_name_;
  label.substitutions = &substitutions_;
  label.copies = copies_;
  return RenderLabel(spooler_, dymo_, label);
}
