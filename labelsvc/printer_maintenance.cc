/*
 * Sends media and calibration commands to a label printer as raw jobs, and finds out its status by
 * the kind of port it is on. SetPaper first maps the paper type to a command and submits a job
 * only when there is one. GetPrinterStatus learns the port from the spooler, then uses the online
 * flag, a serial query or a fixed text. A serial answer goes through SerialStatusText, which finds
 * its code in a table. No state is kept between calls, and the status is written only on success.
 */
#include "labelsvc/printer_maintenance.h"

#include <array>
#include <cstdio>

#include "foundation/device_port.h"
#include "labelsvc/epl2_format.h"
#include "labelsvc/printer_units.h"
#include "labelsvc/result_codes.h"

namespace {
constexpr std::string_view kStatusQuery = "^ee\r\n";
constexpr std::size_t kStatusBufferSize = 256;
constexpr std::size_t kStatusAnswerLength = 4;  // two digits and CR LF
constexpr std::uint32_t kSerialTimeoutMs = 10;

struct StatusRow {
  std::uint32_t code;
  std::string_view text;
};

// The codes have gaps (12 to 50, 50 to 80), so a row is found by comparing codes, not by indexing.
constexpr std::array<StatusRow, 19> kStatusTable{{
    {0, "online"},
    {1, "Syntax Error"},
    {2, "Object Exceeded Label Border"},
    {3, "Bar Code Data Length Error (e.g.: EAN-13 is a 12 or 1 digit only)"},
    {4, "Insufficient Memory to Store Data"},
    {5, "Memory Configuration Error"},
    {6, "RS-232 Interface Error"},
    {7, "Paper or Ribbon Empty"},
    {8, "Duplicate Name: Form, Graphic or Soft Font"},
    {9, "Name Not Found: Form, Graphic or Soft Font"},
    {10, "Not in Data Entry Mode (See ? Command)"},
    {11, "Printhead Up (Open)"},
    {12, "Pause Mode or Paused in Peel Mode"},
    {50, "Printer Busy - Processing Print Job"},
    {80, "Undefined"},
    {81, "Cutter Jammed or Not Installed"},
    {82, "AutoSense or Sensor Failure"},
    {83, "Illegal Interrupt occurred"},
    {84, "Excessive Media Feeding"},
}};

constexpr std::string_view kOnline = "online";
constexpr std::string_view kOffline = "offline";
}  // namespace

std::string MediaCommand(std::string_view paper_type, std::uint32_t thickness) {
  if (paper_type == "continuous") return std::string(epl2::kMediaContinuous);
  if (paper_type == "label") return std::string(epl2::kMediaLabel);
  if (paper_type == "blackLine") {
    // snprintf does not convert its arguments, so the cast must agree with the conversion in the
    // format. A thickness of 0 becomes 1 here.
    char command[32];
    std::snprintf(command, sizeof command, epl2::kMediaBlackLine,
                  static_cast<unsigned long>(thickness == 0 ? 1 : thickness));
    return command;
  }
  return {};
}

ResultCode SetPaper(Spooler& spooler, std::string_view printer_name, std::string_view paper_type,
                    std::uint32_t thickness) {
  std::string command = MediaCommand(paper_type, thickness);
  if (command.empty()) return labelsvc::kBadPaperType;
  return SendRawJob(spooler, printer_name, kSetPaperDocument, command);
}

ResultCode Calibrate(Spooler& spooler, std::string_view printer_name) {
  return SendRawJob(spooler, printer_name, kCalibrateDocument, epl2::kCalibrate);
}

std::string SerialStatusText(std::string_view answer) {
  // The length must match exactly: a successful read of no bytes ends here, and so does a
  // one-digit code with CR LF, which is three bytes.
  if (answer.size() != kStatusAnswerLength) return std::string(kOffline);
  // The code is the decimal number at the start of the answer. Four bytes without one (line
  // noise, an echo) are no status answer: reading them as code 0 would report a printer
  // that never answered as "online".
  const std::size_t digits = answer.find_first_not_of(" \t");
  if (digits == std::string_view::npos || answer[digits] < '0' || answer[digits] > '9') {
    return std::string(kOffline);
  }
  // The first non-blank character is a digit by now, so the number cannot be negative, and four
  // bytes keep it small. "07\r\n" reads as 7 and gives "Paper or Ribbon Empty"; "13\r\n" has no
  // row and gives "Unknown status: 13".
  std::uint32_t code = static_cast<std::uint32_t>(ParseInteger(answer));
  for (const StatusRow& row : kStatusTable) {
    if (row.code == code) return std::string(row.text);
  }
  return "Unknown status: " + std::to_string(code);
}

ResultCode QuerySerialStatus(SerialPorts& ports, std::string_view device, std::string* status) {
  std::unique_ptr<SerialPort> port;
  ResultCode rc = ports.Open(device, PortShare::kShared, &port);
  if (rc != kSuccess) return rc;
  // The time-outs go in before any transfer, so that both the write and the read run under them.
  // From here each step runs only if the one before succeeded, and the port object is released on
  // every return.
  rc = port->SetTimeouts(UniformTimeouts(kSerialTimeoutMs));
  std::size_t written = 0;
  if (rc == kSuccess) rc = port->Write(kStatusQuery.data(), kStatusQuery.size(), &written);
  // The buffer starts uninitialised; only the first `got` bytes may be looked at, and only after a
  // successful read.
  char answer[kStatusBufferSize];
  std::size_t got = 0;
  if (rc == kSuccess) rc = port->Read(answer, sizeof answer, &got);
  if (rc != kSuccess) return rc;
  *status = SerialStatusText(std::string_view(answer, got));
  return kSuccess;
}

ResultCode GetPrinterStatus(Spooler& spooler, SerialPorts& ports, std::string_view printer_name,
                            std::string* status) {
  PrinterPort port;
  bool online = false;
  {
    // This block ends the life of the printer object before a serial port is opened; `port` and
    // `online` are declared outside because the switch still needs them.
    std::unique_ptr<Printer> printer;
    ResultCode rc = spooler.OpenPrinter(printer_name, &printer);
    if (rc == kSuccess) rc = printer->GetPort(&port);
    if (rc != kSuccess) return rc;
    // The online flag is asked for on USB alone, so a failure of that query cannot spoil the
    // status of a printer on another port.
    if (port.kind == PortKind::kUsb) {
      rc = printer->GetOnline(&online);
      if (rc != kSuccess) return rc;
    }
  }
  switch (port.kind) {
    case PortKind::kUsb: *status = online ? kOnline : kOffline; return kSuccess;
    case PortKind::kCom: return QuerySerialStatus(ports, port.device, status);
    case PortKind::kLpt: *status = kParallelPortStatus; return kSuccess;
    case PortKind::kNone: break;
  }
  return labelsvc::kUnknownPrinterType;
}
