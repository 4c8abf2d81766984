/*
 * Finds printers and serial ports, registers them in the device table, and opens, writes to and
 * closes them through their records. An enumeration collects both lists before it registers a
 * device; it may run on a start-up thread, which table(), RefreshDevices and the destructor join
 * first. Opening and closing depend on the claim level kept in the record, so that single writes
 * and jobs can use a claimed device without closing it. A job runs from StartJob through
 * WriteDevice calls to EndJob, which does the close.
 */
#include "periphsvc/device_connections.h"

#include <vector>

#include "foundation/device_port.h"
#include "foundation/os_errors.h"
#include "periphsvc/printer_profile.h"
#include "periphsvc/result_codes.h"
#include "periphsvc/status_exchange.h"

namespace {

constexpr std::uint32_t kBaud = 9600;
constexpr std::uint32_t kPortTimeoutMs = 1;
using periphsvc::kUnknownDeviceType;

// 9600 8N1; XON/XOFF kept as the port had it.
constexpr DeviceLine kDisplayLine{kBaud, 8, Parity::kNone, StopBits::kOne, false, std::nullopt};

}  // namespace

// Scales tenths of a millimetre by dots per inch, 254 tenths making an inch, and adds 0.5 to
// round. An 80 mm roll at 203 dpi counts as 722 tenths: 722 * 203 / 254 = 577.03, so 577 dots.
std::uint16_t PrintableWidth(int paper_width_tenth_mm, int resolution_dpi,
                             std::string_view driver_name) {
  if (paper_width_tenth_mm == kPaperWidth80mm) paper_width_tenth_mm = kPrintableWidth80mm;
  const double dots = paper_width_tenth_mm * (1.0 / 254) * resolution_dpi + 0.5;
  // The step through long long gives negative input a defined result, as converting a negative
  // double straight to an unsigned type is undefined. A paper width of -800 at 203 dpi gives -638,
  // which wraps to 64898 and is refused by the limit below.
  const auto width = static_cast<std::uint16_t>(static_cast<long long>(dots));
  if (driver_name.find("Generic") != std::string_view::npos) return 0;
  if (width > kLargestPrintableWidth) return 0;
  return width;
}

bool SplitFriendlyName(std::string_view friendly_name, std::string* port_name,
                       std::string* description) {
  const std::size_t open = friendly_name.find("(COM");
  if (open == std::string_view::npos) return false;
  // The search starts at the "(COM" found, so an earlier ")" in the description does no harm. For
  // "USB Serial Port (COM7)" open is 16 and close 21, which leaves the four characters from 17.
  // The outputs are untouched when the function returns false.
  const std::size_t close = friendly_name.find(')', open);
  if (close == std::string_view::npos) return false;
  *port_name = std::string(friendly_name.substr(open + 1, close - open - 1));
  *description = std::string(friendly_name.substr(0, open));
  return true;
}

DeviceConnections::DeviceConnections(DeviceTable& table, Spooler& spooler, SerialPorts& ports,
                                     NetworkConnector& connector, std::string profile_folder)
    : table_(table),
      spooler_(spooler),
      ports_(ports),
      connector_(connector),
      profile_folder_(std::move(profile_folder)) {}

// Destroying a std::thread that is still joinable ends the process, and the enumeration uses this
// object's members.
DeviceConnections::~DeviceConnections() { AwaitStartupRefresh(); }

DeviceTable& DeviceConnections::table() {
  // The table's count and the unseen counts have no lock of their own, so this wait keeps the
  // caller from reading them while the start-up thread changes them.
  AwaitStartupRefresh();
  return table_;
}

void DeviceConnections::RefreshDevices() {
  AwaitStartupRefresh();
  Enumerate();
}

void DeviceConnections::StartRefreshingDevices() {
  // Assigning to a std::thread that is still joinable would end the process.
  AwaitStartupRefresh();
  startup_refresh_ = std::thread([this] { Enumerate(); });
}

void DeviceConnections::AwaitStartupRefresh() {
  if (startup_refresh_.joinable()) startup_refresh_.join();
}

void DeviceConnections::Enumerate() {
  // Ageing comes first because RegisterDevice sets the count back to 0 for what is found. A device
  // missing from two enumerations in a row reaches the limit of 2, and its slot may then be
  // reused.
  table_.MarkAllUnseen();
  std::vector<FoundDevice> found;
  ListPrinters(&found);
  ListPorts(&found);
  // The devices the table holds are registered first: a newcomer must neither take the
  // slot of one listed further down (a stale slot whose device is back) nor, when the table
  // is full, end the listing before them. A newcomer finding no slot stays unlisted.
  for (const bool known : {true, false}) {
    for (const FoundDevice& device : found) {
      // Asked afresh in each pass: the second skips what the first refreshed, and also a newcomer
      // listed twice, once its first entry is registered.
      if (table_.Knows(device.name, device.kind) != known) continue;
      std::optional<std::size_t> index = table_.RegisterDevice(
          device.name, device.description, device.kind, device.type, device.transport);
      if (index) table_.at(*index).printable_width = device.printable_width;
    }
  }
}

void DeviceConnections::ListPrinters(std::vector<FoundDevice>* found) {
  std::vector<PrinterInfo> printers;
  // A failed listing adds nothing, and the ports are still listed and registered.
  if (spooler_.ListPrinters(&printers) != kSuccess) return;
  for (const PrinterInfo& info : printers) {
    // The driver name becomes the record's description, which OpenPrinter later passes on when it
    // loads the profile.
    found->push_back(
        {info.name, info.driver_name, DeviceKind::kSpoolerPrinter, kPrinterType,
         Transport::kSpooler,
         PrintableWidth(info.paper_width_tenth_mm, info.resolution_dpi, info.driver_name)});
  }
}

void DeviceConnections::ListPorts(std::vector<FoundDevice>* found) {
  std::vector<PresentPort> present;
  if (ports_.ListPresent(&present) != kSuccess) return;
  for (const PresentPort& port : present) {
    std::string name;
    std::string description;
    if (!SplitFriendlyName(port.friendly_name, &name, &description)) continue;
    found->push_back({std::move(name), std::move(description), DeviceKind::kPortDevice,
                      kDisplayType, Transport::kSerialPort, 0});
  }
}

ResultCode DeviceConnections::OpenDevice(DeviceRecord& record, ClaimLevel level) {
  // Claiming starts from a fresh handle. Closing at kClaimed, the lowest level, passes the level
  // check whatever level is stored.
  if (record.IsOpen() && level == ClaimLevel::kClaimed) {
    (void)CloseDevice(record, ClaimLevel::kClaimed);
  }
  if (record.IsOpen()) return kSuccess;  // one-operation use of an open device
  // Stored before the opening so that the cleanup after a failure passes the level check in
  // CloseDevice.
  record.claim_level = level;
  ResultCode result;
  if (record.kind == DeviceKind::kSpoolerPrinter && record.transport == Transport::kSpooler) {
    result = OpenPrinter(record);
  } else if (record.kind == DeviceKind::kPortDevice && record.transport == Transport::kSerialPort) {
    result = OpenPort(record);
  } else {
    result = kUnknownDeviceType;
  }
  if (result != kSuccess) (void)CloseDevice(record, level);
  return result;
}

ResultCode DeviceConnections::OpenPrinter(DeviceRecord& record) {
  ResultCode result = spooler_.OpenPrinter(record.name, &record.printer);
  if (result != kSuccess) return result;
  // Read on every open, so an edited profile takes effect at the next job.
  record.init_sequence = LoadInitSequence(profile_folder_, record.name, record.description);
  record.status_settings = LoadStatusSettings(profile_folder_, record.name, record.description);
  return kSuccess;
}

ResultCode DeviceConnections::OpenPort(DeviceRecord& record) {
  return OpenDevicePort(ports_, record.name, kDisplayLine, kPortTimeoutMs, &record.port);
}

ResultCode DeviceConnections::CloseDevice(DeviceRecord& record, ClaimLevel level) {
  if (!record.IsOpen()) return kSuccess;
  // A claimed device (0) asked to close at level 1 stays open; one opened for a single operation
  // (1) closes at either level.
  if (record.claim_level < level) return kSuccess;
  ResultCode result = kSuccess;
  if (record.kind == DeviceKind::kSpoolerPrinter || record.kind == DeviceKind::kPortDevice) {
    record.printer.reset();
    record.port.reset();
  } else {
    result = kUnknownDeviceType;
  }
  record.claim_level = ClaimLevel::kClaimed;
  return result;
}

// Opens nothing itself: the caller opens the device first, directly or through StartJob.
ResultCode DeviceConnections::WriteDevice(DeviceRecord& record, std::string_view bytes) {
  if (record.transport == Transport::kSpooler && record.printer) {
    return record.printer->Write(bytes);
  }
  if (record.transport == Transport::kSerialPort && record.port) {
    std::size_t written = 0;
    return record.port->Write(bytes.data(), bytes.size(), &written);
  }
  if (record.transport == Transport::kSpooler || record.transport == Transport::kSerialPort) {
    return os_error::kBadHandle;  // not open: the handle is not valid
  }
  return kUnknownDeviceType;
}

// A failure after the opening leaves the device open; the matching close is in EndJob. A printer
// that was already open keeps the init sequence loaded when it was opened.
ResultCode DeviceConnections::StartJob(DeviceRecord& record) {
  ResultCode result = OpenDevice(record, ClaimLevel::kOneOperation);
  if (result != kSuccess) return result;
  if (record.kind == DeviceKind::kSpoolerPrinter && record.transport == Transport::kSpooler) {
    result = StartRawJob(*record.printer, kJobDocumentName);
    if (result != kSuccess) return result;
  } else if (record.kind != DeviceKind::kPortDevice) {
    return kUnknownDeviceType;
  }
  if (record.init_sequence.empty()) return kSuccess;
  return WriteDevice(record, record.init_sequence);
}

ResultCode DeviceConnections::EndJob(DeviceRecord& record) {
  ResultCode result = kSuccess;
  if (record.kind == DeviceKind::kSpoolerPrinter && record.transport == Transport::kSpooler) {
    // Without a handle, as after a failed opening, there is no document to end and the close below
    // does nothing.
    if (record.printer) result = EndRawJob(*record.printer);
  } else if (record.kind != DeviceKind::kPortDevice) {
    result = kUnknownDeviceType;
  }
  ResultCode closed = CloseDevice(record, ClaimLevel::kOneOperation);
  return result != kSuccess ? result : closed;
}

RealtimeAnswers DeviceConnections::AskPrinter(DeviceRecord& record) {
  if (record.kind != DeviceKind::kSpoolerPrinter || !record.printer) return {};
  PrinterPort port;
  if (record.printer->GetPort(&port) != kSuccess || port.network_host.empty()) return {};
  // Starts as true, and a failed query also returns no answers: the printer is contacted only once
  // the spooler has reported that it is not delivering.
  bool delivering = true;
  if (record.printer->GetDelivering(&delivering) != kSuccess || delivering) return {};
  return AskRealtimeStatus(connector_, port.network_host, port.network_port,
                           record.status_settings.timings);
}
