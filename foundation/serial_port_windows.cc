// Serial ports through the Windows communications API: CreateFile on "\\.\COMn", the line
// settings in a DCB, the time-outs in COMMTIMEOUTS, which ReadFile and WriteFile honour.
#include <windows.h>

#include "foundation/com_ports.h"
#include "foundation/serial_port.h"
#include "foundation/wide_text.h"

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";

// There is no default label, so a compiler can warn when a new Parity value lacks a case. kNone
// leaves the switch and gets NOPARITY below.
BYTE ParityByte(Parity parity) {
  switch (parity) {
    case Parity::kOdd: return ODDPARITY;
    case Parity::kEven: return EVENPARITY;
    case Parity::kMark: return MARKPARITY;
    case Parity::kSpace: return SPACEPARITY;
    case Parity::kNone: break;
  }
  return NOPARITY;
}

// The inverse of ParityByte. NOPARITY and any byte without a case both read as kNone.
Parity ParityOf(BYTE parity) {
  switch (parity) {
    case ODDPARITY: return Parity::kOdd;
    case EVENPARITY: return Parity::kEven;
    case MARKPARITY: return Parity::kMark;
    case SPACEPARITY: return Parity::kSpace;
    default: return Parity::kNone;
  }
}

BYTE StopBitsByte(StopBits stop_bits) {
  switch (stop_bits) {
    case StopBits::kOnePointFive: return ONE5STOPBITS;
    case StopBits::kTwo: return TWOSTOPBITS;
    case StopBits::kOne: break;
  }
  return ONESTOPBIT;
}

StopBits StopBitsOf(BYTE stop_bits) {
  switch (stop_bits) {
    case ONE5STOPBITS: return StopBits::kOnePointFive;
    case TWOSTOPBITS: return StopBits::kTwo;
    default: return StopBits::kOne;
  }
}

// Owns the handle from construction to destruction. Copying is deleted because two owners would
// close the same handle twice. The constructor does not check the handle, so Open rejects
// INVALID_HANDLE_VALUE first.
class Win32Port final : public SerialPort {
 public:
  explicit Win32Port(HANDLE handle) : handle_(handle) {}
  ~Win32Port() override { CloseHandle(handle_); }
  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  ResultCode GetSettings(LineSettings* settings) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // On failure the function returns before writing to settings, so the caller's values stay as
    // they were.
    if (!GetCommState(handle_, &dcb)) return LastOsError();
    settings->baud = dcb.BaudRate;
    settings->data_bits = dcb.ByteSize;
    settings->parity = ParityOf(dcb.Parity);
    settings->stop_bits = StopBitsOf(dcb.StopBits);
    settings->parity_check = dcb.fParity != 0;
    // Hardware flow control is judged by the CTS side alone. After SetSettings with rts_cts true
    // and rts_on false, fRtsControl is RTS_CONTROL_HANDSHAKE, so rts_on reads back as true.
    settings->rts_cts = dcb.fOutxCtsFlow != 0;
    settings->xon_xoff = dcb.fOutX != 0;
    settings->dtr_on = dcb.fDtrControl != DTR_CONTROL_DISABLE;
    settings->rts_on = dcb.fRtsControl != RTS_CONTROL_DISABLE;
    return kSuccess;
  }

  // The fields the services choose change; every other field keeps what the port had.
  ResultCode SetSettings(const LineSettings& settings) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // The current state is loaded first because SetCommState applies the whole DCB; fields left at
    // zero would overwrite the port's own.
    if (!GetCommState(handle_, &dcb)) return LastOsError();
    dcb.BaudRate = settings.baud;
    dcb.ByteSize = settings.data_bits;
    dcb.Parity = ParityByte(settings.parity);
    dcb.StopBits = StopBitsByte(settings.stop_bits);
    // Windows supports binary mode only, so this must be TRUE whatever the port had.
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity_check ? TRUE : FALSE;
    dcb.fOutxCtsFlow = settings.rts_cts ? TRUE : FALSE;
    // rts_cts wins over rts_on: under handshake the driver moves the RTS line itself, and a fixed
    // level would conflict with that.
    dcb.fRtsControl = settings.rts_cts  ? RTS_CONTROL_HANDSHAKE
                      : settings.rts_on ? RTS_CONTROL_ENABLE
                                        : RTS_CONTROL_DISABLE;
    dcb.fDtrControl = settings.dtr_on ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fOutX = settings.xon_xoff ? TRUE : FALSE;
    dcb.fInX = settings.xon_xoff ? TRUE : FALSE;
    if (!SetCommState(handle_, &dcb)) return LastOsError();
    return kSuccess;
  }

  // For each direction the total limit is multiplier * bytes + constant: 10 and 10 with a 64-byte
  // request give 650 ms. When both are zero, that direction has no total limit.
  ResultCode SetTimeouts(const PortTimeouts& timeouts) override {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = timeouts.read_interval;
    t.ReadTotalTimeoutMultiplier = timeouts.read_total_multiplier;
    t.ReadTotalTimeoutConstant = timeouts.read_total_constant;
    t.WriteTotalTimeoutMultiplier = timeouts.write_total_multiplier;
    t.WriteTotalTimeoutConstant = timeouts.write_total_constant;
    if (!SetCommTimeouts(handle_, &t)) return LastOsError();
    return kSuccess;
  }

  ResultCode Read(void* buffer, std::size_t length, std::size_t* got) override {
    *got = 0;
    if (length == 0) return kSuccess;
    DWORD read = 0;
    // ReadFile also succeeds when a time-out ends it, so kSuccess with fewer bytes than asked, or
    // with zero, is a normal result.
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(length), &read, nullptr)) {
      return LastOsError();
    }
    *got = read;
    return kSuccess;
  }

  ResultCode Write(const void* data, std::size_t length, std::size_t* written) override {
    *written = 0;
    const auto* in = static_cast<const char*>(data);
    // WriteFile can succeed with part of the data when its time-out passes, so the loop sends the
    // rest: of 10 bytes with 6 taken, the next call starts at offset 6 with 4 left. Each call gets
    // its own time-out. On failure *written keeps the count so far, and an empty write succeeds
    // without a call.
    while (*written < length) {
      DWORD put = 0;
      if (!WriteFile(handle_, in + *written, static_cast<DWORD>(length - *written), &put,
                     nullptr)) {
        return LastOsError();
      }
      // The write time-out passed with bytes left over.
      if (put == 0) return OsError(ERROR_TIMEOUT);
      *written += put;
    }
    return kSuccess;
  }

 private:
  HANDLE handle_;
};

class Win32Ports final : public SerialPorts {
 public:
  ResultCode Open(std::string_view name, PortShare share,
                  std::unique_ptr<SerialPort>* port) override {
    // Share mode 0 makes other opens of the port fail while this handle is open.
    const DWORD share_mode = share == PortShare::kShared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    // A port is a device by nature: its name goes to the system as written.
    std::wstring device;
    if (ResultCode rc = WideFromUtf8(ResolvePortName(name), &device); rc != kSuccess) return rc;
    // A device needs OPEN_EXISTING. The flags are 0, without overlapped mode, which is why Read
    // and Write can pass a null OVERLAPPED and wait for the result.
    HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, share_mode, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastOsError();
    // From here the object owns the handle, so a failure in SetTimeouts closes it on return and
    // leaves *port untouched.
    auto opened = std::make_unique<Win32Port>(handle);
    // Until the caller sets its own, reads and writes block, as the interface promises.
    if (ResultCode rc = opened->SetTimeouts(PortTimeouts{}); rc != kSuccess) return rc;
    *port = std::move(opened);
    return kSuccess;
  }
  ResultCode ListPresent(std::vector<PresentPort>* ports) override {
    return ListPresentPorts(ports);
  }
};

}  // namespace

std::string ResolvePortName(std::string_view name) {
  std::optional<unsigned> number = ComPortNumber(name);
  if (!number) return std::string(name);
  // Number 12 gives \\.\COM12. The inner parentheses build a std::string first, since two plain
  // character arrays cannot be added.
  return kDevicePrefix + ("COM" + std::to_string(*number));
}

std::unique_ptr<SerialPorts> CreateSystemPorts() { return std::make_unique<Win32Ports>(); }
