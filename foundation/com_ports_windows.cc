// The present ports of the Ports device class, from the Setup API, with the friendly
// names the system gives them ("USB Serial Port (COM7)").
#include <windows.h>
// setupapi.h needs windows.h first.
#include <setupapi.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "foundation/com_ports.h"
#include "foundation/wide_text.h"

namespace {

// The Ports device class.
constexpr GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// Counted in wchar_t elements, not bytes; the Setup API call below takes bytes.
constexpr DWORD kFriendlyNameSize = 1024;

// Owns the device information set and frees it on every return path. Copying is deleted because
// two owners would destroy the same set twice. A failed lookup is marked by INVALID_HANDLE_VALUE,
// not null, so that is what the destructor tests.
class DeviceList {
 public:
  explicit DeviceList(HDEVINFO list) : list_(list) {}
  ~DeviceList() {
    if (list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(list_);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  HDEVINFO get() const { return list_; }

 private:
  HDEVINFO list_;
};

std::string FriendlyName(HDEVINFO list, SP_DEVINFO_DATA* device) {
  wchar_t buffer[kFriendlyNameSize] = {};
  // The size passed is one element short of the buffer, so the last element keeps its initial zero
  // and the text ends even if the stored value has no terminator.
  if (!SetupDiGetDeviceRegistryPropertyW(list, device, SPDRP_FRIENDLYNAME, nullptr,
                                         reinterpret_cast<BYTE*>(buffer),
                                         sizeof buffer - sizeof buffer[0], nullptr)) {
    // An empty name has no "(COM" in it, so PortOf rejects it and the device is skipped instead of
    // failing the whole listing.
    return "";
  }
  return Utf8FromWide(buffer);
}

// The "COMn" inside "(COMn)" of a friendly name, or nothing.
std::optional<std::pair<unsigned, std::string>> PortOf(std::string_view friendly) {
  const std::size_t open = friendly.find("(COM");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = friendly.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  // For "USB Serial Port (COM7)", open is 16 and close is 21, so 4 characters are taken from
  // position 17: "COM7".
  std::string name(friendly.substr(open + 1, close - open - 1));
  std::optional<unsigned> number = ComPortNumber(name);
  if (!number) return std::nullopt;
  return std::make_pair(*number, std::move(name));
}

}  // namespace

ResultCode ListPresentPorts(std::vector<PresentPort>* ports) {
  // Cleared before the query, so a failed call leaves the caller an empty list, not an old one.
  ports->clear();
  DeviceList list(SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT));
  if (list.get() == INVALID_HANDLE_VALUE) return LastOsError();
  std::vector<std::pair<unsigned, PresentPort>> found;
  SP_DEVINFO_DATA device{};
  // The Setup API checks this size, so it must be set before the first enumeration call.
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(list.get(), index, &device); ++index) {
    PresentPort port;
    port.friendly_name = FriendlyName(list.get(), &device);
    auto named = PortOf(port.friendly_name);
    // The Ports class also holds printer ports such as "(LPT1)", which are dropped here.
    if (!named) continue;
    port.name = named->second;
    port.device = ResolvePortName(port.name);
    found.emplace_back(named->first, std::move(port));
  }
  // Devices that share a number keep their enumeration order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [number, port] : found) ports->push_back(std::move(port));
  return kSuccess;
}
