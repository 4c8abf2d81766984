// The console the services may be started from. One backend per platform
// (console_posix.cc, console_windows.cc).
#pragma once

/// When input descriptor `fd` is a console, switches it to unbuffered, unechoed input and
/// returns true; returns false for a pipe or file. Failures to change the mode are ignored.
bool PrepareConsoleInput(int fd);

/// A front-end that stopped reading must not end the service: failed writes are then
/// reported as failures (and ignored by the reply writer) instead of killing the process.
void IgnoreBrokenPipe();
