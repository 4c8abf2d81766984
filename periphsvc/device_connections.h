// The only layer that talks to devices: enumeration into the device table, opening and
// closing at a claim level, writing, and the print job bracket of a receipt.
//
// Threading: the first enumeration may run on a thread of its own (StartRefreshingDevices);
// table() and RefreshDevices are for the main thread and wait for it. Every operation that
// takes a DeviceRecord REQUIRES the caller to hold record.mutex (scroll workers share
// displays).
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/result_code.h"
#include "foundation/serial_port.h"
#include "foundation/spooler.h"
#include "periphsvc/device_table.h"
#include "periphsvc/network_link.h"

inline constexpr char kJobDocumentName[] = "Quorvel POS";
inline constexpr int kPaperWidth80mm = 800;      // tenths of a millimetre
inline constexpr int kPrintableWidth80mm = 722;  // what an 80 mm roll really prints
inline constexpr int kLargestPrintableWidth = 2048;

/// Printable width in dots from paper width (tenths of mm) and resolution; 0 when unknown,
/// for "Generic" drivers and for widths beyond 2,048 dots.
[[nodiscard]] std::uint16_t PrintableWidth(int paper_width_tenth_mm, int resolution_dpi,
                                           std::string_view driver_name);

/// Splits a friendly name "<description> (COMn)" into "COMn" and "<description> " (trailing
/// blank kept). False when it holds no "(COM" followed by ")".
bool SplitFriendlyName(std::string_view friendly_name, std::string* port_name,
                       std::string* description);

class DeviceConnections {
 public:
  /// `profile_folder` holds the printer profiles (./Profiles). The spooler, ports and
  /// connector (for network printers' real-time status) must outlive this object.
  DeviceConnections(DeviceTable& table, Spooler& spooler, SerialPorts& ports,
                    NetworkConnector& connector, std::string profile_folder);

  ~DeviceConnections();
  DeviceConnections(const DeviceConnections&) = delete;
  DeviceConnections& operator=(const DeviceConnections&) = delete;

  /// The table, once the start-up enumeration (if one was started) has ended.
  DeviceTable& table();

  /// Enumerates spooler printers, then present serial ports, into the table. Failures
  /// leave the affected devices unseen; nothing is reported. When the table is full, the
  /// devices it holds keep their records and a device new to it stays unlisted.
  void RefreshDevices();
  /// The start-up enumeration, on a thread of its own: asking the print server takes longer
  /// than a process start, and requests that name no device need not wait for it.
  void StartRefreshingDevices();

  // The operations below REQUIRE record.mutex held by the caller.

  /// Opens at `level`: level 0 reopens an open device as claimed; level 1 uses an open
  /// device unchanged. Result 0, 11 (unknown kind) or 0x10000 + errno.
  [[nodiscard]] ResultCode OpenDevice(DeviceRecord& record, ClaimLevel level)
      POS_REQUIRES(record.mutex);
  /// Closes when the stored claim level is at least `level` (a claimed device survives
  /// the closing step of a one-operation use). Result 0 or 11.
  [[nodiscard]] ResultCode CloseDevice(DeviceRecord& record, ClaimLevel level)
      POS_REQUIRES(record.mutex);
  [[nodiscard]] ResultCode WriteDevice(DeviceRecord& record, std::string_view bytes)
      POS_REQUIRES(record.mutex);
  /// Opens for one operation, starts a RAW document and page (spooler printers), sends the
  /// init sequence.
  [[nodiscard]] ResultCode StartJob(DeviceRecord& record) POS_REQUIRES(record.mutex);
  /// Ends page and document (spooler printers), then the one-operation close.
  [[nodiscard]] ResultCode EndJob(DeviceRecord& record) POS_REQUIRES(record.mutex);
  /// What an open spooler printer whose device is a raw network printer reports of itself,
  /// over a short connection of its own within the profile's timings. No answers for any
  /// other device, and none while the spooler sends or is about to send the printer a job:
  /// its connection is the spooler's then.
  [[nodiscard]] RealtimeAnswers AskPrinter(DeviceRecord& record) POS_REQUIRES(record.mutex);

 private:
  // One device an enumeration found, before it is registered.
  struct FoundDevice {
    std::string name;
    std::string description;
    DeviceKind kind;
    const char* type;
    Transport transport;
    std::uint16_t printable_width;
  };

  void AwaitStartupRefresh();
  void Enumerate();
  void ListPrinters(std::vector<FoundDevice>* found);
  void ListPorts(std::vector<FoundDevice>* found);
  ResultCode OpenPrinter(DeviceRecord& record) POS_REQUIRES(record.mutex);
  ResultCode OpenPort(DeviceRecord& record) POS_REQUIRES(record.mutex);

  DeviceTable& table_;
  Spooler& spooler_;
  SerialPorts& ports_;
  NetworkConnector& connector_;
  std::string profile_folder_;
  std::thread startup_refresh_;  // joined by the main thread before it reads the table
};
