#include "platform/sim/reg_snapshot.h"

#include "platform/sim/sim_device_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The file: a header, the profile bytes, the keys sorted by folded path, the
// values of each key sorted by folded name, the text of the folded names,
// and the values' data. Every part starts at a multiple of 8 bytes.
const char kMagic[8] = {'O', 'R', 'V', 'A', 'R', 'E', 'G', '1'};

struct Header {
  char magic[8];
  uint32_t unitSize;  // of wchar_t in the text part
  uint32_t profileSize;
  uint32_t keyCount;
  uint32_t valueCount;
  uint32_t textUnits;
  uint32_t dataSize;
  uint64_t checksum;  // of the header before it and of all that follows the profile
};
constexpr size_t kChecksummedHeader = offsetof(Header, checksum);

struct KeyEntry {
  uint32_t path, pathLength;  // in the text part
  uint32_t firstValue, valueCount;
};

struct ValueEntry {
  uint32_t name, nameLength;  // in the text part
  uint32_t type;
  uint32_t data, size;  // in the data part
};

size_t Pad8(size_t size) { return (size + 7) & ~size_t(7); }

uint64_t Word(const unsigned char* bytes) {
  uint64_t word;
  memcpy(&word, bytes, sizeof word);
  return word;
}

// One step of the checksum: one-to-one in the hash for a given word and in
// the word for a given hash, so that a change of any one word always changes
// the checksum.
uint64_t Mix(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
  return hash << 31 | hash >> 33;
}

// Over 64-bit words in four interleaved lanes (the bytes after the last
// whole 32 one at a time).
uint64_t Checksum(uint64_t seed, const unsigned char* bytes, size_t size) {
  uint64_t lane0 = seed, lane1 = seed + 1, lane2 = seed + 2, lane3 = seed + 3;
  size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    lane0 = Mix(lane0, Word(bytes + at));
    lane1 = Mix(lane1, Word(bytes + at + 8));
    lane2 = Mix(lane2, Word(bytes + at + 16));
    lane3 = Mix(lane3, Word(bytes + at + 24));
  }
  uint64_t checksum = Mix(Mix(Mix(Mix(Mix(seed, size), lane0), lane1), lane2), lane3);
  for (; at < size; ++at) checksum = Mix(checksum, bytes[at]);
  return checksum;
}

template <typename Entry>
Entry EntryAt(const unsigned char* table, size_t index) {
  Entry entry;
  memcpy(&entry, table + index * sizeof(Entry), sizeof(Entry));
  return entry;
}

template <typename Entry>
void Append(std::string* out, const Entry& entry) {
  out->append(reinterpret_cast<const char*>(&entry), sizeof entry);
}

void PadTo8(std::string* out) { out->resize(Pad8(out->size()), '\0'); }

constexpr size_t kNone = size_t(-1);

struct KeyRow {
  std::wstring folded;
  size_t section;  // in RegDocument::keys; kNone for a key above a section only
};

struct ValueRow {
  std::wstring folded;
  size_t index;  // in RegKey::values
};

// Sorts rows by folded name, then by `order`, and keeps the first row of
// each name.
template <typename Row>
void KeepFirstOfEachName(std::vector<Row>* rows, size_t Row::*order) {
  std::sort(rows->begin(), rows->end(), [order](const Row& a, const Row& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.*order < b.*order;
  });
  const auto sameName = [](const Row& a, const Row& b) { return a.folded == b.folded; };
  rows->erase(std::unique(rows->begin(), rows->end(), sameName), rows->end());
}

// Every key of the document once: the first section of each folded path, and
// the keys above sections.
std::vector<KeyRow> KeyRows(const RegDocument& doc) {
  std::vector<KeyRow> rows;
  for (size_t i = 0; i < doc.keys.size(); ++i) {
    std::wstring folded = SimFoldCase(doc.keys[i].path);
    for (size_t slash = folded.find(L'\\'); slash != std::wstring::npos; slash = folded.find(L'\\', slash + 1))
      rows.push_back(KeyRow{folded.substr(0, slash), kNone});
    rows.push_back(KeyRow{std::move(folded), i});
  }
  KeepFirstOfEachName(&rows, &KeyRow::section);
  return rows;
}

// The values of a section once each, the first of each folded name.
std::vector<ValueRow> ValueRows(const RegKey& key) {
  std::vector<ValueRow> rows;
  for (size_t i = 0; i < key.values.size(); ++i) {
    if (key.values[i].form != RegValue::kComment) rows.push_back(ValueRow{SimFoldCase(key.values[i].name), i});
  }
  KeepFirstOfEachName(&rows, &ValueRow::index);
  return rows;
}

}  // namespace

// Where each part lies, from the header's counts.
struct RegSnapshot::Layout {
  size_t keys, values, text, data, end;

  explicit Layout(const Header& header) {
    keys = Pad8(sizeof(Header) + header.profileSize);
    values = keys + size_t(header.keyCount) * sizeof(KeyEntry);
    text = Pad8(values + size_t(header.valueCount) * sizeof(ValueEntry));
    data = text + size_t(header.textUnits) * sizeof(wchar_t);
    end = data + header.dataSize;
  }
};

WholeFileBytes RegSnapshot::Build(const RegDocument& doc, std::string_view profile) {
  std::string keys, values, data;
  std::wstring text;
  Header header = {};
  for (const KeyRow& key : KeyRows(doc)) {
    KeyEntry entry = {uint32_t(text.size()), uint32_t(key.folded.size()), header.valueCount, 0};
    text += key.folded;
    if (key.section != kNone) {
      const RegKey& section = doc.keys[key.section];
      for (const ValueRow& row : ValueRows(section)) {
        const RegValue& value = section.values[row.index];
        const std::vector<unsigned char> bytes = RegValueBytes(value);
        Append(&values, ValueEntry{uint32_t(text.size()), uint32_t(row.folded.size()), value.type,
                                   uint32_t(data.size()), uint32_t(bytes.size())});
        text += row.folded;
        data.append(bytes.begin(), bytes.end());
        ++entry.valueCount;
        ++header.valueCount;
      }
    }
    Append(&keys, entry);
    ++header.keyCount;
  }
  memcpy(header.magic, kMagic, sizeof kMagic);
  header.unitSize = sizeof(wchar_t);
  header.profileSize = uint32_t(profile.size());
  header.textUnits = uint32_t(text.size());
  header.dataSize = uint32_t(data.size());

  std::string out(sizeof(Header), '\0');
  if (!profile.empty()) out.append(profile.data(), profile.size());
  const size_t checked = out.size();
  PadTo8(&out);
  out += keys;
  out += values;
  PadTo8(&out);
  out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  out += data;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out.data());
  header.checksum = Checksum(Checksum(0, reinterpret_cast<const unsigned char*>(&header), kChecksummedHeader),
                             bytes + checked, out.size() - checked);
  memcpy(&out[0], &header, sizeof header);
  WholeFileBytes built;
  built.data.reset(new unsigned char[out.size()]);
  memcpy(built.data.get(), out.data(), out.size());
  built.size = out.size();
  return built;
}

void RegSnapshot::Clear() {
  bytes_ = WholeFileBytes();
  keys_ = values_ = data_ = nullptr;
  text_ = nullptr;
  keyCount_ = valueCount_ = textUnits_ = dataSize_ = profileSize_ = 0;
}

bool RegSnapshot::Load(WholeFileBytes bytes, std::string_view profile) {
  Clear();
  Header header;
  if (bytes.size < sizeof header) return false;
  const unsigned char* base = bytes.data.get();
  memcpy(&header, base, sizeof header);
  if (memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.unitSize != sizeof(wchar_t) ||
      header.profileSize != profile.size())
    return false;
  const Layout layout(header);
  if (layout.end != bytes.size || reinterpret_cast<uintptr_t>(base) % alignof(wchar_t) != 0 ||
      (!profile.empty() && memcmp(base + sizeof header, profile.data(), profile.size()) != 0))
    return false;
  const size_t checked = sizeof header + profile.size();
  if (Checksum(Checksum(0, base, kChecksummedHeader), base + checked, layout.end - checked) != header.checksum)
    return false;
  bytes_ = std::move(bytes);
  keys_ = base + layout.keys;
  values_ = base + layout.values;
  text_ = reinterpret_cast<const wchar_t*>(base + layout.text);
  data_ = base + layout.data;
  keyCount_ = header.keyCount;
  valueCount_ = header.valueCount;
  textUnits_ = header.textUnits;
  dataSize_ = header.dataSize;
  profileSize_ = header.profileSize;
  return true;
}

std::string_view RegSnapshot::Bytes() const {
  return std::string_view(reinterpret_cast<const char*>(bytes_.data.get()), bytes_.size);
}

std::string_view RegSnapshot::ProfileBytes() const {
  if (bytes_.size == 0) return std::string_view();
  return std::string_view(reinterpret_cast<const char*>(bytes_.data.get()) + sizeof(Header), profileSize_);
}

// The offsets in the tables are checked as they are used, not all on loading
// (the checksum already tells a damaged file); out of range they name nothing.
std::wstring_view RegSnapshot::Text(uint32_t at, uint32_t length) const {
  if (uint64_t(at) + length > textUnits_) return std::wstring_view();
  return std::wstring_view(text_ + at, length);
}

long RegSnapshot::FindKey(const std::wstring& foldedPath) const {
  size_t low = 0, high = keyCount_;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const KeyEntry key = EntryAt<KeyEntry>(keys_, middle);
    const int order = Text(key.path, key.pathLength).compare(foldedPath);
    if (order == 0) return long(middle);
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return -1;
}

bool RegSnapshot::KeyExists(const std::wstring& path) const {
  return path.find(L'\\') == std::wstring::npos || FindKey(SimFoldCase(path)) >= 0;
}

bool RegSnapshot::FindValue(const std::wstring& keyPath, const std::wstring& name, Value* value) const {
  const long at = FindKey(SimFoldCase(keyPath));
  if (at < 0) return false;
  const KeyEntry key = EntryAt<KeyEntry>(keys_, size_t(at));
  if (uint64_t(key.firstValue) + key.valueCount > valueCount_) return false;
  const std::wstring folded = SimFoldCase(name);
  size_t low = key.firstValue, high = size_t(key.firstValue) + key.valueCount;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const ValueEntry entry = EntryAt<ValueEntry>(values_, middle);
    const int order = Text(entry.name, entry.nameLength).compare(folded);
    if (order == 0) {
      if (uint64_t(entry.data) + entry.size > dataSize_) return false;
      *value = Value{entry.type, data_ + entry.data, entry.size};
      return true;
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return false;
}
