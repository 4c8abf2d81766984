// The print spooler: local printers, RAW jobs, status. The Linux backend talks to CUPS
// (the server named by CUPS_SERVER, as every CUPS client); tests may pass a fake.
//
// Every failure is 0x10000 + the system's error; a printer the spooler does not know is
// os_error::kNoSuchPrinter (ENODEV on Linux, ERROR_INVALID_PRINTER_NAME on Windows).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/result_code.h"

/// How long the CUPS spooler waits for its print server: to connect, and for each answer to
/// a listing or a printer query (info, status, port, jobs). A server that has hung with its
/// socket still accepting would otherwise hold the caller for libcups' 60 s per wait; the
/// call fails instead (0x10000 + ETIMEDOUT), as a listing fails when the server is down. A
/// job's own requests wait 60 s, libcups' wait for an answer: a server may take longer to
/// take in a document.
inline constexpr std::chrono::seconds kPrintServerWait{5};

struct PrinterInfo {
  std::string name;
  std::string description;       // CUPS printer-info
  std::string driver_name;       // CUPS printer-make-and-model
  int paper_width_tenth_mm = 0;  // from the default media; 0 when unknown
  int resolution_dpi = 0;        // from the default resolution; 0 when unknown
};

enum class PortKind : std::uint8_t { kNone, kUsb, kCom, kLpt };

struct PrinterPort {
  PortKind kind = PortKind::kNone;
  std::string device;  // the serial device of a COM printer ("/dev/ttyUSB0"), else empty
  std::string uri;     // the device URI as the spooler has it
  // A raw network printer (socket://host[:port]): its address, port 9100 when the URI names
  // none. Empty host and port 0 for every other device.
  std::string network_host;
  std::uint16_t network_port = 0;
};

/// One open printer. Destroying it closes the printer; a job left open is cancelled.
class Printer {
 public:
  virtual ~Printer() = default;

  /// Name, description, driver name, paper width and resolution (level 2).
  [[nodiscard]] virtual ResultCode GetInfo(PrinterInfo* info) = 0;
  /// Status word of printer_status bits; 0 for an idle printer.
  [[nodiscard]] virtual ResultCode GetStatus(std::uint32_t* status) = 0;
  /// The online flag: false while the printer reports offline.
  [[nodiscard]] virtual ResultCode GetOnline(bool* online) = 0;
  /// Port kind from the device URI (level 5).
  [[nodiscard]] virtual ResultCode GetPort(PrinterPort* port) = 0;
  /// True while the spooler holds a job for this printer that it is sending or about to
  /// send (pending or processing): the printer's connection is then the spooler's.
  [[nodiscard]] virtual ResultCode GetDelivering(bool* delivering) = 0;

  /// The job bracket: StartDoc (RAW, named), StartPage, Write..., EndPage, EndDoc.
  /// Bytes reach the printer unchanged.
  [[nodiscard]] virtual ResultCode StartDoc(std::string_view document_name) = 0;
  [[nodiscard]] virtual ResultCode StartPage() = 0;
  [[nodiscard]] virtual ResultCode Write(std::string_view bytes) = 0;
  [[nodiscard]] virtual ResultCode EndPage() = 0;
  [[nodiscard]] virtual ResultCode EndDoc() = 0;
};

class Spooler {
 public:
  virtual ~Spooler() = default;
  /// The local printers in a stable order (by name).
  [[nodiscard]] virtual ResultCode ListPrinters(std::vector<PrinterInfo>* printers) = 0;
  /// Opens a printer by name.
  [[nodiscard]] virtual ResultCode OpenPrinter(std::string_view name,
                                               std::unique_ptr<Printer>* printer) = 0;
};

/// The CUPS spooler (honours CUPS_SERVER).
std::unique_ptr<Spooler> CreateCupsSpooler();

/// The platform's spooler: CUPS on Linux, winspool on Windows.
std::unique_ptr<Spooler> CreateSystemSpooler();

/// The RAW bracket on a printer already open: StartDoc (named `document_name`), StartPage,
/// one Write of `bytes`, EndPage, EndDoc. The first failing call ends the bracket and is
/// returned; the caller closes the printer.
[[nodiscard]] ResultCode SendRawJobOn(Printer& printer, std::string_view document_name,
                                      std::string_view bytes);

/// The bracket's two halves, for a job written in several parts: StartDoc then StartPage,
/// and EndPage then EndDoc. Each stops at its first failing call and returns it.
[[nodiscard]] ResultCode StartRawJob(Printer& printer, std::string_view document_name);
[[nodiscard]] ResultCode EndRawJob(Printer& printer);

/// Sends `bytes` as one RAW job named `document_name` to the printer `name`: open,
/// SendRawJobOn, close.
[[nodiscard]] ResultCode SendRawJob(Spooler& spooler, std::string_view name,
                                    std::string_view document_name, std::string_view bytes);
