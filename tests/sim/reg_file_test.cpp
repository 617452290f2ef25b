#include "platform/sim/reg_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

bool Parse(const std::string& text, RegDocument* doc, RegParseError* error) {
  return ParseRegBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), doc, error);
}

RegDocument ParseOk(const std::string& text) {
  RegDocument doc;
  RegParseError error;
  EXPECT_TRUE(Parse(text, &doc, &error)) << "line " << error.line << ": " << error.what;
  return doc;
}

TEST(RegFile, ReadsStringsDwordsDefaultsAndEscapes) {
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_CURRENT_USER\\Software\\Qor]\r\n"
                            "\"Orvalink\"=dword:000000e6\r\n"
                            "@=\"default\"\r\n"
                            "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n");
  RegKey* key = FindRegKey(doc, L"hkey_current_user\\SOFTWARE\\qor");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(FindRegValue(*key, L"ORVALINK"), nullptr);
  EXPECT_EQ(FindRegValue(*key, L"orvalink")->number, 230u);
  EXPECT_EQ(FindRegValue(*key, L"")->text, L"default");
  EXPECT_EQ(FindRegValue(*key, L"Path")->text, L"C:\\a \"b\"");
  EXPECT_EQ(FindRegValue(*key, L"Missing"), nullptr);
}

TEST(RegFile, KeysAboveAListedKeyExist) {
  RegDocument doc = ParseOk(kHead + "[HKLM\\Software\\Microsoft\\CHome\\Notes]\r\n");
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes"));
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\software\\microsoft"));
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_CURRENT_USER"));
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Micro"));
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes\\X"));
}

TEST(RegFile, DeletionLinesRemoveKeysTheirSubkeysAndValues) {
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\A\\B]\r\n[HKEY_LOCAL_MACHINE\\AB]\r\n"
                            "[-HKEY_LOCAL_MACHINE\\A\\B]\r\n\"ignored\"=\"1\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\a]\r\n\"X\"=-\r\n");
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\A\\B"));
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\AB"));
  RegKey* a = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindRegValue(*a, L"x"), nullptr);
  EXPECT_NE(FindRegValue(*a, L"y"), nullptr);
}

TEST(RegFile, KeepsOtherKindsAndCommentsExactlyWhenRewritten) {
  std::string text = kHead +
                     "; panels of the sample device\r\n"
                     "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n"
                     "\"Bin\"=hex:01,02,ff\r\n"
                     "; kept comment\r\n"
                     "\"Multi\"=hex(7):41,00,00,00,\\\r\n"
                     "  42,00,00,00,00,00\r\n"
                     "\"Expand\"=hex(2):25,00,00,00\r\n"
                     "\"CPRFile\"=\"Layout\"\r\n\r\n"
                     "; the Today item\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Today]\r\n\r\n"
                     "; the end\r\n";
  RegDocument doc = ParseOk(text);
  RegKey* key = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(FindRegValue(*key, L"Multi")->type, 7u);
  EXPECT_EQ(FindRegValue(*key, L"Multi")->bytes.size(), 10u);
  EXPECT_EQ(RegValueBytes(*FindRegValue(*key, L"Bin")), (std::vector<unsigned char>{1, 2, 0xff}));
  EXPECT_EQ(SerializeReg(doc), text);
}

TEST(RegFile, RewritesInTheEncodingAndLineEndsItWasReadIn) {
  std::string utf8 = "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\X]\n\"a\"=\"\xC3\xA9\"\n\n";
  EXPECT_EQ(SerializeReg(ParseOk(utf8)), utf8);
  std::string wide = "\xFF\xFE";
  for (char c : std::string(kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\"\r\n\r\n")) wide += std::string(1, c) + '\0';
  EXPECT_EQ(SerializeReg(ParseOk(wide)), wide);
}

TEST(RegFile, AbbreviatedRootsAreWrittenInFull) {
  RegDocument doc = ParseOk(kHead + "[HKCU\\Software\\Qor]\r\n");
  EXPECT_EQ(SerializeReg(doc), kHead + "[HKEY_CURRENT_USER\\Software\\Qor]\r\n\r\n");
}

TEST(RegFile, RefusesBrokenDocumentsNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    size_t line;
  } cases[] = {
      {"no header", "[HKEY_USERS\\X]\r\n", 1},
      {"other header", "REGEDIT4\r\n", 1},
      {"value before key", kHead + "\"a\"=\"b\"\r\n", 3},
      {"unknown root", kHead + "[HKEY_NOWHERE\\X]\r\n", 3},
      {"empty key part", kHead + "[HKEY_USERS\\X\\\\Y]\r\n", 3},
      {"unclosed key", kHead + "[HKEY_USERS\\X\r\n", 3},
      {"unclosed text", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\r\n", 4},
      {"bare backslash", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"C:\\Windows\"\r\n", 4},
      {"junk after text", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\" c\r\n", 4},
      {"long dword", kHead + "[HKEY_USERS\\X]\r\n\"a\"=dword:123456789\r\n", 4},
      {"bad dword", kHead + "[HKEY_USERS\\X]\r\n\"a\"=dword:12g4\r\n", 4},
      {"bad hex", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,zz\r\n", 4},
      {"hex past the end", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,\\", 4},
      {"unknown kind", kHead + "[HKEY_USERS\\X]\r\n\"a\"=qword:1\r\n", 4},
      {"no equals", kHead + "[HKEY_USERS\\X]\r\n\"a\" \"b\"\r\n", 4},
      {"stray line", kHead + "[HKEY_USERS\\X]\r\nhello\r\n", 4},
      {"binary", kHead + std::string("\0\1\2\3", 4), 3},
      {"over-long line", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"" + std::string(kMaxRegLine, 'x') + "\"\r\n", 4},
  };
  for (const Case& c : cases) {
    RegDocument doc;
    RegParseError error;
    EXPECT_FALSE(Parse(c.text, &doc, &error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_FALSE(error.what.empty()) << c.what;
    EXPECT_TRUE(doc.keys.empty()) << c.what;
  }
}

TEST(RegFile, MakesValuesFromProgramBytes) {
  const unsigned char text[] = {'H', 0, 'i', 0, 0, 0};
  RegValue value = MakeRegValue(L"Name", 1, text, sizeof text);
  EXPECT_EQ(value.form, RegValue::kString);
  EXPECT_EQ(value.text, L"Hi");
  EXPECT_EQ(RegValueBytes(value), std::vector<unsigned char>(text, text + sizeof text));

  const unsigned char lines[] = {'a', 0, '\n', 0, 'b', 0, 0, 0};
  value = MakeRegValue(L"Lines", 1, lines, sizeof lines);
  EXPECT_EQ(value.form, RegValue::kHex);  // a line break cannot stand in "text"
  EXPECT_EQ(value.type, 1u);
  RegDocument doc;
  SetRegValue(EnsureRegKey(doc, L"HKEY_USERS\\X"), value);
  RegDocument again = ParseOk(SerializeReg(doc));
  EXPECT_EQ(RegValueBytes(*FindRegValue(again.keys[0], L"lines")), std::vector<unsigned char>(lines, lines + 8));

  const unsigned char number[] = {0xe6, 0, 0, 0};
  value = MakeRegValue(L"", 4, number, 4);
  EXPECT_EQ(value.form, RegValue::kDword);
  EXPECT_TRUE(value.isDefault);
  EXPECT_EQ(value.number, 230u);
}

TEST(RegFile, LongHexDataIsWrappedAndReadsBack) {
  std::vector<unsigned char> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)i;
  RegDocument doc;
  SetRegValue(EnsureRegKey(doc, L"HKEY_USERS\\X"), MakeRegValue(L"b", 3, bytes.data(), bytes.size()));
  std::string text = SerializeReg(doc);
  EXPECT_NE(text.find("\\\r\n  "), std::string::npos);
  RegDocument again = ParseOk(text);
  EXPECT_EQ(RegValueBytes(*FindRegValue(again.keys[0], L"b")), bytes);
}

TEST(RegFile, SettingAValueKeepsTheStoredNameSpelling) {
  RegDocument doc = ParseOk(kHead + "[HKEY_USERS\\X]\r\n\"Enabled\"=dword:00000001\r\n");
  const unsigned char zero[] = {0, 0, 0, 0};
  SetRegValue(doc.keys[0], MakeRegValue(L"ENABLED", 4, zero, 4));
  EXPECT_EQ(SerializeReg(doc), kHead + "[HKEY_USERS\\X]\r\n\"Enabled\"=dword:00000000\r\n\r\n");
}

}  // namespace

// A value named again later in its key, in any letter case, replaces the
// first one in place and keeps its spelling; a deletion line in between
// removes it, so the next one is added anew at the end.
TEST(RegFile, RepeatedValueNamesInOneKeyReplaceTheFirstInPlace) {
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_LOCAL_MACHINE\\A]\r\n"
                            "\"Img\"=\"1\"\r\n\"other\"=\"x\"\r\n\"IMG\"=\"2\"\r\n@=\"d1\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\B]\r\n"
                            "[HKEY_LOCAL_MACHINE\\a]\r\n"
                            "@=\"d2\"\r\n\"other\"=-\r\n\"img\"=\"3\"\r\n\"Other\"=\"y\"\r\n");
  RegKey* a = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->values.size(), 3u);
  EXPECT_EQ(a->values[0].name, L"Img");
  EXPECT_EQ(a->values[0].text, L"3");
  EXPECT_TRUE(a->values[1].isDefault);
  EXPECT_EQ(a->values[1].text, L"d2");
  EXPECT_EQ(a->values[2].name, L"Other");
  EXPECT_EQ(a->values[2].text, L"y");
}

// Many values in one key: each is found, and the first spelling wins.
TEST(RegFile, KeyWithThousandsOfValuesReadsEveryOne) {
  std::string text = kHead + "[HKEY_LOCAL_MACHINE\\Many]\r\n";
  for (int i = 0; i < 5000; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + "00000001\r\n";
  text += "\"V4999\"=dword:00000002\r\n";
  RegDocument doc = ParseOk(text);
  RegKey* key = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\Many");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 5000u);
  EXPECT_EQ(FindRegValue(*key, L"v0")->number, 1u);
  EXPECT_EQ(FindRegValue(*key, L"v4999")->number, 2u);
  EXPECT_EQ(FindRegValue(*key, L"v4999")->name, L"v4999");
}
