/*
 * Answers JSON requests for receipt printers, customer displays and cash drawers, one reply line
 * per request object. The scanner feeds keys, values and braces to RequestHandler while it reads,
 * so devices are opened, printed on or cleared before the object has been read to its end. A
 * Request gathers the result, the flags, the current element and the reply members, while the
 * chosen device is kept in the service and outlives the request. Key order therefore matters:
 * "action" must come before "devices" and the elements, because it selects the table row that says
 * what those trigger.
 */
#include "periphsvc/peripheral_service.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/json_text.h"
#include "foundation/main_loop.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"
#include "foundation/thread_annotations.h"
#include "periphsvc/printer_state.h"

namespace {

// These codes must keep matching their rows in kErrors, the table from which the reply's error
// text is made.
constexpr ResultCode kBadCommand = 2;
constexpr ResultCode kBadJson = 9;
constexpr ResultCode kUnknownDevice = 10;

constexpr ErrorEntry kErrors[] = {
    {1, "Few input parameters"},
    {2, "Bad command"},
    {3, "This device has not been registered, or cannot use."},
    {4, "Fails to get the exclusive right for the device."},
    {5, "Now the device is disable to use."},
    {6, "Wrong number arguments for this command"},
    {7, "Cannot use a POS Printer."},
    {8, "Cannot open bitmap file."},
    {9, "Bad JSON format"},
    {10, "Unknown device"},
    {11, "Unknown device type"},
    {101, "OPOS_E_CLOSED"},
    {102, "OPOS_E_CLAIMED"},
    {103, "OPOS_E_NOTCLAIMED"},
    {104, "OPOS_E_NOSERVICE"},
    {105, "OPOS_E_DISABLED"},
    {106, "OPOS_E_ILLEGAL"},
    {107, "OPOS_E_NOHARDWARE"},
    {108, "OPOS_E_OFFLINE"},
    {109, "OPOS_E_NOEXIST"},
    {110, "OPOS_E_EXISTS"},
    {111, "OPOS_E_FAILURE"},
    {112, "OPOS_E_TIMEOUT"},
    {113, "OPOS_E_BUSY"},
    {114, "OPOS_E_EXTENDED"},
    {115, "OPOS_E_DEPRECATED"},
    {116, "OPOS is not installed or do not have any device drivers."},
};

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

// One row says what an action does at each of three moments: when a device name completes, when an
// element's brace closes, and at the end of the request. An action with kNone in all three, such
// as labelPrint, is accepted and answered without device work of its own.
struct ActionEntry {
  std::string_view name;
  Action action;
  DeviceWork device_work;
  ElementWork element_work;
  EndWork end_work;
};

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

// Stands in until a known action is read, so Request::action is never null; a request that still
// has it at the end is refused with kBadCommand.
const ActionEntry kNoAction{"", Action::kNone, DeviceWork::kNone, ElementWork::kNone,
                            EndWork::kNone};

constexpr std::int32_t kDefaultWidthPercent = 100;
constexpr std::int32_t kDefaultSpeedMs = 300;

// Collects the keys of one element until its closing brace. A "type" key resets everything, so
// keys placed before "type" in the same element are lost.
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
    // These defaults apply only after a "type" key; a freshly built ElementState has width and
    // speed 0.
    width = kDefaultWidthPercent;
    speed = kDefaultSpeedMs;
    type = new_type;
  }
};

// The state of a single request object, built anew by AnswerObject. `result` generally keeps the
// first failure, and later steps check it before they act; claimDevices is the exception, as it
// moves failures into its list.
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
  // The sign is consumed whether plus or minus, and only one is accepted: "-5" gives -5, "--5"
  // stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at 2^32 on each step keeps the next multiplication within 64 bits, yet stays beyond
    // the 32-bit range so the clamp below still sees an overflow: "9999999999" is capped to
    // 4294967296 and ends as 2147483647.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
  }
  if (negative) value = -value;
  value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(value);
}

std::string StateWithoutLeadingBlank(const std::string& state) {
  // Removes one blank at most; an empty state stays empty.
  return !state.empty() && state.front() == ' ' ? state.substr(1) : state;
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendJsonEscaped(out, text);
  return out;
}

}  // namespace

const ServiceErrorTable& PeripheralErrorTable() {
  static const ServiceErrorTable table{kErrors, nullptr};
  return table;
}

// Applies each pair of one request object as its value completes, and each brace.
class RequestHandler final : public PairHandler {
 public:
  // Holds references to the service, its device table and the request, so all three must outlive
  // the handler.
  RequestHandler(PeripheralService& service, Request& request)
      : s_(service), r_(request), table_(service.connections_.table()) {}

  void OnPair(std::string_view key, std::string_view value) override;
  void OnBrace(char brace, int depth) override;
  // A value too long for its buffer refuses the request at once: the element it belongs to
  // must not be printed or shown without it.
  void OnOverflow() override {
    // An earlier failure keeps its own code. Once this is set, later elements are skipped by
    // OnBrace.
    if (!Failed()) r_.result = kBadJson;
  }

  // End of the request object: the flags, the added members.
  void FinishRequest();
  // Ends the job this request started, if any (also after a failure).
  void EndJobIfStarted();

 private:
  using KeyHandler = void (RequestHandler::*)(std::string_view);
  struct KeyEntry {
    std::string_view key;
    KeyHandler handler;
  };
  static const std::array<KeyEntry, 22> kKeys;

  // The index belongs to the service, not the request: a request without "devices" works on
  // whichever device was chosen last. Callers lock the record's mutex before using it.
  DeviceRecord& Current() { return table_.at(s_.current_); }
  bool Failed() const { return r_.result != kSuccess; }

  void OnAction(std::string_view value);
  void OnDevices(std::string_view value);
  void OnCut(std::string_view value) { SetFlag(value, &r_.cut); }
  void OnDrawer(std::string_view value) { SetFlag(value, &r_.drawer); }
  void OnDrawer2(std::string_view value) { SetFlag(value, &r_.drawer2); }
  void OnMid(std::string_view value) { r_.mid = value; }
  void OnType(std::string_view value) { r_.element.ResetTo(value); }
  void OnText(std::string_view value) { r_.element.text = value; }
  void OnImage(std::string_view value) { r_.element.image = value; }
  void OnBold(std::string_view value) { SetFlag(value, &r_.element.style.bold); }
  void OnDoubleWidth(std::string_view value) { SetFlag(value, &r_.element.style.double_width); }
  void OnDoubleHeight(std::string_view value) { SetFlag(value, &r_.element.style.double_height); }
  void OnWidth(std::string_view value) { r_.element.width = ParseNumber(value); }
  void OnHeight(std::string_view value) { r_.element.height = ParseNumber(value); }
  void OnSpeed(std::string_view value) { r_.element.speed = ParseNumber(value); }
  void OnAlign(std::string_view value);
  void OnTextPosition(std::string_view value);
  void OnSymbology(std::string_view value);
  void OnClear(std::string_view value);
  void OnRow(std::string_view value);

  // Only the exact text "true" has an effect. A later "false" does not clear a flag already set,
  // since flags start false and are only ever raised here.
  static void SetFlag(std::string_view value, bool* flag) {
    if (value == "true") *flag = true;
  }

  void EndPreviousJob();
  void ClaimEntry(std::string_view name, ResultCode claim_result);
  void AppendListEntry(const std::string& entry);
  void DeviceWorkAfterLookup();
  void HandleElement();
  // The caller must already hold the device's mutex, as HandleElement does; it is not taken again
  // inside.
  ResultCode PrintElement(DeviceRecord& device) POS_REQUIRES(device.mutex);
  void AppendDeviceList();
  std::string DrawerState();

  PeripheralService& s_;
  Request& r_;
  DeviceTable& table_;
};

// "text", "value" and "message" fill the same field, so the last one read wins. The array size
// must equal the number of rows: a spare slot would hold an empty key with a null handler, which
// OnPair would call for an empty key.
const std::array<RequestHandler::KeyEntry, 22> RequestHandler::kKeys{{
    {"action", &RequestHandler::OnAction},
    {"devices", &RequestHandler::OnDevices},
    {"cut", &RequestHandler::OnCut},
    {"drawer", &RequestHandler::OnDrawer},
    {"drawer2", &RequestHandler::OnDrawer2},
    {"mid", &RequestHandler::OnMid},
    {"type", &RequestHandler::OnType},
    {"text", &RequestHandler::OnText},
    {"value", &RequestHandler::OnText},
    {"message", &RequestHandler::OnText},
    {"img", &RequestHandler::OnImage},
    {"bold", &RequestHandler::OnBold},
    {"doubleWidth", &RequestHandler::OnDoubleWidth},
    {"doubleHeight", &RequestHandler::OnDoubleHeight},
    {"width", &RequestHandler::OnWidth},
    {"height", &RequestHandler::OnHeight},
    {"speed", &RequestHandler::OnSpeed},
    {"align", &RequestHandler::OnAlign},
    {"textPosition", &RequestHandler::OnTextPosition},
    {"symbology", &RequestHandler::OnSymbology},
    {"clear", &RequestHandler::OnClear},
    {"row", &RequestHandler::OnRow},
}};

// Unknown keys are ignored without an error. Matching is exact and case-sensitive.
void RequestHandler::OnPair(std::string_view key, std::string_view value) {
  for (const KeyEntry& entry : kKeys) {
    if (entry.key == key) {
      (this->*entry.handler)(value);
      return;
    }
  }
}

void RequestHandler::OnAction(std::string_view value) {
  for (const ActionEntry& entry : kActions) {
    // An unknown name leaves the action as it was, which for a request with no other action ends
    // in kBadCommand. The pointer stays valid because kActions is static.
    if (entry.name == value) r_.action = &entry;
  }
}

void RequestHandler::OnAlign(std::string_view value) {
  Alignment& alignment = r_.element.style.alignment;
  if (value == "left") alignment = Alignment::kLeft;
  if (value == "center") alignment = Alignment::kCenter;
  if (value == "right") alignment = Alignment::kRight;
  // "up" and "down" count only if displayScroll has already been read as the action; otherwise
  // they leave the alignment unchanged, like any unknown word.
  if (r_.action->action == Action::kDisplayScroll) {
    if (value == "up") alignment = Alignment::kUp;
    if (value == "down") alignment = Alignment::kDown;
  }
}

void RequestHandler::OnTextPosition(std::string_view value) {
  if (value == "none") r_.element.text_position = 0;
  if (value == "above") r_.element.text_position = 1;
  if (value == "below") r_.element.text_position = 2;
}

void RequestHandler::OnSymbology(std::string_view value) {
  // An unknown symbology leaves the code unchanged, which is 0 after a "type" key.
  if (std::optional<char> code = SymbologyCode(value)) r_.element.symbology = *code;
}

void RequestHandler::OnClear(std::string_view value) {
  if (value != "true") return;
  // Acts as soon as the key is read, not at the closing brace. Scrolling is stopped even after a
  // failure, but the display is cleared only while the request is still good, so the first error
  // is kept.
  s_.display_.StopScrolling(s_.current_);
  if (!Failed()) r_.result = s_.display_.ClearDisplay(s_.current_);
}

void RequestHandler::OnRow(std::string_view value) {
  // Only the low 8 bits are kept: "257" gives row 1 and "-1" gives row 255.
  r_.element.row = static_cast<std::uint8_t>(ParseNumber(value) & 0xFF);
  // Lets an element with a row but no "type" key pass the check in OnBrace. A "type" key read
  // afterwards resets the row to 1.
  r_.element.type = "text";
}

// Several devices in one receipt or drawer request: each lookup ends the job of the device
// found before it, so no job is left open.
void RequestHandler::EndPreviousJob() {
  // Must run before s_.current_ changes, because Current() has to be the device whose job is open.
  // The lock ends with this method, so OnDevices can lock the next device, even the same one named
  // twice, without holding two locks.
  if (!r_.job_started) return;
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  (void)s_.connections_.EndJob(device);
  r_.job_started = false;
}

void RequestHandler::OnDevices(std::string_view value) {
  // Remembered before the lookup, since the lookup can itself set a failure. After an earlier
  // failure no device is looked up, though claim and release still add their list entry.
  const bool looked_up = !Failed();
  if (looked_up) {
    std::optional<std::size_t> index = table_.FindDevice(value);
    if (!index) {
      r_.result = kUnknownDevice;
    } else {
      EndPreviousJob();
      s_.current_ = *index;
      r_.device_found = true;
      if (r_.action->device_work == DeviceWork::kStartJob) {
        DeviceRecord& device = Current();
        MutexLock lock(device.mutex);
        r_.result = s_.connections_.StartJob(device);
        // Set whatever StartJob returned, so EndJob is also called after a failed start.
        r_.job_started = true;
      }
    }
  }
  if (r_.action->device_work == DeviceWork::kClaim) {
    ResultCode claim = r_.result;
    if (claim == kSuccess) {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      claim = s_.connections_.OpenDevice(device, ClaimLevel::kClaimed);
    }
    ClaimEntry(value, claim);
    // A failed claim is told in its own list entry, not as a failure of the request, so the next
    // names are still tried. With a known "A" and an unknown "X", A is opened and listed, and X
    // gets "claimed":false with the text of code 10.
    r_.result = kSuccess;
  } else if (r_.action->device_work == DeviceWork::kRelease) {
    // Unlike a claim, an unknown name here leaves kUnknownDevice in the result, so the whole
    // request fails and the entry added below is not sent.
    if (looked_up && !Failed()) {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      (void)s_.connections_.CloseDevice(device, ClaimLevel::kClaimed);
    }
    AppendListEntry("{\"id\":\"" + Escaped(value) + "\",\"claimed\":false");
  }
  if (!Failed()) DeviceWorkAfterLookup();
}

// Leaves the entry's object open; AppendListEntry adds the closing brace.
void RequestHandler::ClaimEntry(std::string_view name, ResultCode claim_result) {
  std::string entry = "{\"id\":\"" + Escaped(name) + "\",\"claimed\":";
  if (claim_result == kSuccess) {
    entry += "true";
  } else {
    entry += "false,\"error\":\"" + Escaped(formatErrorText(claim_result, PeripheralErrorTable())) +
             "\"";
  }
  AppendListEntry(entry);
}

// Entries are closed by "}],"; a further entry turns the previous closing into "},".
void RequestHandler::AppendListEntry(const std::string& entry) {
  // After one entry the text is "devices":[{"id":"A","claimed":true}], and a second one cuts the
  // last two characters, adds a comma and then itself. This relies on nothing else being appended
  // to `members` between two entries.
  if (r_.list_count == 0) {
    r_.members += "\"devices\":[";
  } else {
    r_.members.resize(r_.members.size() - 2);  // drop "],"
    r_.members += ',';
  }
  r_.members += entry;
  r_.members += "}],";
  ++r_.list_count;
}

void RequestHandler::DeviceWorkAfterLookup() {
  switch (r_.action->device_work) {
    case DeviceWork::kClear:
      s_.display_.StopScrolling(s_.current_);
      r_.result = s_.display_.ClearDisplay(s_.current_);
      break;
    case DeviceWork::kQueryState: {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      // The text waits in the request until FinishRequest puts it into the reply; a failed query
      // makes the whole request fail instead.
      r_.result = QueryPrinterState(s_.connections_, device, &r_.state_text);
      break;
    }
    // Claims, releases and jobs were dealt with in OnDevices.
    default: break;
  }
}

void RequestHandler::OnBrace(char brace, int /*depth*/) {
  // An element is carried out only if it has a type and nothing has failed before it, so after the
  // first failed print the rest of the receipt is skipped.
  if (brace == '}' && !Failed() && !r_.element.type.empty()) HandleElement();
  // Clears the type at opening braces too, so a type read outside an element cannot carry into it.
  // The other fields keep their values until the next "type" key.
  r_.element.type.clear();
}

void RequestHandler::HandleElement() {
  const ElementState& e = r_.element;
  switch (r_.action->element_work) {
    case ElementWork::kPrint: {
      DeviceRecord& device = Current();
      MutexLock lock(device.mutex);
      r_.result = PrintElement(device);
      break;
    }
    case ElementWork::kWriteDisplay:
      s_.display_.StopScrolling(s_.current_);
      r_.result = s_.display_.WriteDisplay(s_.current_, e.text, e.row,
                                           static_cast<DisplayMode>(e.style.alignment), 1);
      break;
    case ElementWork::kScroll:
      r_.result = s_.display_.StartScroll(s_.current_, e.text, e.row,
                                          static_cast<std::uint8_t>(e.style.alignment), e.speed);
      break;
    case ElementWork::kNone: break;
  }
}

ResultCode RequestHandler::PrintElement(DeviceRecord& device) {
  const ElementState& e = r_.element;
  if (e.type == "text") return s_.printer_.PrintTextLine(device, e.text, e.style);
  if (e.type == "blank") return s_.printer_.PrintBlank(device);
  if (e.type == "img") return s_.printer_.PrintImage(device, e.image, e.width, e.style.alignment);
  if (e.type == "barCode") {
    // Initialised by position: the height comes before the width, the reverse of PrintImage's
    // neighbouring arguments in spirit, so swapping them would compile unnoticed.
    const BarcodeLayout layout{e.symbology, e.height, e.width, e.style.alignment, e.text_position};
    return s_.printer_.PrintBarcode(device, e.text, layout);
  }
  // An unknown element type prints nothing and is not an error.
  return kSuccess;
}

void RequestHandler::FinishRequest() {
  {
    // This lock must be released before the end work below, which locks device records again,
    // possibly this same one.
    DeviceRecord& device = Current();
    MutexLock lock(device.mutex);
    // Failures of the cut and the drawer kicks are dropped: the reply still reports success once
    // the elements have printed.
    if (r_.cut) (void)s_.printer_.CutPaper(device);
    if (r_.drawer) (void)s_.printer_.KickDrawer(device, 1);
    if (r_.drawer2) (void)s_.printer_.KickDrawer(device, 2);
  }
  switch (r_.action->end_work) {
    case EndWork::kDeviceList:
      s_.connections_.RefreshDevices();
      AppendDeviceList();
      break;
    case EndWork::kStateMember: {
      const std::string state = r_.action->action == Action::kDrawerState
                                    ? DrawerState()
                                    : StateWithoutLeadingBlank(r_.state_text);
      r_.members += "\"state\":\"" + Escaped(state) + "\",";
      break;
    }
    case EndWork::kNone: break;
  }
}

// Only a device this request named is asked; without one the drawer is unknown.
std::string RequestHandler::DrawerState() {
  if (!r_.device_found) return kDrawerUnknownWord;
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  return QueryDrawerState(s_.connections_, device);
}

void RequestHandler::AppendDeviceList() {
  r_.members += "\"devices\":[";
  bool first = true;
  for (std::size_t i = 0; i < table_.count(); ++i) {
    DeviceRecord& record = table_.at(i);
    MutexLock lock(record.mutex);
    // A record with a non-zero unseen count is listed only while it is open, so a claimed device
    // does not vanish from the list.
    if (record.unseen_count != 0 && !record.IsOpen()) continue;
    // The comma depends on what has been written, not on the index: if record 0 is skipped, record
    // 1 must still come without one.
    if (!first) r_.members += ',';
    first = false;
    r_.members += "{\"name\":\"" + Escaped(record.name) + "\",\"type\":\"" + Escaped(record.type) +
                  "\",\"desc\":\"" + Escaped(record.description) +
                  "\",\"claimed\":" + (record.IsOpen() ? "true" : "false");
    if (record.kind == DeviceKind::kSpoolerPrinter) {
      // This also moves the service's current device: after getDevices it is the last spooler
      // printer listed, if there was one.
      s_.current_ = i;
      std::string state;
      ResultCode result = QueryPrinterState(s_.connections_, record, &state);
      // A printer that cannot be queried shows the error text as its state, and the request and
      // the other entries go on.
      state = result == kSuccess ? StateWithoutLeadingBlank(state)
                                 : formatErrorText(result, PeripheralErrorTable());
      r_.members += ",\"state\":\"" + Escaped(state) + "\"";
    }
    r_.members += '}';
  }
  r_.members += "],";
}

void RequestHandler::EndJobIfStarted() {
  // Harmless to call when no job is open, since the flag is cleared after the job ends. Current()
  // is still the job's device because OnDevices ends the old job before it switches.
  if (!r_.job_started) return;
  DeviceRecord& device = Current();
  MutexLock lock(device.mutex);
  (void)s_.connections_.EndJob(device);  // job-end failures are not reported
  r_.job_started = false;
}

PeripheralService::PeripheralService(DeviceConnections& connections, CustomerDisplay& display,
                                     ReplyWriter& writer)
    : connections_(connections), display_(display), printer_(connections), writer_(writer) {}

std::string PeripheralService::AnswerObject(char* chunk, std::size_t start, std::size_t* next) {
  Request request;
  RequestHandler handler(*this, request);
  *next = start;
  // Nothing is scanned here, so `next` stays at `start` and the reply is a JSON error without a
  // mid.
  if (chunk[start] != '{') {
    request.result = kBadJson;
  } else {
    const ScannerVariant variant{kShortValueCapacity, BackslashRule::kNextLiteral};
    const ScanResult scan = ScanObject(chunk, start, variant, handler);
    *next = scan.next;
    // A failure met during the scan takes precedence over the checks below, which run in a fixed
    // order: cut value, missing action, unbalanced braces. Only a request that passes them all
    // reaches the cut, the drawer kicks and the end work.
    if (request.result == kSuccess) {
      if (scan.overflow) {
        request.result = kBadJson;  // a cut value could act on another device or file
      } else if (request.action->action == Action::kNone) {
        request.result = kBadCommand;
      } else if (scan.depth != 0) {
        request.result = kBadJson;
      } else {
        handler.FinishRequest();
      }
    }
  }
  // The members collected so far are used only on success; a failure reply carries just the error
  // text and the mid.
  std::string line =
      request.result == kSuccess
          ? SuccessReplyWithMid(request.members, request.mid)
          : FailureReplyWithMid(formatErrorText(request.result, PeripheralErrorTable()),
                                request.mid);
  // Runs for failed requests too, so a job begun before the error is not left open. The reply is
  // already built, so ending the job cannot change it.
  handler.EndJobIfStarted();
  return line;
}

void PeripheralService::HandleChunk(char* chunk) {
  ForEachRequestObject(chunk, [&](std::size_t start) {
    // AnswerObject moves `next` past what it scanned, and the returned value tells the loop where
    // to go on in the chunk.
    std::size_t next = start;
    writer_.WriteLine(AnswerObject(chunk, start, &next));
    return next;
  });
}
