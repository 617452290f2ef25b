// The simulated registry's .reg profile: what the reader accepts, the writer
// writes back in a form the reader accepts again, with the same keys and the
// same values (names, types and data bytes), and a second write equals the
// first. The snapshot built from it answers every lookup as the document
// does, in any letter case, and is refused for other profile bytes or with
// any one of its bytes changed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/sim/reg_file.h"
#include "platform/sim/reg_snapshot.h"

namespace {

struct Value {
  bool isDefault;
  std::wstring name;
  uint32_t type;
  std::vector<unsigned char> bytes;
  bool operator==(const Value& other) const {
    return isDefault == other.isDefault && name == other.name && type == other.type &&
           bytes == other.bytes;
  }
};

struct Key {
  std::wstring path;
  std::vector<Value> values;
  bool operator==(const Key& other) const { return path == other.path && values == other.values; }
};

// What a program can read from the document: keys and their values, without
// the comment lines.
std::vector<Key> Contents(const RegDocument& doc) {
  std::vector<Key> keys;
  for (const RegKey& key : doc.keys) {
    Key read{key.path, {}};
    for (const RegValue& value : key.values) {
      if (value.form == RegValue::kComment) continue;
      read.values.push_back(Value{value.isDefault, value.name, value.type, RegValueBytes(value)});
    }
    keys.push_back(read);
  }
  return keys;
}

RegDocument Reread(const std::string& bytes) {
  RegDocument doc;
  RegParseError error;
  const bool parsed =
      ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &doc, &error);
  FUZZ_CHECK(parsed);
  return doc;
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  }
  return text;
}

void CheckKey(const RegSnapshot& snapshot, const RegDocument& doc, const std::wstring& path) {
  FUZZ_CHECK(snapshot.KeyExists(path) == RegKeyExists(doc, path));
  FUZZ_CHECK(snapshot.KeyExists(Upper(path)) == RegKeyExists(doc, path));
}

void CheckValue(const RegSnapshot& snapshot, const RegKey& key, const std::wstring& name) {
  const RegValue* expected = FindRegValue(const_cast<RegKey&>(key), name);
  for (const std::wstring& asked : {name, Upper(name)}) {
    RegSnapshot::Value found;
    const bool has = snapshot.FindValue(key.path, asked, &found);
    FUZZ_CHECK(has == (expected != nullptr));
    if (!has) continue;
    const std::vector<unsigned char> bytes = RegValueBytes(*expected);
    FUZZ_CHECK(found.type == expected->type && found.size == bytes.size());
    FUZZ_CHECK(bytes.empty() || std::equal(bytes.begin(), bytes.end(), found.data));
  }
}

WholeFileBytes Copy(std::string_view bytes) {
  WholeFileBytes copy;
  copy.data.reset(new unsigned char[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), copy.data.get());
  copy.size = bytes.size();
  return copy;
}

void CheckSnapshot(const RegDocument& doc, const uint8_t* data, size_t size) {
  const std::string_view profile(reinterpret_cast<const char*>(data), size);
  RegSnapshot snapshot;
  FUZZ_CHECK(snapshot.Load(RegSnapshot::Build(doc, profile), profile));
  FUZZ_CHECK(snapshot.ProfileBytes() == profile);
  for (const RegKey& key : doc.keys) {
    for (size_t slash = key.path.find(L'\\'); slash != std::wstring::npos; slash = key.path.find(L'\\', slash + 1))
      CheckKey(snapshot, doc, key.path.substr(0, slash));
    CheckKey(snapshot, doc, key.path);
    CheckKey(snapshot, doc, key.path + L"\\NoSuchKey");
    for (const RegValue& value : key.values) {
      if (value.form != RegValue::kComment) CheckValue(snapshot, key, value.name);
    }
    CheckValue(snapshot, key, L"NoSuchValue");
  }

  const std::string_view built = snapshot.Bytes();
  RegSnapshot other;
  if (!profile.empty()) FUZZ_CHECK(!other.Load(Copy(built), profile.substr(1)));
  // Any one byte changed, in the profile copy or elsewhere, and it is refused.
  size_t at = size;
  for (size_t i = 0; i < size; ++i) at = at * 31 + data[i];
  WholeFileBytes changed = Copy(built);
  changed.data[at % built.size()] ^= uint8_t(1 + at % 255);
  FUZZ_CHECK(!other.Load(std::move(changed), profile));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegDocument doc;
  RegParseError error;
  if (!ParseRegBytes(data, size, &doc, &error)) {
    FUZZ_CHECK(!error.what.empty());
    FUZZ_CHECK(doc.keys.empty());
    return 0;
  }
  for (const RegKey& key : doc.keys) {
    std::wstring root, rest;
    FUZZ_CHECK(SplitRegPath(key.path, &root, &rest));
    FUZZ_CHECK(FindRegKey(doc, key.path) == &key);  // one section per key
  }

  const std::string written = SerializeReg(doc);
  const RegDocument again = Reread(written);
  FUZZ_CHECK(again.encoding == doc.encoding && again.crlf == doc.crlf);
  FUZZ_CHECK(Contents(again) == Contents(doc));
  FUZZ_CHECK(SerializeReg(again) == written);
  CheckSnapshot(doc, data, size);
  return 0;
}
