// Large scratch memory that reads as zero until written and holds resident memory only for
// the pages written, so a buffer sized for the largest case costs what a small case uses.
//
// Not thread-safe: one owner uses it at a time.
#pragma once

#include <cstddef>
#include <vector>

class PageBuffer {
 public:
  /// `bytes` of zeros. data() is null when the system refuses the memory.
  explicit PageBuffer(std::size_t bytes);
  ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t page_size() const { return page_size_; }

  /// Per page, whether it may hold a nonzero byte. False only for a page that nothing has
  /// touched since the buffer was made or released; reading such a page costs memory, so
  /// callers skip it (it is all zeros).
  std::vector<bool> PagesInUse() const;
  /// Zeros the pages in use that hold a nonzero byte, keeping them for the next use.
  void ZeroPagesInUse();
  /// Makes every byte zero again at the least cost: where the system gives this buffer huge
  /// pages it takes them back (and zeroes them when next touched, cheaper than reading
  /// them here); otherwise ZeroPagesInUse.
  void Clear();
  /// Gives every page back to the system; the buffer reads as zero again.
  void Release();

 private:
  unsigned char* mapping_ = nullptr;  // the whole mapping; data_ lies inside it
  std::size_t mapped_size_ = 0;
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t page_size_ = 4096;
  bool huge_pages_ = false;  // the system backs the buffer with huge pages where it can
};
