// The simulated registry's .reg profile: what the reader accepts, the writer
// writes back in a form the reader accepts again, with the same keys and the
// same values (names, types and data bytes), and a second write equals the
// first.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/sim/reg_file.h"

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
  return 0;
}
