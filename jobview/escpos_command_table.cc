#include "jobview/escpos_command_table.h"

#include <array>

#include "jobview/escpos_commands.h"

namespace jobview {
namespace {

using Kind = CommandSpan::Kind;

std::size_t At(std::string_view bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

CommandSpan Span(std::string_view after, std::size_t parameters, std::string name) {
  CommandSpan span;
  span.kind = parameters <= after.size() ? Kind::kKnown : Kind::kTruncated;
  span.parameters = parameters;
  span.name = std::move(name);
  return span;
}

// A command whose parameters have a fixed size, named for the notes.
struct Fixed {
  std::uint8_t command;
  std::uint8_t parameters;
  const char* name;
};

constexpr Fixed kEscFixed[] = {
    {0x0C, 0, "ESC FF (print in page mode)"},
    {'%', 1, "ESC % (user-defined characters on/off)"},
    {'?', 1, "ESC ? (cancel a user-defined character)"},
    {'L', 0, "ESC L (page mode)"},
    {'S', 0, "ESC S (standard mode)"},
    {'T', 1, "ESC T (page mode direction)"},
    {'W', 8, "ESC W (page mode print area)"},
    {'U', 1, "ESC U (unidirectional printing)"},
    {'e', 1, "ESC e (reverse feed)"},
    {'r', 1, "ESC r (print colour)"},
    {'u', 1, "ESC u (peripheral status)"},
    {'v', 0, "ESC v (paper sensor status)"},
    {'<', 0, "ESC < (return home)"},
    {'K', 1, "ESC K (reverse feed)"},
};

constexpr Fixed kGsFixed[] = {
    {'$', 2, "GS $ (page mode vertical position)"},
    {'/', 1, "GS / (print downloaded bit image, not drawn)"},
    {':', 0, "GS : (macro definition)"},
    {'E', 1, "GS E (head energy)"},
    {'P', 2, "GS P (motion units)"},
    {'T', 1, "GS T (print position to line start)"},
    {'\\', 2, "GS \\ (page mode relative vertical position)"},
    {'^', 3, "GS ^ (execute macro)"},
    {'b', 1, "GS b (smoothing)"},
    {'c', 0, "GS c (print counter)"},
    {'j', 1, "GS j (automatic ink status)"},
    {'Z', 1, "GS Z (2D code type)"},
};

constexpr Fixed kFsFixed[] = {
    {'!', 1, "FS ! (Kanji print mode)"},
    {'&', 0, "FS & (Kanji mode on)"},
    {'-', 1, "FS - (Kanji underline)"},
    {'.', 0, "FS . (Kanji mode off)"},
    {'C', 1, "FS C (Kanji code system)"},
    {'S', 2, "FS S (Kanji spacing)"},
    {'W', 1, "FS W (Kanji quadruple size)"},
    {'?', 2, "FS ? (cancel a user-defined Kanji)"},
    {'p', 2, "FS p (print NV bit image, not drawn)"},
};

template <std::size_t N>
const Fixed* Find(const Fixed (&table)[N], std::uint8_t command) {
  for (const Fixed& f : table)
    if (f.command == command) return &f;
  return nullptr;
}

// ESC & y c1 c2 [x d1..d(y*x)]...: one width byte and its columns per character.
CommandSpan UserCharacters(std::string_view after) {
  const std::size_t y = At(after, 0), c1 = At(after, 1), c2 = At(after, 2);
  std::size_t at = 3;
  for (std::size_t c = c1; c <= c2 && c2 - c1 < 95; ++c) {
    if (at >= after.size()) return Span(after, at + 1, "ESC & (define user characters)");
    at += 1 + y * At(after, at);
  }
  return Span(after, at, "ESC & (define user characters)");
}

// ESC D n1..nk NUL: at most 32 stops; a printer reads what follows a 32nd as data.
CommandSpan TabStops(std::string_view after) {
  const std::size_t nul = after.substr(0, 33).find('\0');
  if (nul != std::string_view::npos) return Span(after, nul + 1, "ESC D (tab positions)");
  return Span(after, after.size() >= 32 ? 32 : after.size() + 1, "ESC D (tab positions)");
}

// GS C: counter commands.
CommandSpan Counter(std::string_view after) {
  const std::size_t sub = At(after, 0);
  if (sub == '0') return Span(after, 3, "GS C 0 (counter mode)");
  if (sub == '1') return Span(after, 7, "GS C 1 (counter mode)");
  if (sub == '2') return Span(after, 3, "GS C 2 (counter value)");
  if (sub == ';') {
    // GS C ; sa ; sb ; sn ; sr ; sc ; : five numbers each ended by a semicolon.
    std::size_t at = 1;
    for (int field = 0; field < 5; ++field) {
      const std::size_t end = after.find(';', at);
      if (end == std::string_view::npos || end - at > 5)
        return Span(after, after.size() + 1, "GS C ; (counter mode)");
      at = end + 1;
    }
    return Span(after, at, "GS C ; (counter mode)");
  }
  return {};
}

// GS D m fn a kc1 kc2 b c BMP: the BMP file gives its own size.
CommandSpan BmpGraphics(std::string_view after) {
  const std::size_t header = 7;
  if (At(after, 0) != '0' || (At(after, 1) != 'C' && At(after, 1) != 'S')) return {};
  const std::size_t bmp = header;
  if (after.size() < bmp + 6) return Span(after, bmp + 6, "GS D (define BMP graphics)");
  const std::size_t size = At(after, bmp + 2) | At(after, bmp + 3) << 8 | At(after, bmp + 4) << 16 |
                           At(after, bmp + 5) << 24;
  return Span(after, bmp + (size < 6 ? 6 : size), "GS D (define BMP graphics, not drawn)");
}

}  // namespace

CommandSpan MeasureCommand(char prefix, std::uint8_t command, std::string_view after) {
  const auto fixed = [&](const Fixed* f) {
    return f != nullptr ? Span(after, f->parameters, f->name) : CommandSpan{};
  };
  switch (prefix) {
    case escpos_in::kEsc:
      if (command == '&') return UserCharacters(after);
      if (command == 'D') return TabStops(after);
      if (command == '(')  // ESC ( A beeper, ESC ( Y ...: fn pL pH and that many bytes
        return Span(after, 3 + (At(after, 1) | At(after, 2) << 8),
                    "ESC ( " + std::string(1, static_cast<char>(At(after, 0))));
      return fixed(Find(kEscFixed, command));
    case escpos_in::kGs:
      if (command == 'C') return Counter(after);
      if (command == 'D') return BmpGraphics(after);
      if (command == '*')  // GS * x y d1..d(x*y*8)
        return Span(after, 2 + At(after, 0) * At(after, 1) * 8,
                    "GS * (define downloaded bit image, not drawn)");
      if (command == 'Q' && At(after, 0) == '0')  // GS Q 0 m xL xH yL yH, x columns of y bytes
        return Span(after,
                    6 + static_cast<std::size_t>(At(after, 2) | At(after, 3) << 8) *
                            (At(after, 4) | At(after, 5) << 8),
                    "GS Q 0 (variable size bit image, not drawn)");
      if (command == 'g' && (At(after, 0) == '0' || At(after, 0) == '2'))
        return Span(after, 4, "GS g (maintenance counter)");
      if (command == 'z' && At(after, 0) == '0') return Span(after, 3, "GS z 0 (online recovery)");
      return fixed(Find(kGsFixed, command));
    case escpos_in::kFs:
      if (command == '(')  // FS ( A Kanji character, FS ( C, FS ( E, FS ( L, FS ( e ...
        return Span(after, 3 + (At(after, 1) | At(after, 2) << 8),
                    "FS ( " + std::string(1, static_cast<char>(At(after, 0))));
      if (command == '2')  // FS 2 c1 c2 and a 24 by 24 dot Kanji
        return Span(after, 2 + 72, "FS 2 (define user Kanji)");
      if (command == 'q') {
        // FS q n and n images of xL xH yL yH d1..d(x*y*8).
        const std::size_t images = At(after, 0);
        std::size_t at = 1;
        for (std::size_t i = 0; i < images; ++i) {
          if (at + 4 > after.size()) return Span(after, at + 4, "FS q (define NV bit images)");
          const std::size_t x = At(after, at) | At(after, at + 1) << 8;
          const std::size_t y = At(after, at + 2) | At(after, at + 3) << 8;
          at += 4 + x * y * 8;
        }
        return Span(after, at, "FS q (define NV bit images)");
      }
      if (command == 'g' && At(after, 0) == '1')  // FS g 1 m a1..a4 nL nH d1..dn
        return Span(after, 8 + (At(after, 6) | At(after, 7) << 8), "FS g 1 (write NV memory)");
      if (command == 'g' && At(after, 0) == '2') return Span(after, 8, "FS g 2 (read NV memory)");
      return fixed(Find(kFsFixed, command));
    case escpos_in::kDle:
      if (command == 0x04)  // DLE EOT n, and a for n 7 and 8
        return Span(after, At(after, 0) == 7 || At(after, 0) == 8 ? 2 : 1,
                    "DLE EOT (real-time status request)");
      if (command == 0x05) return Span(after, 1, "DLE ENQ (real-time request)");
      if (command == 0x14) {
        const std::size_t fn = At(after, 0);
        if (fn == 1 || fn == 2) return Span(after, 3, "DLE DC4 (real-time pulse or power-off)");
        if (fn == 3) return Span(after, 6, "DLE DC4 3 (real-time buzzer)");
        if (fn == 7) return Span(after, 2, "DLE DC4 7 (real-time status)");
        if (fn == 8) return Span(after, 8, "DLE DC4 8 (clear buffers)");
      }
      return {};
    default: return {};
  }
}

const char* PrefixName(char prefix) {
  switch (prefix) {
    case escpos_in::kEsc: return "ESC";
    case escpos_in::kGs: return "GS";
    case escpos_in::kFs: return "FS";
    default: return "DLE";
  }
}

}  // namespace jobview
