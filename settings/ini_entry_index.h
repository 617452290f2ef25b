// An index of a tabled INI document's entries: for each section and key, and
// for each section alone, the first entry with them, names compared with the
// letters a-z raised to A-Z. A store builds it once lookups have scanned its
// entries often enough to pay for it, adds each entry appended after, and
// drops it when the entries are cleared.
#ifndef ORVA_SETTINGS_INI_ENTRY_INDEX_H
#define ORVA_SETTINGS_INI_ENTRY_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct IniEntry;

class IniEntryIndex {
 public:
  bool Built() const { return built_; }
  void Clear();
  // Indexes every entry, the first of each name winning.
  void Build(const std::vector<IniEntry>& entries);
  // Indexes entries[at], just appended; earlier entries of its name win.
  void Add(const std::vector<IniEntry>& entries, size_t at);
  // The first entry of the section with that key (any key when keySize is
  // 0); entries.size() when none.
  size_t Find(const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize,
              const wchar_t* key, size_t keySize) const;

 private:
  // Open addressing: each slot holds an entry's position plus one, 0 when
  // empty; the slot count is a power of two, at least twice the entries held.
  struct Table {
    std::vector<uint32_t> slots;
    size_t held = 0;
  };
  void Rebuild(const std::vector<IniEntry>& entries, size_t count);
  static void Insert(Table& table, const std::vector<IniEntry>& entries, size_t at, bool withKey);

  Table pairs_;     // section and key
  Table sections_;  // section alone
  bool built_ = false;
};

#endif
