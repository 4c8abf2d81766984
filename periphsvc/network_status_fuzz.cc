// libFuzzer target: the status exchange against a scripted network printer. The input says
// what the printer sends at once and what it sends late (after the next wait of the
// exchange has run out) at each point: when the connection opens, and after each request.
// Input: for each of those four points, a length byte and that many bytes sent at once,
// then a length byte and that many bytes sent late. Missing bytes are empty.
// Checked: only the three requests go out, in order; only a prefix of answers is believed,
// each with the fixed bits and each exactly the one byte that came back for its request;
// and a printer that answers every request with one good byte and chatters little (at
// most kMaxStrayBytes before a request) is believed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "periphsvc/status_exchange.h"

namespace {

constexpr int kPoints = 4;  // connection open, then after each of the three requests

struct Script {
  std::string at_once[kPoints];
  std::string late[kPoints];
};

Script ReadScript(const std::uint8_t* data, std::size_t size) {
  Script script;
  std::size_t at = 0;
  auto take = [&](std::string* chunk) {
    if (at >= size) return;
    const std::size_t declared = data[at++];
    const std::size_t length = std::min(declared, size - at);
    chunk->assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  };
  for (int point = 0; point < kPoints; ++point) {
    take(&script.at_once[point]);
    take(&script.late[point]);
  }
  return script;
}

class ScriptedLink final : public NetworkLink {
 public:
  ScriptedLink(const Script& script, std::string* sent) : script_(script), sent_(sent) {
    Arrive(script_.at_once[0]);
  }
  ResultCode Send(std::string_view bytes) override {
    *sent_ += bytes;
    late_released_ = false;
    if (++point_ < kPoints) Arrive(script_.at_once[point_]);
    return kSuccess;
  }
  ResultCode ReceiveByte(std::chrono::milliseconds wait, std::uint8_t* byte) override {
    if (!line_.empty()) {
      *byte = static_cast<std::uint8_t>(line_.front());
      line_.pop_front();
      return kSuccess;
    }
    // The late bytes of this point arrive just after a wait that found the line quiet.
    if (wait.count() > 0 && !late_released_ && point_ < kPoints) {
      late_released_ = true;
      Arrive(script_.late[point_]);
    }
    return OsError(110);  // timed out
  }

 private:
  void Arrive(const std::string& bytes) { line_.insert(line_.end(), bytes.begin(), bytes.end()); }

  const Script& script_;
  std::string* sent_;
  std::deque<char> line_;
  int point_ = 0;
  bool late_released_ = false;
};

class ScriptedConnector final : public NetworkConnector {
 public:
  ScriptedConnector(const Script& script, std::string* sent) : script_(script), sent_(sent) {}
  ResultCode Connect(const std::string&, std::uint16_t, std::chrono::milliseconds,
                     std::unique_ptr<NetworkLink>* link) override {
    *link = std::make_unique<ScriptedLink>(script_, sent_);
    return kSuccess;
  }

 private:
  const Script& script_;
  std::string* sent_;
};

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Script script = ReadScript(data, size);
  std::string sent;
  ScriptedConnector connector(script, &sent);
  const RealtimeAnswers answers = AskRealtimeStatus(connector, "printer", 9100, StatusTimings{});

  const std::optional<std::uint8_t> got[] = {answers.printer, answers.offline,
                                             answers.paper_sensor};
  bool all_good_so_far = true;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) Check(got[i - 1] || !got[i]);  // a prefix
    // What came back for request i + 1: the late bytes of the connection's opening arrive
    // after the wait that found the line quiet, so they land among the first answer.
    const std::string reply = (i == 0 ? script.late[0] : "") + script.at_once[i + 1];
    if (got[i]) {
      Check(IsStatusAnswer(*got[i]));
      Check(reply.size() == 1 && static_cast<std::uint8_t>(reply[0]) == *got[i]);
    }
    // What the printer sent of its own before the request, which the exchange discards.
    const std::size_t stray = i == 0 ? script.at_once[0].size() : script.late[i].size();
    all_good_so_far = all_good_so_far && stray <= kMaxStrayBytes && reply.size() == 1 &&
                      IsStatusAnswer(static_cast<std::uint8_t>(reply[0]));
    if (all_good_so_far) Check(got[i].has_value());
  }
  // Only the three requests, whole and in order.
  const std::string three = "\x10\x04\x01\x10\x04\x02\x10\x04\x04";
  Check(sent.size() % 3 == 0 && three.compare(0, sent.size(), sent) == 0);
  std::size_t believed = 0;
  for (const auto& answer : got) believed += answer ? 1 : 0;
  Check(sent.size() / 3 >= believed);
  return 0;
}
