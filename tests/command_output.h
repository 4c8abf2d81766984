// Running a tool (zbarimg, wine, a test program) from a test and reading what it printed.
#pragma once

#include <string>

/// Runs `command` through the shell and returns its standard output whole; when it could
/// not be started, a line saying so, which no caller takes for the output it expects.
std::string CommandOutput(const std::string& command);
