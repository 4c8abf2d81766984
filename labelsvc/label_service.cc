/*
 * Answers the request objects found in a line of input, writing one reply for each. The scanner
 * hands each pair to a handler that passes it to ApplyPair: getPrinters, a template read and a
 * print key act at once, while other values are stored for RunEndAction, which runs after the
 * scan. The label being built lives in members of the service, and the result, action and reply
 * belong to one request. The first failure is the one kept, and after it no further action or
 * label is run.
 */
#include "labelsvc/label_service.h"

#include <limits>

#include "foundation/main_loop.h"
#include "foundation/os_errors.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/text_file.h"
#include "labelsvc/label_errors.h"
#include "labelsvc/label_job.h"
#include "labelsvc/printer_list.h"
#include "labelsvc/printer_maintenance.h"
#include "labelsvc/printer_units.h"

namespace {
constexpr std::string_view kSuccessStatus = "success";

enum class Action : std::uint8_t { kNone, kGetPrinters, kSetPaper, kCalibrate, kGetStatus };

struct ActionName {
  std::string_view name;
  Action action;
};

constexpr ActionName kActions[] = {
    {"getPrinters", Action::kGetPrinters},
    {"setPaper", Action::kSetPaper},
    {"calibrate", Action::kCalibrate},
    {"getStatus", Action::kGetStatus},
};

// A decimal count from its leading digits (blanks and a sign allowed, no digits read 0);
// nullopt when it is negative or does not fit 32 bits.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  std::int64_t v = ParseInteger(text);
  // The range is tested in 64 bits before the cast: 4294967295 passes, while 4294967296 and -1
  // give nullopt, where a bare cast would make them 0 and 4294967295.
  if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}
}  // namespace

struct LabelService::Request {
  ResultCode result = kSuccess;
  Action action = Action::kNone;
  std::string paper_type;
  std::uint32_t thickness = 0;
  std::string reply;  // written by getPrinters / getStatus; else the status reply

  void Fail(ResultCode code) {
    if (result == kSuccess) result = code;
  }
};

// Holds references only, so it must not outlive the Request on AnswerRequest's stack.
class LabelPairHandler final : public PairHandler {
 public:
  LabelPairHandler(LabelService& service, LabelService::Request& request)
      : service_(service), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    service_.ApplyPair(request_, key, value);
  }

  // While a label is pending (copies nonzero) values keep their escapes, so the EPL2 data
  // fields get substitutions exactly as sent. A "template" key or "print" 0 closes the
  // label, and the values after it drop their backslashes again.
  std::optional<BackslashRule> BackslashOverride() const override {
    if (service_.copies_ != 0) return BackslashRule::kKeepBoth;
    return std::nullopt;
  }

 private:
  LabelService& service_;
  LabelService::Request& request_;
};

void LabelService::HandleLine(char* line) {
  ForEachRequestObject(line, [&](std::size_t start) { return AnswerRequest(line, start); });
}

void LabelService::AnswerOverlongLine() {
  writer_.WriteLine(StatusReply(LabelErrorText(label_error::kBadJson)));
}

std::size_t LabelService::AnswerRequest(char* line, std::size_t start) {
  // Printer, template and copies start empty for each request, so a label cannot pick up those of
  // the request before it.
  printer_name_.clear();
  template_text_.reset();
  copies_ = 0;
  Request request;
  LabelPairHandler handler(*this, request);
  const ScannerVariant variant{kShortValueCapacity, BackslashRule::kNextLiteral};
  ScanResult scan = ScanObject(line, start, variant, handler);
  if (request.result == kSuccess) {
    // An object left open or overflowing is refused before its end action and last label run.
    // Labels already printed by an earlier "print" key stay printed.
    if (scan.depth != 0 || scan.overflow) {
      request.result = label_error::kBadJson;
    } else {
      RunEndAction(request);
      // The last label has no later "print" key to send it off, so it is printed here, and only
      // when the end action succeeded.
      if (request.result == kSuccess && copies_ != 0) request.result = PrintPendingLabel();
    }
  }
  template_text_.reset();
  if (request.reply.empty()) {
    request.reply = StatusReply(request.result == kSuccess ? std::string(kSuccessStatus)
                                                           : LabelErrorText(request.result));
  }
  writer_.WriteLine(request.reply);
  return scan.next;
}

// Pairs take effect in the order sent and an unknown key is ignored. The name and value pairs of a
// label must follow its "template" and "print" keys, since both clear the substitutions.
void LabelService::ApplyPair(Request& request, std::string_view key, std::string_view value) {
  if (key == "action") {
    OnAction(request, value);
  } else if (key == "template") {
    OnTemplate(request, value);
  } else if (key == "paperType") {
    // A cut paper type could name another media: refuse it.
    if (value.size() > kPaperTypeCapacity) return request.Fail(label_error::kBadJson);
    request.paper_type.assign(value);
  } else if (key == "thickness") {
    std::optional<std::uint32_t> thickness = ParseCount(value);
    if (!thickness) return request.Fail(label_error::kBadJson);
    request.thickness = *thickness;
  } else if (key == "printerName") {
    // Read when a label is printed, not when its "print" key arrives, so a name sent after that
    // key still applies to the pending label.
    printer_name_.assign(value);
  } else if (key == "print") {
    OnPrint(request, value);
  } else if (key == "name") {
    if (!substitutions_.SetName(value)) request.Fail(label_error::kBadJson);
  } else if (key == "value") {
    if (!substitutions_.SetValue(value)) request.Fail(label_error::kBadJson);
  }
}

void LabelService::OnAction(Request& request, std::string_view value) {
  for (const ActionName& entry : kActions) {
    if (entry.name != value) continue;
    request.action = entry.action;
    // The list is fetched while the scan is still running, and only if nothing has failed so far.
    if (entry.action == Action::kGetPrinters && request.result == kSuccess) {
      request.result = ListPrinters(spooler_, &request.reply);
    }
    return;
  }
}

void LabelService::OnTemplate(Request& request, std::string_view value) {
  if (request.result == kSuccess) {
    std::string text;
    ResultCode rc = ReadTextFile(std::string(value), &text);
    // A missing file gets the service's own template error; other read errors reach the reply
    // under their own code.
    if (os_error::IsFileNotFound(rc)) rc = label_error::kTemplateNotFound;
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

void LabelService::OnPrint(Request& request, std::string_view value) {
  // The pending label must go out before its copies and substitutions are overwritten. With
  // "print" 2, some values, then "print" 1, the second key prints two copies with those values and
  // opens a label of one copy.
  if (copies_ != 0 && request.result == kSuccess) request.result = PrintPendingLabel();
  std::optional<std::uint32_t> copies = ParseCount(value);
  if (!copies) {
    request.Fail(label_error::kBadJson);
    // With no copies pending, the end of the request prints nothing for this key.
    copies_ = 0;
  } else {
    copies_ = *copies;
  }
  substitutions_.Clear();
}

void LabelService::RunEndAction(Request& request) {
  switch (request.action) {
    case Action::kNone:
    case Action::kGetPrinters:  // ran when its key arrived
      return;
    case Action::kSetPaper:
      request.result = SetPaper(spooler_, printer_name_, request.paper_type, request.thickness);
      return;
    case Action::kCalibrate: request.result = Calibrate(spooler_, printer_name_); return;
    case Action::kGetStatus: {
      // The status goes to a local string, so on failure the reply stays empty and AnswerRequest
      // fills in the error text.
      std::string status;
      request.result = GetPrinterStatus(spooler_, ports_, printer_name_, &status);
      // Ends with CR LF like every other reply, so the front-end's line reader sees it.
      if (request.result == kSuccess) request.reply = StatusReply(status);
      return;
    }
  }
}

// The label borrows the template and substitutions from the service, so they must stay unchanged
// until RenderLabel returns. A null template means none was read.
ResultCode LabelService::PrintPendingLabel() {
  LabelRequest label;
  label.template_text = template_text_ ? &*template_text_ : nullptr;
  label.printer_name = printer_name_;
  label.substitutions = &substitutions_;
  label.copies = copies_;
  return RenderLabel(spooler_, dymo_, label);
}
