// The name index of a tabled INI document.
#include "settings/ini_entry_index.h"

#include "settings/ini_piece.h"
#include "settings/ini_store.h"

namespace {

using ini_piece::SameName;
using ini_piece::Upper;

// FNV-1a over the raised letters of a name.
uint32_t Mix(uint32_t hash, const wchar_t* name, size_t size) {
  // Raises letters just as SameName does; otherwise names that compare equal could start at
  // different slots and be missed.
  for (size_t i = 0; i < size; ++i) hash = (hash ^ uint32_t(Upper(name[i]))) * 16777619u;
  return hash;
}

// The section's hash, then (when withKey) a mark no character of a name can
// be, and the key.
uint32_t HashOf(const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize, bool withKey) {
  const uint32_t hash = Mix(2166136261u, section, sectionSize);
  return withKey ? Mix((hash ^ 0xFFFFFFFFu) * 16777619u, key, keySize) : hash;
}

bool Matches(const IniEntry& entry, const wchar_t* section, size_t sectionSize, const wchar_t* key, size_t keySize,
             bool withKey) {
  // Different names can share a slot, so the texts decide a match, not the hash.
  return SameName(entry.section, section, sectionSize) && (!withKey || SameName(entry.key, key, keySize));
}

}  // namespace

void IniEntryIndex::Build(const std::vector<IniEntry>& entries) { Rebuild(entries, entries.size()); }

void IniEntryIndex::Rebuild(const std::vector<IniEntry>& entries, size_t count) {
  // Doubling keeps size_ a power of two, which Probe's mask needs: 32 entries take it from 16
  // through 32 to 64.
  size_ = 16;
  while (size_ < 2 * count) size_ *= 2;
  // The trailing () zeroes both tables, and zero marks a slot empty.
  slots_.reset(new uint32_t[2 * size_]());
  held_ = 0;
  built_ = true;
  // Ascending order lets the first entry of a name win, since Insert leaves a taken slot alone.
  for (size_t i = 0; i < count; ++i) {
    Insert(entries, i, true);
    Insert(entries, i, false);
  }
}

void IniEntryIndex::Add(const std::vector<IniEntry>& entries, size_t at) {
  if (!built_) return;
  // With 16 slots and 8 names held, a ninth gives 18 > 16 and rebuilds. Counting at + 1 entries
  // takes in the new one, so nothing is left to insert.
  if (2 * (held_ + 1) > size_) {
    Rebuild(entries, at + 1);
    return;
  }
  Insert(entries, at, true);
  Insert(entries, at, false);
}

void IniEntryIndex::Insert(const std::vector<IniEntry>& entries, size_t at, bool withKey) {
  const IniEntry& entry = entries[at];
  uint32_t* slot = Probe(entries, entry.section.data(), entry.section.size(), entry.key.data(), entry.key.size(), withKey);
  if (*slot != 0) return;  // an earlier entry of the name
  *slot = uint32_t(at + 1);
  // Counting keyed names is enough for both tables: every distinct section brings at least one of
  // them.
  if (withKey) ++held_;
}

uint32_t* IniEntryIndex::Probe(const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize,
                               const wchar_t* key, size_t keySize, bool withKey) const {
  uint32_t* const table = slots_.get() + (withKey ? 0 : size_);
  // Needs a built index: a size_ of 0 would wrap the mask.
  const size_t mask = size_ - 1;
  size_t slot = HashOf(section, sectionSize, key, keySize, withKey) & mask;
  // Ends because at least half the slots stay empty. Slots hold positions, so entries may move in
  // memory but not change order or name.
  while (table[slot] != 0 && !Matches(entries[table[slot] - 1], section, sectionSize, key, keySize, withKey)) {
    slot = (slot + 1) & mask;
  }
  return table + slot;
}

size_t IniEntryIndex::Find(const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize,
                           const wchar_t* key, size_t keySize) const {
  // A slot holding 5 means entries[4].
  const uint32_t at = *Probe(entries, section, sectionSize, key, keySize, keySize != 0);
  return at != 0 ? at - 1 : entries.size();
}

namespace {

const IniEntryIndexCalls kIndexCalls = {
    [](IniEntryIndex& index, const std::vector<IniEntry>& entries) { index.Build(entries); },
    [](IniEntryIndex& index, const std::vector<IniEntry>& entries, size_t at) { index.Add(entries, at); },
    [](const IniEntryIndex& index, const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize,
       const wchar_t* key, size_t keySize) { return index.Find(entries, section, sectionSize, key, keySize); },
};

}  // namespace

// Stores read this pointer at each lookup, so existing ones can start indexing too.
void IniUseEntryIndexes() { gIniEntryIndexCalls = &kIndexCalls; }
