/*
 * Checks the in-place request scanner against the expected pairs, depth and end offset of each
 * text, under five service settings. Most tests go through ScanText, which scans a private copy
 * and returns what a Recorder collected along with the changed text. Others call ScanObject
 * directly, with a handler of their own or a heap buffer of exact size. The last tests cover the
 * helpers around the scanner: whether an object is unfinished, the brace balance over split input,
 * and the search for the next object.
 */
#include "foundation/request_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Ties scanner settings to a name that appears in failure messages, since loops run the same text
// through several settings.
struct Variant {
  const char* service;
  ScannerVariant scanner;
};

const Variant kTableSync{"dbfeeder", {kShortValueCapacity, BackslashRule::kOrdinary}};
// The label and peripheral settings are equal, as are the pin pad and transfer ones, so kAll
// covers three distinct combinations. kKeepBoth is not among them; it is reached through
// PrintSwitch's override.
const Variant kLabel{"labelsvc", {kShortValueCapacity, BackslashRule::kNextLiteral}};
const Variant kPeripheral{"periphsvc", {kShortValueCapacity, BackslashRule::kNextLiteral}};
const Variant kPinPad{"pinpadsvc", {kLongValueCapacity, BackslashRule::kQuoteOnly}};
const Variant kTransfer{"fetchsvc", {kLongValueCapacity, BackslashRule::kQuoteOnly}};
// Holds copies, so it has to stay below the five constants it is built from.
const Variant kAll[] = {kTableSync, kLabel, kPeripheral, kPinPad, kTransfer};

class Recorder : public PairHandler {
 public:
  void OnPair(std::string_view key, std::string_view value) override {
    // The texts are NUL-terminated where they stand.
    EXPECT_EQ(key.data()[key.size()], '\0');
    EXPECT_EQ(value.data()[value.size()], '\0');
    // Copied into owning strings, so the pairs outlive both the scan and ScanText's local
    // recorder.
    pairs.emplace_back(std::string(key), std::string(value));
  }
  Pairs pairs;
};

struct Scanned {
  Pairs pairs;
  ScanResult result;
  // The buffer as the scan left it, which differs from the input because the scanner writes into
  // it.
  std::string chunk_after;
};

// Scans from offset 0 in a copy, because ScanObject changes the buffer; the caller's text can be
// scanned again with the next variant.
Scanned ScanText(const std::string& text, const ScannerVariant& variant) {
  std::string chunk = text;  // c_str() gives the terminating NUL
  Recorder recorder;
  ScanResult result = ScanObject(chunk.data(), 0, variant, recorder);
  return {recorder.pairs, result, chunk};
}

// Cases every variant answers alike.
struct CommonCase {
  const char* name;
  std::string text;
  Pairs pairs;
  // Braces still open when the scan ends: 0 for a closed object, 1 for {"a":"1" without its
  // closing brace.
  int depth;
};

// Each entry runs under all of kAll, so a new one must not depend on the backslash rule or on the
// value limit. A key whose value is an object gets no pair of its own: {"outer":{"x":"1"},"y":"2"}
// gives x and y but no outer.
const CommonCase kCommonCases[] = {
    {"pairs in order",
     R"({"action":"initialize","mid":"7"})",
     {{"action", "initialize"}, {"mid", "7"}},
     0},
    {"unquoted keeps trailing blank",
     R"({"count":5 ,"flag":true})",
     {{"count", "5 "}, {"flag", "true"}},
     0},
    {"array hands one pair per element",
     R"({"devices":["COM1","COM2"],"mid":"3"})",
     {{"devices", "COM1"}, {"devices", "COM2"}, {"mid", "3"}},
     0},
    {"unquoted array elements", R"({"n":[1,2],"m":"x"})", {{"n", "1"}, {"n", "2"}, {"m", "x"}}, 0},
    {"empty value not handed over", R"({"a":"","b":"x"})", {{"b", "x"}}, 0},
    {"quoted value keeps separators", R"({"t":"a,b:{c}]"})", {{"t", "a,b:{c}]"}}, 0},
    {"nested object flattened", R"({"outer":{"x":"1"},"y":"2"})", {{"x", "1"}, {"y", "2"}}, 0},
    {"array of objects",
     R"({"data":[{"a":"1"},{"a":"2"}],"m":"3"})",
     {{"a", "1"}, {"a", "2"}, {"m", "3"}},
     0},
    {"missing closing brace", R"({"a":"1")", {{"a", "1"}}, 1},
    {"tab after colon starts an unquoted value", "{\"a\":\t5}", {{"a", "\t5"}}, 0},
    {"empty string in array loses the rest", R"({"d":["","x"],"m":"1"})", {{"m", "1"}}, 0},
    {"colon not checked", R"({"a" "b"})", {{"a", "b"}}, 0},
    {"blanks after colon skipped", R"({"a":   "b" })", {{"a", "b"}}, 0},
    {"text before the brace is scanned", R"("k":"v"{"a":"1"})", {{"k", "v"}, {"a", "1"}}, 0},
    {"high bytes taken literally", "{\"t\":\"\xC3\xA9\x7F\xFF\"}", {{"t", "\xC3\xA9\x7F\xFF"}}, 0},
};

TEST(RequestScanner, CommonCasesInEveryVariant) {
  for (const Variant& v : kAll) {
    for (const CommonCase& c : kCommonCases) {
      Scanned s = ScanText(c.text, v.scanner);
      EXPECT_EQ(s.pairs, c.pairs) << v.service << ": " << c.name;
      EXPECT_EQ(s.result.depth, c.depth) << v.service << ": " << c.name;
      EXPECT_FALSE(s.result.overflow) << v.service << ": " << c.name;
    }
  }
}

// The first object fills offsets 0 to 8, so `next` is 9, the offset of the \r. The second object
// must stay unread, which is why only one pair is expected.
TEST(RequestScanner, StopsOnePastTheClosingBrace) {
  Scanned s = ScanText("{\"a\":\"1\"}\r\n{\"b\":\"2\"}", kTableSync.scanner);
  EXPECT_EQ(s.result.next, 9u);
  EXPECT_EQ(s.pairs, (Pairs{{"a", "1"}}));
  // The closing quote of a value is overwritten with a blank; keys keep theirs.
  EXPECT_EQ(s.chunk_after.substr(0, 9), "{\"a\":\"1 }");
}

// An empty string still gives the scanner a NUL at offset 0; that is reported through `empty`,
// with no pair handed over.
TEST(RequestScanner, EmptyChunk) {
  for (const Variant& v : kAll) {
    Scanned s = ScanText("", v.scanner);
    EXPECT_TRUE(s.result.empty) << v.service;
    EXPECT_TRUE(s.pairs.empty());
  }
}

// The backslash rules: the escaped quote and the doubled backslash.
struct BackslashCase {
  const Variant* variant;
  std::string text;
  Pairs expected_prefix;  // the pairs handed over first
};

// Two texts are needed to tell the three rules apart. With a\"b, kOrdinary ends the value at the
// quote, while the other two store a"b. With a\\b, kNextLiteral drops one backslash, while
// kQuoteOnly keeps both because no quote follows the first.
TEST(RequestScanner, BackslashRulesPerService) {
  const std::string quote = R"({"v":"a\"b","w":"c"})";
  const std::string doubled = R"({"v":"a\\b","w":"c"})";
  const BackslashCase cases[] = {
      // The table sync service ends the value at the escaped quote.
      {&kTableSync, quote, {{"v", "a\\"}}},
      {&kLabel, quote, {{"v", "a\"b"}, {"w", "c"}}},
      {&kPeripheral, quote, {{"v", "a\"b"}, {"w", "c"}}},
      {&kPinPad, quote, {{"v", "a\"b"}, {"w", "c"}}},
      {&kTransfer, quote, {{"v", "a\"b"}, {"w", "c"}}},
      {&kTableSync, doubled, {{"v", "a\\\\b"}, {"w", "c"}}},
      {&kLabel, doubled, {{"v", "a\\b"}, {"w", "c"}}},
      {&kPeripheral, doubled, {{"v", "a\\b"}, {"w", "c"}}},
      {&kPinPad, doubled, {{"v", "a\\\\b"}, {"w", "c"}}},
      {&kTransfer, doubled, {{"v", "a\\\\b"}, {"w", "c"}}},
  };
  for (const BackslashCase& c : cases) {
    Scanned s = ScanText(c.text, c.variant->scanner);
    // Guards the iterator arithmetic below: with fewer pairs than expected, begin() plus the
    // prefix size would pass the end. Only a prefix is compared because, once kOrdinary has ended
    // the value early, the rest of the text is scanned out of step.
    ASSERT_GE(s.pairs.size(), c.expected_prefix.size()) << c.variant->service << " " << c.text;
    Pairs prefix(s.pairs.begin(), s.pairs.begin() + c.expected_prefix.size());
    EXPECT_EQ(prefix, c.expected_prefix) << c.variant->service << " " << c.text;
  }
}

// kNextLiteral takes the escaped comma as text and gives "a,b". Under kQuoteOnly the backslash is
// plain text before a comma, so the comma ends the value as "a\" and the leftover b yields no
// pair.
TEST(RequestScanner, BackslashInUnquotedValue) {
  EXPECT_EQ(ScanText(R"({"v":a\,b})", kPeripheral.scanner).pairs, (Pairs{{"v", "a,b"}}));
  EXPECT_EQ(ScanText(R"({"v":a\,b})", kPinPad.scanner).pairs, (Pairs{
                                                                  {"v", "a\\"},
                                                              }));
}

TEST(RequestScanner, BackslashEndingTheChunkNeverReadsPast) {
  for (const Variant& v : kAll) {
    // Heap copy of exactly the text and its NUL, so ASan catches a read past it.
    const std::string text = "{\"v\":\"ab\\";
    auto chunk = std::make_unique<char[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), chunk.get());
    chunk[text.size()] = '\0';
    Recorder r;
    ScanResult result = ScanObject(chunk.get(), 0, v.scanner, r);
    // The text is 9 bytes long, so `next` must be 9, the offset of the NUL: the backslash must not
    // carry the scan over it. The value has no closing quote and is therefore not handed over.
    EXPECT_EQ(result.next, text.size()) << v.service;
    EXPECT_TRUE(r.pairs.empty()) << v.service;
    EXPECT_EQ(result.depth, 1);
  }
}

// The label service stores backslashes once a "print" with a count was handed over.
class PrintSwitch : public Recorder {
 public:
  void OnPair(std::string_view key, std::string_view value) override {
    Recorder::OnPair(key, value);
    // The flag is set while the pair is being handed over, so it affects the values after "print",
    // not those before. It stays set for the handler's lifetime.
    if (key == "print" && value != "0") printing = true;
  }
  // An empty result leaves the variant's own rule in force.
  std::optional<BackslashRule> BackslashOverride() const override {
    if (printing) return BackslashRule::kKeepBoth;
    return std::nullopt;
  }
  bool printing = false;
};

// Shows that the override is consulted during the scan, not just at its start: "a" is unescaped to
// x"y, while "b", after "print", keeps its backslash and still does not end at the escaped quote.
TEST(RequestScanner, HandlerCanSwitchTheBackslashRule) {
  std::string chunk = R"({"a":"x\"y","print":"1","b":"x\"y","c":"p\\q"})";
  PrintSwitch handler;
  ScanObject(chunk.data(), 0, kLabel.scanner, handler);
  EXPECT_EQ(handler.pairs,
            (Pairs{{"a", "x\"y"}, {"print", "1"}, {"b", "x\\\"y"}, {"c", "p\\\\q"}}));
}

// Tests both sides of each limit: keys of 63 and 64 bytes, short values of 255 and 256, long
// values of 1023 and 1024.
TEST(RequestScanner, LimitsAreHeldAndOverflowRefuses) {
  const std::string key63(63, 'k'), key64(64, 'k');
  const std::string v255(255, 'v'), v256(256, 'v'), v1023(1023, 'v'), v1024(1024, 'v');
  // The trailing "after" pair fits the limits, so its absence shows that an overflow also holds
  // back later pairs.
  auto object = [](const std::string& k, const std::string& v) {
    return "{\"" + k + "\":\"" + v + "\",\"after\":\"1\"}";
  };
  Scanned fits = ScanText(object(key63, v255), kTableSync.scanner);
  EXPECT_FALSE(fits.result.overflow);
  EXPECT_EQ(fits.pairs, (Pairs{{key63, v255}, {"after", "1"}}));

  for (const auto& text : {object(key64, "x"), object("k", v256)}) {
    Scanned s = ScanText(text, kTableSync.scanner);
    EXPECT_TRUE(s.result.overflow);
    EXPECT_TRUE(s.pairs.empty()) << "nothing is handed over once a buffer overflowed";
    // Depth 0 shows that the scan went on to the closing brace after the overflow.
    EXPECT_EQ(s.result.depth, 0);
  }
  Scanned long_fits = ScanText(object("k", v1023), kPinPad.scanner);
  EXPECT_FALSE(long_fits.result.overflow);
  EXPECT_EQ(long_fits.pairs.front().second, v1023);
  EXPECT_TRUE(ScanText(object("k", v1024), kTransfer.scanner).result.overflow);
}

// Both the 300-byte value and the 70-byte key exceed the limits, yet one report is expected. The
// pair "a" precedes the overflow and so counts, and the four braces are the outer and inner pairs.
TEST(RequestScanner, OverflowIsReportedOnceAndBracesStillArrive) {
  class Counter : public PairHandler {
   public:
    void OnPair(std::string_view, std::string_view) override { ++pairs; }
    void OnBrace(char, int) override { ++braces; }
    void OnOverflow() override { ++overflows; }
    int pairs = 0, braces = 0, overflows = 0;
  };
  std::string chunk = "{\"a\":\"1\",\"k\":\"" + std::string(300, 'v') + "\",\"d\":[{\"" +
                      std::string(70, 'k') + "\":\"x\"}]}";
  Counter counter;
  ScanResult result = ScanObject(chunk.data(), 0, kTableSync.scanner, counter);
  EXPECT_TRUE(result.overflow);
  EXPECT_EQ(counter.pairs, 1);
  EXPECT_EQ(counter.overflows, 1);
  EXPECT_EQ(counter.braces, 4);
}

// Nesting deeper than a 16-bit count holds: an object left open must never look closed,
// and a deep object that does close is answered as before.
TEST(RequestScanner, DeepNestingIsCountedWithoutWrapping) {
  class LastDepth : public Recorder {
   public:
    // `depth` is the count after the brace was applied, so the last one should equal the depth in
    // the result.
    void OnBrace(char, int depth) override { last = depth; }
    int last = 0;
  };
  auto opens = [](int n) { return std::string(static_cast<std::size_t>(n), '{'); };
  auto closes = [](int n) { return std::string(static_cast<std::size_t>(n), '}'); };
  // In 16 bits, 65536 would wrap to 0 and look closed. In the second case that would happen at the
  // closing brace and lose the pair "b". In the third, 70000 would wrap to 4464, and the scan
  // would stop after 4464 closing braces.
  const struct {
    const char* name;
    std::string text;
    int depth;
    Pairs pairs;
  } cases[] = {
      {"65536 open", opens(65536) + R"("mid":"x")", 65536, {{"mid", "x"}}},
      {"65537 open, one closed",
       opens(65537) + R"("mid":"x"})" + R"("b":"y")",
       65536,
       {{"mid", "x"}, {"b", "y"}}},
      {"70000 open, 70000 closed", opens(70000) + R"("a":"1")" + closes(70000), 0, {{"a", "1"}}},
  };
  for (const Variant& v : kAll) {
    for (const auto& c : cases) {
      std::string chunk = c.text;
      LastDepth handler;
      ScanResult result = ScanObject(chunk.data(), 0, v.scanner, handler);
      EXPECT_EQ(result.depth, c.depth) << v.service << ": " << c.name;
      EXPECT_EQ(handler.last, c.depth) << v.service << ": " << c.name;
      // The same number holds for both outcomes: the NUL's offset when braces stay open, or one
      // past the last brace when it closes the object.
      EXPECT_EQ(result.next, c.text.size()) << v.service << ": " << c.name;
      EXPECT_EQ(handler.pairs, c.pairs) << v.service << ": " << c.name;
    }
  }
}

// Text without a brace is not an unfinished object, so "PINPAD" and the empty string give false.
TEST(RequestScanner, UnfinishedObjects) {
  const struct {
    std::string text;
    bool unfinished;
  } cases[] = {
      {R"({"a":"1")", true},
      {R"({"a":"1"})", false},
      {"{\"a\":\"1\"\r\n", false},  // ends with a line end: answered as it is
      {R"({"a":"}")", true},        // the brace is inside quotes
      {R"({"a":"x\"}")", true},     // escaped quote keeps the string open
      {"", false},
      {"PINPAD", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ObjectUnfinished(c.text, BackslashRule::kQuoteOnly), c.unfinished) << c.text;
  }
  // Without escapes the same quote closes the string, and the brace closes the object.
  EXPECT_FALSE(ObjectUnfinished(R"({"a":"x\"})", BackslashRule::kOrdinary));
}

// Joined reads feed the balance piece by piece: every split point gives the same answer.
TEST(RequestScanner, BraceBalanceIsTheSameAtEverySplit) {
  // The first text can be cut between the backslash and its quote, so the balance must carry a
  // pending backslash, as well as the open string, from one Feed to the next.
  const std::string texts[] = {R"({"a":"x\"}{")", R"({"a":"x\\"})", R"({"a":"}"})",
                               "{\"k\":{\"d\":1}"};
  for (BackslashRule rule :
       {BackslashRule::kOrdinary, BackslashRule::kNextLiteral, BackslashRule::kQuoteOnly}) {
    for (const std::string& text : texts) {
      BraceBalance whole(rule);
      whole.Feed(text);
      // Includes 0 and the full length, so an empty piece before or after the text must change
      // nothing.
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        BraceBalance split(rule);
        split.Feed(std::string_view(text).substr(0, cut));
        split.Feed(std::string_view(text).substr(cut));
        EXPECT_EQ(split.Open(), whole.Open()) << text << " cut at " << cut;
      }
    }
  }
}

// The search includes its start offset and returns npos when no brace follows: from 3, the brace
// at 2 is already behind.
TEST(RequestScanner, FindNextObject) {
  EXPECT_EQ(FindNextObject("ab{c", 0), 2u);
  EXPECT_EQ(FindNextObject("ab{c", 3), std::string_view::npos);
}

// Random and truncated input: no crash, no read past the NUL, limits kept (run under ASan).
TEST(RequestScanner, HostileInputNeverOverruns) {
  // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  // Contains no NUL, so the terminator written at `length` is the only one in a random chunk.
  const std::string alphabet = "{}[]\":,\\ abc\t\r\n\x01\xff";
  class Bounded : public PairHandler {
   public:
    explicit Bounded(std::size_t cap) : cap_(cap) {}
    void OnPair(std::string_view key, std::string_view value) override {
      EXPECT_LE(key.size(), kKeyCapacity);
      EXPECT_LE(value.size(), cap_);
    }
    std::size_t cap_;
  };
  const std::string valid =
      R"({"action":"print","devices":["A","B"],"data":[{"t":"x\"y\\z"}],"n":12 ,"mid":"9"})";
  for (const Variant& v : kAll) {
    Bounded handler(v.scanner.value_capacity);
    // Runs from the empty text to the whole one, so the input ends once inside each construct of
    // `valid`.
    for (std::size_t cut = 0; cut <= valid.size(); ++cut) {
      auto chunk = std::make_unique<char[]>(cut + 1);
      std::copy(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut), chunk.get());
      chunk[cut] = '\0';
      ScanObject(chunk.get(), 0, v.scanner, handler);
    }
    for (int round = 0; round < 2000; ++round) {
      std::size_t length = rng() % 1500;
      auto chunk = std::make_unique<char[]>(length + 1);
      for (std::size_t i = 0; i < length; ++i) {
        char c = alphabet[rng() % alphabet.size()];
        chunk[i] = c;
      }
      chunk[length] = '\0';
      std::size_t next = ScanObject(chunk.get(), 0, v.scanner, handler).next;
      // The NUL stands at offset `length`, so `next` may be at most one past it.
      EXPECT_LE(next, length + 1);
    }
  }
}

}  // namespace
