// The EPL2 job text, built at a cursor in a buffer of fixed capacity. Binary-safe: picture
// rows may hold any byte. A job that would outgrow the capacity is marked full and keeps
// what it had; it must then not be sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "labelsvc/epl2_format.h"

class Epl2Job {
 public:
  explicit Epl2Job(std::size_t capacity = epl2::kJobCapacity) : capacity_(capacity) {
    bytes_.reserve(capacity < 65536 ? capacity : 65536);
  }

  /// Appends `bytes` whole, or marks the job full and appends nothing.
  void Append(std::string_view bytes);
  /// Appends one printf-formatted command of at most epl2::kMaxFormattedLine characters.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  [[nodiscard]] bool full() const { return full_; }
  [[nodiscard]] std::string_view bytes() const { return bytes_; }

 private:
  std::size_t capacity_;
  std::string bytes_;
  bool full_ = false;
};
