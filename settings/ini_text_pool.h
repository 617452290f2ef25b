// Storage for the texts and entries an IniStore makes one by one: each lives
// until the pool is cleared, at an address that never moves, so that texts and
// entries handed out stay valid while more are made. Both come from chunks,
// not from one allocation per text.
#ifndef ORVA_SETTINGS_INI_TEXT_POOL_H
#define ORVA_SETTINGS_INI_TEXT_POOL_H

#include <cstddef>
#include <memory>
#include <vector>

struct IniEntry;

class IniTextPool {
 public:
  void Clear();
  // A terminated copy of size characters.
  const wchar_t* Keep(const wchar_t* text, size_t size);
  // Room for size characters and a terminator (both written by the caller).
  wchar_t* Room(size_t size) {
    if (size < kTextChunk - textUsed_ && size < kTextChunk / 4) {
      wchar_t* room = texts_.back().get() + textUsed_;
      textUsed_ += size + 1;
      return room;
    }
    return NewRoom(size);
  }
  // A new entry, default-constructed.
  IniEntry* NewEntry() { return entriesUsed_ < kEntryChunk ? &entries_.back()[entriesUsed_++] : NewChunkEntry(); }

 private:
  wchar_t* NewRoom(size_t size);
  IniEntry* NewChunkEntry();

  static constexpr size_t kTextChunk = 2048;
  static constexpr size_t kEntryChunk = 64;
  std::vector<std::unique_ptr<wchar_t[]>> texts_;
  size_t textUsed_ = kTextChunk;  // in texts_.back(); full when there is none
  std::vector<std::unique_ptr<wchar_t[]>> longTexts_;
  std::vector<std::unique_ptr<IniEntry[]>> entries_;
  size_t entriesUsed_ = kEntryChunk;
};

#endif
