// Storage for the texts and entries an IniStore makes one by one: each lives
// until the pool is cleared, at an address that never moves, so that texts and
// entries handed out stay valid while more are made. Both come from chunks,
// not from one allocation per text.
#ifndef ORVA_SETTINGS_INI_TEXT_POOL_H
#define ORVA_SETTINGS_INI_TEXT_POOL_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

struct IniEntry;

class IniTextPool {
 public:
  IniTextPool() = default;
  // The texts and entries move with the pool; the pool moved from is empty.
  IniTextPool(IniTextPool&& other) noexcept { *this = std::move(other); }
  IniTextPool& operator=(IniTextPool&& other) noexcept;
  IniTextPool(const IniTextPool&) = delete;
  IniTextPool& operator=(const IniTextPool&) = delete;

  void Clear();
  // A terminated copy of size characters.
  const wchar_t* Keep(const wchar_t* text, size_t size);
  // Room for size characters and a terminator (both written by the caller).
  wchar_t* Room(size_t size) {
    if (size < textCapacity_ - textUsed_ && size < kLongText) {
      wchar_t* room = texts_.back().get() + textUsed_;
      textUsed_ += size + 1;
      return room;
    }
    return NewRoom(size);
  }
  // A new entry, default-constructed.
  IniEntry* NewEntry() { return entriesUsed_ < entryCapacity_ ? &entries_.back()[entriesUsed_++] : NewChunkEntry(); }

 private:
  wchar_t* NewRoom(size_t size);
  IniEntry* NewChunkEntry();

  // Chunks double from the first size to the largest: most stores keep a
  // few texts and entries, some thousands.
  static constexpr size_t kFirstTextChunk = 128;
  static constexpr size_t kTextChunk = 2048;
  static constexpr size_t kLongText = kTextChunk / 4;  // a longer text gets a block of its own
  static constexpr size_t kFirstEntryChunk = 4;
  static constexpr size_t kEntryChunk = 64;
  std::vector<std::unique_ptr<wchar_t[]>> texts_;
  size_t textCapacity_ = 0;  // of texts_.back()
  size_t textUsed_ = 0;
  std::vector<std::unique_ptr<wchar_t[]>> longTexts_;
  std::vector<std::unique_ptr<IniEntry[]>> entries_;
  size_t entryCapacity_ = 0;  // of entries_.back()
  size_t entriesUsed_ = 0;
};

#endif
