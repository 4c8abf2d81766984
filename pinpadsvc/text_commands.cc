/*
 * Turns one read of text into at most one command on the pad session. The text is split into
 * upper-case words, the first is looked up in a table, and the word count and lengths are checked
 * before the handler runs. Handlers return a result code, which Handle alone turns into an error
 * line or "OK"; the data lines of a search or a PIN request go straight to the sink.
 */
#include "pinpadsvc/text_commands.h"

#include <cstdio>

#include "pinpadsvc/result_codes.h"

namespace {

constexpr std::string_view kOk = "OK\r\n";

constexpr std::string_view kHelpPieces[] = {
    "Format:\r\n\r\n",
    "Help\r\n",
    "JSON-format\r\n",
    "Search <Port>              Note: If Port=0 or is absent, scan all ports\r\n",
    "Init <Port> <BaudRate>     Note: Open+Check\r\n",
    "Open <Port> <BaudRate>\r\n",
    "Check\r\n",
    "Display <String>\r\n",
    "PinRequest <Account> <D/C> <Amount> [DUKPT Engine (0,1,2)]\r\n",
    "SetKey <KEY> <KSN>\r\n",
    "Close\r\n",
    "Exit\r\n\r\n",
    "All commands and messages are case-insensitive\r\n\r\n",
};

bool IsWordBreak(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Done by hand so that the locale plays no part and bytes outside a to z, including those above
// 7F, pass unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

using Words = TextCommands::Words;

// A command's work; writes its own output lines other than "OK" and the error line.
using CommandHandler = ResultCode (*)(PadSession&, const LineSink&, const Words&);

ResultCode Search(PadSession& session, const LineSink& sink, const Words& words) {
  // A missing port becomes 0, which the help text gives as a scan of all ports.
  std::uint32_t first = words.size() > 1 ? pad::DecimalU32(words[1]) : 0;
  return session.Search(first, [&](const FoundPad& pad) {
    // Two numbers of at most 10 and 20 digits, a space, CR LF and the terminator fit with room to
    // spare. Port 3 at 9600 reads " 3 9600".
    char line[48];
    std::snprintf(line, sizeof line, "%2u %lu\r\n", static_cast<unsigned>(pad.port),
                  static_cast<unsigned long>(pad.baud));
    sink(line);
  });
}

ResultCode Open(PadSession& session, const LineSink&, const Words& words) {
  // The words are indexed without a check here and in the other handlers; the table's min_words
  // guarantees that they exist.
  return session.Open(pad::DecimalU32(words[1]), pad::DecimalU32(words[2]));
}

ResultCode Init(PadSession& session, const LineSink&, const Words& words) {
  return session.Init(pad::DecimalU32(words[1]), pad::DecimalU32(words[2]));
}

ResultCode Check(PadSession& session, const LineSink&, const Words&) { return session.Check(); }

ResultCode Display(PadSession& session, const LineSink&, const Words& words) {
  // Words are joined again with single spaces, so "Display Hello   world" shows HELLO WORLD. The
  // length is checked after joining, since words that fit singly may be too long together.
  std::string text = words[1];
  for (std::size_t i = 2; i < words.size(); ++i) text += " " + words[i];
  if (text.size() > pad::kDisplayCapacity) return pinpadsvc::kBadJson;
  return session.Display(text);
}

ResultCode PinRequest(PadSession& session, const LineSink& sink, const Words& words) {
  std::optional<std::uint32_t> amount = pad::ParseAmount(words[3]);
  if (!amount || words[1].size() > pad::kAccountCapacity ||
      words[2].size() > pad::kDcMarkCapacity) {
    return pinpadsvc::kBadJson;
  }
  std::string pin;
  ResultCode rc =
      session.RequestPin(words[1], words[2], *amount, words.size() > 4 ? words[4] : "", &pin);
  // The PIN line stands in for "OK", which is why this command's table row has says_ok false.
  if (rc == kSuccess) sink(pad::PinText(pin) + "\r\n");
  return rc;
}

ResultCode SetKey(PadSession& session, const LineSink&, const Words& words) {
  return session.SetKey(words[1], words[2]);
}

ResultCode Close(PadSession& session, const LineSink&, const Words&) { return session.Close(); }

enum class Kind : std::uint8_t { kHelp, kExit, kRun };

struct TextCommand {
  std::string_view name;
  std::size_t min_words;  // the command word included
  std::size_t max_words;
  Kind kind;
  CommandHandler handler;  // kRun only
  bool says_ok;            // a success writes "OK"
};

// The splitter stops at this many words, so as a maximum it accepts whatever follows the command
// word.
constexpr std::size_t kAny = pad::kMaxWords;
constexpr TextCommand kCommands[] = {
    {"HELP", 1, kAny, Kind::kHelp, nullptr, false},
    {"SEARCH", 1, 2, Kind::kRun, Search, true},
    {"OPEN", 3, 3, Kind::kRun, Open, true},
    {"INIT", 3, 3, Kind::kRun, Init, true},
    {"CHECK", 1, 1, Kind::kRun, Check, true},
    {"DISPLAY", 2, kAny, Kind::kRun, Display, true},
    {"PINREQUEST", 4, 5, Kind::kRun, PinRequest, false},
    {"SETKEY", 3, 3, Kind::kRun, SetKey, true},
    {"CLOSE", 1, 1, Kind::kRun, Close, true},
    {"EXIT", 1, kAny, Kind::kExit, nullptr, false},
};

// A word longer than any field is refused, as an over-long JSON value is.
bool AnyWordTooLong(const Words& words) {
  for (const std::string& word : words) {
    if (word.size() > pad::kWordCapacity) return true;
  }
  return false;
}

}  // namespace

TextCommands::Words SplitCommandWords(std::string_view text) {
  TextCommands::Words words;
  std::size_t i = 0;
  while (words.size() < pad::kMaxWords) {
    while (i < text.size() && IsWordBreak(text[i])) ++i;
    // White space at the end leads here rather than to an empty word: "check\r\n" gives just
    // CHECK.
    if (i == text.size()) break;
    std::string word;
    for (; i < text.size() && !IsWordBreak(text[i]); ++i) word += UpperAscii(text[i]);
    words.push_back(std::move(word));
  }
  return words;
}

LoopAction TextCommands::Handle(std::string_view text, ResultCode last_json_outcome) {
  Words words = SplitCommandWords(text);
  // Comes before the outcome check, so a blank read gets the help text even after a failed JSON
  // outcome.
  if (words.empty()) {
    WriteHelp();
    return LoopAction::kContinue;
  }
  // Holds back every command, EXIT included, so the loop goes on.
  if (last_json_outcome != kSuccess) {
    WriteError(last_json_outcome);
    return LoopAction::kContinue;
  }
  for (const TextCommand& command : kCommands) {
    if (words[0] != command.name) continue;
    // Checked for all kinds before anything runs, because handlers index their words freely: "OPEN
    // 3" has two words where three are needed and never reaches Open.
    if (words.size() < command.min_words || words.size() > command.max_words) {
      WriteError(pinpadsvc::kWrongArgumentCount);
      return LoopAction::kContinue;
    }
    if (command.kind == Kind::kExit) return LoopAction::kStop;
    if (command.kind == Kind::kHelp) {
      WriteHelp();
      return LoopAction::kContinue;
    }
    // With an over-long word the handler is not called at all, so the session is untouched.
    ResultCode rc =
        AnyWordTooLong(words) ? pinpadsvc::kBadJson : command.handler(session_, sink_, words);
    if (rc != kSuccess) {
      WriteError(rc);
    } else if (command.says_ok) {
      sink_(kOk);
    }
    return LoopAction::kContinue;
  }
  WriteError(pinpadsvc::kBadCommand);
  return LoopAction::kContinue;
}

void TextCommands::WriteHelp() {
  for (std::string_view piece : kHelpPieces) sink_(piece);
}

void TextCommands::WriteError(ResultCode code) { sink_(pinpadsvc::ErrorText(code) + "\r\n"); }
