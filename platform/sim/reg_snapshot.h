// The simulated registry's lookups, over a compact read-only form of a parsed
// profile: its keys (those with a section and those above one) and their
// values, names folded as the device folds them, sorted for binary search.
//
// The same bytes are kept on disk beside the profile, so that a run finds its
// keys and values without parsing the profile again. They carry a copy of the
// profile bytes they were made from and are trusted only for exactly those
// bytes (compared whole, so no time stamp or file identity is relied upon),
// and a checksum of the rest, so that a file written only in part, or two
// writes mixed, is never read as a snapshot.
#ifndef ORVA_PLATFORM_SIM_REG_SNAPSHOT_H
#define ORVA_PLATFORM_SIM_REG_SNAPSHOT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/reg_file.h"
#include "platform/sim/whole_file.h"

class RegSnapshot {
 public:
  struct Value {
    uint32_t type = 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
  };

  // The snapshot of doc, the document read from (or written as) the profile
  // bytes.
  static WholeFileBytes Build(const RegDocument& doc, std::string_view profile);

  // Takes bytes as the snapshot when they are one made by Build from exactly
  // profile; otherwise false, and the snapshot is empty.
  bool Load(WholeFileBytes bytes, std::string_view profile);
  void Clear();

  // The snapshot as kept on disk; empty when none is loaded.
  std::string_view Bytes() const;
  // The profile bytes it was made from.
  std::string_view ProfileBytes() const;

  // Key paths with the long root name, names of any letter case. A root key
  // always exists.
  bool KeyExists(const std::wstring& path) const;
  // The value as RegQueryValueExW returns it: false when the key has no such
  // value. value->data stays valid until the snapshot changes.
  bool FindValue(const std::wstring& keyPath, const std::wstring& name, Value* value) const;

 private:
  struct Layout;
  long FindKey(const std::wstring& foldedPath) const;
  std::wstring_view Text(uint32_t at, uint32_t length) const;

  WholeFileBytes bytes_;
  const unsigned char* keys_ = nullptr;
  const unsigned char* values_ = nullptr;
  const wchar_t* text_ = nullptr;
  const unsigned char* data_ = nullptr;
  uint32_t keyCount_ = 0, valueCount_ = 0, textUnits_ = 0, dataSize_ = 0;
  uint32_t profileSize_ = 0;
};

#endif
