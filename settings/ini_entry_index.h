// An index of a tabled INI document's entries: for each section and key, and
// for each section alone, the first entry with them, names compared with the
// letters a-z raised to A-Z. A store builds it once lookups have scanned its
// entries often enough to pay for it, adds each entry appended after, and
// drops it when the entries are cleared.
#ifndef ORVA_SETTINGS_INI_ENTRY_INDEX_H
#define ORVA_SETTINGS_INI_ENTRY_INDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct IniEntry;

class IniEntryIndex {
 public:
  bool Built() const { return built_; }
  void Clear() {
    slots_.reset();
    size_ = 0;
    held_ = 0;
    built_ = false;
  }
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
  // empty. Two tables of size_ slots each (a power of two, at least twice
  // the entries held): by section and key, then by section alone.
  void Rebuild(const std::vector<IniEntry>& entries, size_t count);
  void Insert(const std::vector<IniEntry>& entries, size_t at, bool withKey);
  // The slot of the first entry with that name, or the empty slot where one
  // would go.
  uint32_t* Probe(const std::vector<IniEntry>& entries, const wchar_t* section, size_t sectionSize, const wchar_t* key,
                  size_t keySize, bool withKey) const;

  std::unique_ptr<uint32_t[]> slots_;
  size_t size_ = 0;
  size_t held_ = 0;  // entries in the table by section and key
  bool built_ = false;
};

// The index's code, reached through this table so that a program that never
// turns indexes on does not link it: a tap asks its stores a few questions,
// the authoring program's walks of a page ask them many.
struct IniEntryIndexCalls {
  void (*build)(IniEntryIndex& index, const std::vector<IniEntry>& entries);
  void (*add)(IniEntryIndex& index, const std::vector<IniEntry>& entries, size_t at);
  size_t (*find)(const IniEntryIndex& index, const std::vector<IniEntry>& entries, const wchar_t* section,
                 size_t sectionSize, const wchar_t* key, size_t keySize);
};

// Null until IniUseEntryIndexes is called (defined with the store).
extern const IniEntryIndexCalls* gIniEntryIndexCalls;

// From now on, every store of the process indexes itself once that pays.
void IniUseEntryIndexes();

#endif
