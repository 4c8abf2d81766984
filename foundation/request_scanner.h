// The flat scanner of request objects shared by all services. It walks one object
// character by character and hands every completed key/value pair, as two plain texts,
// to the service's PairHandler. It is not a JSON parser: no value types, no tree; nested
// objects are flattened and an array hands over one pair per element.
//
// Threading: a scan keeps no shared state; run it on the thread that reads the chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// How a backslash inside a value is taken (the services differ).
enum class BackslashRule : std::uint8_t {
  kOrdinary,     // no escapes; a double quote always ends a quoted value (dbfeeder)
  kNextLiteral,  // backslash dropped, next character taken literally (labelsvc, periphsvc)
  kKeepBoth,     // backslash stored, and the next character stored literally (labelsvc
                 // after a "print" pair with a non-zero count)
  kQuoteOnly,    // only \" is an escape (quote stored, backslash dropped); any other
                 // backslash is ordinary (pinpadsvc, fetchsvc)
};

inline constexpr std::size_t kKeyCapacity = 63;          // characters a key may hold
inline constexpr std::size_t kShortValueCapacity = 255;  // dbfeeder, labelsvc, periphsvc
inline constexpr std::size_t kLongValueCapacity = 1023;  // pinpadsvc, fetchsvc

struct ScannerVariant {
  std::size_t value_capacity = kShortValueCapacity;
  BackslashRule backslash = BackslashRule::kOrdinary;
};

/// The service's handler of completed pairs. Called on the scanning thread, in request
/// order, before the scanner reads the next character. Both texts are NUL-terminated
/// (data()[size()] == '\0') and valid only during the call.
class PairHandler {
 public:
  virtual ~PairHandler() = default;
  virtual void OnPair(std::string_view key, std::string_view value) = 0;
  /// Every "{" or "}" outside quotes, with the depth after it (periphsvc acts on them).
  virtual void OnBrace(char /*brace*/, int /*depth*/) {}
  /// Called once, when a key or value first outgrows its buffer; from then on no pair is
  /// handed over, but braces still are (periphsvc stops its element work here).
  virtual void OnOverflow() {}
  /// Overrides the variant's backslash rule from now on (labelsvc after "print").
  virtual std::optional<BackslashRule> BackslashOverride() const { return std::nullopt; }
};

struct ScanResult {
  std::size_t next = 0;   // one past the character where scanning stopped
  int depth = 0;          // "{" minus "}" outside quotes; non-zero = unbalanced
  bool empty = false;     // the chunk held NUL at the start index: no pair handed over
  bool overflow = false;  // a key or value outgrew its buffer: the request is bad JSON;
                          // no pair was handed over from that point on
};

/// Scans one object of `chunk` (NUL-terminated, writable: closing quotes of values are
/// overwritten with blanks) from `start`. Never reads past the terminating NUL.
ScanResult ScanObject(char* chunk, std::size_t start, const ScannerVariant& variant,
                      PairHandler& handler);

/// Index of the next "{" at or after `from`, or npos when the NUL comes first.
[[nodiscard]] std::size_t FindNextObject(const char* chunk, std::size_t from);

/// Tracks braces outside quotes over text that arrives in pieces, so joining reads costs
/// one pass over the bytes however many reads a request takes.
class BraceBalance {
 public:
  explicit BraceBalance(BackslashRule rule) : rule_(rule) {}
  void Feed(std::string_view text);
  /// True when the text fed so far leaves an object (or a quoted text) open.
  [[nodiscard]] bool Open() const { return depth_ > 0 || in_quotes_; }

 private:
  BackslashRule rule_;
  long depth_ = 0;
  bool in_quotes_ = false;
  bool pending_backslash_ = false;  // a backslash inside quotes, its next byte not yet seen
};

/// True when `text` leaves an object unfinished: braces outside quotes are unbalanced (or a
/// quoted text is open) and the text does not end with CR or LF. Such a read is joined with
/// the following reads.
[[nodiscard]] bool ObjectUnfinished(std::string_view text, BackslashRule rule);
