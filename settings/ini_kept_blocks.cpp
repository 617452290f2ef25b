#include "settings/ini_kept_blocks.h"

#include <cstdint>
#include <utility>

namespace {

// Enough for the few lookups a tap makes of one file.
constexpr size_t kBlockBytes = 1024;

}  // namespace

IniKeptBlocks::IniKeptBlocks(IniKeptBlocks&& other) noexcept
    : blocks_(std::move(other.blocks_)), free_(other.free_), left_(other.left_) {
  other.blocks_.clear();
  other.free_ = nullptr;
  other.left_ = 0;
}

IniKeptBlocks& IniKeptBlocks::operator=(IniKeptBlocks&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    free_ = other.free_;
    left_ = other.left_;
    other.blocks_.clear();
    other.free_ = nullptr;
    other.left_ = 0;
  }
  return *this;
}

void* IniKeptBlocks::Take(size_t size, size_t alignment) {
  const size_t skip = size_t(-reinterpret_cast<uintptr_t>(free_)) & (alignment - 1);
  if (free_ == nullptr || skip > left_ || size > left_ - skip) {
    // A new block; what the last one has left is not used again.
    const size_t bytes = size > kBlockBytes ? size : kBlockBytes;
    blocks_.emplace_back(new unsigned char[bytes]);
    free_ = blocks_.back().get();
    left_ = bytes;
    return Take(size, alignment);
  }
  unsigned char* const room = free_ + skip;
  free_ = room + size;
  left_ -= skip + size;
  return room;
}

void IniKeptBlocks::Clear() {
  blocks_.clear();
  free_ = nullptr;
  left_ = 0;
}
