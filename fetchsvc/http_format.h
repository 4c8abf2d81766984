// The HTTP/1.1 bytes this client sends and looks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace http {

inline constexpr std::uint16_t kPlainPort = 80;
inline constexpr std::uint16_t kTlsPort = 443;
inline constexpr std::string_view kTlsScheme = "https";  // first five characters of the url
inline constexpr std::string_view kSchemeEnd = "//";

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kHeaderBlockEnd = "\r\n\r\n";
inline constexpr std::string_view kVersion = " HTTP/1.1\r\n";
// Fixed request header lines, in the order they are sent.
inline constexpr std::string_view kHostHeader = "Host: ";
inline constexpr std::string_view kAcceptLine = "Accept: */*\r\n";
inline constexpr std::string_view kUserAgentLine = "User-Agent: Mozilla/5.0\r\n";
inline constexpr std::string_view kContentTypeLine =
    "Content-Type: application/x-www-form-urlencoded\r\n";
inline constexpr std::string_view kContentLengthHeader = "Content-Length: ";

// Response header names, compared without regard to case.
inline constexpr std::string_view kContentLengthName = "Content-Length";
inline constexpr std::string_view kTransferEncodingName = "Transfer-Encoding";
inline constexpr std::string_view kChunkedCoding = "chunked";

inline constexpr int kStatusOk = 200;

}  // namespace http
