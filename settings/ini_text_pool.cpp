/*
 * Hands out text and entry storage from growing chunks, so an address once given stays put until
 * the pool is cleared or assigned to. Texts of 512 characters or more get a block of their own;
 * shorter ones are cut from the last chunk.
 */
#include "settings/ini_text_pool.h"

#include "settings/ini_store.h"

#include <algorithm>
#include <cwchar>

IniTextPool& IniTextPool::operator=(IniTextPool&& other) noexcept {
  if (this == &other) return *this;
  texts_ = std::move(other.texts_);
  textCapacity_ = other.textCapacity_;
  textUsed_ = other.textUsed_;
  longTexts_ = std::move(other.longTexts_);
  entries_ = std::move(other.entries_);
  entryCapacity_ = other.entryCapacity_;
  entriesUsed_ = other.entriesUsed_;
  // The moves leave the counters of other as they were; without this reset its Room would carve
  // space from a chunk it no longer owns.
  other.Clear();
  return *this;
}

void IniTextPool::Clear() {
  texts_.clear();
  textCapacity_ = textUsed_ = 0;
  longTexts_.clear();
  entries_.clear();
  entryCapacity_ = entriesUsed_ = 0;
}

wchar_t* IniTextPool::NewRoom(size_t size) {
  if (size >= kLongText) {  // a block of its own: the chunk's room stays in use
    longTexts_.emplace_back(new wchar_t[size + 1]);
    return longTexts_.back().get();
  }
  if (textCapacity_ - textUsed_ < size + 1) {
    textCapacity_ = texts_.empty() ? kFirstTextChunk : std::min(2 * textCapacity_, kTextChunk);
    // A first text of 300 characters needs 301 slots, more than the first chunk's 128, so the
    // chunk becomes 2048.
    if (textCapacity_ < size + 1) textCapacity_ = kTextChunk;
    texts_.emplace_back(new wchar_t[textCapacity_]);
    textUsed_ = 0;
  }
  wchar_t* room = texts_.back().get() + textUsed_;
  textUsed_ += size + 1;
  return room;
}

const wchar_t* IniTextPool::Keep(const wchar_t* text, size_t size) {
  wchar_t* copy = Room(size);
  wmemcpy(copy, text, size);
  copy[size] = L'\0';
  return copy;
}

IniEntry* IniTextPool::NewChunkEntry() {
  entryCapacity_ = entries_.empty() ? kFirstEntryChunk : std::min(2 * entryCapacity_, kEntryChunk);
  entries_.emplace_back(new IniEntry[entryCapacity_]);
  entriesUsed_ = 0;
  return &entries_.back()[entriesUsed_++];
}
