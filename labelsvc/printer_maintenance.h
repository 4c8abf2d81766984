// Media type, media calibration and status of EPL2 label printers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/result_code.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"

inline constexpr std::string_view kSetPaperDocument = "SetPaper";
inline constexpr std::string_view kCalibrateDocument = "Calibrate";

/// The status a printer on a parallel port reports: no query is made there.
inline constexpr std::string_view kParallelPortStatus = "unknown";

/// The media command for `paper_type` ("continuous", "label", "blackLine" with `thickness`,
/// 0 read as 1), or an empty text for any other paper type.
[[nodiscard]] std::string MediaCommand(std::string_view paper_type, std::uint32_t thickness);

/// setPaper: 212 for an unknown paper type (the printer is not contacted), else the media
/// command as a RAW document "SetPaper".
[[nodiscard]] ResultCode SetPaper(Spooler& spooler, std::string_view printer_name,
                                  std::string_view paper_type, std::uint32_t thickness);

/// calibrate: "xa\r\n" as a RAW document "Calibrate".
[[nodiscard]] ResultCode Calibrate(Spooler& spooler, std::string_view printer_name);

/// getStatus: the status text by the printer's port kind. USB: "online" / "offline" from
/// the spooler's online flag; COM: the printer's answer to "^ee" (SerialStatusText); LPT:
/// kParallelPortStatus; any other port: 213.
[[nodiscard]] ResultCode GetPrinterStatus(Spooler& spooler, SerialPorts& ports,
                                          std::string_view printer_name, std::string* status);

/// The status text of a serial answer: exactly four bytes read that start with a decimal
/// code (blanks before it allowed) are looked up in the status table ("Unknown status: <n>"
/// when absent); any other answer, four bytes without a code included, is "offline".
[[nodiscard]] std::string SerialStatusText(std::string_view answer);

/// Asks the printer on serial `device` for its status ("^ee\r\n", 10 ms time-outs, one
/// read of up to 256 bytes) and gives the status text.
[[nodiscard]] ResultCode QuerySerialStatus(SerialPorts& ports, std::string_view device,
                                           std::string* status);
