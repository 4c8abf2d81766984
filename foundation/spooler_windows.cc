// The spooler on winspool: printers listed at level 2, RAW jobs through the document
// bracket, the status word from GetPrinter, the online flag from the printer's registry
// value. Each failure is 0x10000 + GetLastError().
#include <windows.h>
// winspool.h needs windows.h first.
#include <winspool.h>
// The interface's operations share names with these macros.
#undef OpenPrinter
#undef StartDoc

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/os_errors.h"
#include "foundation/spooler.h"
#include "foundation/tcpip_port.h"
#include "foundation/wide_text.h"

namespace {

// Despite its name this is a plain prefix: GetOnline appends the printer's name to it to form the
// key path.
constexpr wchar_t kOnlineKeyFormat[] = L"System\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr wchar_t kOnlineValue[] = L"PrinterOnLine";
constexpr wchar_t kRawDatatype[] = L"RAW";

// Names and descriptions reach the replies as UTF-8, whatever the ANSI code page.
std::string Text(const wchar_t* text) { return text ? Utf8FromWide(text) : ""; }

// Paper width and resolution from a printer's default device mode, where it has them.
void ReadDeviceMode(const DEVMODEW* mode, PrinterInfo* info) {
  // A printer can lack a default device mode; both fields then keep their defaults.
  if (mode == nullptr) return;
  // dmFields says which members the driver filled in, so a value without its bit is ignored.
  // Widths pass through in tenths of a millimetre: 2100 is 210 mm.
  if ((mode->dmFields & DM_PAPERWIDTH) && mode->dmPaperWidth > 0) {
    info->paper_width_tenth_mm = mode->dmPaperWidth;
  }
  // Negative qualities are predefined levels such as DMRES_HIGH (-4), not dpi. With -4 here and a
  // dmYResolution of 600, the second branch reports 600.
  if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0) {
    info->resolution_dpi = mode->dmPrintQuality;
  } else if ((mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution > 0) {
    info->resolution_dpi = mode->dmYResolution;
  }
}

// Copies every string out as UTF-8, so the result stays valid after the winspool buffer behind
// `printer` is gone.
PrinterInfo InfoOf(const PRINTER_INFO_2W& printer) {
  PrinterInfo info;
  info.name = Text(printer.pPrinterName);
  info.description = Text(printer.pComment);
  info.driver_name = Text(printer.pDriverName);
  ReadDeviceMode(printer.pDevMode, &info);
  return info;
}

// The port name's first three letters tell the kind ("USB001", "COM1:", "LPT1:"); a
// Standard TCP/IP port sending raw bytes gives the printer's network address.
PrinterPort PortOf(const std::string& port_name) {
  PrinterPort port;
  port.uri = port_name;
  std::string head = port_name.substr(0, 3);
  // Only the copied prefix is upper-cased, so "com1:" matches while uri and device keep their
  // spelling.
  std::transform(head.begin(), head.end(), head.begin(), ::toupper);
  if (head == "USB") {
    port.kind = PortKind::kUsb;
  } else if (head == "COM") {
    port.kind = PortKind::kCom;
    // "COM1:" gives the device "COM1"; without a colon find returns npos and the whole name is
    // kept.
    port.device = port_name.substr(0, port_name.find(':'));
  } else if (head == "LPT") {
    port.kind = PortKind::kLpt;
  } else if (const std::optional<TcpIpAddress> address = RawTcpIpPortAddress(port_name)) {
    port.network_host = address->host;
    port.network_port = address->port;
  }
  return port;
}

// GetPrinterW at `level` into `buffer`, sized by a first call.
ResultCode GetPrinterLevel(HANDLE handle, DWORD level, std::vector<BYTE>* buffer) {
  DWORD needed = 0;
  // This call is expected to fail for want of room; only the size it leaves in `needed` matters.
  // Zero means it failed for another reason, which the last error still holds.
  GetPrinterW(handle, level, nullptr, 0, &needed);
  if (needed == 0) return LastOsError();
  buffer->assign(needed, 0);
  // If the data outgrew `needed` between the two calls, this fails and the error goes to the
  // caller; there is no retry.
  if (!GetPrinterW(handle, level, buffer->data(), needed, &needed)) return LastOsError();
  return kSuccess;
}

// Owns one winspool handle from construction to destruction. in_doc_ tracks whether a document is
// open, so that dropping the object halfway through a job aborts that job.
class WinspoolPrinter final : public Printer {
 public:
  WinspoolPrinter(std::wstring name, HANDLE handle) : name_(std::move(name)), handle_(handle) {}
  ~WinspoolPrinter() override {
    // The abort needs the handle still open, so it comes before ClosePrinter.
    if (in_doc_) AbortPrinter(handle_);
    ClosePrinter(handle_);
  }
  WinspoolPrinter(const WinspoolPrinter&) = delete;
  WinspoolPrinter& operator=(const WinspoolPrinter&) = delete;

  ResultCode GetInfo(PrinterInfo* info) override {
    const PRINTER_INFO_2W* printer = nullptr;
    ResultCode rc = Level2(&printer);
    if (rc == kSuccess) *info = InfoOf(*printer);
    return rc;
  }

  ResultCode GetStatus(std::uint32_t* status) override {
    const PRINTER_INFO_2W* printer = nullptr;
    ResultCode rc = Level2(&printer);
    if (rc == kSuccess) *status = printer->Status;
    return rc;
  }

  ResultCode GetOnline(bool* online) override {
    const std::wstring key = kOnlineKeyFormat + name_;
    DWORD value = 0;
    DWORD size = sizeof value;
    // RegGetValueW returns its error instead of setting the last error, hence OsError below. A
    // missing value, or one that is not a DWORD, is an error and not "offline".
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_CONFIG, key.c_str(), kOnlineValue,
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return OsError(static_cast<int>(status));
    *online = value != 0;
    return kSuccess;
  }

  ResultCode GetPort(PrinterPort* port) override {
    std::vector<BYTE> buffer;
    // Level 5 is a smaller structure that also carries the port name. The buffer is local, so Text
    // copies the name before it goes.
    ResultCode rc = GetPrinterLevel(handle_, 5, &buffer);
    if (rc != kSuccess) return rc;
    *port = PortOf(Text(reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->pPortName));
    return kSuccess;
  }

  ResultCode GetDelivering(bool* delivering) override {
    const PRINTER_INFO_2W* printer = nullptr;
    ResultCode rc = Level2(&printer);
    // cJobs counts all jobs queued on the printer, not just one started through this object.
    if (rc == kSuccess) *delivering = printer->cJobs > 0;
    return rc;
  }

  ResultCode StartDoc(std::string_view document_name) override {
    std::wstring name;
    if (ResultCode rc = WideFromUtf8(document_name, &name); rc != kSuccess) return rc;
    DOC_INFO_1W document{};
    // DOC_INFO_1W takes non-const pointers, hence data() here and the cast below. `name` must
    // outlive the StartDocPrinterW call.
    document.pDocName = name.data();
    document.pOutputFile = nullptr;
    document.pDatatype = const_cast<wchar_t*>(kRawDatatype);
    // The return value is the job's number, with 0 for failure. in_doc_ is set only after success,
    // so a failed start leaves nothing to abort.
    if (StartDocPrinterW(handle_, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
      return LastOsError();
    }
    in_doc_ = true;
    return kSuccess;
  }

  ResultCode StartPage() override { return StartPagePrinter(handle_) ? kSuccess : LastOsError(); }

  ResultCode Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      // The count must fit a DWORD: 2.5 GiB goes out as 1, 1 and 0.5 GiB when each call takes its
      // whole chunk.
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!WritePrinter(handle_, const_cast<char*>(bytes.data()), chunk, &written)) {
        return LastOsError();
      }
      // Success with no progress would otherwise repeat this loop forever.
      if (written == 0) return OsError(ERROR_WRITE_FAULT);
      bytes.remove_prefix(written);
    }
    return kSuccess;
  }

  ResultCode EndPage() override { return EndPagePrinter(handle_) ? kSuccess : LastOsError(); }

  ResultCode EndDoc() override {
    // Cleared before the call, so the destructor does not abort the job even when EndDocPrinter
    // fails.
    in_doc_ = false;
    return EndDocPrinter(handle_) ? kSuccess : LastOsError();
  }

 private:
  ResultCode Level2(const PRINTER_INFO_2W** printer) {
    // Refills level2_, so a pointer from an earlier call is dead after this one. Callers read what
    // they need at once.
    ResultCode rc = GetPrinterLevel(handle_, 2, &level2_);
    if (rc == kSuccess) *printer = reinterpret_cast<const PRINTER_INFO_2W*>(level2_.data());
    return rc;
  }

  std::wstring name_;
  HANDLE handle_;
  bool in_doc_ = false;
  std::vector<BYTE> level2_;  // the last level-2 answer, which its pointers point into
};

class WinspoolSpooler final : public Spooler {
 public:
  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override {
    // Cleared first, so a failure leaves an empty list rather than old entries.
    printers->clear();
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return kSuccess;  // no printers
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
      return LastOsError();
    }
    const auto* list = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) printers->push_back(InfoOf(list[i]));
    // Order is by UTF-8 bytes and so case-sensitive: "Zebra" comes before "alpha".
    std::sort(printers->begin(), printers->end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return kSuccess;
  }

  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override {
    // An empty name would open the default printer; the services never mean that.
    if (name.empty()) return os_error::kNoSuchPrinter;
    // A name that is not UTF-8 cannot be any printer's.
    std::wstring printer_name;
    if (WideFromUtf8(name, &printer_name) != kSuccess) return os_error::kNoSuchPrinter;
    HANDLE handle = nullptr;
    // On failure `*printer` is left untouched; on success the new WinspoolPrinter takes over
    // closing the handle.
    if (!::OpenPrinterW(printer_name.data(), &handle, nullptr)) return LastOsError();
    *printer = std::make_unique<WinspoolPrinter>(std::move(printer_name), handle);
    return kSuccess;
  }
};

}  // namespace

std::unique_ptr<Spooler> CreateSystemSpooler() { return std::make_unique<WinspoolSpooler>(); }
