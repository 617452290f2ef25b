// The XML layer: searches, walks, names and attribute texts, on both bindings.
#include "layoutcache/xml_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#endif

#include "tests/unit/layout_test_support.h"

namespace {


// Gives each test its own device and document. A test writes its XML as a device file and loads it
// from there, so file reading is part of what is checked, and may do so repeatedly on the same
// document.
class XmlDocumentTest : public ::testing::Test {
 protected:
  // Loads `xml` into document_ and returns the load's result.
  bool LoadText(const std::string& xml) {
    // Each call writes to the same path, so a later load in a test replaces the earlier file.
    device_.WriteFile(path_, xml);
    return document_.Load(CallPath(path_).c_str());
  }
  std::vector<std::wstring> ChildTags(const XmlCursor& parent) {
    std::vector<std::wstring> tags;
    // AtEnd needs the cursor the walk started from, since the end is judged against that parent.
    for (XmlCursor child = parent.FirstChild(); !child.AtEnd(parent); child.Next()) {
      if (child.HasElement()) tags.push_back(child.TagName());
    }
    return tags;
  }
  const std::wstring path_ = L"\\Windows\\" + layout_test::TestFileName(".xml");
  TestDevice device_;
  XmlDocument document_;
};

// Each decoy differs from the search in one point: tag case, value case, depth, attribute name
// case and a trailing blank. N tells which element was found; 7 matches too but comes later.
TEST_F(XmlDocumentTest, FindChildComparesExactlyAndLooksOnlyAtDirectChildren) {
  ASSERT_TRUE(LoadText(
      "<R><layer ID='Focus' N='1'/><Layer ID='focus' N='2'/><G><Layer ID='Focus' N='3'/></G>"
      "<Layer id='Focus' N='4'/><Layer ID='Focus ' N='5'/><Layer ID='Focus' N='6'/>"
      "<Layer ID='Focus' N='7'/></R>"));
  XmlCursor found = document_.FindChild(document_.RootCursor(), L"Layer", L"ID", L"Focus");
  EXPECT_EQ(found.Attribute(L"N"), L"6");  // the first exact match, not the grandchild
  // A search without a match returns a cursor without an element, so callers test HasElement.
  EXPECT_FALSE(document_.FindChild(document_.RootCursor(), L"Layer", L"ID", L"Other").HasElement());
}

TEST_F(XmlDocumentTest, WalksPassOverTextCommentsAndInstructions) {
  ASSERT_TRUE(LoadText(
      "<?xml version='1.0'?><!--a--><R>text<A/><!--c--><?pi x?><![CDATA[<C/>]]>&amp;<B><D/></B>"
      "tail</R><!--z-->"));
  // The <C/> inside CDATA is character data, and D is a grandchild, so neither may appear among
  // the tags.
  EXPECT_EQ(ChildTags(document_.RootCursor()), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(document_.RootCursor().TagName(), L"R");
}

TEST_F(XmlDocumentTest, TagNamesAreQualifiedAsWritten) {
  ASSERT_TRUE(LoadText("<R xmlns='urn:d' xmlns:p='urn:p'><p:Image p:ID='q' ID='plain'/><Image/></R>"));
  EXPECT_EQ(ChildTags(document_.RootCursor()), (std::vector<std::wstring>{L"p:Image", L"Image"}));
  XmlCursor first = document_.RootCursor().FirstChild();
  // ID and p:ID are two attributes on the same element, and asking for one must not return the
  // other.
  EXPECT_EQ(first.Attribute(L"ID"), L"plain");
  EXPECT_EQ(first.Attribute(L"p:ID"), L"q");
  EXPECT_TRUE(first.HasTag(L"p:Image"));
  // These near misses are the name without its prefix, one letter short, one too long, the prefix
  // alone with and without its colon, another prefix, and nothing.
  for (const wchar_t* other : {L"Image", L"p:Imag", L"p:Image2", L"p", L"p:", L"q:Image", L""}) {
    EXPECT_FALSE(first.HasTag(other)) << other;
  }
  first.Next();
  EXPECT_TRUE(first.HasTag(L"Image"));
  // A cursor without an element has an empty tag name, yet HasTag must not report a match for the
  // empty name.
  EXPECT_FALSE(XmlCursor().HasTag(L""));
}

TEST_F(XmlDocumentTest, HasTagComparesNonAsciiNamesExactly) {
  ASSERT_TRUE(LoadText("<R><Caf\xC3\xA9/><\xF0\x9F\x98\x80x/></R>"));
  XmlCursor child = document_.RootCursor().FirstChild();
  EXPECT_TRUE(child.HasTag(L"Caf\x00E9"));
  // The file holds the accented letter as two bytes while the name has it as one unit, so a
  // comparison must decode first. The two failing names differ in the last letter and in length.
  EXPECT_FALSE(child.HasTag(L"Cafe"));
  EXPECT_FALSE(child.HasTag(L"Caf\x00E9x"));
  child.Next();
  // The pair is built from two separate units, as tag names hold U+1F600 as 0xD83D 0xDE00 even
  // where wchar_t could hold it whole.
  EXPECT_TRUE(child.HasTag((std::wstring() + wchar_t(0xD83D) + wchar_t(0xDE00) + L"x").c_str()));
}

TEST_F(XmlDocumentTest, AttributeNamesAreAllNamesAsWrittenAndLinesCountFromOne) {
  ASSERT_TRUE(LoadText("<R>\n\n  <Image id='a' Left='1' xmlns:p='urn:p' p:Top='2'/>\n</R>"));
  XmlCursor image = document_.FindChild(document_.RootCursor(), L"Image", L"id", L"a");
  ASSERT_TRUE(image.HasElement());
  std::vector<std::wstring> names = image.AttributeNames();
  std::sort(names.begin(), names.end());  // MSXML and libxml2 keep declarations apart differently
  // Namespace declarations are listed among the attribute names, and capitals sort before small
  // letters, so Left precedes id.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Left", L"id", L"p:Top", L"xmlns:p"}));
  EXPECT_TRUE(XmlCursor().AttributeNames().empty());
#if defined(_WIN32)
  EXPECT_EQ(image.Line(), 0);  // the DOM keeps no lines
#else
  EXPECT_EQ(document_.RootCursor().Line(), 1);
  EXPECT_EQ(image.Line(), 3);
#endif
}

TEST_F(XmlDocumentTest, AttributeValuesAreThoseOfTheDom) {
  ASSERT_TRUE(LoadText(
      "<R><E A='x&amp;y&#65;&#x42;&lt;' B='a\tb\r\nc' C='&#9;t' D=''/></R>"));
  XmlCursor element = document_.RootCursor().FirstChild();
  EXPECT_EQ(element.Attribute(L"A"), L"x&yAB<");
  // The pair \r\n counts as a single line break, so it leaves one blank, not two.
  EXPECT_EQ(element.Attribute(L"B"), L"a b c");  // literal white space is normalised
  EXPECT_EQ(element.Attribute(L"C"), L"\tt");    // a character reference is not
  // Attribute cannot tell an empty value from a missing attribute, as both give an empty text.
  EXPECT_EQ(element.Attribute(L"D"), L"");
  EXPECT_EQ(element.Attribute(L"Missing"), L"");
  EXPECT_EQ(element.Attribute(L"a"), L"");  // names are case-sensitive
}

// Short names and long ones reach the component by different roads; each
// length must name its own attribute and no other.
TEST_F(XmlDocumentTest, AttributeNamesOfEveryLengthAreRead) {
  // The lengths crowd around 64 to catch an error of one at either side, with the shortest name
  // and a very long one added.
  const size_t lengths[] = {1, 62, 63, 64, 65, 300};
  std::string xml = "<R><E";
  for (size_t length : lengths) {
    // Each value is the length of its own name, so reading the wrong attribute gives a wrong
    // number.
    xml += " " + std::string(length, 'n') + "='" + std::to_string(length) + "'";
  }
  ASSERT_TRUE(LoadText(xml + "/></R>"));
  XmlCursor element = document_.RootCursor().FirstChild();
  for (size_t length : lengths) {
    EXPECT_EQ(element.Attribute(std::wstring(length, L'n').c_str()), std::to_wstring(length)) << length;
    EXPECT_EQ(element.AttributeInt(std::wstring(length, L'n').c_str(), -1), static_cast<int32_t>(length));
  }
  // A name of 66 letters is absent but is the beginning of the one with 300, so a match on a
  // prefix would show here.
  EXPECT_EQ(element.Attribute(std::wstring(66, L'n').c_str()), L"");
}

// Raw UTF-8 bytes and a character reference must both arrive as surrogate pairs: U+1F601 becomes
// 0xD83D 0xDE01.
TEST_F(XmlDocumentTest, NonAsciiTextsArriveAsUtf16CodeUnits) {
  ASSERT_TRUE(LoadText("<R><E ID='Caf\xC3\xA9 \xF0\x9F\x98\x80' X='&#x1F601;'/></R>"));
  XmlCursor element = document_.RootCursor().FirstChild();
  EXPECT_EQ(element.Attribute(L"ID"), std::wstring(L"Caf\x00E9 ") + wchar_t(0xD83D) + wchar_t(0xDE00));
  EXPECT_EQ(element.Attribute(L"X"), std::wstring() + wchar_t(0xD83D) + wchar_t(0xDE01));
}

#if defined(_WIN32)
// The name laid out ahead is a string the component reads back whole by
// its length prefix (which Wine's MSXML does not look at, a phone's may);
// a name that does not fit is left to be made on each call.
TEST(XmlAttributeReadTest, LaysOutNamesTheComponentReadsBackWhole) {
  // Thirty-one letters are the longest name laid out ahead; the name of 32 below is one too many
  // and leaves prefixed.bytes at 0.
  const std::wstring fits(31, L'n');
  for (const wchar_t* name : {L"", L"I", L"ID", L"Height", fits.c_str()}) {
    const XmlAttributeRead read(name, nullptr, nullptr);
    // A BSTR points at its first character and keeps its length just before it, which is what
    // SysStringLen reads.
    const BSTR laid = const_cast<BSTR>(read.prefixed.text);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(laid) % 8, 0u) << name;
    EXPECT_EQ(SysStringLen(laid), wcslen(name)) << name;
    EXPECT_EQ(std::wstring(laid, SysStringLen(laid)), name);
    EXPECT_EQ(laid[SysStringLen(laid)], L'\0');
  }
  const XmlAttributeRead tooLong(std::wstring(32, L'n').c_str(), nullptr, nullptr);
  EXPECT_EQ(tooLong.prefixed.bytes, 0u);
}
#endif

TEST_F(XmlDocumentTest, AttributeIntReadsWithAutomaticBase) {
  // The prefix picks the base: 0x1F is 31, 017 is octal 15, and 08 stops at the 8 and gives 0.
  // Reading ends at the first unfit character, and the fallback of -1 appears only when no digit
  // was read. Numbers out of range stop at the limits, so 0xFFFFFFFF gives 2147483647 and not -1.
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"0x1F", 31},      {"017", 15},           {"-8", -8},
               {"12px", 12},      {"px12", -1},          {"", -1},
               {" \t 7", 7},      {"+3", 3},             {"-0x10", -16},
               {"0x", 0},         {"08", 0},             {"0", 0},
               {"- 4", -1},       {"3.9", 3},            {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1},        {"0xFFFFFFFF", 2147483647},
               {"\xC2\xA0" "5", 5},  // a no-break space is a blank as for the run time
               {"\xE3\x80\x80" "-7", -7}, {"\xE2\x80\x8A" "9", 9},   {"\xC2\x85" "3", -1},
               {"\xE2\x80\x8B" "3", -1},  {"\xEF\xBB\xBF" "3", -1}};
  std::string xml = "<R>";
  // Elements are written in the order of the cases, as the loop below moves the cursor in step
  // with the table. The bare element after them serves the check for a missing attribute.
  for (const Case& c : cases) xml += std::string("<E V='") + c.text + "'/>";
  xml += "<E/></R>";
  ASSERT_TRUE(LoadText(xml));
  XmlCursor root = document_.RootCursor();
  XmlCursor element = root.FirstChild();
  for (const Case& c : cases) {
    EXPECT_EQ(element.AttributeInt(L"V", -1), c.expected) << "text '" << c.text << "'";
    element.Next();
  }
  EXPECT_EQ(element.AttributeInt(L"V", 42), 42);  // missing attribute
}

TEST_F(XmlDocumentTest, CopiedCursorsOutliveTheirOriginals) {
  ASSERT_TRUE(LoadText("<R><A N='1'/><B N='2'/></R>"));
  // Declared outside the block so that it outlives the cursors it was copied from.
  XmlCursor copy;
  {
    XmlCursor root = document_.RootCursor();
    XmlCursor child = root.FirstChild();
    copy = child;
    XmlCursor second(child);
    // Moving one copy must not move the others: copy still stands on A afterwards.
    second.Next();
    EXPECT_EQ(second.TagName(), L"B");
  }
  EXPECT_EQ(copy.TagName(), L"A");
  copy.Next();
  EXPECT_EQ(copy.Attribute(L"N"), L"2");
}

// A moved cursor hands its node over whole and is left empty, walking
// nothing; one moved onto another gives up what it stood on.
TEST_F(XmlDocumentTest, MovedCursorsHandTheirNodeOver) {
  ASSERT_TRUE(LoadText("<R><A N='1'/><B N='2'/><C N='3'/></R>"));
  const XmlCursor root = document_.RootCursor();
  XmlCursor source = root.FirstChild();
  // A move leaves the source empty but usable: the checks after it call HasElement, FirstChild and
  // AtEnd on it.
  XmlCursor moved(std::move(source));
  EXPECT_FALSE(source.HasElement());
  EXPECT_TRUE(source.FirstChild().AtEnd(source));
  EXPECT_EQ(moved.TagName(), L"A");
  XmlCursor target = root.FirstChild();
  // The target stands on B before the assignment, so finding A afterwards proves that its old
  // position was given up.
  target.Next();
  target = std::move(moved);
  EXPECT_FALSE(moved.HasElement());
  EXPECT_EQ(target.TagName(), L"A");
  target.Next();
  EXPECT_EQ(target.Attribute(L"N"), L"2");
  // From B the first step reaches C and the second goes past the last child, where the walk ends.
  target.Next();
  target.Next();
  EXPECT_TRUE(target.AtEnd(root));
}

TEST_F(XmlDocumentTest, EmptyCursorsFindAndWalkNothing) {
  ASSERT_TRUE(LoadText("<R><A/></R>"));
  XmlCursor empty;
  EXPECT_TRUE(empty.FirstChild().AtEnd(empty));
  // Searching from an empty cursor finds nothing, even though the loaded document does contain an
  // A.
  EXPECT_FALSE(document_.FindChild(empty, L"A", L"ID", L"").HasElement());
  XmlCursor leaf = document_.RootCursor().FirstChild();
  EXPECT_TRUE(leaf.FirstChild().AtEnd(leaf));  // an element without children
  empty.Next();  // no sibling list: nothing happens
  EXPECT_EQ(empty.TagName(), L"");
  EXPECT_EQ(empty.Attribute(L"ID"), L"");
}

// Everything the loader refuses leaves no root, and no error escapes.
TEST_F(XmlDocumentTest, RefusedDocumentsLeaveNoRoot) {
  // 300 nested elements are well formed but deeper than the loader accepts.
  std::string tooDeep, tooLarge = "<R>";
  for (int i = 0; i < 300; ++i) tooDeep += "<G>";
  for (int i = 0; i < 300; ++i) tooDeep += "</G>";
  // The comment alone has kMaxLayoutBytes characters, so the tags and comment marks push the file
  // 14 bytes over. It is otherwise well formed, which leaves size as the only ground for refusal.
  tooLarge += "<!--" + std::string(kMaxLayoutBytes, 'x') + "--></R>";
  // Besides broken XML, both documents with a DOCTYPE are refused although they are well formed.
  const std::string cases[] = {
      "",
      "<R><A></R>",
      "<R/><S/>",
      "<R A='1' A='2'/>",
      "<R>&undefined;</R>",
      "<!DOCTYPE R [<!ATTLIST R ID CDATA 'x'>]><R/>",
      "<!DOCTYPE R SYSTEM 'other.dtd'><R/>",
      tooDeep,
      tooLarge,
  };
  // All cases go through the same document_, so each refusal must also leave nothing behind for
  // the next one.
  for (const std::string& xml : cases) {
    // Only the first 60 characters are printed, as the largest case would flood the output.
    EXPECT_FALSE(LoadText(xml)) << xml.substr(0, 60);
    XmlCursor root = document_.RootCursor();
    EXPECT_FALSE(root.HasElement());
    EXPECT_TRUE(root.FirstChild().AtEnd(root));
    EXPECT_FALSE(document_.FindChild(root, L"R", L"ID", L"").HasElement());
  }
}

TEST_F(XmlDocumentTest, MissingFileLeavesNoRoot) {
  EXPECT_FALSE(document_.Load(CallPath(L"\\Windows\\LcNoSuchFile.xml").c_str()));
  EXPECT_FALSE(document_.RootCursor().HasElement());
  // A missing file has its own kind, apart from text that is not well formed.
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kMissingFile);
}

TEST_F(XmlDocumentTest, ALoadThatSucceedsClearsTheRefusal) {
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kNone);  // nothing loaded yet
  // The line break puts the fault past the first line, and a later success must bring the line
  // back to 0 and empty the message.
  EXPECT_FALSE(LoadText("<R>\n<A></R>"));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kNotWellFormed);
  ASSERT_TRUE(LoadText("<R/>"));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kNone);
  EXPECT_EQ(document_.Refusal().line, 0);
  EXPECT_EQ(document_.Refusal().message, L"");
}

}  // namespace

// Reading several attributes at once gives what reading each alone gives,
// whatever the element holds: prefixed names, namespace declarations,
// references, names beyond ASCII, numbers in any form, absent names, a name
// asked twice, a name longer than a binding lays out ahead.
TEST_F(XmlDocumentTest, ReadAttributesGivesWhatEachReadAloneGives) {
  ASSERT_TRUE(LoadText(
      "<R xmlns:p='urn:p'>"
      "<Image ID='A1' Left='12' Top='0x1F' Width='-3' Height='99999999999'"
      " AnAttributeNameLongerThanThirtyTwoLetters='41'/>"
      "<Image Height='7' Width='x' Top=' 5' Left='017' ID='a&amp;b'/>"
      "<Image p:ID='q' ID='plain' p:Left='4' Left='&#51;'/>"
      "<Image xmlns:r='urn:r' xmlns='urn:d' Caf\xC3\xA9='1'/>"
      "<Image/><Other ID='o' Left='1'/></R>"));
  // ID is listed twice with separate targets, so both must be filled from the one attribute. The
  // mix also covers prefixed names, declarations and one absent name.
  const wchar_t* const names[] = {L"ID",   L"Left",      L"Top",   L"Width", L"Height", L"p:ID",
                                  L"p:Left", L"xmlns:r", L"xmlns", L"Caf\x00E9", L"ID", L"Missing",
                                  L"AnAttributeNameLongerThanThirtyTwoLetters"};
  constexpr size_t kCount = sizeof names / sizeof names[0];
  std::wstring texts[kCount];
  int32_t numbers[kCount];
  std::vector<XmlAttributeRead> reads;
  // Each read keeps pointers into texts and numbers, so these arrays must stay in place while
  // reads is in use.
  for (size_t i = 0; i < kCount; ++i) reads.emplace_back(names[i], &texts[i], &numbers[i]);
  const XmlCursor root = document_.RootCursor();
  for (XmlCursor child = root.FirstChild(); !child.AtEnd(root); child.Next()) {
    // A read without a number leaves its target untouched, so filling with -9 plays the part of
    // the fallback given to AttributeInt. It has to be repeated for each child, or the numbers of
    // the one before would remain.
    std::fill(numbers, numbers + kCount, -9);
    child.ReadAttributes(reads.data(), reads.size());
    for (size_t i = 0; i < kCount; ++i) {
      EXPECT_EQ(texts[i], child.Attribute(names[i])) << child.TagName() << " " << names[i];
      EXPECT_EQ(numbers[i], child.AttributeInt(names[i], -9)) << child.TagName() << " " << names[i];
    }
  }
  // More names than the binding looks for in one walk, and no element.
  std::vector<XmlAttributeRead> many(20, XmlAttributeRead(L"Left", &texts[0], &numbers[0]));
  many.back() = XmlAttributeRead(L"ID", &texts[1], &numbers[1]);
  many[1] = XmlAttributeRead(names[kCount - 1], &texts[2], &numbers[2]);
  XmlCursor first = root.FirstChild();
  first.ReadAttributes(many.data(), many.size());
  EXPECT_EQ(texts[0], L"12");
  EXPECT_EQ(numbers[0], 12);
  EXPECT_EQ(texts[1], L"A1");
  EXPECT_EQ(texts[2], L"41");
  EXPECT_EQ(numbers[2], 41);
  std::fill(numbers, numbers + kCount, -9);
  // Without an element the texts are emptied but the numbers keep what they held, here the -9 just
  // filled in.
  XmlCursor().ReadAttributes(reads.data(), reads.size());
  EXPECT_EQ(texts[0], L"");
  EXPECT_EQ(numbers[0], -9);
}
