// The label service's input loop: reads joined up to a line end, each line traced and
// answered.
#pragma once

#include <string>

#include "labelsvc/commands.h"

inline constexpr std::size_t kReadSize = 20480;
inline constexpr std::size_t kLineCapacity = 819200;

/// Reads `fd` until its input ends. A line is answered once a read ends on CR or LF; text
/// left without a line end when the input ends is not answered (it is traced under key
/// "1"). A line that outgrows kLineCapacity is answered once with 200 and skipped up to its
/// line end, so its tail is never taken for a request.
void RunLabelLoop(int fd, labelsvc::CommandDispatcher& service, const std::string& trace_path);

/// Clears line input and echo when `fd` is a terminal; nothing on pipes.
void UseRawConsoleInput(int fd);
