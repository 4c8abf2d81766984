/*
 * Turns a url, a method and form parameters into the address to connect to and the bytes to send.
 * ParseTarget splits the url first; BuildRequest takes that result with the request and puts the
 * pairs from BuildQuery either after the path or in the body. BuildRequest does not run CanBeSent,
 * so the caller has to do that before sending.
 */
#include "fetchsvc/http_request.h"

#include <charconv>

#include "fetchsvc/http_format.h"
#include "fetchsvc/percent_encode.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Setting bit 0x20 turns an upper-case ASCII letter into lower case: 'H' (0x48) and 'h' (0x68)
    // both compare as 0x68.
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  }
  return true;
}

// Splits "host:port" when the port is a plain number from 1 to 65535.
void ApplyExplicitPort(HttpTarget& target) {
  std::size_t colon = target.host_text.rfind(':');
  if (colon == std::string::npos) return;
  std::string_view digits = std::string_view(target.host_text).substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Returning here keeps the scheme's port and the whole host. 70000 fits in unsigned and fails
  // the range test, a number too big for unsigned sets ec, and "80a" leaves end at the "a".
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port == 0 ||
      port > 65535) {
    return;
  }
  target.port = static_cast<std::uint16_t>(port);
  target.host = target.host_text.substr(0, colon);
}

bool HoldsControlByte(std::string_view text) {
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20, so UTF-8
    // text would be refused.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A space would end the request line's target; everything else in the path goes as written.
std::string EncodeSpaces(std::string_view path) {
  std::string encoded;
  for (char c : path) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace

bool CanBeSent(const StreamRequest& request) {
  if (HoldsControlByte(request.url)) return false;
  for (const FormParameter& p : request.parameters) {
    if (HoldsControlByte(p.name)) return false;
  }
  return true;
}

HttpTarget ParseTarget(std::string_view url) {
  HttpTarget target;
  target.tls = StartsWithNoCase(url, http::kTlsScheme);
  target.port = target.tls ? http::kTlsPort : http::kPlainPort;
  std::size_t host_start = url.find(http::kSchemeEnd);
  host_start = host_start == std::string_view::npos ? 0 : host_start + http::kSchemeEnd.size();
  std::size_t path_start = url.find('/', host_start);
  if (path_start == std::string_view::npos) {
    target.host_text = url.substr(host_start);
    target.path.push_back('/');  // not = "/": GCC 12's -Wrestrict misfires on that at -O3
  } else {
    target.host_text = url.substr(host_start, path_start - host_start);
    target.path = EncodeSpaces(url.substr(path_start));
  }
  // Has to come before ApplyExplicitPort, which replaces host and port only when the port is
  // usable.
  target.host = target.host_text;
  ApplyExplicitPort(target);
  return target;
}

std::string BuildQuery(const std::vector<FormParameter>& parameters) {
  std::string query;
  for (const FormParameter& p : parameters) {
    // Even an empty name and value leave "=" behind, so an empty query means that no pair has been
    // written yet.
    if (!query.empty()) query += '&';
    query += PercentEncodeName(p.name);
    query += '=';
    query += p.value;
  }
  return query;
}

std::string BuildRequest(const StreamRequest& request, const HttpTarget& target) {
  // Only the exact text "POST" selects a body; any other method goes out as GET.
  const bool post = request.method == "POST";
  const std::string query = BuildQuery(request.parameters);
  std::string text = post ? "POST " : "GET ";
  text += target.path;
  if (!post) {
    text += '?';
    text += query;
  }
  text += http::kVersion;
  text += http::kHostHeader;
  text += target.host_text;
  text += http::kLineEnd;
  text += http::kAcceptLine;
  text += http::kUserAgentLine;
  text += http::kContentTypeLine;
  if (post) {
    text += http::kContentLengthHeader;
    text += std::to_string(query.size());
    text += http::kLineEnd;
  }
  text += http::kLineEnd;
  if (post) text += query;
  return text;
}
