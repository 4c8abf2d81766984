// The one shape of every service's command side. Each service fills it in, inside its own
// namespace, in this order:
//
//   struct ServiceState { ... };   // what requests leave behind, and the devices they use
//   struct Request { const ActionEntry* action = nullptr; ... };  // one object's fields
//   using KeyEntry = command_shape::KeyEntry<ServiceState, Request>;
//   using ActionEntry = command_shape::ActionEntry<ServiceState, Request[, Extra]>;
//   constexpr KeyEntry kKeys[] = {{"action", &SetAction}, {"mid", &SetMid}, ...};
//   constexpr ActionEntry kActions[] = {{"name", on_name, at_end}, ...};
//   class CommandDispatcher { LoopAction Dispatch(char* chunk, std::size_t length); };
//
// The tables are sized by their rows, and static_assert(command_shape::WellFormed(kKeys))
// refuses an unnamed, unhandled or repeated row at compile time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "foundation/name_table.h"
#include "foundation/request_scanner.h"

namespace command_shape {

/// Applies one pair's value the moment the pair completes.
template <typename State, typename Request>
using KeyHandler = void (*)(State& state, Request& request, std::string_view value);

template <typename State, typename Request>
struct KeyEntry {
  std::string_view name;
  KeyHandler<State, Request> apply;
};

/// An action's work; its outcome goes into the request.
template <typename State, typename Request>
using ActionHandler = void (*)(State& state, Request& request);

/// What an action entry carries when the service adds nothing.
struct NoExtra {};

template <typename State, typename Request, typename Extra = NoExtra>
struct ActionEntry {
  std::string_view name;
  ActionHandler<State, Request> on_name;  // when the "action" pair names it; may be null
  ActionHandler<State, Request> at_end;   // at the end of a well-formed object; may be null
  Extra extra{};                          // what the service adds to an action
};

/// True when every row has a name no other row has, and every key row a handler.
template <typename Entry, std::size_t N>
consteval bool WellFormed(const Entry (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].name.empty()) return false;
    if constexpr (requires { rows[i].apply; }) {
      if (rows[i].apply == nullptr) return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (rows[j].name == rows[i].name) return false;
    }
  }
  return true;
}

/// Makes the action `name` names the request's and runs its `on_name`; false (nothing
/// changed) when `actions` has no such row.
template <typename Entry, std::size_t N, typename State, typename Request>
bool NameAction(const Entry (&actions)[N], State& state, Request& request, std::string_view name) {
  const Entry* entry = FindByName(actions, name);
  if (entry == nullptr) return false;
  request.action = entry;
  if (entry->on_name != nullptr) entry->on_name(state, request);
  return true;
}

/// Runs the `at_end` of the request's action, when it has one.
template <typename State, typename Request>
void RunAtEnd(State& state, Request& request) {
  if (request.action != nullptr && request.action->at_end != nullptr) {
    request.action->at_end(state, request);
  }
}

/// The scanner's PairHandler: each pair goes to the handler its key names in the key
/// table; keys the table lacks are ignored. A service that acts on braces, overflow or
/// backslashes derives from it and overrides those.
template <typename State, typename Request>
class TablePairs : public PairHandler {
 public:
  using Entry = KeyEntry<State, Request>;

  TablePairs(std::span<const Entry> keys, State& state, Request& request)
      : keys_(keys), state_(state), request_(request) {}

  void OnPair(std::string_view key, std::string_view value) override {
    if (const Entry* entry = FindByName(keys_, key)) entry->apply(state_, request_, value);
  }

 protected:
  State& state() const { return state_; }
  Request& request() const { return request_; }

 private:
  std::span<const Entry> keys_;
  State& state_;
  Request& request_;
};

}  // namespace command_shape
