#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/page_buffer.h"

namespace {

constexpr std::size_t kHugePage = 2 << 20;

// Whether any byte is nonzero; whole words at a time, without an early exit, so the
// compiler vectorises it.
bool HoldsData(const unsigned char* bytes, std::size_t length) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + sizeof any <= length; i += sizeof any) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    any |= word;
  }
  for (; i < length; ++i) any |= bytes[i];
  return any != 0;
}

// Whether madvise(MADV_HUGEPAGE) gets huge pages: transparent huge pages are not "never".
bool SystemHasHugePages() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  return std::getline(setting, text) && text.find("[never]") == std::string::npos;
}

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes)
    : page_size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
  // Mapped with room to start on a huge-page boundary: where the system has huge pages, one
  // fault then brings in 2 MiB instead of one page, from the buffer's first byte.
  const std::size_t mapped = bytes + kHugePage;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return;
  mapping_ = static_cast<unsigned char*>(memory);
  mapped_size_ = mapped;
  const auto address = reinterpret_cast<std::uintptr_t>(mapping_);
  data_ = mapping_ + ((kHugePage - address % kHugePage) % kHugePage);
  size_ = bytes;
  huge_pages_ = madvise(data_, size_, MADV_HUGEPAGE) == 0 && SystemHasHugePages();
}

PageBuffer::~PageBuffer() {
  if (mapping_ != nullptr) munmap(mapping_, mapped_size_);
}

std::vector<bool> PageBuffer::PagesInUse() const {
  const std::size_t pages = (size_ + page_size_ - 1) / page_size_;
  std::vector<unsigned char> resident(pages);
  if (data_ == nullptr || mincore(data_, size_, resident.data()) != 0) {
    return std::vector<bool>(pages, true);  // unknown: every page is looked at
  }
  std::vector<bool> in_use(pages);
  for (std::size_t i = 0; i < pages; ++i) in_use[i] = (resident[i] & 1) != 0;
  return in_use;
}

void PageBuffer::ZeroPagesInUse() {
  const std::vector<bool> in_use = PagesInUse();
  for (std::size_t i = 0; i < in_use.size(); ++i) {
    if (!in_use[i]) continue;
    unsigned char* page = data_ + i * page_size_;
    const std::size_t length = std::min(page_size_, size_ - i * page_size_);
    // Only pages holding data are written: a page that reads as zero stays shared.
    if (HoldsData(page, length)) std::memset(page, 0, length);
  }
}

void PageBuffer::Clear() {
  if (huge_pages_) {
    Release();
  } else {
    ZeroPagesInUse();
  }
}

void PageBuffer::Release() {
  // Private anonymous pages dropped this way read as zero afterwards.
  if (data_ != nullptr && madvise(data_, size_, MADV_DONTNEED) != 0) std::memset(data_, 0, size_);
}
