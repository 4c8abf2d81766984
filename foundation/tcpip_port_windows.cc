/*
 * Finds a printer port's registry entry by name and turns it into a host and port number.
 * RawTcpIpPortAddress first refuses names that cannot be a single key, then opens the key through
 * RegistryKey, which closes it on every return. Protocol and number are checked before the host is
 * read, and each failure gives the same empty result.
 */
#include <windows.h>

#include "foundation/tcpip_port.h"
#include "foundation/wide_text.h"

namespace {

// Ends in a backslash because the port name is appended directly.
constexpr wchar_t kPortsKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
constexpr DWORD kRawProtocol = 1;  // 2 is LPR

// Owns an open registry key.
class RegistryKey {
 public:
  explicit RegistryKey(const std::wstring& path) {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  bool ok() const { return key_ != nullptr; }

  bool Number(const wchar_t* name, DWORD* value) const {
    DWORD size = sizeof *value;
    return RegGetValueW(key_, nullptr, name, RRF_RT_REG_DWORD, nullptr, value, &size) ==
           ERROR_SUCCESS;
  }
  // The text, "" when absent or not text.
  std::string Text(const wchar_t* name) const {
    // Room for 255 characters and the terminator; a longer value fails the call and reads as "".
    wchar_t value[256];
    DWORD size = sizeof value;
    if (RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
      return "";
    }
    return Utf8FromWide(value);
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<TcpIpAddress> RawTcpIpPortAddress(const std::string& port_name) {
  // A backslash would reach into another key.
  if (port_name.empty() || port_name.find('\\') != std::string::npos) return std::nullopt;
  std::wstring wide_name;
  if (WideFromUtf8(port_name, &wide_name) != kSuccess) return std::nullopt;
  const RegistryKey key(kPortsKey + wide_name);
  DWORD protocol = 0, number = 0;
  // ok() comes first so that no value is read through a null key. The upper limit makes the cast
  // to 16 bits below exact.
  if (!key.ok() || !key.Number(L"Protocol", &protocol) || protocol != kRawProtocol ||
      !key.Number(L"PortNumber", &number) || number == 0 || number > 0xFFFF) {
    return std::nullopt;
  }
  TcpIpAddress address{key.Text(L"HostName"), static_cast<std::uint16_t>(number)};
  if (address.host.empty()) address.host = key.Text(L"IPAddress");
  if (address.host.empty()) return std::nullopt;
  return address;
}
