/*
 * Walks a request object in one forward pass, with a small state number and a quote flag in place
 * of a parse tree. ScanObject runs a Scan whose fixed buffers gather the key and value bytes; a
 * finished pair goes to the handler at once, ahead of the brace that may have ended it.
 * ScanResult::next can serve as the start for FindNextObject. BraceBalance judges completeness
 * separately, over text in pieces, and keeps its quote and brace state between calls.
 */
#include "foundation/request_scanner.h"

#include <cstring>

namespace {

// Scanner states; states above kInValue follow an empty quoted value and ignore
// characters until a comma (outside arrays), "{", "}" or "]".
constexpr int kBetweenPairs = 0;
constexpr int kInKey = 1;
constexpr int kAfterKey = 2;
constexpr int kBeforeValue = 3;
constexpr int kInValue = 4;

class Scan {
 public:
  Scan(char* chunk, const ScannerVariant& variant, PairHandler& handler)
      : chunk_(chunk), variant_(variant), handler_(handler) {}

  ScanResult Run(std::size_t start) {
    ScanResult result;
    pos_ = start;
    if (chunk_[pos_] == '\0') {
      result.empty = true;
      result.next = pos_;
      return result;
    }
    while (!done_) {
      Step();
      ++pos_;
      // Reaching the NUL completes no pair: in `{"a":5` the 5 is not handed over, and depth stays
      // 1.
      if (chunk_[pos_] == '\0') break;
    }
    result.next = pos_;
    result.depth = depth_;
    result.overflow = overflow_;
    return result;
  }

 private:
  void Step() {
    char c = chunk_[pos_];
    if (in_quotes_ && (state_ == kInKey || state_ == kInValue) && c != '"') {
      StoreLiteral(c);
      return;
    }
    // An empty buffer completes nothing, so "k":"" hands over no pair; its closing quote moves the
    // state on to 5 instead.
    if (state_ == kInValue && wp_ > 0 &&
        (c == '"' || (!in_quotes_ && (c == '}' || c == ']' || c == ',')))) {
      CompletePair();
      // Passed on as a quote, this byte would raise the state again and open a key or the next
      // array element; as a blank it is ignored.
      if (c == '"') {
        chunk_[pos_] = ' ';
        c = ' ';
      }
    }
    ClassifyOutsideQuotes(c);
  }

  void CompletePair() {
    value_[wp_] = '\0';
    std::size_t length = wp_;
    wp_ = 0;
    if (!overflow_) {
      handler_.OnPair(std::string_view(key_, key_len_), std::string_view(value_, length));
    }
    // The key stays in place for the next element: "a":["x","y"] gives (a, x) and then (a, y).
    if (in_array_) {
      state_ = kBeforeValue;
      value_[0] = '\0';
    } else {
      state_ = kBetweenPairs;
    }
  }

  void ClassifyOutsideQuotes(char c) {
    switch (c) {
      case '"': OnQuote(); return;
      case ':':
        if (state_ == kAfterKey) {
          OnQuote();
        } else {
          StoreOrdinary(c);
        }
        return;
      case ',':
        if (!in_array_) state_ = kBetweenPairs;
        wp_ = 0;
        return;
      case '[': in_array_ = true; return;
      case ']':
        in_array_ = false;
        state_ = kBetweenPairs;
        return;
      case '{':
        ++depth_;
        in_array_ = false;
        state_ = kBetweenPairs;
        handler_.OnBrace('{', depth_);
        return;
      case '}':
        --depth_;
        state_ = kBetweenPairs;
        // Ends the scan even when more text follows, so a second object in the chunk needs a scan
        // of its own.
        if (depth_ == 0) done_ = true;
        handler_.OnBrace('}', depth_);
        return;
      default: StoreOrdinary(c);
    }
  }

  // Also called for the colon after a key, so "a":"b" climbs from 0 to 1 in the key, 2 after it, 3
  // at the colon and 4 in the value; CompletePair then returns to 0. The numeric order of the
  // states therefore matters.
  void OnQuote() {
    ++state_;
    in_quotes_ = state_ == kInKey || state_ == kInValue;
    if (state_ == kInKey) {
      key_[0] = '\0';
      key_len_ = 0;
      value_[0] = '\0';
      wp_ = 0;
    } else if (state_ == kAfterKey && wp_ > 0) {
      key_[wp_] = '\0';
      key_len_ = wp_;
      wp_ = 0;
    }
  }

  // A byte outside quotes that is none of the structural characters.
  void StoreOrdinary(char c) {
    if (state_ == kInKey) {
      AppendKey(c);
    } else if (state_ == kBeforeValue) {
      if (c == ' ') return;
      state_ = kInValue;
      StoreValueByte(c);
    } else if (state_ == kInValue) {
      StoreValueByte(c);
    }
  }

  // A byte inside quotes (state 1 or 4), never a double quote.
  void StoreLiteral(char c) {
    if (state_ == kInKey) {
      AppendKey(c);
    } else {
      StoreValueByte(c);
    }
  }

  // Applies the backslash rule; a backslash that ends the chunk never reads past the NUL.
  void StoreValueByte(char c) {
    if (c != '\\') {
      AppendValue(c);
      return;
    }
    // Moving pos_ over the escaped byte hides it from Step, so an escaped quote cannot end the
    // value. Before the NUL pos_ stays put, and Run still finds the end.
    char next = chunk_[pos_ + 1];
    switch (CurrentRule()) {
      case BackslashRule::kOrdinary: AppendValue(c); return;
      case BackslashRule::kNextLiteral:
        if (next != '\0') {
          ++pos_;
          AppendValue(next);
        }
        return;
      case BackslashRule::kKeepBoth:
        AppendValue(c);
        if (next != '\0') {
          ++pos_;
          AppendValue(next);
        }
        return;
      case BackslashRule::kQuoteOnly:
        if (next == '"') {
          ++pos_;
          AppendValue(next);
        } else {
          AppendValue(c);
        }
        return;
    }
  }

  BackslashRule CurrentRule() const {
    // Asked at each backslash, so a handler can change the rule between two pairs of the same
    // object.
    if (auto rule = handler_.BackslashOverride()) return *rule;
    return variant_.backslash;
  }

  void Overflow() {
    if (!overflow_) handler_.OnOverflow();
    overflow_ = true;
  }

  void AppendKey(char c) {
    // The byte is dropped but scanning goes on, which keeps the brace depth and the end of the
    // object right.
    if (wp_ >= kKeyCapacity) {
      Overflow();
      return;
    }
    key_[wp_++] = c;
  }

  void AppendValue(char c) {
    if (wp_ >= variant_.value_capacity) {
      Overflow();
      return;
    }
    value_[wp_++] = c;
  }

  char* const chunk_;
  const ScannerVariant& variant_;
  PairHandler& handler_;
  std::size_t pos_ = 0;
  int state_ = kBetweenPairs;
  bool in_quotes_ = false;
  bool in_array_ = false;
  bool done_ = false;
  bool overflow_ = false;
  // A chunk is one read buffer (10 MiB at the largest), so an int cannot wrap here; a
  // narrower count would, and an object left open would then look closed.
  int depth_ = 0;
  // Write position shared by key_ and value_; it must be back at 0 before the other buffer is
  // filled.
  std::size_t wp_ = 0;
  char key_[kKeyCapacity + 1] = {};
  std::size_t key_len_ = 0;
  char value_[kLongValueCapacity + 1] = {};
};

}  // namespace

ScanResult ScanObject(char* chunk, std::size_t start, const ScannerVariant& variant,
                      PairHandler& handler) {
  ScannerVariant bounded = variant;
  // value_ has room for this many bytes and the NUL; a larger capacity would let AppendValue write
  // past it.
  if (bounded.value_capacity > kLongValueCapacity) bounded.value_capacity = kLongValueCapacity;
  Scan scan(chunk, bounded, handler);
  return scan.Run(start);
}

std::size_t FindNextObject(const char* chunk, std::size_t from) {
  // Quotes are not considered here, so `from` should lie between objects, not inside a text.
  const char* brace = std::strchr(chunk + from, '{');
  return brace ? static_cast<std::size_t>(brace - chunk) : std::string_view::npos;
}

void BraceBalance::Feed(std::string_view text) {
  for (char c : text) {
    if (!in_quotes_) {
      if (c == '"') {
        in_quotes_ = true;
      } else if (c == '{') {
        ++depth_;
      } else if (c == '}') {
        --depth_;
      }
      continue;
    }
    if (pending_backslash_) {
      pending_backslash_ = false;
      // Under kQuoteOnly a second backslash is not escaped and falls through to become pending
      // itself, so in \\" the quote still counts as escaped, as it does in StoreValueByte.
      bool escaped = rule_ == BackslashRule::kNextLiteral || rule_ == BackslashRule::kKeepBoth ||
                     (rule_ == BackslashRule::kQuoteOnly && c == '"');
      if (escaped) continue;
    }
    if (c == '"') {
      in_quotes_ = false;
    } else if (c == '\\' && rule_ != BackslashRule::kOrdinary) {
      pending_backslash_ = true;
    }
  }
}

bool ObjectUnfinished(std::string_view text, BackslashRule rule) {
  if (text.empty()) return false;
  char last = text.back();
  // A line end settles it whatever the braces say: `{"a":1` is unfinished, but the same text with
  // a line feed after it is not.
  if (last == '\n' || last == '\r') return false;
  BraceBalance balance(rule);
  balance.Feed(text);
  return balance.Open();
}
