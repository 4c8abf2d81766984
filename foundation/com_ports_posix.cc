#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "foundation/com_ports.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kComPrefix = "COM";
constexpr const char* kGenericDescription = "Communications Port";
// How far up from a tty's device node the description is looked for: a USB serial
// port sits below its interface, which sits below the USB device.
constexpr int kDescriptionLevels = 4;

std::string PortsFolder() {
  const char* folder = getenv(kPortsDirVariable);
  return folder ? folder : "";
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// The USB interface or product string of the tty behind `device`, where sysfs has one;
// else the generic name Windows gives a standard port.
std::string Description(const std::string& device) {
  std::error_code ec;
  fs::path node =
      fs::canonical(fs::path("/sys/class/tty") / fs::path(device).filename() / "device", ec);
  for (int level = 0; !ec && level < kDescriptionLevels && node.has_relative_path(); ++level) {
    for (const char* name : {"interface", "product"}) {
      std::string text = FirstLine(node / name);
      if (!text.empty()) return text;
    }
    node = node.parent_path();
  }
  return kGenericDescription;
}

PresentPort MakePort(std::string name, const std::string& device) {
  PresentPort port;
  port.friendly_name = Description(device) + " (" + name + ")";
  port.name = std::move(name);
  port.device = device;
  return port;
}

// ttyS ports exist for every UART slot the kernel reserves; sysfs "type" is 0
// (PORT_UNKNOWN) for a slot without hardware.
bool IsRealUart(const std::string& tty) {
  std::string type = FirstLine(fs::path("/sys/class/tty") / tty / "type");
  return !type.empty() && type != "0";
}

void ListPortsFolder(const std::string& folder,
                     std::vector<std::pair<unsigned, PresentPort>>* found) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    std::optional<unsigned> number = ComPortNumber(name);
    if (!number || name.compare(0, kComPrefix.size(), kComPrefix) != 0) continue;
    std::error_code target_ec;
    fs::path target = fs::canonical(entry.path(), target_ec);
    if (target_ec) continue;  // a mapping whose device is gone is not present
    found->emplace_back(*number, MakePort(name, target.string()));
  }
}

// Without a ports folder: /dev/ttyS<k> backed by a UART is COM<k+1>, as the fallback of
// ResolvePortName has it. USB serial devices (ttyUSB*, ttyACM*) have no COM number of
// their own; they are listed under their device path, which Open takes as it is, and a
// ports folder gives them a COM name.
void ListDevices(std::vector<std::pair<unsigned, PresentPort>>* found) {
  constexpr unsigned kAfterComPorts = kMaxComNumber + 1;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev", ec)) {
    std::string tty = entry.path().filename().string();
    std::string device = entry.path().string();
    if (tty.starts_with("ttyS") && tty.size() > 4 &&
        std::all_of(tty.begin() + 4, tty.end(), ::isdigit)) {
      if (!IsRealUart(tty)) continue;
      unsigned number = static_cast<unsigned>(std::stoul(tty.substr(4))) + 1;
      found->emplace_back(number, MakePort("COM" + std::to_string(number), device));
    } else if (tty.starts_with("ttyUSB") || tty.starts_with("ttyACM")) {
      found->emplace_back(kAfterComPorts, MakePort(device, device));
    }
  }
}

}  // namespace

std::string ResolvePortName(std::string_view name) {
  std::optional<unsigned> number = ComPortNumber(name);
  if (!number) return std::string(name);
  const std::string folder = PortsFolder();
  if (!folder.empty()) {
    std::string entry = folder + "/COM" + std::to_string(*number);
    if (EntryExists(entry)) return entry;
  }
  return "/dev/ttyS" + std::to_string(*number - 1);
}

ResultCode ListPresentPorts(std::vector<PresentPort>* ports) {
  std::vector<std::pair<unsigned, PresentPort>> found;
  const std::string folder = PortsFolder();
  if (!folder.empty()) {
    ListPortsFolder(folder, &found);
  } else {
    ListDevices(&found);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;
  });
  ports->clear();
  for (auto& [number, port] : found) ports->push_back(std::move(port));
  return kSuccess;
}
