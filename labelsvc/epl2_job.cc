#include "labelsvc/epl2_job.h"

#include <cstdarg>
#include <cstdio>

void Epl2Job::Append(std::string_view bytes) {
  if (full_ || bytes.size() > capacity_ - bytes_.size()) {
    full_ = true;
    return;
  }
  bytes_.append(bytes);
}

void Epl2Job::Format(const char* format, ...) {
  char line[epl2::kMaxFormattedLine + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // A command longer than the line limit would be cut: refuse the job instead.
  if (n < 0 || static_cast<std::size_t>(n) > epl2::kMaxFormattedLine) {
    full_ = true;
    return;
  }
  Append(std::string_view(line, static_cast<std::size_t>(n)));
}
