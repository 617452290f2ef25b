// Room for what a store keeps one by one (the texts of added entries and of
// over-long pieces, the entries found in a file's bytes): carved from a few
// blocks instead of taken from the heap one by one, so that the questions a
// run asks of a file cost no allocation each. Nothing handed out moves until
// Clear, which gives every block back; moving the owner moves the blocks.
#ifndef ORVA_SETTINGS_INI_KEPT_BLOCKS_H
#define ORVA_SETTINGS_INI_KEPT_BLOCKS_H

#include <cstddef>
#include <memory>
#include <vector>

class IniKeptBlocks {
 public:
  IniKeptBlocks() = default;
  IniKeptBlocks(IniKeptBlocks&& other) noexcept;
  IniKeptBlocks& operator=(IniKeptBlocks&& other) noexcept;
  IniKeptBlocks(const IniKeptBlocks&) = delete;
  IniKeptBlocks& operator=(const IniKeptBlocks&) = delete;

  // Room for size bytes, aligned as alignment (at most that of the heap's
  // blocks, a power of two).
  void* Take(size_t size, size_t alignment);
  void Clear();

 private:
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  unsigned char* free_ = nullptr;  // the room left in the last block
  size_t left_ = 0;
};

#endif
