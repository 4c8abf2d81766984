#include "periphsvc/commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/command_shape.h"
#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/thread_annotations.h"
#include "periphsvc/printer_state.h"
#include "periphsvc/result_codes.h"

namespace periphsvc {
namespace {

constexpr ScannerVariant kVariant{kShortValueCapacity, BackslashRule::kNextLiteral};

// The work an action does when a "devices" name completes, after the lookup.
enum class DeviceWork : std::uint8_t { kNone, kClaim, kRelease, kStartJob, kClear, kQueryState };
// The work an action does at the closing brace of an element.
enum class ElementWork : std::uint8_t { kNone, kPrint, kWriteDisplay, kScroll };

// What this service adds to an action entry: its work while the object is being scanned.
struct ScanWork {
  DeviceWork device = DeviceWork::kNone;
  ElementWork element = ElementWork::kNone;
};

constexpr std::int32_t kDefaultWidthPercent = 100;
constexpr std::int32_t kDefaultSpeedMs = 300;

struct ElementState {
  std::string type;
  std::string text;
  std::string image;
  TextStyle style;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t text_position = kBarcodeTextNone;
  char symbology = 0;
  std::uint8_t row = 1;
  std::int32_t speed = 0;

  // What every "type" key starts from.
  void ResetTo(std::string_view new_type) {
    *this = ElementState{};
    width = kDefaultWidthPercent;
    speed = kDefaultSpeedMs;
    type = new_type;
  }
};

struct Request;
using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
using ActionEntry = command_shape::ActionEntry<ServiceState, Request, ScanWork>;

// What a request without a known action does: nothing but the flags.
constexpr ActionEntry kNoAction{"", nullptr, nullptr, {}};

struct Request {
  ResultCode result = kSuccess;
  const ActionEntry* action = &kNoAction;
  bool cut = false;
  bool drawer = false;
  bool drawer2 = false;
  std::string mid;
  std::string members;  // reply members added so far, each ending with a comma
  std::size_t list_count = 0;
  ElementState element;
  std::string state_text;  // with its leading blank when part of the state words
  bool job_started = false;
  bool device_found = false;  // a "devices" lookup of this request succeeded

  bool Failed() const { return result != kSuccess; }
};

// Leading blanks, a sign, then digits; no digits give 0. Out of range saturates.
std::int32_t ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
  }
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

std::string StateWithoutLeadingBlank(const std::string& state) {
  return !state.empty() && state.front() == ' ' ? state.substr(1) : state;
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendJsonEscaped(out, text);
  return out;
}

// Looked up only when a request reaches a device: a request that never does is answered
// without waiting for the start-up enumeration.
DeviceTable& Devices(ServiceState& state) { return state.connections.table(); }
DeviceRecord& Current(ServiceState& state) { return Devices(state).at(state.current); }

void SetFlag(std::string_view value, bool* flag) {
  if (value == "true") *flag = true;
}

// Several devices in one receipt or drawer request: each lookup ends the job of the device
// found before it, so no job is left open; the request's end ends the last one.
void EndJobIfStarted(ServiceState& state, Request& request) {
  if (!request.job_started) return;
  DeviceRecord& device = Current(state);
  MutexLock lock(device.mutex);
  (void)state.connections.EndJob(device);  // job-end failures are not reported
  request.job_started = false;
}

// Entries are closed by "}],"; a further entry turns the previous closing into "},".
void AppendListEntry(Request& request, const std::string& entry) {
  if (request.list_count == 0) {
    request.members += "\"devices\":[";
  } else {
    request.members.resize(request.members.size() - 2);  // drop "],"
    request.members += ',';
  }
  request.members += entry;
  request.members += "}],";
  ++request.list_count;
}

void ClaimEntry(Request& request, std::string_view name, ResultCode claim_result) {
  std::string entry = "{\"id\":\"" + Escaped(name) + "\",\"claimed\":";
  if (claim_result == kSuccess) {
    entry += "true";
  } else {
    entry += "false,\"error\":\"" + Escaped(ErrorText(claim_result)) + "\"";
  }
  AppendListEntry(request, entry);
}

void DeviceWorkAfterLookup(ServiceState& state, Request& request) {
  switch (request.action->extra.device) {
    case DeviceWork::kClear:
      state.display.StopScrolling(state.current);
      request.result = state.display.ClearDisplay(state.current);
      break;
    case DeviceWork::kQueryState: {
      DeviceRecord& device = Current(state);
      MutexLock lock(device.mutex);
      request.result = QueryPrinterState(state.connections, device, &request.state_text);
      break;
    }
    default: break;
  }
}

void SetAction(ServiceState& state, Request& request, std::string_view value);

void OnDevices(ServiceState& state, Request& request, std::string_view value) {
  const DeviceWork work = request.action->extra.device;
  const bool looked_up = !request.Failed();
  if (looked_up) {
    std::optional<std::size_t> index = Devices(state).FindDevice(value);
    if (!index) {
      request.result = kUnknownDevice;
    } else {
      EndJobIfStarted(state, request);
      state.current = *index;
      request.device_found = true;
      if (work == DeviceWork::kStartJob) {
        DeviceRecord& device = Current(state);
        MutexLock lock(device.mutex);
        request.result = state.connections.StartJob(device);
        request.job_started = true;
      }
    }
  }
  if (work == DeviceWork::kClaim) {
    ResultCode claim = request.result;
    if (claim == kSuccess) {
      DeviceRecord& device = Current(state);
      MutexLock lock(device.mutex);
      claim = state.connections.OpenDevice(device, ClaimLevel::kClaimed);
    }
    ClaimEntry(request, value, claim);
    request.result = kSuccess;
  } else if (work == DeviceWork::kRelease) {
    if (looked_up && !request.Failed()) {
      DeviceRecord& device = Current(state);
      MutexLock lock(device.mutex);
      (void)state.connections.CloseDevice(device, ClaimLevel::kClaimed);
    }
    AppendListEntry(request, "{\"id\":\"" + Escaped(value) + "\",\"claimed\":false");
  }
  if (!request.Failed()) DeviceWorkAfterLookup(state, request);
}

void OnText(ServiceState&, Request& request, std::string_view value) {
  request.element.text = value;
}

void OnAlign(ServiceState&, Request& request, std::string_view value) {
  Alignment& alignment = request.element.style.alignment;
  if (value == "left") alignment = Alignment::kLeft;
  if (value == "center") alignment = Alignment::kCenter;
  if (value == "right") alignment = Alignment::kRight;
  if (request.action->extra.element == ElementWork::kScroll) {
    if (value == "up") alignment = Alignment::kUp;
    if (value == "down") alignment = Alignment::kDown;
  }
}

void OnTextPosition(ServiceState&, Request& request, std::string_view value) {
  if (value == "none") request.element.text_position = kBarcodeTextNone;
  if (value == "above") request.element.text_position = kBarcodeTextAbove;
  if (value == "below") request.element.text_position = kBarcodeTextBelow;
}

void OnSymbology(ServiceState&, Request& request, std::string_view value) {
  if (std::optional<char> code = SymbologyCode(value)) request.element.symbology = *code;
}

void OnClear(ServiceState& state, Request& request, std::string_view value) {
  if (value != "true") return;
  state.display.StopScrolling(state.current);
  if (!request.Failed()) request.result = state.display.ClearDisplay(state.current);
}

void OnRow(ServiceState&, Request& request, std::string_view value) {
  request.element.row = static_cast<std::uint8_t>(ParseNumber(value) & 0xFF);
  request.element.type = "text";
}

constexpr KeyEntry kKeys[] = {
    {"action", &SetAction},
    {"devices", &OnDevices},
    {"cut", [](ServiceState&, Request& r, std::string_view v) { SetFlag(v, &r.cut); }},
    {"drawer", [](ServiceState&, Request& r, std::string_view v) { SetFlag(v, &r.drawer); }},
    {"drawer2", [](ServiceState&, Request& r, std::string_view v) { SetFlag(v, &r.drawer2); }},
    {"mid", [](ServiceState&, Request& r, std::string_view v) { r.mid = v; }},
    {"type", [](ServiceState&, Request& r, std::string_view v) { r.element.ResetTo(v); }},
    {"text", &OnText},
    {"value", &OnText},
    {"message", &OnText},
    {"img", [](ServiceState&, Request& r, std::string_view v) { r.element.image = v; }},
    {"bold",
     [](ServiceState&, Request& r, std::string_view v) { SetFlag(v, &r.element.style.bold); }},
    {"doubleWidth", [](ServiceState&, Request& r,
                       std::string_view v) { SetFlag(v, &r.element.style.double_width); }},
    {"doubleHeight", [](ServiceState&, Request& r,
                        std::string_view v) { SetFlag(v, &r.element.style.double_height); }},
    {"width",
     [](ServiceState&, Request& r, std::string_view v) { r.element.width = ParseNumber(v); }},
    {"height",
     [](ServiceState&, Request& r, std::string_view v) { r.element.height = ParseNumber(v); }},
    {"speed",
     [](ServiceState&, Request& r, std::string_view v) { r.element.speed = ParseNumber(v); }},
    {"align", &OnAlign},
    {"textPosition", &OnTextPosition},
    {"symbology", &OnSymbology},
    {"clear", &OnClear},
    {"row", &OnRow},
};
static_assert(command_shape::WellFormed(kKeys));

ResultCode PrintElement(ServiceState& state, const ElementState& element, DeviceRecord& device)
    POS_REQUIRES(device.mutex) {
  if (element.type == "text")
    return state.printer.PrintTextLine(device, element.text, element.style);
  if (element.type == "blank") return state.printer.PrintBlank(device);
  if (element.type == "img")
    return state.printer.PrintImage(device, element.image, element.width, element.style.alignment);
  if (element.type == "barCode") {
    const BarcodeLayout layout{element.symbology, element.height, element.width,
                               element.style.alignment, element.text_position};
    return state.printer.PrintBarcode(device, element.text, layout);
  }
  return kSuccess;
}

void HandleElement(ServiceState& state, Request& request) {
  const ElementState& element = request.element;
  switch (request.action->extra.element) {
    case ElementWork::kPrint: {
      DeviceRecord& device = Current(state);
      MutexLock lock(device.mutex);
      request.result = PrintElement(state, element, device);
      break;
    }
    case ElementWork::kWriteDisplay:
      state.display.StopScrolling(state.current);
      request.result =
          state.display.WriteDisplay(state.current, element.text, element.row,
                                     static_cast<DisplayMode>(element.style.alignment), 1);
      break;
    case ElementWork::kScroll:
      request.result = state.display.StartScroll(state.current, element.text, element.row,
                                                 static_cast<std::uint8_t>(element.style.alignment),
                                                 element.speed);
      break;
    case ElementWork::kNone: break;
  }
}

// The "devices" list of getDevices, with the state of every spooler printer.
void ListDevices(ServiceState& state, Request& request) {
  state.connections.RefreshDevices();
  request.members += "\"devices\":[";
  bool first = true;
  DeviceTable& devices = Devices(state);
  for (std::size_t i = 0; i < devices.count(); ++i) {
    DeviceRecord& record = devices.at(i);
    MutexLock lock(record.mutex);
    if (record.unseen_count != 0 && !record.IsOpen()) continue;
    if (!first) request.members += ',';
    first = false;
    request.members += "{\"name\":\"" + Escaped(record.name) + "\",\"type\":\"" +
                       Escaped(record.type) + "\",\"desc\":\"" + Escaped(record.description) +
                       "\",\"claimed\":" + (record.IsOpen() ? "true" : "false");
    if (record.kind == DeviceKind::kSpoolerPrinter) {
      state.current = i;
      std::string printer_state;
      ResultCode result = QueryPrinterState(state.connections, record, &printer_state);
      printer_state =
          result == kSuccess ? StateWithoutLeadingBlank(printer_state) : ErrorText(result);
      request.members += ",\"state\":\"" + Escaped(printer_state) + "\"";
    }
    request.members += '}';
  }
  request.members += "],";
}

void AppendStateMember(Request& request, const std::string& state_word) {
  request.members += "\"state\":\"" + Escaped(state_word) + "\",";
}

// Only a device this request named is asked; without one the drawer is unknown.
void DrawerStateMember(ServiceState& state, Request& request) {
  if (!request.device_found) return AppendStateMember(request, kDrawerUnknownWord);
  DeviceRecord& device = Current(state);
  MutexLock lock(device.mutex);
  AppendStateMember(request, QueryDrawerState(state.connections, device));
}

void PrinterStateMember(ServiceState&, Request& request) {
  AppendStateMember(request, StateWithoutLeadingBlank(request.state_text));
}

// The service's index: every action and where it does its work.
constexpr ActionEntry kActions[] = {
    {"getDevices", nullptr, &ListDevices, {}},
    {"claimDevices", nullptr, nullptr, {.device = DeviceWork::kClaim}},
    {"releaseDevices", nullptr, nullptr, {.device = DeviceWork::kRelease}},
    {"receiptPrint",
     nullptr,
     nullptr,
     {.device = DeviceWork::kStartJob, .element = ElementWork::kPrint}},
    {"displayWrite", nullptr, nullptr, {.element = ElementWork::kWriteDisplay}},
    {"displayClear", nullptr, nullptr, {.device = DeviceWork::kClear}},
    {"displayScroll", nullptr, nullptr, {.element = ElementWork::kScroll}},
    {"drawerOpen", nullptr, nullptr, {.device = DeviceWork::kStartJob}},
    {"drawerState", nullptr, &DrawerStateMember, {}},
    {"labelPrint", nullptr, nullptr, {}},
    {"printerState", nullptr, &PrinterStateMember, {.device = DeviceWork::kQueryState}},
};
static_assert(command_shape::WellFormed(kActions));

// An unknown action changes nothing.
void SetAction(ServiceState& state, Request& request, std::string_view value) {
  (void)command_shape::NameAction(kActions, state, request, value);
}

// Cut and drawer pulses are receipt printer commands: a customer display (the current
// device after a claim or a write) would show their bytes. A port device gets them only
// when this request sent it a receipt job, as a receipt printer on a serial port.
void CutAndKick(ServiceState& state, const Request& request) {
  DeviceRecord& device = Current(state);
  MutexLock lock(device.mutex);
  if (device.kind != DeviceKind::kSpoolerPrinter && !request.job_started) return;
  if (request.cut) (void)state.printer.CutPaper(device);
  if (request.drawer) (void)state.printer.KickDrawer(device, 1);
  if (request.drawer2) (void)state.printer.KickDrawer(device, 2);
}

// End of the request object: the flags, then the members the action adds.
void FinishRequest(ServiceState& state, Request& request) {
  // Only a request with a flag reaches the current device (and so waits for the table).
  if (request.cut || request.drawer || request.drawer2) CutAndKick(state, request);
  command_shape::RunAtEnd(state, request);
}

// The shape's pair handler, extended: an element is printed or shown at its closing
// brace, and an overlong value refuses the request at once.
class RequestPairs final : public command_shape::TablePairs<ServiceState, Request> {
 public:
  RequestPairs(ServiceState& state, Request& request) : TablePairs(kKeys, state, request) {}

  void OnBrace(char brace, int /*depth*/) override {
    Request& r = request();
    if (brace == '}' && !r.Failed() && !r.element.type.empty()) HandleElement(state(), r);
    r.element.type.clear();
  }

  // The element the value belongs to must not be printed or shown without it, and a cut
  // value could act on another device or file: the whole request is refused.
  void OnOverflow() override {
    if (!request().Failed()) request().result = kBadJson;
  }
};

}  // namespace

std::string CommandDispatcher::AnswerObject(char* chunk, std::size_t start, std::size_t* next) {
  Request request;
  RequestPairs pairs(state_, request);
  *next = start;
  if (chunk[start] != '{') {
    request.result = kBadJson;
  } else {
    const ScanResult scan = ScanObject(chunk, start, kVariant, pairs);
    *next = scan.next;
    if (request.result == kSuccess) {
      if (request.action == &kNoAction) {
        request.result = kBadCommand;
      } else if (scan.depth != 0) {
        request.result = kBadJson;
      } else {
        FinishRequest(state_, request);
      }
    }
  }
  std::string line = request.result == kSuccess
                         ? SuccessReplyWithMid(request.members, request.mid)
                         : FailureReplyWithMid(ErrorText(request.result), request.mid);
  EndJobIfStarted(state_, request);
  return line;
}

LoopAction CommandDispatcher::Dispatch(char* chunk, std::size_t /*length*/) {
  ForEachRequestObject(chunk, [&](std::size_t start) {
    std::size_t next = start;
    writer_.WriteLine(AnswerObject(chunk, start, &next));
    return next;
  });
  return LoopAction::kContinue;
}

}  // namespace periphsvc
