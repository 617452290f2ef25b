#include "settings/ini_text_pool.h"

#include "settings/ini_store.h"

#include <cwchar>

void IniTextPool::Clear() {
  texts_.clear();
  textUsed_ = kTextChunk;
  longTexts_.clear();
  entries_.clear();
  entriesUsed_ = kEntryChunk;
}

wchar_t* IniTextPool::NewRoom(size_t size) {
  if (size + 1 > kTextChunk / 4) {  // a block of its own: the chunk's room stays in use
    longTexts_.emplace_back(new wchar_t[size + 1]);
    return longTexts_.back().get();
  }
  if (kTextChunk - textUsed_ < size + 1) {
    texts_.emplace_back(new wchar_t[kTextChunk]);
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
  entries_.emplace_back(new IniEntry[kEntryChunk]);
  entriesUsed_ = 0;
  return &entries_.back()[entriesUsed_++];
}
