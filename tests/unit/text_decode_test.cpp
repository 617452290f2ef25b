/*
 * Checks the conversions between byte strings and wide text in both directions, and the reading of
 * a whole device file. DecodeText picks one encoding for the entire input, by byte order mark,
 * then by valid UTF-8, then Windows-1252, while DecodeUtf8 stays with UTF-8 and replaces what is
 * ill-formed. Expected texts are mostly spelled as UTF-16 code units through Units, so a surrogate
 * pair is two elements whatever the width of wchar_t.
 */
#include "platform/common/text_decode.h"

#include "platform/platform.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the length along with the pointer, so zero bytes inside UTF-16 input do not end it early.
std::wstring Decode(const std::string& bytes) {
  return DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Takes single code units, which also lets a test build lone surrogates that no valid text
// contains.
std::wstring Units(std::initializer_list<unsigned> units) {
  std::wstring text;
  for (unsigned unit : units) text.push_back(wchar_t(unit));
  return text;
}

// Input holding a zero byte needs the std::string constructor with a length; a plain literal would
// stop at the first zero.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::wstring text;
};

TEST(DecodeText, FollowsByteOrderMarkElseUtf8ElseWindows1252) {
  // Some literals are split because a hex escape swallows every hex digit after it: "\xBF"
  // followed directly by a would be read as one number. The encoding is never mixed: the surrogate
  // bytes ED A0 80 fail as UTF-8, so all three are read as Windows-1252 and 80 becomes 0x20AC.
  const DecodeCase cases[] = {
      {"empty", "", L""},
      {"plain ASCII", "a=b\r\n", L"a=b\r\n"},
      {"UTF-8 BOM", "\xEF\xBB\xBF" "a\xC3\xA9", Units({'a', 0xE9})},
      {"UTF-16LE BOM", std::string("\xFF\xFE" "a\0\xE9\0", 6), Units({'a', 0xE9})},
      {"UTF-16BE BOM", std::string("\xFE\xFF\0a\0\xE9", 6), Units({'a', 0xE9})},
      {"UTF-16LE odd byte", std::string("\xFF\xFE" "a\0b", 5), Units({'a', 0xFFFD})},
      {"UTF-8 without BOM", "\xE2\x82\xAC", Units({0x20AC})},
      {"UTF-8 four bytes to a surrogate pair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
      {"invalid UTF-8 is Windows-1252", "\x80\x9F\xE9", Units({0x20AC, 0x0178, 0xE9})},
      {"unassigned 1252 bytes keep their number", "\x81\x8D\x8F\x90\x9D", Units({0x81, 0x8D, 0x8F, 0x90, 0x9D})},
      {"overlong UTF-8 is not UTF-8", "\xC0\xAF", Units({0xC0, 0xAF})},
      {"UTF-8 surrogate is not UTF-8", "\xED\xA0\x80", Units({0xED, 0xA0, 0x20AC})},
      {"cut UTF-8 sequence is not UTF-8", "ab\xE2\x82", Units({'a', 'b', 0xE2, 0x201A})},
      {"UTF-8 between runs of ASCII", "abcdefghi\xE2\x82\xAC" "jklmnopqr",
       Units({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x20AC, 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'})},
      {"one bad byte after ASCII runs and UTF-8 makes all Windows-1252",
       "abcdefghijklmnop\xC3\xA9q\x80",
       Units({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 0xC3, 0xA9, 'q', 0x20AC})},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.text) << c.what;
}

// ASCII is widened in blocks of 16 bytes: a character of two bytes at every
// position across three blocks, and ASCII alone of every length around them,
// decode as they would one byte at a time.
TEST(DecodeText, AsciiRunsOfEveryLengthAroundTheBlocks) {
  // Three blocks take 48 bytes, so 50 also covers a tail of two.
  for (size_t length = 0; length <= 50; ++length) {
    std::string ascii;
    std::wstring expected;
    for (size_t i = 0; i < length; ++i) {
      // Neighbouring characters differ, so a block copied to the wrong place or twice shows up.
      ascii.push_back(char('!' + i % 90));
      expected.push_back(wchar_t('!' + i % 90));
    }
    EXPECT_EQ(Decode(ascii), expected) << "ASCII of " << length;
    for (size_t at = 0; at <= length; ++at) {
      std::wstring withE = expected;
      withE.insert(at, 1, wchar_t(0xE9));
      EXPECT_EQ(Decode(ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at)), withE) << length << " at " << at;
      // A lone 0x80 is not UTF-8 and turns the whole text to Windows-1252. ASCII reads the same in
      // both, so only the inserted character may differ.
      std::wstring with1252 = expected;
      with1252.insert(at, 1, wchar_t(0x20AC));
      EXPECT_EQ(Decode(ascii.substr(0, at) + "\x80" + ascii.substr(at)), with1252) << length << " at " << at;
    }
  }
}

// The cut sequence E2 82 yields two replacement characters, one for each byte, not one for the
// sequence.
TEST(DecodeUtf8, ReplacesEachIllFormedByte) {
  std::string bytes = "a\xFF" "b\xE2\x82";
  EXPECT_EQ(DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
            Units({'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8(bytes), Units({'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(DecodeUtf8(std::string("x\0y", 3)), Units({'x', 0, 'y'}));  // the whole string
}

TEST(EncodeUtf8, CombinesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(EncodeUtf8(Units({'a', 0xE9, 0x20AC})), "a\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(EncodeUtf8(Units({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
  // The x between the halves keeps them from pairing, so each becomes U+FFFD on its own.
  EXPECT_EQ(EncodeUtf8(Units({0xD83D, 'x', 0xDE00})), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(nullptr, 3), "");
  EXPECT_EQ(EncodeUtf8(static_cast<const wchar_t*>(nullptr)), "");
  const wchar_t terminated[] = {0xD83D, 0xDE00, 'z', 0, 'q', 0};
  EXPECT_EQ(EncodeUtf8(terminated), "\xF0\x9F\x98\x80z");  // up to the terminator
}

// ASCII runs are copied as a whole: their ends, and what the text is appended to, stay.
TEST(EncodeUtf8, AppendsAsciiRunsBetweenOtherCharactersWhole) {
  std::string out = "k=";
  // 0x7F is the last character of one byte and 0x80 the first of two, so the run "c\x7F" must end
  // exactly between them. The final 0xD83D has nothing after it to pair with.
  const std::wstring text = Units({0xE9, 'a', 'b', 0xD83D, 0xDE00, 'c', 0x7F, 0x80, 'd', 0xD83D});
  AppendEncodedUtf8(out, text.data(), text.size());
  EXPECT_EQ(out, "k=\xC3\xA9" "ab\xF0\x9F\x98\x80" "c\x7F\xC2\x80" "d\xEF\xBF\xBD");
  AppendEncodedUtf8(out, text.data(), 2);
  EXPECT_EQ(out.substr(out.size() - 3), "\xC3\xA9" "a");
}

TEST(ReadDeviceTextFile, DecodesAWholeFileAndFailsForAMissingOne) {
  TestDevice device;
  device.WriteFile(L"\\Windows\\orva-text-test.ini", std::string("\xFF\xFE[\0a\0]\0", 8));
  // The old content must not survive either call: success replaces it and failure leaves the text
  // empty.
  std::wstring text = L"old";
  EXPECT_TRUE(ReadDeviceTextFile(L"\\Windows\\orva-text-test.ini", text));
  EXPECT_EQ(text, L"[a]");
  EXPECT_FALSE(ReadDeviceTextFile(L"\\Windows\\orva-no-such-file.ini", text));
  EXPECT_EQ(text, L"");
}

}  // namespace
