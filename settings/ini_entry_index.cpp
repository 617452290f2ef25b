// The name index of a tabled INI document.
#include "settings/ini_entry_index.h"

#include "settings/ini_piece.h"
#include "settings/ini_store.h"

namespace {

using ini_piece::SameName;
using ini_piece::Upper;

// FNV-1a over the raised letters of the section, then (when withKey) a mark
// no character of a name can be and the key.
uint32_t HashOf(const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize, bool withKey) {
  uint32_t hash = 2166136261u;
  auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 16777619u; };
  for (size_t i = 0; i < sectionSize; ++i) mix(uint32_t(Upper(section[i])));
  if (!withKey) return hash;
  mix(0xFFFFFFFFu);
  for (size_t i = 0; i < keySize; ++i) mix(uint32_t(Upper(key[i])));
  return hash;
}

bool Matches(const IniEntry& entry, const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize,
             bool withKey) {
  return SameName(entry.section, section, sectionSize) && (!withKey || SameName(entry.key, key, keySize));
}

}  // namespace

void IniEntryIndex::Clear() {
  pairs_ = Table();
  sections_ = Table();
  built_ = false;
}

void IniEntryIndex::Build(const std::vector<IniEntry>& entries) { Rebuild(entries, entries.size()); }

void IniEntryIndex::Rebuild(const std::vector<IniEntry>& entries, size_t count) {
  size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  pairs_.slots.assign(slots, 0);
  pairs_.held = 0;
  sections_.slots.assign(slots, 0);
  sections_.held = 0;
  for (size_t i = 0; i < count; ++i) {
    Insert(pairs_, entries, i, true);
    Insert(sections_, entries, i, false);
  }
  built_ = true;
}

void IniEntryIndex::Add(const std::vector<IniEntry>& entries, size_t at) {
  if (!built_) return;
  if (2 * (pairs_.held + 1) > pairs_.slots.size()) {
    Rebuild(entries, at + 1);
    return;
  }
  Insert(pairs_, entries, at, true);
  Insert(sections_, entries, at, false);
}

void IniEntryIndex::Insert(Table& table, const std::vector<IniEntry>& entries, size_t at, bool withKey) {
  const IniEntry& entry = entries[at];
  const size_t mask = table.slots.size() - 1;
  size_t slot = HashOf(entry.section.data(), entry.section.size(), entry.key.data(), entry.key.size(), withKey) & mask;
  for (; table.slots[slot] != 0; slot = (slot + 1) & mask) {
    const IniEntry& held = entries[table.slots[slot] - 1];
    if (Matches(held, entry.section.data(), entry.section.size(), entry.key.data(), entry.key.size(), withKey)) return;
  }
  table.slots[slot] = uint32_t(at + 1);
  ++table.held;
}

size_t IniEntryIndex::Find(const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize,
                           const wchar_t* key, size_t keySize) const {
  const bool withKey = keySize != 0;
  const Table& table = withKey ? pairs_ : sections_;
  const size_t mask = table.slots.size() - 1;
  for (size_t slot = HashOf(section, sectionSize, key, keySize, withKey) & mask; table.slots[slot] != 0;
       slot = (slot + 1) & mask) {
    const size_t at = table.slots[slot] - 1;
    if (Matches(entries[at], section, sectionSize, key, keySize, withKey)) return at;
  }
  return entries.size();
}
