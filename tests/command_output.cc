/*
 * Runs a shell command through popen and gathers its standard output until end of file; the exit
 * status is not reported.
 */
#include "tests/command_output.h"

#include <cstdio>

std::string CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed: " + command;
  std::string output;
  char buffer[4096];
  while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  pclose(pipe);
  return output;
}
