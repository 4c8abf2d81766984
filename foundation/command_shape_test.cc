// The shared command shape: table checks at compile time, and one request object carried
// through the pair handler, the action's two moments and a key the table lacks.
#include "foundation/command_shape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct State {
  std::string log;
};
struct Request;
using KeyEntry = command_shape::KeyEntry<State, Request>;
using ActionEntry = command_shape::ActionEntry<State, Request>;
struct Request {
  const ActionEntry* action = nullptr;
  std::string mid;
};

void SetAction(State& state, Request& request, std::string_view value);
void SetMid(State&, Request& request, std::string_view value) { request.mid = value; }

constexpr KeyEntry kKeys[] = {{"action", &SetAction}, {"mid", &SetMid}};
constexpr ActionEntry kActions[] = {
    {"open", [](State& state, Request&) { state.log += "named;"; },
     [](State& state, Request& request) { state.log += "end " + request.mid + ";"; }},
    {"close", nullptr, nullptr},
};

void SetAction(State& state, Request& request, std::string_view value) {
  if (!command_shape::NameAction(kActions, state, request, value)) state.log += "unknown;";
}

// A row left out of a hand-sized table, a repeated name and a key without a handler are
// all refused before the program is built.
constexpr KeyEntry kEmptyRow[] = {{"mid", &SetMid}, {}};
constexpr KeyEntry kRepeated[] = {{"mid", &SetMid}, {"mid", &SetMid}};
constexpr KeyEntry kNoHandler[] = {{"mid", nullptr}};
constexpr ActionEntry kUnnamedAction[] = {{"", nullptr, nullptr}};
static_assert(command_shape::WellFormed(kKeys));
static_assert(command_shape::WellFormed(kActions));
static_assert(!command_shape::WellFormed(kEmptyRow));
static_assert(!command_shape::WellFormed(kRepeated));
static_assert(!command_shape::WellFormed(kNoHandler));
static_assert(!command_shape::WellFormed(kUnnamedAction));

TEST(CommandShapeTest, PairsReachTheirHandlersAndTheActionRunsAtItsTwoMoments) {
  struct Case {
    std::string object;
    std::string log;  // after the scan and RunAtEnd
    std::string action;
  };
  const Case cases[] = {
      {R"({"mid":"1","action":"open","extra":"x","mid":"2"})", "named;end 2;", "open"},
      {R"({"action":"close","mid":"3"})", "", "close"},
      {R"({"action":"shut","mid":"4"})", "unknown;", ""},
      {R"({"action":"open","action":"shut"})", "named;unknown;end ;", "open"},
  };
  for (const Case& c : cases) {
    State state;
    Request request;
    command_shape::TablePairs<State, Request> pairs(kKeys, state, request);
    std::string chunk = c.object;
    (void)ScanObject(chunk.data(), 0, ScannerVariant{}, pairs);
    command_shape::RunAtEnd(state, request);
    EXPECT_EQ(state.log, c.log) << c.object;
    EXPECT_EQ(request.action != nullptr ? request.action->name : "", c.action) << c.object;
  }
}

}  // namespace
