// Windows receipt printers on a Standard TCP/IP port, under wine: the port's address comes
// from the port monitor's registry entry, which the test writes (wine's own queues all sit
// on "CUPS:<queue>" ports), and the status exchange there asks DLE EOT 1, 2 and 4 of a fake
// network printer as the Linux program does. Windows programs only.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/command_output.h"
#include "tests/cups_server.h"
#include "tests/fake_printer.h"
#include "tests/service_process.h"
#include "tests/test_paths.h"
#include "tests/windows_target.h"

namespace {

using namespace std::string_literals;

const std::string kPortsKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\"
    "Standard TCP/IP Port\\Ports\\";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct PortEntry {
  std::string name;
  std::string host_name, ip_address;  // "" leaves the value out
  int protocol = 1;                   // 1 RAW, 2 LPR
  int number = 9100;
};

// The ports' entries, written with one `reg import` and removed the same way when it goes,
// so no later case meets them.
class RegisteredPorts {
 public:
  explicit RegisteredPorts(std::vector<PortEntry> entries) : entries_(std::move(entries)) {
    std::string text = "REGEDIT4\r\n";
    for (const PortEntry& entry : entries_) {
      char numbers[80];
      std::snprintf(numbers, sizeof numbers,
                    "\"Protocol\"=dword:%08x\r\n\"PortNumber\"=dword:%08x\r\n", entry.protocol,
                    entry.number);
      text += "\r\n[" + kPortsKey + entry.name + "]\r\n" + numbers;
      if (!entry.host_name.empty()) text += "\"HostName\"=\"" + entry.host_name + "\"\r\n";
      if (!entry.ip_address.empty()) text += "\"IPAddress\"=\"" + entry.ip_address + "\"\r\n";
    }
    Import(text);
  }
  ~RegisteredPorts() {
    std::string text = "REGEDIT4\r\n";
    for (const PortEntry& entry : entries_) text += "\r\n[-" + kPortsKey + entry.name + "]\r\n";
    Import(text);
  }

 private:
  void Import(const std::string& text) {
    WriteFileOrDie(dir_.File("ports.reg"), text);
    const std::string command =
        Quoted(WineLoader()) + " reg import " + Quoted("Z:" + dir_.File("ports.reg"));
    const std::string output = CommandOutput(command + " 2>&1; echo \"exit $?\"");
    EXPECT_TRUE(output.ends_with("exit 0\n")) << command << ": " << output;
  }

  TempDir dir_;
  std::vector<PortEntry> entries_;
};

std::string Probe(const std::string& port, const std::string& action = "") {
  return CommandOutput(Quoted(WineLoader()) + " " + Quoted(WindowsProgramPath("tcpip_port_probe")) +
                       " " + Quoted(port) + (action.empty() ? "" : " " + action) + " 2>/dev/null");
}

TEST(TcpIpPortTest, RawPortsGiveTheirHostAndPortNumber) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "the Windows registry; run under wine";
  const RegisteredPorts ports({
      {"IP_192.168.1.50", "", "192.168.1.50", 1, 9100},
      {"kitchen", "kitchen.local", "192.168.1.51", 1, 9101},  // the name before the address
      {"IP_192.168.1.52", "", "192.168.1.52", 2, 515},        // LPR: not raw
      {"IP_192.168.1.53", "", "", 1, 9100},                   // no address
      {"IP_192.168.1.54", "", "192.168.1.54", 1, 0},          // no port number
  });
  const std::pair<std::string, std::string> cases[] = {
      {"IP_192.168.1.50", "192.168.1.50 9100\r\n"},
      {"kitchen", "kitchen.local 9101\r\n"},
      {"IP_192.168.1.52", "none\r\n"},
      {"IP_192.168.1.53", "none\r\n"},
      {"IP_192.168.1.54", "none\r\n"},
      {"IP_192.168.1.99", "none\r\n"},  // no entry
      {"USB001", "none\r\n"},
      {"CUPS:Kitchen", "none\r\n"},
  };
  for (const auto& [port, expected] : cases) EXPECT_EQ(Probe(port), expected) << port;
}

TEST(TcpIpPortTest, StatusIsAskedAtTheRegisteredAddress) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "the Windows registry; run under wine";
  FakePrinter printer;
  const std::string port = "IP_127.0.0.1_status";
  const RegisteredPorts ports({{port, "", "127.0.0.1", 1, printer.port()}});
  const std::string address = "127.0.0.1 " + std::to_string(printer.port()) + "\r\n";

  // Drawer signal high, cover open, paper near its end: each answer carries the fixed bits.
  printer.SetCondition({.drawer_signal_high = true, .cover_open = true, .paper_near_end = true});
  EXPECT_EQ(Probe(port, "status"), address + "answers 16 16 1E\r\n");
  printer.SetStatusReply(FakePrinter::StatusReply::kSilent);
  EXPECT_EQ(Probe(port, "status"), address + "answers - - -\r\n");
  EXPECT_EQ(printer.WaitStatusConnections(2),
            (std::vector<std::string>{"\x10\x04\x01\x10\x04\x02\x10\x04\x04"s, "\x10\x04\x01"s}));
  EXPECT_TRUE(printer.TakeJobs().empty());
}

// periphsvc.exe itself: a queue whose port has a raw Standard TCP/IP entry (here the port
// wine gives the queue, "CUPS:<queue>") reports the drawer and paper the printer answers.
TEST(TcpIpPortTest, ServiceAsksThePrinterOnItsRegisteredPort) {
  if (!TestingWindowsPrograms()) GTEST_SKIP() << "the Windows registry; run under wine";
  PrivateCupsServer cups;
  ASSERT_TRUE(cups.ok());
  FakePrinter printer;
  QueueOptions options;
  options.device_uri = printer.uri();
  options.make_model = "EPSON TM-T20 Receipt";
  ASSERT_TRUE(cups.AddQueue("NetKitchen", options));
  const RegisteredPorts ports({{"CUPS:NetKitchen", "localhost", "", 1, printer.port()}});
  printer.SetCondition({.drawer_signal_high = true, .paper_end = true});

  TempDir work;
  auto service = ServiceProcess::Start(WindowsProgramPath("periphsvc"), work.path());
  ASSERT_NE(service, nullptr);
  auto ask = [&](const std::string& action) {
    service->Write("{\"action\":\"" + action + "\",\"devices\":\"NetKitchen\",\"mid\":\"m\"}\r\n");
    return service->ReadLine(std::chrono::seconds(60));
  };
  EXPECT_EQ(ask("drawerState"), "{\"status\":\"success\",\"state\":\"open\",\"mid\":\"m\"}\r\n");
  EXPECT_EQ(ask("printerState"),
            "{\"status\":\"success\",\"state\":\"paper_out\",\"mid\":\"m\"}\r\n");
  EXPECT_EQ(printer.WaitStatusConnections(2),
            (std::vector<std::string>(2, "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s)));
  EXPECT_TRUE(printer.TakeJobs().empty());
  service->CloseInput();
  EXPECT_EQ(service->WaitExit(), 0);
}

}  // namespace
