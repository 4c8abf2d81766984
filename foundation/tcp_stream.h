// A TCP connection over the platform's sockets: the shared logic in tcp_stream.cc, the calls
// that differ in tcp_stream_posix.cc and tcp_stream_windows.cc. Sockets are non-blocking,
// not inherited by child processes and never raise SIGPIPE; every wait is a poll that ends
// at a deadline read on the caller's Clock.
//
// Failures are neutral (TcpError): each service maps them to the codes it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/clock.h"

struct addrinfo;  // the platform's resolver list (netdb.h, ws2tcpip.h)

/// Why a TCP operation failed. `os_error` is a platform error number (errno, or the Winsock
/// error): the failing call's for kOsError, else the platform's own number for the kind
/// (host unreachable, timed out, connection reset), so that a service answering socket
/// errors can map every failure alike.
struct TcpError {
  enum class Kind : std::uint8_t { kNone, kLookupFailed, kTimedOut, kClosed, kOsError };
  Kind kind = Kind::kNone;
  int os_error = 0;

  [[nodiscard]] bool ok() const { return kind == Kind::kNone; }
};

/// Starts the platform's sockets (Winsock 2.2) once for the life of the process; later
/// calls give the first one's result. Nothing to start on POSIX.
[[nodiscard]] TcpError StartTcp();

/// A socket descriptor, or a Winsock SOCKET (whose invalid value is -1 in this type too).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

/// Owns a socket: closes it when destroyed.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  [[nodiscard]] SocketHandle handle() const { return handle_; }

 private:
  SocketHandle handle_ = kNoSocket;
};

enum class TcpFamily : std::uint8_t { kIpv4, kAny };

/// The addresses a lookup gave, in the resolver's order. Move-only.
class TcpAddresses {
 public:
  TcpAddresses() = default;
  [[nodiscard]] const addrinfo* first() const { return list_.get(); }

 private:
  struct Free {
    void operator()(addrinfo* list) const;
  };
  std::unique_ptr<addrinfo, Free> list_;
  friend TcpError LookUpTcp(const std::string&, std::uint16_t, TcpFamily, TcpAddresses*);
};

/// Resolves `host` (an address or a name) for a connection to `port`; kIpv4 asks for IPv4
/// addresses only. Starts the sockets first (StartTcp). Failure: kLookupFailed, or
/// kOsError when the sockets cannot start.
[[nodiscard]] TcpError LookUpTcp(const std::string& host, std::uint16_t port, TcpFamily family,
                                 TcpAddresses* found);

enum class TcpWait : std::uint8_t { kRead, kWrite };

/// One connected socket and the clock its deadlines are read on. Move-only; destroying it
/// closes the connection. `clock` must outlive the stream.
class TcpStream {
 public:
  TcpStream() = default;  // not connected: only to be assigned a connected one
  TcpStream(Socket socket, Clock& clock) : socket_(std::move(socket)), clock_(&clock) {}

  /// Sends all of `bytes`, waiting for room no later than `deadline` (a deadline already
  /// passed still takes what the socket has room for now). Failures: kTimedOut, kOsError.
  [[nodiscard]] TcpError SendAll(std::string_view bytes, Clock::TimePoint deadline);

  /// Takes what has arrived, up to `into.size()` bytes, waiting for data until `deadline`.
  /// Failures: kClosed when the peer ended the connection, kTimedOut, kOsError.
  [[nodiscard]] TcpError ReceiveSome(std::span<char> into, Clock::TimePoint deadline,
                                     std::size_t* received);

  /// Waits until the socket is ready to read or to write, or fails, until `deadline`.
  /// Failures: kTimedOut, kOsError.
  [[nodiscard]] TcpError WaitReady(TcpWait what, Clock::TimePoint deadline);

  /// For a TLS library that drives the socket itself (its waits through WaitReady).
  [[nodiscard]] SocketHandle handle() const { return socket_.handle(); }

 private:
  Socket socket_;
  Clock* clock_ = nullptr;
};

/// Connects to each of `addresses` in turn until one answers, all within `deadline`: the
/// first deadline that passes ends the tries. Failures: the last address's (kTimedOut,
/// kOsError), kLookupFailed when there is no address.
[[nodiscard]] TcpError ConnectTcp(const TcpAddresses& addresses, Clock& clock,
                                  Clock::TimePoint deadline, TcpStream* stream);
