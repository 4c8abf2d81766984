// Little-endian fields of file formats read from bytes (BMP headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// The 16-bit little-endian number at `at`. REQUIRES: at + 2 <= bytes.size().
[[nodiscard]] inline std::uint16_t ReadLe16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

/// The 32-bit little-endian number at `at`. REQUIRES: at + 4 <= bytes.size().
[[nodiscard]] inline std::uint32_t ReadLe32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(ReadLe16(bytes, at)) |
         static_cast<std::uint32_t>(ReadLe16(bytes, at + 2)) << 16;
}
