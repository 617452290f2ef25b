/*
 * Feeds registry file text to the reader and checks the resulting document through its lookups, a
 * textual dump and the text written from it. Accepted inputs go through ParseOk, and Dump narrows
 * the result to one subtree so that an expectation fits in a string. Many tests write the document
 * and read it again, because a write must lose no value and a second write must equal the first.
 * Refused inputs must name the failing line and leave no keys behind. The last part runs the same
 * checks over a folder of sample files.
 */
#include "platform/sim/reg_file.h"

#include "platform/sim/reg_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kHead = "Windows Registry Editor Version 5.00\r\n\r\n";

// The size is passed along with the pointer, so a NUL inside the text reaches the reader instead
// of ending the input here.
bool Parse(const std::string& text, RegDocument* doc, RegParseError* error) {
  return ParseRegBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), doc, error);
}

// Uses EXPECT because an ASSERT needs a void function. After a refusal the test is marked failed,
// but the caller still goes on with the returned document.
RegDocument ParseOk(const std::string& text) {
  RegDocument doc;
  RegParseError error;
  EXPECT_TRUE(Parse(text, &doc, &error)) << "line " << error.line << ": " << error.what;
  return doc;
}

// Only HKCU\Software\T is dumped, so a test must put its keys there to see them. Each value line
// gives the name, the type number and the data bytes in hex, with "-" for no data; backslashes in
// key paths come out doubled.
std::string Dump(const std::string& text) { return DumpRegDocument(ParseOk(text), {L"HKCU\\Software\\T"}); }

// Binary mode keeps CR LF as two bytes on Windows too; the comparisons are byte for byte.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the byte order mark FF FE first and a zero byte after each character, which is right for
// ASCII input only. The zero is added as a char, since a "\0" literal would append nothing.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string(1, c) + '\0';
  return out;
}

TEST(RegFile, ReadsStringsDwordsDefaultsAndEscapes) {
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_CURRENT_USER\\Software\\Qor]\r\n"
                            "\"Orvalink\"=dword:000000e6\r\n"
                            "@=\"default\"\r\n"
                            "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n");
  // The root, the key parts and the value name are all asked for in another letter case than the
  // text has.
  RegKey* key = FindRegKey(doc, L"hkey_current_user\\SOFTWARE\\qor");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(FindRegValue(*key, L"ORVALINK"), nullptr);
  // Dword digits are hexadecimal: e6 is 14 * 16 + 6 = 230.
  EXPECT_EQ(FindRegValue(*key, L"orvalink")->number, 230u);
  // The empty name is how a lookup asks for the value written as @=.
  EXPECT_EQ(FindRegValue(*key, L"")->text, L"default");
  EXPECT_EQ(FindRegValue(*key, L"Path")->text, L"C:\\a \"b\"");
  EXPECT_EQ(FindRegValue(*key, L"Missing"), nullptr);
}

// ""= names the default value, as @= does: the later one replaces the other.
TEST(RegFile, TheEmptyNameIsTheDefaultValue) {
  // The single value left is "e": 65 00 for the letter and 00 00 for the terminator, hence
  // 65000000 under type 1.
  EXPECT_EQ(Dump(kHead + "[HKEY_CURRENT_USER\\Software\\T]\r\n@=\"d\"\r\n\"\"=\"e\"\r\n"),
            "key \"HKCU\\\\Software\\\\T\"\nvalue \"\" 1 65000000\n");
  // The same two lines in the other order. One value must remain either way, and the writer spells
  // it @= even though ""= came first.
  RegDocument doc = ParseOk(kHead + "[HKEY_CURRENT_USER\\Software\\T]\r\n\"\"=\"e\"\r\n@=\"d\"\r\n");
  ASSERT_EQ(doc.keys[0].values.size(), 1u);
  EXPECT_TRUE(doc.keys[0].values[0].isDefault);
  EXPECT_EQ(FindRegValue(doc.keys[0], L"")->text, L"d");
  EXPECT_EQ(SerializeReg(doc), kHead + "[HKEY_CURRENT_USER\\Software\\T]\r\n@=\"d\"\r\n\r\n");
}

TEST(RegFile, KeysAndValuesKnowTheLineThatSetThem) {
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_LOCAL_MACHINE\\A]\r\n"                 // line 3
                            "\"x\"=\"1\"\r\n"                               // line 4
                            "\"h\"=hex:01,\\\r\n  02\r\n"                // lines 5-6
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\A]\r\n"                 // repeated: the first line stays
                            "\"X\"=\"2\"\r\n");                             // line 9 replaces x
  RegKey* key = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\A");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->line, 3u);
  // A replaced value takes the line of its latest setting, unlike the key, which keeps its first.
  // A value spread over several lines counts from the line it begins on, so h gives 5.
  EXPECT_EQ(FindRegValue(*key, L"x")->line, 9u);
  EXPECT_EQ(FindRegValue(*key, L"h")->line, 5u);
}

TEST(RegFile, KeysAboveAListedKeyExist) {
  RegDocument doc = ParseOk(kHead + "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes]\r\n");
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes"));
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\software\\microsoft"));
  // A root exists even when nothing in the document is listed under it.
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_CURRENT_USER"));
  // A path matches only whole parts, so Micro is not found although Microsoft begins with it.
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Micro"));
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Notes\\X"));
}

// [A\B\C] makes A and A\B keys of their own: deleting A\B\C leaves A\B, and
// the key stays after a write and a second read.
TEST(RegFile, KeysOnTheWayToAKeyOutliveItsDeletion) {
  // The text never lists a or b by themselves; they exist only because c does. Deleting b takes c
  // with it and must leave a.
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_CURRENT_USER\\Software\\T\\a\\b\\c]\r\n"
                            "[-HKEY_CURRENT_USER\\Software\\T\\a\\b]\r\n");
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_CURRENT_USER\\Software\\T\\a"));
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_CURRENT_USER\\Software\\T\\a\\b"));
  RegDocument again = ParseOk(SerializeReg(doc));
  EXPECT_TRUE(RegKeyExists(again, L"HKEY_CURRENT_USER\\Software\\T\\a"));
  // Deleting a key that is not there reports false, and the comparison at the end of the test
  // shows that it changed nothing.
  EXPECT_FALSE(DeleteRegKey(again, L"HKEY_CURRENT_USER\\Software\\T\\nothing"));
  // The key kept is spelled as it was, whatever the deletion's spelling.
  RegDocument spelled = ParseOk(kHead + "[HKEY_USERS\\T\\Ab\\c]\r\n[-HKEY_USERS\\t\\AB\\C]\r\n");
  // Ab was implied by the first line and outlives the deletion of c. It keeps the spelling Ab
  // although the deletion wrote AB.
  EXPECT_EQ(DumpRegDocument(spelled, {L"HKU\\T"}), "key \"HKU\\\\T\"\nkey \"HKU\\\\T\\\\Ab\"\n");
  EXPECT_EQ(SerializeReg(again), SerializeReg(doc));
}

TEST(RegFile, DeletionLinesRemoveKeysTheirSubkeysAndValues) {
  // Values below a deletion line have no key to go to and are dropped without an error. The last
  // section names A as "a" and removes x as "X", so deletion ignores letter case for keys and
  // values alike.
  RegDocument doc = ParseOk(kHead +
                            "[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\A\\B]\r\n[HKEY_LOCAL_MACHINE\\AB]\r\n"
                            "[-HKEY_LOCAL_MACHINE\\A\\B]\r\n\"ignored\"=\"1\"\r\n"
                            "[HKEY_LOCAL_MACHINE\\a]\r\n\"X\"=-\r\n");
  EXPECT_FALSE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\A\\B"));
  // AB is a sibling of A, not a subkey, and must survive what happens below A.
  EXPECT_TRUE(RegKeyExists(doc, L"HKEY_LOCAL_MACHINE\\AB"));
  RegKey* a = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindRegValue(*a, L"x"), nullptr);
  EXPECT_NE(FindRegValue(*a, L"y"), nullptr);
}

TEST(RegFile, KeepsHexFormsAndCommentsWhenRewritten) {
  // Mixes what a writer could easily normalize away: comments before a key and between values, a
  // hex value broken over two lines, and a key without values.
  std::string text = kHead +
                     "; panels of the sample device\r\n"
                     "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome]\r\n"
                     "\"Bin\"=hex:01,02,ff\r\n"
                     "; kept comment\r\n"
                     "\"Multi\"=hex(7):41,00,00,00,\\\r\n"
                     "  42,00,00,00,00,00\r\n"
                     "\"Expand\"=hex(2):25,00,00,00\r\n"
                     "\"CPRFile\"=\"Layout\"\r\n\r\n"
                     "[HKEY_LOCAL_MACHINE\\Software\\Today]\r\n\r\n";
  RegDocument doc = ParseOk(text);
  RegKey* key = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(FindRegValue(*key, L"Multi")->type, 7u);
  // The two lines of Multi add up to 10 bytes: 41 00 00 00, then 42 00 00 00 00 00.
  EXPECT_EQ(FindRegValue(*key, L"Multi")->bytes.size(), 10u);
  EXPECT_EQ(RegValueBytes(*FindRegValue(*key, L"Bin")), (std::vector<unsigned char>{1, 2, 0xff}));
  // The output must equal the input byte for byte, so the break inside the hex data is kept where
  // it was read.
  EXPECT_EQ(SerializeReg(doc), text);
}

// A comment stays with the key it was read under, wherever blank lines put
// it, so that writing the document read back from a write changes nothing.
TEST(RegFile, CommentsStayWithTheKeyTheyWereReadUnder) {
  std::string text = kHead +
                     "; about the file\r\n"
                     "[HKEY_USERS\\A]\r\n\"x\"=\"1\"\r\n"
                     "; about A's end\r\n\r\n"
                     "; still under A\r\n"
                     "[HKEY_USERS\\B]\r\n"
                     "; under B\r\n";
  RegDocument doc = ParseOk(text);
  ASSERT_EQ(doc.keys.size(), 2u);
  // Comments are stored in the key's value list next to real values: x, then the two comments.
  // Code that walks the values has to expect them.
  ASSERT_EQ(doc.keys[0].values.size(), 3u);
  EXPECT_EQ(doc.keys[0].values[2].text, L"; still under A");
  std::string first = SerializeReg(doc);
  // The blank line that stood between the comments is gone, and one blank line now closes each
  // key. The first write may tidy the layout this way, but the next must change nothing.
  EXPECT_EQ(first, kHead +
                       "; about the file\r\n"
                       "[HKEY_USERS\\A]\r\n\"x\"=\"1\"\r\n; about A's end\r\n; still under A\r\n\r\n"
                       "[HKEY_USERS\\B]\r\n; under B\r\n\r\n");
  EXPECT_EQ(SerializeReg(ParseOk(first)), first);

  // A comment read under B stays with B, also when A is named again next.
  first = SerializeReg(ParseOk(kHead + "[HKEY_USERS\\A]\r\n[HKEY_USERS\\B]\r\n; c\r\n[HKEY_USERS\\A]\r\n"));
  // Naming A again adds neither a second section nor a new place for the comment, so c stays under
  // B.
  EXPECT_EQ(first, kHead + "[HKEY_USERS\\A]\r\n\r\n[HKEY_USERS\\B]\r\n; c\r\n\r\n");
  EXPECT_EQ(SerializeReg(ParseOk(first)), first);
}

TEST(RegFile, RewritesInTheEncodingAndLineEndsItWasReadIn) {
  // UTF-8 with bare LF ends and no byte order mark; C3 A9 is one character in two bytes. Writing
  // CR LF or another encoding would fail the comparison.
  std::string utf8 = "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\X]\n\"a\"=\"\xC3\xA9\"\n\n";
  EXPECT_EQ(SerializeReg(ParseOk(utf8)), utf8);
  // The UTF-16 file must come back with its byte order mark and CR LF ends.
  std::string wide = Utf16(kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\"\r\n\r\n");
  EXPECT_EQ(SerializeReg(ParseOk(wide)), wide);
}

// What the registry editor imports, the reader reads, value by value.
TEST(RegFile, ReadsWhatTheRegistryEditorImports) {
  // The text is usually just the value lines, and the dump leaves out the key line, because the
  // loop adds both.
  struct Case {
    const char* what;
    std::string text;
    std::string dump;  // of HKCU\Software\T
  } cases[] = {
      {"CR line ends", "Windows Registry Editor Version 5.00\r\r[HKEY_CURRENT_USER\\Software\\T]\r\"a\"=hex:01,\\\r  02\r",
       "value \"a\" 3 0102\n"},
      {"hex ending in a comma", "\"a\"=hex:01,02,\r\n", "value \"a\" 3 0102\n"},
      {"comment lines inside hex", "\"a\"=hex:01,\\\r\n; c\r\n  ; d\r\n  02\r\n", "value \"a\" 3 0102\n"},
      {"blank line inside hex", "\"a\"=hex:01,\\\r\n\r\n  02\r\n\"b\"=\"x\"\r\n",
       "value \"a\" 3 0102\nvalue \"b\" 1 78000000\n"},
      {"hex continued at the end", "\"a\"=hex:01,\\\r\n\r\n", "value \"a\" 3 01\n"},
      {"hex blanks", "\"a\"=hex: 01, 2 \r\n\"b\"= hex:\r\n", "value \"a\" 3 0102\nvalue \"b\" 3 -\n"},
      {"comments after data", "\"a\"=\"1\";c\r\n\"b\"=dword: 2 ;c\r\n\"c\"=hex:03 ;c\r\n",
       "value \"a\" 1 31000000\nvalue \"b\" 4 02000000\nvalue \"c\" 3 03\n"},
      {"blanks around =", "  \"a\" =  \"1\"  \r\n@ = dword:1\r\n", "value \"a\" 1 31000000\nvalue \"\" 4 01000000\n"},
      {"a NUL ends the file", std::string("\"a\"=\"1\"\0junk\r\n\"b\"=\"2\"\r\n", 24), "value \"a\" 1 31000000\n"},
      {"strings without terminator", "\"a\"=hex(1):41,00\r\n\"b\"=hex(1):41\r\n\"c\"=hex(2):\r\n\"d\"=hex(7):41,00\r\n",
       "value \"a\" 1 4100\nvalue \"b\" 1 41\nvalue \"c\" 2 -\nvalue \"d\" 7 4100\n"},
      {"control characters in a text", "\"a\"=\"x\ty\x01\"\r\n", "value \"a\" 1 78000900790001000000\n"},
  };
  for (const Case& c : cases) {
    // A text that begins with "Windows" brings its own header and key, as the CR-only case must,
    // since kHead would mix in CR LF. All other texts get the header and the key line put before
    // them.
    std::string text = c.text.compare(0, 7, "Windows") == 0
                           ? c.text
                           : kHead + "[HKEY_CURRENT_USER\\Software\\T]\r\n" + c.text;
    EXPECT_EQ(Dump(text), "key \"HKCU\\\\Software\\\\T\"\n" + c.dump) << c.what;
  }
}

// A REGEDIT4 file is ANSI text: its strings and its hex(1)/hex(2)/hex(7)
// bytes are widened; a write gives the 5.00 form with the same values.
TEST(RegFile, RegEdit4FilesAreAnsiWithNarrowStringData) {
  // The byte 80 tells ANSI from a plain widening: it stands for the euro sign, U+20AC, so x reads
  // as 25 00, ac 20, 00 00. Plain hex data is binary and stays the single byte e9.
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n\"s\"=\"\xE9\"\r\n"
                     "\"x\"=hex(2):25,80,00\r\n\"y\"=hex(1):41,00\r\n\"b\"=hex:e9\r\n";
  std::string dump = "key \"HKCU\\\\Software\\\\T\"\nvalue \"s\" 1 e9000000\n"
                     "value \"x\" 2 2500ac200000\nvalue \"y\" 1 41000000\nvalue \"b\" 3 e9\n";
  EXPECT_EQ(Dump(text), dump);
  std::string written = SerializeReg(ParseOk(text));
  // The written file carries the 5.00 header, so its hex(2) and hex(1) data must be wide by now;
  // narrow bytes under this header would read back as other values.
  EXPECT_EQ(written.compare(0, kHead.size(), kHead), 0) << written;
  EXPECT_EQ(Dump(written), dump);
}

TEST(RegFile, ALineOverAMebibyteIsRead) {
  // 1 << 20 is 1,048,576 characters of data, and the name and quotes take the line past a
  // mebibyte. The short value after it shows that reading goes on at the right place.
  std::string data(1u << 20, 'x');
  RegDocument doc = ParseOk(kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"" + data + "\"\r\n\"b\"=\"1\"\r\n");
  EXPECT_EQ(FindRegValue(doc.keys[0], L"a")->text.size(), data.size());
  EXPECT_NE(FindRegValue(doc.keys[0], L"b"), nullptr);
}

// What the registry editor refuses or skips, the reader refuses, naming the
// line, and the document stays empty.
TEST(RegFile, RefusesWhatTheRegistryEditorDoesNotImport) {
  // The line is the 1-based one where reading stopped. After kHead a bad key line is 3 and a bad
  // value below a good key is 4. A hex value continued into another value gives 5, the line that
  // is not hex, not the one where the value began.
  struct Case {
    const char* what;
    std::string text;
    size_t line;
  } cases[] = {
      {"no header", "[HKEY_USERS\\X]\r\n", 1},
      {"other header", "REGEDIT9\r\n", 1},
      {"header in lower case", "windows registry editor version 5.00\r\n", 1},
      {"header with a trailing blank", "Windows Registry Editor Version 5.00 \r\n", 1},
      {"blank line before the header", "\r\n" + kHead, 1},
      {"empty file", "", 1},
      {"value before key", kHead + "\"a\"=\"b\"\r\n", 3},
      {"abbreviated root", kHead + "[HKCU\\Software\\X]\r\n", 3},
      {"unknown root", kHead + "[HKEY_NOWHERE\\X]\r\n", 3},
      {"blank before the root", kHead + "[ HKEY_USERS\\X]\r\n", 3},
      {"empty key part", kHead + "[HKEY_USERS\\X\\\\Y]\r\n", 3},
      {"unclosed key", kHead + "[HKEY_USERS\\X\r\n", 3},
      {"unclosed text", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\r\n", 4},
      {"NUL inside a text", kHead + "[HKEY_USERS\\X]\r\n" + std::string("\"a\"=\"b\0c\"\r\n", 11), 4},
      {"bare backslash", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"C:\\Windows\"\r\n", 4},
      {"newline escape", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"a\\nb\"\r\n", 4},
      {"junk after text", kHead + "[HKEY_USERS\\X]\r\n\"a\"=\"b\" c\r\n", 4},
      {"long dword", kHead + "[HKEY_USERS\\X]\r\n\"a\"=dword:123456789\r\n", 4},
      {"bad dword", kHead + "[HKEY_USERS\\X]\r\n\"a\"=dword:12g4\r\n", 4},
      {"DWORD in capitals", kHead + "[HKEY_USERS\\X]\r\n\"a\"=DWORD:00000001\r\n", 4},
      {"HEX in capitals", kHead + "[HKEY_USERS\\X]\r\n\"a\"=HEX:01\r\n", 4},
      {"bad hex", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,zz\r\n", 4},
      {"blank before a comma", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01 ,02\r\n", 4},
      {"empty byte", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,,02\r\n", 4},
      {"leading comma", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:,01\r\n", 4},
      {"three-digit byte", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:001\r\n", 4},
      {"many-digit byte", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:cccccccccccccccccccccccc\r\n", 4},
      {"nine-digit type", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex(100000000):01\r\n", 4},
      {"continued into a value", kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,\\\r\n\"b\"=\"1\"\r\n", 5},
      {"unknown kind", kHead + "[HKEY_USERS\\X]\r\n\"a\"=qword:1\r\n", 4},
      {"no equals", kHead + "[HKEY_USERS\\X]\r\n\"a\" \"b\"\r\n", 4},
      {"stray line", kHead + "[HKEY_USERS\\X]\r\nhello\r\n", 4},
      {"binary", kHead + std::string("\1\2\3", 3), 3},
  };
  for (const Case& c : cases) {
    RegDocument doc;
    RegParseError error;
    EXPECT_FALSE(Parse(c.text, &doc, &error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_FALSE(error.what.empty()) << c.what;
    // Holds also for the cases whose key line was read without trouble before the error: a refusal
    // hands back no partial document.
    EXPECT_TRUE(doc.keys.empty()) << c.what;
  }
  RegDocument doc;
  RegParseError error;
  // FE FF marks big-endian UTF-16, which is refused. The length 4 is given by hand because the
  // bytes contain a NUL.
  EXPECT_FALSE(ParseRegBytes(reinterpret_cast<const unsigned char*>("\xFE\xFF\0W"), 4, &doc, &error));
  EXPECT_FALSE(error.what.empty());
}

TEST(RegFile, MakesValuesFromProgramBytes) {
  const unsigned char text[] = {'H', 0, 'i', 0, 0, 0};
  RegValue value = MakeRegValue(L"Name", 1, text, sizeof text);
  EXPECT_EQ(value.form, RegValue::kString);
  // The text form leaves the terminator out, and RegValueBytes puts it back, so the six bytes
  // given are the six bytes returned.
  EXPECT_EQ(value.text, L"Hi");
  EXPECT_EQ(RegValueBytes(value), std::vector<unsigned char>(text, text + sizeof text));

  // Bytes that "text" cannot carry stay exactly as given, in hex.
  const std::vector<std::vector<unsigned char>> exact = {
      {'a', 0, '\n', 0, 'b', 0, 0, 0},  // a line break
      {'a', 0, 'b', 0},                 // no terminator
      {'a', 0, 'b'},                    // an odd count
      {0x00, 0xD8, 0, 0},               // a lone surrogate
  };
  for (const std::vector<unsigned char>& bytes : exact) {
    value = MakeRegValue(L"v", 1, bytes.data(), bytes.size());
    EXPECT_EQ(value.form, RegValue::kHex);
    // Falling back to hex changes only the way the value is written; it remains a string value of
    // type 1.
    EXPECT_EQ(value.type, 1u);
    RegDocument doc;
    // EnsureRegKey creates the key in the empty document and returns it, so the value can be set
    // in one step.
    SetRegValue(EnsureRegKey(doc, L"HKEY_USERS\\X"), value);
    RegDocument again = ParseOk(SerializeReg(doc));
    // The bytes go through a write and a read, which proves that the hex form loses neither the
    // odd last byte nor the missing terminator.
    EXPECT_EQ(RegValueBytes(*FindRegValue(again.keys[0], L"v")), bytes);
  }

  // A tab is text like any other: the value is written in quotes, not as hex.
  const unsigned char tab[] = {'a', 0, '\t', 0, 'b', 0, 0, 0};
  value = MakeRegValue(L"v", 1, tab, sizeof tab);
  EXPECT_EQ(value.form, RegValue::kString);
  EXPECT_EQ(value.text, L"a\tb");
  RegDocument withTab;
  SetRegValue(EnsureRegKey(withTab, L"HKEY_USERS\\X"), value);
  const std::string written = SerializeReg(withTab);
  EXPECT_NE(written.find("\"v\"=\"a\tb\""), std::string::npos) << written;
  // The value is the only one in the document, so "hex" anywhere in the output would mean that it
  // was not written as text.
  EXPECT_EQ(written.find("hex"), std::string::npos) << written;

  const unsigned char number[] = {0xe6, 0, 0, 0};
  // An empty name makes the default value here too, and the four bytes are read lowest first: e6
  // 00 00 00 is 230.
  value = MakeRegValue(L"", 4, number, 4);
  EXPECT_EQ(value.form, RegValue::kDword);
  EXPECT_TRUE(value.isDefault);
  EXPECT_EQ(value.number, 230u);
}

TEST(RegFile, NamesTheFileCannotHoldAreNotWritable) {
  // Backslash, quote, bracket, semicolon and tab have a meaning in the file or look as if they
  // had, but none of them makes a name unwritable.
  EXPECT_TRUE(RegNameIsWritable(L"Software\\My Panel\\\"quoted\" ]x;y\t"));
  EXPECT_TRUE(RegNameIsWritable(L"\xD83D\xDE00"));  // a surrogate pair
  // The name with the NUL needs its length of 3, or it would end after "a". The last two hold half
  // a surrogate pair each, a first half with nothing after it and a second half with nothing
  // before it.
  for (const std::wstring& name : {std::wstring(L"a\nb"), std::wstring(L"a\rb"), std::wstring(L"a\0b", 3),
                                   std::wstring(L"a\xD800"), std::wstring(L"\xDC00z")}) {
    EXPECT_FALSE(RegNameIsWritable(name));
  }
}

TEST(RegFile, LongHexDataIsWrappedAndReadsBack) {
  std::vector<unsigned char> bytes(100);
  // The bytes run from 0 to 99, all different, so a byte lost or moved at a line break shows in
  // the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)i;
  RegDocument doc;
  SetRegValue(EnsureRegKey(doc, L"HKEY_USERS\\X"), MakeRegValue(L"b", 3, bytes.data(), bytes.size()));
  std::string text = SerializeReg(doc);
  // A wrapped line ends in a backslash, and the next starts with two blanks.
  EXPECT_NE(text.find("\\\r\n  "), std::string::npos);
  RegDocument again = ParseOk(text);
  EXPECT_EQ(RegValueBytes(*FindRegValue(again.keys[0], L"b")), bytes);
}

// A hex value cut by the end of the file is written from its bytes, so that
// a value added after it is not taken for more data.
TEST(RegFile, HexCutByTheEndOfTheFileIsWrittenAnew) {
  // The value ends in a backslash with only a blank line after it, so it reads as the single byte
  // 01.
  RegDocument doc = ParseOk(kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,\\\r\n\r\n");
  const unsigned char one[] = {1, 0, 0, 0};
  SetRegValue(doc.keys[0], MakeRegValue(L"b", 4, one, 4));
  // Had the value been written as it was read, with its trailing backslash, the line for b would
  // count as its continuation, and a value line there is refused.
  RegDocument again = ParseOk(SerializeReg(doc));
  EXPECT_EQ(RegValueBytes(*FindRegValue(again.keys[0], L"a")), std::vector<unsigned char>{1});
  EXPECT_NE(FindRegValue(again.keys[0], L"b"), nullptr);
}

TEST(RegFile, SettingAValueKeepsTheStoredNameSpelling) {
  RegDocument doc = ParseOk(kHead + "[HKEY_USERS\\X]\r\n\"Enabled\"=dword:00000001\r\n");
  const unsigned char zero[] = {0, 0, 0, 0};
  // The name is given in capitals on purpose: the lookup must find Enabled and change its data to
  // 0, but not its name.
  SetRegValue(doc.keys[0], MakeRegValue(L"ENABLED", 4, zero, 4));
  EXPECT_EQ(SerializeReg(doc), kHead + "[HKEY_USERS\\X]\r\n\"Enabled\"=dword:00000000\r\n\r\n");
}

// The first spelling of a key names it, also as a part of longer paths.
TEST(RegFile, TheFirstSpellingOfAKeyWins) {
  RegDocument doc = ParseOk(kHead + "[HKEY_USERS\\X\\Abc]\r\n[hkey_users\\x\\ABC\\d]\r\n");
  // Only the two listed keys are counted; X, which is merely on the way to them, has no entry in
  // the list.
  ASSERT_EQ(doc.keys.size(), 2u);
  EXPECT_EQ(doc.keys[1].path, L"HKEY_USERS\\X\\Abc\\d");
  // Known parts take their stored spelling, so x, ABC and D become X, Abc and d. Only the new part
  // e is taken as the caller wrote it.
  EXPECT_EQ(EnsureRegKey(doc, L"HKEY_USERS\\x\\ABC\\D\\e").path, L"HKEY_USERS\\X\\Abc\\d\\e");
}

// The document for the registry editor: UTF-16LE, hex values from their
// bytes, no comments.
TEST(RegFile, ImportFormIsUtf16WithoutComments) {
  RegDocument doc = ParseOk(kHead + "; c\r\n[HKEY_USERS\\X]\r\n; d\r\n\"a\"=hex:01,\\\r\n  02\r\n");
  // Both comments are gone and the two hex lines are joined into one, while the input itself was
  // neither UTF-16 nor free of comments.
  EXPECT_EQ(SerializeRegForImport(doc), Utf16(kHead + "[HKEY_USERS\\X]\r\n\"a\"=hex:01,02\r\n\r\n"));
}

// The corpus shared with the harness's tests (tests/fixtures/regfiles): each
// file with the dump of HKCU\Software\OrvaDiff it reads as, or the line it is
// refused at; every file read is written so that a second write equals the
// first and reads the same.
TEST(RegFile, CorpusReadsAsExpected) {
  // Without the variable, or with an empty one, the root is found from this source file's path by
  // going up three times: to sim, to tests, to the root.
  const char* source = std::getenv("ORVA_SOURCE_DIR");
  std::filesystem::path root = source != nullptr && source[0] != 0
                                   ? std::filesystem::path(source)
                                   : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  std::filesystem::path folder = root / "tests" / "fixtures" / "regfiles";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".reg") continue;
    ++files;
    std::string name = entry.path().stem().string();
    std::string bytes = ReadBytes(entry.path());
    std::string expected = ReadBytes(entry.path().parent_path() / (name + ".expect"));
    RegDocument doc;
    RegParseError error;
    // A refusal can be the expected outcome: the .expect file then holds "refused", the line
    // number and a line end instead of a dump.
    if (!Parse(bytes, &doc, &error)) {
      EXPECT_EQ("refused " + std::to_string(error.line) + "\n", expected) << name << ": " << error.what;
      continue;
    }
    std::string dump = DumpRegDocument(doc, {L"HKCU\\Software\\OrvaDiff"});
    EXPECT_EQ(dump, expected) << name;
    // The first write is not compared with the file's own bytes, since it may tidy the layout.
    // From then on the text must stay the same.
    std::string first = SerializeReg(doc);
    RegDocument again = ParseOk(first);
    EXPECT_EQ(SerializeReg(again), first) << name;
    EXPECT_EQ(DumpRegDocument(again, {L"HKCU\\Software\\OrvaDiff"}), dump) << name;
    // The import form drops comments and changes the encoding, so it is compared by its dump and
    // not by its text.
    RegDocument imported = ParseOk(SerializeRegForImport(doc));
    EXPECT_EQ(DumpRegDocument(imported, {L"HKCU\\Software\\OrvaDiff"}), dump) << name;
  }
  // A folder without any .reg file would otherwise pass with nothing checked.
  EXPECT_GT(files, 0) << "no corpus in " << folder;
}

}  // namespace

// A value named again later in its key, in any letter case, replaces the
// first one in place and keeps its spelling; a deletion line in between
// removes it, so the next one is added anew at the end.
TEST(RegFile, RepeatedValueNamesInOneKeyReplaceTheFirstInPlace) {
  // Traced in order: after the first section the values are Img, other and the default. The second
  // section sets the default to d2, removes other, sets Img to 3 and adds Other at the end. That
  // leaves Img, the default, Other.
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
  // The default value is replaced in place like a named one, so it moves to index 1 only because
  // other was removed before it.
  EXPECT_EQ(a->values[1].text, L"d2");
  EXPECT_EQ(a->values[2].name, L"Other");
  EXPECT_EQ(a->values[2].text, L"y");
}

// Many values in one key: each is found, and the first spelling wins.
TEST(RegFile, KeyWithThousandsOfValuesReadsEveryOne) {
  std::string text = kHead + "[HKEY_LOCAL_MACHINE\\Many]\r\n";
  for (int i = 0; i < 5000; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + "00000001\r\n";
  // The 5001st line repeats the last name in another letter case, so the count must stay at 5000.
  text += "\"V4999\"=dword:00000002\r\n";
  RegDocument doc = ParseOk(text);
  RegKey* key = FindRegKey(doc, L"HKEY_LOCAL_MACHINE\\Many");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 5000u);
  EXPECT_EQ(FindRegValue(*key, L"v0")->number, 1u);
  EXPECT_EQ(FindRegValue(*key, L"v4999")->number, 2u);
  // The number comes from the later line, the spelling from the first.
  EXPECT_EQ(FindRegValue(*key, L"v4999")->name, L"v4999");
}
