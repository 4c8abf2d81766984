#include "periphsvc/commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/name_table.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/thread_annotations.h"
#include "periphsvc/printer_state.h"
#include "periphsvc/result_codes.h"

namespace {

enum class Action : std::uint8_t {
  kNone = 0,
  kGetDevices = 1,
  kClaimDevices = 2,
  kReleaseDevices = 3,
  kReceiptPrint = 4,
  kDisplayWrite = 5,
  kDisplayClear = 6,
  kDisplayScroll = 7,
  kDrawerOpen = 8,
  kDrawerState = 9,
  kLabelPrint = 10,
  kPrinterState = 11,
};

// The work an action does when a "devices" name completes, after the lookup.
enum class DeviceWork : std::uint8_t { kNone, kClaim, kRelease, kStartJob, kClear, kQueryState };
// The work an action does at the closing brace of an element.
enum class ElementWork : std::uint8_t { kNone, kPrint, kWriteDisplay, kScroll };
// The member an action adds at the end of the request.
enum class EndWork : std::uint8_t { kNone, kDeviceList, kStateMember };

struct ActionEntry {
  std::string_view name;
  Action action;
  DeviceWork device_work;
  ElementWork element_work;
  EndWork end_work;
};

// What a request without a known action does: nothing but the flags.
const ActionEntry kNoAction{"", Action::kNone, DeviceWork::kNone, ElementWork::kNone,
                            EndWork::kNone};

constexpr std::int32_t kDefaultWidthPercent = 100;
constexpr std::int32_t kDefaultSpeedMs = 300;

struct ElementState {
  std::string type;
  std::string text;
  std::string image;
  TextStyle style;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t text_position = 0;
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
  std::string state_text;  // with its leading blank when Part of the state words
  bool job_started = false;
  bool device_found = false;  // a "devices" lookup of this request succeeded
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

}  // namespace

// Applies each pair of one request object as its value completes, and each brace.
class RequestPairs final : public PairHandler {
 public:
  RequestPairs(CommandDispatcher& dispatcher, Request& request)
      : dispatcher_(dispatcher), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override;
  void OnBrace(char brace, int depth) override;
  // A value too long for its buffer refuses the request at once: the element it belongs to
  // must not be printed or shown without it.
  void OnOverflow() override {
    if (!Failed()) request_.result = periphsvc::kBadJson;
  }

  // End of the request object: the flags, the added members.
  void FinishRequest();
  // Ends the job this request started, if any (also after a failure).
  void EndJobIfStarted();

 private:
  using KeyHandler = void (RequestPairs::*)(std::string_view);
  struct KeyEntry {
    std::string_view name;
    KeyHandler apply;
  };
  static const std::array<KeyEntry, 22> kKeys;

  // Looked up only when a request reaches a device: a request that never does is answered
  // without waiting for the start-up enumeration.
  DeviceTable& Devices() { return dispatcher_.connections_.table(); }
  DeviceRecord& Current() { return Devices().at(dispatcher_.current_); }
  bool Failed() const { return request_.result != kSuccess; }

  void OnAction(std::string_view value);
  void OnDevices(std::string_view value);
  void OnCut(std::string_view value) { SetFlag(value, &request_.cut); }
  void OnDrawer(std::string_view value) { SetFlag(value, &request_.drawer); }
  void OnDrawer2(std::string_view value) { SetFlag(value, &request_.drawer2); }
  void OnMid(std::string_view value) { request_.mid = value; }
  void OnType(std::string_view value) { request_.element.ResetTo(value); }
  void OnText(std::string_view value) { request_.element.text = value; }
  void OnImage(std::string_view value) { request_.element.image = value; }
  void OnBold(std::string_view value) { SetFlag(value, &request_.element.style.bold); }
  void OnDoubleWidth(std::string_view value) {
    SetFlag(value, &request_.element.style.double_width);
  }
  void OnDoubleHeight(std::string_view value) {
    SetFlag(value, &request_.element.style.double_height);
  }
  void OnWidth(std::string_view value) { request_.element.width = ParseNumber(value); }
  void OnHeight(std::string_view value) { request_.element.height = ParseNumber(value); }
  void OnSpeed(std::string_view value) { request_.element.speed = ParseNumber(value); }
  void OnAlign(std::string_view value);
  void OnTextPosition(std::string_view value);
  void OnSymbology(std::string_view value);
  void OnClear(std::string_view value);
  void OnRow(std::string_view value);

  static void SetFlag(std::string_view value, bool* flag) {
    if (value == "true") *flag = true;
  }

  void ClaimEntry(std::string_view name, ResultCode claim_result);
  void AppendListEntry(const std::string& entry);
  void DeviceWorkAfterLookup();
  void HandleElement();
  ResultCode PrintElement(DeviceRecord& device) POS_REQUIRES(device.mutex);
  void AppendDeviceList();
  void CutAndKick();
  std::string DrawerState();

  CommandDispatcher& dispatcher_;
  Request& request_;
};

const std::array<RequestPairs::KeyEntry, 22> RequestPairs::kKeys{{
    {"action", &RequestPairs::OnAction},
    {"devices", &RequestPairs::OnDevices},
    {"cut", &RequestPairs::OnCut},
    {"drawer", &RequestPairs::OnDrawer},
    {"drawer2", &RequestPairs::OnDrawer2},
    {"mid", &RequestPairs::OnMid},
    {"type", &RequestPairs::OnType},
    {"text", &RequestPairs::OnText},
    {"value", &RequestPairs::OnText},
    {"message", &RequestPairs::OnText},
    {"img", &RequestPairs::OnImage},
    {"bold", &RequestPairs::OnBold},
    {"doubleWidth", &RequestPairs::OnDoubleWidth},
    {"doubleHeight", &RequestPairs::OnDoubleHeight},
    {"width", &RequestPairs::OnWidth},
    {"height", &RequestPairs::OnHeight},
    {"speed", &RequestPairs::OnSpeed},
    {"align", &RequestPairs::OnAlign},
    {"textPosition", &RequestPairs::OnTextPosition},
    {"symbology", &RequestPairs::OnSymbology},
    {"clear", &RequestPairs::OnClear},
    {"row", &RequestPairs::OnRow},
}};

// The service's index: every action and where it does its work.
constexpr std::array<ActionEntry, 11> kActions{{
    {"getDevices", Action::kGetDevices, DeviceWork::kNone, ElementWork::kNone,
     EndWork::kDeviceList},
    {"claimDevices", Action::kClaimDevices, DeviceWork::kClaim, ElementWork::kNone, EndWork::kNone},
    {"releaseDevices", Action::kReleaseDevices, DeviceWork::kRelease, ElementWork::kNone,
     EndWork::kNone},
    {"receiptPrint", Action::kReceiptPrint, DeviceWork::kStartJob, ElementWork::kPrint,
     EndWork::kNone},
    {"displayWrite", Action::kDisplayWrite, DeviceWork::kNone, ElementWork::kWriteDisplay,
     EndWork::kNone},
    {"displayClear", Action::kDisplayClear, DeviceWork::kClear, ElementWork::kNone, EndWork::kNone},
    {"displayScroll", Action::kDisplayScroll, DeviceWork::kNone, ElementWork::kScroll,
     EndWork::kNone},
    {"drawerOpen", Action::kDrawerOpen, DeviceWork::kStartJob, ElementWork::kNone, EndWork::kNone},
    {"drawerState", Action::kDrawerState, DeviceWork::kNone, ElementWork::kNone,
     EndWork::kStateMember},
    {"labelPrint", Action::kLabelPrint, DeviceWork::kNone, ElementWork::kNone, EndWork::kNone},
    {"printerState", Action::kPrinterState, DeviceWork::kQueryState, ElementWork::kNone,
     EndWork::kStateMember},
}};

void RequestPairs::OnPair(std::string_view key, std::string_view value) {
  if (const KeyEntry* entry = FindByName(kKeys, key)) (this->*entry->apply)(value);
}

void RequestPairs::OnAction(std::string_view value) {
  if (const ActionEntry* entry = FindByName(kActions, value)) request_.action = entry;
}

void RequestPairs::OnAlign(std::string_view value) {
  Alignment& alignment = request_.element.style.alignment;
  if (value == "left") alignment = Alignment::kLeft;
  if (value == "center") alignment = Alignment::kCenter;
  if (value == "right") alignment = Alignment::kRight;
  if (request_.action->action == Action::kDisplayScroll) {
    if (value == "up") alignment = Alignment::kUp;
    if (value == "down") alignment = Alignment::kDown;
  }
}

void RequestPairs::OnTextPosition(std::string_view value) {
  if (value == "none") request_.element.text_position = 0;
  if (value == "above") request_.element.text_position = 1;
  if (value == "below") request_.element.text_position = 2;
}

void RequestPairs::OnSymbology(std::string_view value) {
  if (std::optional<char> code = SymbologyCode(value)) request_.element.symbology = *code;
}

void RequestPairs::OnClear(std::string_view value) {
  if (value != "true") return;
  dispatcher_.display_.StopScrolling(dispatcher_.current_);
  if (!Failed()) request_.result = dispatcher_.display_.ClearDisplay(dispatcher_.current_);
}

void RequestPairs::OnRow(std::string_view value) {
  request_.element.row = static_cast<std::uint8_t>(ParseNumber(value) & 0xFF);
  request_.element.type = "text";
}

void RequestPairs::OnDevices(std::string_view value) {
  const bool looked_up = !Failed();
  if (looked_up) {
    std::optional<std::size_t> index = Devices().FindDevice(value);
    if (!index) {
      request_.result = periphsvc::kUnknownDevice;
    } else {
      EndJobIfStarted();
      dispatcher_.current_ = *index;
      request_.device_found = true;
      if (request_.action->device_work == DeviceWork::kStartJob) {
        DeviceRecord& device = Current();
        MutexLock lock(device.mutex);
        request_.result = dispatcher_.connections_.StartJob(device);
        request_.job_started = true;
      }
    }
  }
  if (request_.action->device_work == DeviceWork::kClaim) {
    ResultCode claim = request_.result;
    if (claim == kSuccess) {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      claim = dispatcher_.connections_.OpenDevice(device, ClaimLevel::kClaimed);
    }
    ClaimEntry(value, claim);
    request_.result = kSuccess;
  } else if (request_.action->device_work == DeviceWork::kRelease) {
    if (looked_up && !Failed()) {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      (void)dispatcher_.connections_.CloseDevice(device, ClaimLevel::kClaimed);
    }
    AppendListEntry("{\"id\":\"" + Escaped(value) + "\",\"claimed\":false");
  }
  if (!Failed()) DeviceWorkAfterLookup();
}

void RequestPairs::ClaimEntry(std::string_view name, ResultCode claim_result) {
  std::string entry = "{\"id\":\"" + Escaped(name) + "\",\"claimed\":";
  if (claim_result == kSuccess) {
    entry += "true";
  } else {
    entry += "false,\"error\":\"" + Escaped(periphsvc::ErrorText(claim_result)) + "\"";
  }
  AppendListEntry(entry);
}

// Entries are closed by "}],"; a further entry turns the previous closing into "},".
void RequestPairs::AppendListEntry(const std::string& entry) {
  if (request_.list_count == 0) {
    request_.members += "\"devices\":[";
  } else {
    request_.members.resize(request_.members.size() - 2);  // drop "],"
    request_.members += ',';
  }
  request_.members += entry;
  request_.members += "}],";
  ++request_.list_count;
}

void RequestPairs::DeviceWorkAfterLookup() {
  switch (request_.action->device_work) {
    case DeviceWork::kClear:
      dispatcher_.display_.StopScrolling(dispatcher_.current_);
      request_.result = dispatcher_.display_.ClearDisplay(dispatcher_.current_);
      break;
    case DeviceWork::kQueryState: {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      request_.result = QueryPrinterState(dispatcher_.connections_, device, &request_.state_text);
      break;
    }
    default: break;
  }
}

void RequestPairs::OnBrace(char brace, int /*depth*/) {
  if (brace == '}' && !Failed() && !request_.element.type.empty()) HandleElement();
  request_.element.type.clear();
}

void RequestPairs::HandleElement() {
  const ElementState& element = request_.element;
  switch (request_.action->element_work) {
    case ElementWork::kPrint: {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      request_.result = PrintElement(device);
      break;
    }
    case ElementWork::kWriteDisplay:
      dispatcher_.display_.StopScrolling(dispatcher_.current_);
      request_.result =
          dispatcher_.display_.WriteDisplay(dispatcher_.current_, element.text, element.row,
                                            static_cast<DisplayMode>(element.style.alignment), 1);
      break;
    case ElementWork::kScroll:
      request_.result = dispatcher_.display_.StartScroll(
          dispatcher_.current_, element.text, element.row,
          static_cast<std::uint8_t>(element.style.alignment), element.speed);
      break;
    case ElementWork::kNone: break;
  }
}

ResultCode RequestPairs::PrintElement(DeviceRecord& device) {
  const ElementState& element = request_.element;
  if (element.type == "text")
    return dispatcher_.printer_.PrintTextLine(device, element.text, element.style);
  if (element.type == "blank") return dispatcher_.printer_.PrintBlank(device);
  if (element.type == "img")
    return dispatcher_.printer_.PrintImage(device, element.image, element.width,
                                           element.style.alignment);
  if (element.type == "barCode") {
    const BarcodeLayout layout{element.symbology, element.height, element.width,
                               element.style.alignment, element.text_position};
    return dispatcher_.printer_.PrintBarcode(device, element.text, layout);
  }
  return kSuccess;
}

void RequestPairs::FinishRequest() {
  // Only a request with a flag reaches the current device (and so waits for the table).
  if (request_.cut || request_.drawer || request_.drawer2) CutAndKick();
  switch (request_.action->end_work) {
    case EndWork::kDeviceList:
      dispatcher_.connections_.RefreshDevices();
      AppendDeviceList();
      break;
    case EndWork::kStateMember: {
      const std::string state = request_.action->action == Action::kDrawerState
                                    ? DrawerState()
                                    : StateWithoutLeadingBlank(request_.state_text);
      request_.members += "\"state\":\"" + Escaped(state) + "\",";
      break;
    }
    case EndWork::kNone: break;
  }
}

// Cut and drawer pulses are receipt printer commands: a customer display (the current
// device after a claim or a write) would show their bytes. A port device gets them only
// when this request sent it a receipt job, as a receipt printer on a serial port.
void RequestPairs::CutAndKick() {
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  if (device.kind != DeviceKind::kSpoolerPrinter && !request_.job_started) return;
  if (request_.cut) (void)dispatcher_.printer_.CutPaper(device);
  if (request_.drawer) (void)dispatcher_.printer_.KickDrawer(device, 1);
  if (request_.drawer2) (void)dispatcher_.printer_.KickDrawer(device, 2);
}

// Only a device this request named is asked; without one the drawer is unknown.
std::string RequestPairs::DrawerState() {
  if (!request_.device_found) return kDrawerUnknownWord;
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  return QueryDrawerState(dispatcher_.connections_, device);
}

void RequestPairs::AppendDeviceList() {
  request_.members += "\"devices\":[";
  bool first = true;
  DeviceTable& devices = Devices();
  for (std::size_t i = 0; i < devices.count(); ++i) {
    DeviceRecord& record = devices.at(i);
    MutexLock lock(record.mutex);
    if (record.unseen_count != 0 && !record.IsOpen()) continue;
    if (!first) request_.members += ',';
    first = false;
    request_.members += "{\"name\":\"" + Escaped(record.name) + "\",\"type\":\"" +
                        Escaped(record.type) + "\",\"desc\":\"" + Escaped(record.description) +
                        "\",\"claimed\":" + (record.IsOpen() ? "true" : "false");
    if (record.kind == DeviceKind::kSpoolerPrinter) {
      dispatcher_.current_ = i;
      std::string state;
      ResultCode result = QueryPrinterState(dispatcher_.connections_, record, &state);
      state = result == kSuccess ? StateWithoutLeadingBlank(state) : periphsvc::ErrorText(result);
      request_.members += ",\"state\":\"" + Escaped(state) + "\"";
    }
    request_.members += '}';
  }
  request_.members += "],";
}

// Several devices in one receipt or drawer request: each lookup ends the job of the device
// found before it, so no job is left open; the request's end ends the last one.
void RequestPairs::EndJobIfStarted() {
  if (!request_.job_started) return;
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  (void)dispatcher_.connections_.EndJob(device);  // job-end failures are not reported
  request_.job_started = false;
}

CommandDispatcher::CommandDispatcher(DeviceConnections& connections, CustomerDisplay& display,
                                     ReplyWriter& writer)
    : connections_(connections), display_(display), printer_(connections), writer_(writer) {}

std::string CommandDispatcher::AnswerObject(char* chunk, std::size_t start, std::size_t* next) {
  Request request;
  RequestPairs pairs(*this, request);
  *next = start;
  if (chunk[start] != '{') {
    request.result = periphsvc::kBadJson;
  } else {
    const ScannerVariant variant{kShortValueCapacity, BackslashRule::kNextLiteral};
    const ScanResult scan = ScanObject(chunk, start, variant, pairs);
    *next = scan.next;
    if (request.result == kSuccess) {
      if (scan.overflow) {
        request.result = periphsvc::kBadJson;  // a cut value could act on another device or file
      } else if (request.action->action == Action::kNone) {
        request.result = periphsvc::kBadCommand;
      } else if (scan.depth != 0) {
        request.result = periphsvc::kBadJson;
      } else {
        pairs.FinishRequest();
      }
    }
  }
  std::string line = request.result == kSuccess
                         ? SuccessReplyWithMid(request.members, request.mid)
                         : FailureReplyWithMid(periphsvc::ErrorText(request.result), request.mid);
  pairs.EndJobIfStarted();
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
