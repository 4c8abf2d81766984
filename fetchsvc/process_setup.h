// What the process needs before its first transfer, per platform.
#pragma once

/// POSIX: a server or front-end that goes away must fail a write, not end the service
/// (SIGPIPE ignored). Windows: starts Winsock 2.2 for the life of the process. False when
/// that fails; transfers then fail with the socket error.
bool PrepareProcess();
