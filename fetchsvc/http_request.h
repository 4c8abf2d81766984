// Turns a stream request into the target to connect to and the HTTP/1.1 request text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fetchsvc/transfer_request.h"

struct HttpTarget {
  std::string host_text;  // as written in the url (with ":port" if any): the Host header
  std::string host;       // host_text without ":port": looked up, named in SNI and checked
                          // against the server certificate
  std::uint16_t port = 80;
  bool tls = false;
  std::string path;  // from the first "/" after the host to the end, or "/"; as sent, with
                     // each space written as %20
};

/// False when the url or a form parameter name holds a control byte (below 0x20, or 0x7F):
/// a CR or LF there would end the request line early and let the text that follows add
/// header lines or a second request.
[[nodiscard]] bool CanBeSent(const StreamRequest& request);

/// Port 443 with TLS when the url starts with "https", else 80. The host runs from after
/// the first "//" (or the url's start) to the next "/". A trailing ":<1-65535>" on the host
/// selects that port instead (local servers listen on any port); anything else after a
/// colon stays part of the host and fails the lookup.
[[nodiscard]] HttpTarget ParseTarget(std::string_view url);

/// name=value pairs joined by "&", in list order; names percent-encoded by
/// PercentEncodeName (values arrive encoded).
[[nodiscard]] std::string BuildQuery(const std::vector<FormParameter>& parameters);

/// GET: "GET <path>?<query> HTTP/1.1" (the "?" always written); POST: the query is the body
/// with its Content-Length. Both carry Host, Accept, User-Agent and Content-Type lines.
[[nodiscard]] std::string BuildRequest(const StreamRequest& request, const HttpTarget& target);
