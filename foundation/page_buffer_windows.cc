#include <windows.h>

#include <cstring>

#include "foundation/page_buffer.h"

// Committed pages read as zero and take memory only when first touched. Windows tells no
// cheap way which pages were touched, so every page counts as in use, and clearing gives the
// pages back instead of writing zeros over them.

PageBuffer::PageBuffer(std::size_t bytes) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  page_size_ = info.dwPageSize;
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) return;
  mapping_ = data_ = static_cast<unsigned char*>(memory);
  mapped_size_ = size_ = bytes;
}

PageBuffer::~PageBuffer() {
  if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

std::vector<bool> PageBuffer::PagesInUse() const {
  return std::vector<bool>((size_ + page_size_ - 1) / page_size_, true);
}

void PageBuffer::ZeroPagesInUse() {
  if (data_ != nullptr) std::memset(data_, 0, size_);
}

void PageBuffer::Clear() { Release(); }

void PageBuffer::Release() {
  if (data_ == nullptr) return;
  // Decommitted and committed again, the pages read as zero and cost nothing until touched.
  if (VirtualFree(data_, size_, MEM_DECOMMIT) != 0 &&
      VirtualAlloc(data_, size_, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
    return;
  }
  // Not given back: commit what may have been decommitted and write the zeros instead.
  if (VirtualAlloc(data_, size_, MEM_COMMIT, PAGE_READWRITE) != nullptr) ZeroPagesInUse();
}
