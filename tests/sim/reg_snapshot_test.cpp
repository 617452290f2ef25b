/*
 * Checks that a snapshot built from a registry document answers key and value lookups just as the
 * document does. Build turns a document and its profile text into bytes, and Load takes those
 * bytes back together with the same profile text. The document's own lookups serve as the expected
 * answers, over a handwritten profile, a document changed after reading and the shared sample
 * files. The last test damages the bytes or the profile and expects Load to refuse them.
 */
#include "platform/sim/reg_snapshot.h"

#include "platform/sim/sim_device_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

RegDocument ParseOk(const std::string& text) {
  RegDocument doc;
  RegParseError error;
  EXPECT_TRUE(ParseRegBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &doc, &error))
      << "line " << error.line << ": " << error.what;
  return doc;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The size is passed because the bytes are binary and may contain zeros.
std::string AsText(const WholeFileBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
}

// Makes a fresh buffer owned by the result for each call, so a test can hand the same text to Load
// many times. Empty text gives a buffer of size 0, not a null pointer.
WholeFileBytes FromText(const std::string& text) {
  WholeFileBytes bytes;
  bytes.data.reset(new unsigned char[text.size()]);
  memcpy(bytes.data.get(), text.data(), text.size());
  bytes.size = text.size();
  return bytes;
}

// The same profile text goes to Build and to Load; with two different texts Load would refuse the
// bytes.
RegSnapshot Loaded(const RegDocument& doc, const std::string& profile) {
  RegSnapshot snapshot;
  EXPECT_TRUE(snapshot.Load(RegSnapshot::Build(doc, profile), profile));
  return snapshot;
}

// ASCII letters in the other case, so that lookups must ignore case.
std::wstring OtherCase(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) {
    // Upper and lower case ASCII letters are 32 apart: a is 97 and A is 65. Other characters stay
    // as they are.
    if (c >= L'a' && c <= L'z') c = wchar_t(c - 32);
    else if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
  }
  return out;
}

// Every key and value of the document, in both letter cases, and names next
// to them that the document lacks, are answered by the snapshot as by the
// document's own lookups.
void ExpectSameAnswers(const RegDocument& doc, const std::string& profile, const std::string& name) {
  const RegSnapshot snapshot = Loaded(doc, profile);
  EXPECT_EQ(snapshot.ProfileBytes(), profile) << name;
  for (const RegKey& key : doc.keys) {
    // Besides the key itself, this asks for a child that is most likely absent and for a name one
    // letter longer, which a careless prefix match would accept. The document decides what is
    // right for both.
    for (const std::wstring& path : {key.path, OtherCase(key.path), key.path + L"\\Missing", key.path + L"x"}) {
      EXPECT_EQ(snapshot.KeyExists(path), RegKeyExists(doc, path)) << name << ": " << path.c_str();
    }
    // Walks the path from one backslash to the next: for HKEY_USERS\X\Y it asks for HKEY_USERS and
    // then HKEY_USERS\X. These must exist even if the document never lists them.
    for (size_t slash = key.path.find(L'\\'); slash != std::wstring::npos; slash = key.path.find(L'\\', slash + 1))
      EXPECT_TRUE(snapshot.KeyExists(key.path.substr(0, slash))) << name;
    std::vector<std::wstring> names = {L"", L"missing"};
    for (const RegValue& value : key.values) {
      // Comments sit in the value list too, but they are not values that a lookup could ask for.
      if (value.form == RegValue::kComment) continue;
      names.insert(names.end(), {value.name, OtherCase(value.name), value.name + L"x"});
    }
    const RegKey* section = FindRegKey(doc, key.path);
    for (const std::wstring& valueName : names) {
      RegSnapshot::Value found;
      const bool inSnapshot = snapshot.FindValue(OtherCase(key.path), valueName, &found);
      const RegValue* expected = FindRegValue(const_cast<RegKey&>(*section), valueName);
      // Has to be an ASSERT: if only one side found the value, the comparisons below would use a
      // null pointer or an unfilled result.
      ASSERT_EQ(inSnapshot, expected != nullptr) << name << ": " << valueName.c_str();
      if (expected == nullptr) continue;
      EXPECT_EQ(found.type, expected->type) << name << ": " << valueName.c_str();
      // Compares raw bytes, so text, dword and hex values are all checked in the same way,
      // whatever form the document keeps them in.
      EXPECT_EQ(std::vector<unsigned char>(found.data, found.data + found.size), RegValueBytes(*expected))
          << name << ": " << valueName.c_str();
    }
  }
}

// A profile with each kind of value, keys named twice in other letter case,
// a deleted key, keys implied by a deeper one, comments, and names outside
// ASCII that compare without case.
const std::string kEveryForm = kHead +
                               "; leading comment\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
                               "@=\"default\"\r\n"
                               "\"Text\"=\"a \\\"quoted\\\" \\\\ text\"\r\n"
                               "; a comment among the values\r\n"
                               "\"Number\"=dword:000000e6\r\n"
                               "\"Bytes\"=hex:01,02,\\\r\n  03\r\n"
                               "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                               "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
                               "\"Odd\"=hex(1):41,00,42\r\n"
                               "\"Empty\"=hex:\r\n"
                               "\"\xC3\x84pfel\"=\"apple\"\r\n"
                               "[HKEY_LOCAL_MACHINE\\software\\a]\r\n"
                               "\"TEXT\"=\"replaced\"\r\n"
                               "\"\xC3\xA4PFEL\"=dword:00000002\r\n"
                               "[HKEY_CURRENT_USER\\Gone\\Below]\r\n\"x\"=\"1\"\r\n"
                               "[-HKEY_CURRENT_USER\\Gone\\Below]\r\n"
                               "[HKEY_CURRENT_USER\\Deep\\Er\\Est]\r\n"
                               "[HKEY_USERS\\Empty]\r\n";

TEST(RegSnapshot, AnswersAsTheDocumentDoes) {
  ExpectSameAnswers(ParseOk(kEveryForm), kEveryForm, "every form");
  // With no keys the loops do nothing, so this checks that an empty document still builds bytes
  // that load for an empty profile.
  ExpectSameAnswers(RegDocument(), "", "empty");

  // A document changed by the calls after it was read.
  RegDocument changed = ParseOk(kEveryForm);
  // Adds a key below one that exists in another spelling, and the deletion after it names Number
  // in lower case. The snapshot must show both changes.
  SetRegValue(EnsureRegKey(changed, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\a\\New"),
              MakeRegValue(L"v", 4, reinterpret_cast<const unsigned char*>("\1\0\0\0"), 4));
  DeleteRegValue(*FindRegKey(changed, L"HKEY_LOCAL_MACHINE\\Software\\A"), L"number");
  // The text as first read no longer matches the document, so the profile is written anew from it.
  ExpectSameAnswers(changed, SerializeReg(changed), "changed");
}

// The corpus shared with the harness: every file the reader takes.
TEST(RegSnapshot, AnswersAsTheDocumentDoesForTheCorpus) {
  const char* source = std::getenv("ORVA_SOURCE_DIR");
  std::filesystem::path root = source != nullptr && source[0] != 0
                                   ? std::filesystem::path(source)
                                   : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root / "tests" / "fixtures" / "regfiles")) {
    if (entry.path().extension() != ".reg") continue;
    const std::string bytes = ReadBytes(entry.path());
    RegDocument doc;
    RegParseError error;
    // Refused files are part of the samples, but they give no document to compare, so they are
    // skipped and not counted.
    if (!ParseRegBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &doc, &error)) continue;
    ++files;
    ExpectSameAnswers(doc, bytes, entry.path().stem().string());
  }
  // Counts only files that were read, so the test also fails if the reader starts to refuse most
  // of the samples.
  EXPECT_GT(files, 10);
}

TEST(RegSnapshot, ARootKeyAlwaysExistsAndAnEmptySnapshotHoldsNothingElse) {
  // Nothing has been loaded here; lookups must work on a new snapshot as well.
  RegSnapshot empty;
  EXPECT_TRUE(empty.KeyExists(L"HKEY_LOCAL_MACHINE"));
  EXPECT_FALSE(empty.KeyExists(L"HKEY_LOCAL_MACHINE\\Software"));
  RegSnapshot::Value value;
  EXPECT_FALSE(empty.FindValue(L"HKEY_LOCAL_MACHINE\\Software", L"", &value));
  EXPECT_TRUE(empty.Bytes().empty());
}

// The snapshot is read only for exactly the profile bytes it was made from,
// and only whole: any one byte of it changed, or one byte more or less, and
// it is refused (and then holds nothing).
TEST(RegSnapshot, IsTrustedOnlyWholeAndForTheBytesItWasMadeFrom) {
  const std::string profile = kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\"Orvalink\"=dword:000000e6\r\n" +
                              "\"Skin\"=\"Notes\"\r\n[HKEY_LOCAL_MACHINE\\Software\\B]\r\n@=hex:01,02,03\r\n";
  const RegDocument doc = ParseOk(profile);
  // Kept as a string because every Load below needs its own copy, whole or altered.
  const std::string good = AsText(RegSnapshot::Build(doc, profile));
  RegSnapshot snapshot;
  ASSERT_TRUE(snapshot.Load(FromText(good), profile));

  std::string other = profile;
  // Turns 000000e6 into 000000f6, 230 into 246. The length stays the same, so comparing sizes
  // alone would not notice it.
  other[other.find("e6")] = 'f';  // the same size, another value
  EXPECT_FALSE(snapshot.Load(FromText(good), other));
  // The good snapshot was loaded into this same object before, so a refused Load must also drop
  // what was held from earlier.
  EXPECT_FALSE(snapshot.KeyExists(L"HKEY_CURRENT_USER\\Software\\Qor"));
  EXPECT_FALSE(snapshot.Load(FromText(good), profile + "\r\n"));
  EXPECT_FALSE(snapshot.Load(FromText(good.substr(0, good.size() - 1)), profile));
  EXPECT_FALSE(snapshot.Load(FromText(good + '\0'), profile));
  EXPECT_FALSE(snapshot.Load(FromText(""), profile));
  for (size_t at = 0; at < good.size(); ++at) {
    std::string damaged = good;
    // Flips one bit in one byte, starting from the good bytes each time, so every position is
    // tested by itself.
    damaged[at] = char(damaged[at] ^ 0x10);
    EXPECT_FALSE(snapshot.Load(FromText(damaged), profile)) << "byte " << at << " of " << good.size();
  }
  // The same object takes good bytes again after all the refusals, so a failed Load leaves no
  // lasting mark.
  ASSERT_TRUE(snapshot.Load(FromText(good), profile));
  EXPECT_TRUE(snapshot.KeyExists(L"HKEY_CURRENT_USER\\Software\\Qor"));
  EXPECT_EQ(snapshot.Bytes(), good);
}

}  // namespace
