// What the XML layer accepts and refuses, and why, with line and column: the
// same on both builds, since both apply one set of rules before parsing.
#include "layoutcache/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/layout_test_support.h"

namespace {


// Builds depth start tags followed by depth end tags. Each "<G>" is three characters on one line,
// so the start tag at level n stands at column 3 * (n - 1) + 1; the depth test derives its
// expected columns and its insertion offset from that. A depth of 0 gives an empty string.
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<G>";
  for (int i = 0; i < depth; ++i) xml += "</G>";
  return xml;
}

// Writes the byte order mark, then the low 16 bits of each wchar_t in the order asked for.
// Anything above 16 bits is dropped, so where wchar_t has 4 bytes a character beyond U+FFFF must
// be passed as its two surrogates. No pairing is checked, which lets a test write a lone surrogate
// on purpose.
std::string Utf16(const std::wstring& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (wchar_t unit : text) {
    const char high = static_cast<char>((unit >> 8) & 0xFF);
    const char low = static_cast<char>(unit & 0xFF);
    // The braces choose the constructor that takes a list of characters; with parentheses the two
    // values would be read as a count and a fill character.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

class XmlRefusalTest : public ::testing::Test {
 public:
  // Puts the text in the file at path_ and loads it into document_. Both are shared by the calls
  // within one test, so a table of cases also exercises loading again into a document that has
  // been used. It is public because ExpectRefusals, a free function, calls it.
  bool LoadText(const std::string& xml) {
    device_.WriteFile(path_, xml);
    return document_.Load(CallPath(path_).c_str());
  }

 protected:
  const std::wstring path_ = L"\\Windows\\" + layout_test::TestFileName(".xml");
  TestDevice device_;
  XmlDocument document_;
};

// One input with the refusal it must give. Line and column count from 1, and the column counts
// characters: a byte order mark takes no column, and in UTF-16 a two-byte unit takes one.
struct Refused {
  std::string xml;
  XmlRefusalKind kind;
  int line;
  int column;
};

// Loads each case in turn and checks kind, place, a message that is not empty, and that no root is
// left. The document is passed beside the test because document_ is protected in the fixture and
// out of reach here. The message's wording is not compared; tests that care about it load the text
// again.
void ExpectRefusals(XmlRefusalTest* test, XmlDocument* document, const std::vector<Refused>& cases) {
  for (const Refused& c : cases) {
    // Some cases hold names of 50,001 bytes, so a failure prints just the first 70 bytes of its
    // input.
    const std::string shown = c.xml.substr(0, 70);
    EXPECT_FALSE(test->LoadText(c.xml)) << shown;
    const XmlRefusal& refusal = document->Refusal();
    EXPECT_EQ(refusal.kind, c.kind) << shown;
    EXPECT_EQ(refusal.line, c.line) << shown;
    EXPECT_EQ(refusal.column, c.column) << shown;
    EXPECT_FALSE(refusal.message.empty()) << shown;
    // A refused load must not leave an earlier tree readable. The depth test shows it: its first
    // refused case follows a successful load into the same document.
    EXPECT_FALSE(document->RootCursor().HasElement()) << shown;
  }
}

TEST_F(XmlRefusalTest, NamespaceFaultsAreRefused) {
  const XmlRefusalKind k = XmlRefusalKind::kNamespace;
  ExpectRefusals(this, &document_,
                 {
                     {"<R><x:Image/></R>", k, 1, 4},
                     {"<R>\n  <Image x:Left='1'/></R>", k, 2, 3},
                     {"<R><A xmlns:p='urn:p'/><p:B/></R>", k, 1, 24},  // declared on a sibling only
                     {"<R><A xmlns:p='urn:p'></A><p:B/></R>", k, 1, 27},  // its scope ended at </A>
                     {"<R xmlns:xmlns='urn:a'/>", k, 1, 1},
                     {"<R xmlns:xml='urn:other'/>", k, 1, 1},
                     {"<R xmlns:p='http://www.w3.org/XML/1998/namespace'/>", k, 1, 1},
                     {"<R xmlns:p='http://www.w3.org/2000/xmlns/'/>", k, 1, 1},
                     {"<R xmlns='http://www.w3.org/XML/1998/namespace'/>", k, 1, 1},
                     {"<R xmlns:p=''/>", k, 1, 1},
                     {"<R><xmlns:E/></R>", k, 1, 4},
                     {"<R><:Image/></R>", k, 1, 4},
                     {"<R><Image:/></R>", k, 1, 4},
                     {"<R><a:b:Image xmlns:a='urn:a'/></R>", k, 1, 4},
                     {"<R xmlns:a='urn:a'><a:1x/></R>", k, 1, 20},
                     {"<R xmlns:p='urn:a' xmlns:q='urn:a'><E p:x='1' q:x='2'/></R>", k, 1, 36},
                     {"<?a:b x?><R/>", k, 1, 1},
                 });
  // The table checks kinds and places, so its first case is loaded again for the exact wording,
  // which must name both the prefix and the element.
  ASSERT_FALSE(LoadText("<R><x:Image/></R>"));
  EXPECT_EQ(document_.Refusal().message, L"namespace prefix x of <x:Image> is not declared");
}

TEST_F(XmlRefusalTest, NestingIsBoundedWithTheRootAsLevelOne) {
  // The bound is inclusive: exactly kMaxLayoutDepth levels load.
  EXPECT_TRUE(LoadText(Nested(kMaxLayoutDepth)));
  // Both cases go one level too deep, the second by way of an outer <R>, which is as long as <G>.
  // The refused tag thus follows kMaxLayoutDepth tags of three characters in both; with a bound of
  // 2, "<G><G><G>" would be refused at column 7.
  ExpectRefusals(this, &document_,
                 {
                     {Nested(kMaxLayoutDepth + 1), XmlRefusalKind::kTooDeep, 1, 3 * kMaxLayoutDepth + 1},
                     {"<R>" + Nested(kMaxLayoutDepth) + "</R>", XmlRefusalKind::kTooDeep, 1, 3 * kMaxLayoutDepth + 1},
                 });
  // An empty element counts as a level too.
  std::string emptyBeyondTheBound = Nested(kMaxLayoutDepth);
  // The offset lies just after the last start tag and before the first end tag, so <E/> becomes a
  // child of the deepest element allowed.
  emptyBeyondTheBound.insert(3 * kMaxLayoutDepth, "<E/>");
  EXPECT_FALSE(LoadText(emptyBeyondTheBound));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kTooDeep);
}

// Names are bounded at 50,000 bytes, refused where the long name starts,
// whatever holds it.
TEST_F(XmlRefusalTest, NamesLongerThanTheBoundAreRefusedWhereTheyStart) {
  const std::string longName(50001, 'N');
  // The first character takes two bytes in UTF-8. A bound that counted characters would let this
  // name through, so the case proves that bytes are counted.
  const std::string longWide = "\xC3\xA9" + std::string(49999, 'N');  // 50,001 bytes, 50,000 characters
  const XmlRefusalKind k = XmlRefusalKind::kNotWellFormed;
  // The place is the name's own first character, not the markup before it: column 2 after "<", 3
  // after "<?", and 5 after "<R>&".
  ExpectRefusals(this, &document_,
                 {
                     {"<" + longName + "/>", k, 1, 2},
                     {"<R>\n  <" + longWide + "/></R>", k, 2, 4},
                     {"<R " + longName + "='1'/>", k, 1, 4},
                     {"<R>&" + longName + ";</R>", k, 1, 5},
                     {"<?" + longName + "?><R/>", k, 1, 3},
                 });
  ASSERT_FALSE(LoadText("<R " + longName + "='1'/>"));
  EXPECT_EQ(document_.Refusal().message, L"a name longer than 50000 bytes");
}

TEST_F(XmlRefusalTest, CharactersXmlDoesNotAllowAreRefusedWhereverTheyStand) {
  const XmlRefusalKind k = XmlRefusalKind::kNotWellFormed;
  // The strings holding a NUL are given their length, since construction from a plain literal
  // would stop at the first NUL and drop the very character under test. Such a character is
  // refused even after the root has closed. A character reference to a forbidden character is
  // placed at its "&".
  ExpectRefusals(this, &document_,
                 {
                     {std::string("<R/>\0", 5), k, 1, 5},
                     {std::string("<R/>\0\n", 6), k, 1, 5},
                     {std::string("<R/>\n\n\0", 7), k, 3, 1},
                     {"<R>\x01</R>", k, 1, 4},
                     {"<R A='\x1F'/>", k, 1, 7},
                     {"<R>\xEF\xBF\xBF</R>", k, 1, 4},  // U+FFFF
                     {"<R>&#0;</R>", k, 1, 4},
                     {"<R A='&#xFFFE;'/>", k, 1, 7},
                     {"<R>&#xD800;</R>", k, 1, 4},
                 });
}

TEST_F(XmlRefusalTest, EncodingsOutsideTheSetAndBytesInvalidInTheirEncodingAreRefused) {
  const XmlRefusalKind k = XmlRefusalKind::kEncoding;
  // Column 20 comes up often because "<?xml version='1.0'" is 19 characters: a refused encoding is
  // placed right after the version value. That holds for a name outside the set and for one that
  // contradicts the byte order mark. A bad byte is placed where it stands, as in the windows-1253
  // case, where 45 characters of declaration and 6 of "<R A='" lead to column 52. The added "x"
  // leaves half a UTF-16 unit, reported at the start of the document.
  ExpectRefusals(this, &document_,
                 {
                     {"<?xml version='1.0' encoding='latin1'?><R/>", k, 1, 20},
                     {"<?xml version='1.0' encoding='cp1252'?><R/>", k, 1, 20},
                     {"<?xml version='1.0' encoding='ibm437'?><R/>", k, 1, 20},
                     {"<?xml version='1.0' encoding='UTF-32'?><R/>", k, 1, 20},
                     {"<?xml version='1.0' encoding='UTF-16'?><R/>", k, 1, 20},  // without its mark
                     {"\xEF\xBB\xBF<?xml version='1.0' encoding='windows-1252'?><R/>", k, 1, 20},
                     {"<?xml version='1.0' encoding='windows-1253'?><R A='\xAA'/>", k, 1, 52},
                     {"<?xml version='1.0' encoding='US-ASCII'?>\n<R A='\xE9'/>", k, 2, 7},
                     {"<R A='\xC3'/>", k, 1, 7},
                     {"<R A='\xC0\xAF'/>", k, 1, 7},          // an overlong form
                     {"<R A='\xED\xA0\x80'/>", k, 1, 7},      // a surrogate in UTF-8
                     {std::string("<\0R\0/\0>\0", 8), k, 1, 1},  // UTF-16 without its mark
                     {Utf16(L"<R/>", false) + "x", k, 1, 1},
                     {Utf16(std::wstring(L"<R A='") + wchar_t(0xDC00) + L"'/>", true), k, 1, 7},
                     {Utf16(L"<?xml version='1.0' encoding='UTF-8'?><R/>", false), k, 1, 20},
                 });
}

TEST_F(XmlRefusalTest, DocumentTypesThatReadOrDeclareAnythingAreRefused) {
  const XmlRefusalKind k = XmlRefusalKind::kDocumentType;
  // An external identifier is refused at the <!DOCTYPE itself, a declaration in the internal
  // subset at its own start: "<!DOCTYPE R [" is 13 characters, hence column 14. TheseLoad holds
  // the counterpart, document types that are bare, empty or hold just comments and processing
  // instructions.
  ExpectRefusals(this, &document_,
                 {
                     {"<!DOCTYPE R SYSTEM 'other.dtd'><R/>", k, 1, 1},
                     {"<!DOCTYPE R PUBLIC '-//x//y' 'other.dtd'><R/>", k, 1, 1},
                     {"<!DOCTYPE R [<!ENTITY e 'x'>]><R>&e;</R>", k, 1, 14},
                     {"<!DOCTYPE R [\n  <!ATTLIST R ID CDATA 'x'>\n]><R/>", k, 2, 3},
                     {"<!DOCTYPE R [<!ELEMENT R EMPTY>]><R/>", k, 1, 14},
                     {"<!DOCTYPE R [<!NOTATION n SYSTEM 'x'>]><R/>", k, 1, 14},
                     {"<!DOCTYPE R [%pe;]><R/>", k, 1, 14},
                 });
}

TEST_F(XmlRefusalTest, DocumentsThatAreNotWellFormedAreRefusedWhereTheFaultIs) {
  const XmlRefusalKind k = XmlRefusalKind::kNotWellFormed;
  ExpectRefusals(this, &document_,
                 {
                     {"", k, 1, 1},
                     {"  \n ", k, 2, 2},
                     {"<R>", k, 1, 4},
                     {"<R>\n<A></R>", k, 2, 4},
                     {"<R>\r\n<A>\r<B></A></R>", k, 3, 4},
                     {"<R/><S/>", k, 1, 5},
                     {"<R/>text", k, 1, 5},
                     {"text<R/>", k, 1, 1},
                     {"<R A='1' A='2'/>", k, 1, 1},
                     {"<R A='1' B='2' C='3' A='4'/>", k, 1, 1},
                     {"<R abc='1' abc='2'/>", k, 1, 1},
                     {"<R A='1' B='2' C>", k, 1, 17},
                     {"<R A='1'/ >", k, 1, 9},
                     {"<R\n A='1' B='2'\n C='&bad;'/>", k, 3, 5},
                     {"<R A='1'B='2'/>", k, 1, 9},
                     {"<R A=1/>", k, 1, 6},
                     {"<R A='<'/>", k, 1, 7},
                     {"<R A='x/>", k, 1, 6},
                     {"<R>&undefined;</R>", k, 1, 4},
                     {"<R>&amp</R>", k, 1, 4},
                     {"<R>a & b</R>", k, 1, 6},
                     {"<R>&#X41;</R>", k, 1, 4},
                     {"<R>]]></R>", k, 1, 4},
                     {"<R><!-- a -- b --></R>", k, 1, 11},
                     {"<R><!-- a ---></R>", k, 1, 11},
                     {"<R><!-- open</R>", k, 1, 4},
                     {"<![CDATA[x]]><R/>", k, 1, 1},
                     {"<R><![CDATA[x</R>", k, 1, 4},
                     {"<R></ R>", k, 1, 4},
                     {"<R/></R>", k, 1, 5},
                     {"<R><!ELEMENT x></R>", k, 1, 4},
                     {"< R/>", k, 1, 1},
                     {"<R/><!DOCTYPE R>", k, 1, 5},
                     {"<!DOCTYPE R><!DOCTYPE R><R/>", k, 1, 13},
                     {"<!DOCTYPE R [<!-- open ]><R/>", k, 1, 14},
                     {"  <?xml version='1.0'?><R/>", k, 1, 3},
                     {"<R><?xml version='1.0'?></R>", k, 1, 4},
                     {"<?xml version='1.1'?><R/>", k, 1, 20},
                     {"<?xml encoding='UTF-8'?><R/>", k, 1, 6},
                     {"<?xml version='1.0' standalone='maybe'?><R/>", k, 1, 20},
                     {"<?xml version='1.0'><R/>", k, 1, 20},
                     {"<R><?pi</R>", k, 1, 8},
                     {"<R><?pi x</R>", k, 1, 4},
                 });
}

// The element left open is named at its start tag, where the author mends it.
TEST_F(XmlRefusalTest, AnElementLeftOpenIsNamedWhereItStarts) {
  // line and column give the fault, openLine and openColumn the start tag left open, with 0, 0
  // when none is named. In the first case </R> meets an open <A>, so <A> is named; in the second
  // the input ends and the innermost open element, <B>, is named. In the last, R is still open but
  // is not named, because </B> matches no open element.
  const struct {
    std::string xml;
    int line, column, openLine, openColumn;
  } cases[] = {
      {"<R>\n  <A x='1'>\n</R>", 3, 1, 2, 3},
      {"<R>\n <A>\n  <B>", 3, 6, 3, 3},
      {"<R><A/></R>\n<", 2, 1, 0, 0},
      {"<R>\n<A></A></B>", 2, 8, 0, 0},  // no open element of that name: the end tag's place
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(LoadText(c.xml)) << c.xml;
    const XmlRefusal& refusal = document_.Refusal();
    EXPECT_EQ(refusal.line, c.line) << c.xml;
    EXPECT_EQ(refusal.column, c.column) << c.xml;
    EXPECT_EQ(refusal.openLine, c.openLine) << c.xml;
    EXPECT_EQ(refusal.openColumn, c.openColumn) << c.xml;
  }
}

TEST_F(XmlRefusalTest, FilesAndPathsTheLoaderCannotTake) {
  // The text is well formed and seven bytes over the bound, the length of "<R>" and "</R>", so
  // size alone can refuse it.
  EXPECT_FALSE(LoadText("<R>" + std::string(kMaxLayoutBytes, ' ') + "</R>"));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kTooLarge);
  EXPECT_FALSE(document_.Load(CallPath(L"\\Windows\\LcNoSuchFile.xml").c_str()));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kMissingFile);
  // No such file is written either, yet the refusal must be for the length of the path and not for
  // a missing file.
  const std::wstring longPath = CallPath(L"\\Windows\\" + std::wstring(300, L'a') + L".xml");
  EXPECT_FALSE(document_.Load(longPath.c_str()));
  EXPECT_EQ(document_.Refusal().kind, XmlRefusalKind::kPathTooLong);
}

// Documents at the edges of the rules that both builds take.
TEST_F(XmlRefusalTest, TheseLoad) {
  // rootTag is the expected name with its prefix, as in p:R; nullptr leaves the name unchecked.
  // Several rows are the accepted twin of a refused one: p:x beside x loads even where another
  // prefix shares p's namespace, since an attribute without a prefix is in no namespace.
  const struct {
    std::string xml;
    const wchar_t* rootTag;
  } cases[] = {
      {"<!DOCTYPE Layout><Layout><A/></Layout>", L"Layout"},
      {"<!DOCTYPE Layout []><Layout/>", L"Layout"},
      {"<!DOCTYPE Other>\n<Layout/>", L"Layout"},
      {"<!-- c -->\n<!DOCTYPE Layout [\n <!-- note --> <?pi x?>\n]>\n<Layout/>", L"Layout"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<R/>", L"R"},
      {"<?xml version = '1.0'\n encoding = 'UTF-8' ?><R/>", L"R"},
      {"<?xml-stylesheet href='a'?><R/>", L"R"},
      {"<R xmlns:p='urn:p'><p:A p:x='1' x='2'/></R>", L"R"},
      {"<R xmlns:p='urn:p' xmlns:q='urn:q'><E p:x='1' q:x='2'/></R>", L"R"},
      {"<R xmlns:p='urn:p' xmlns:q='urn:p'><E p:x='1' x='2'/></R>", L"R"},
      {"<R xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='en'><E xml:space='keep'/></R>", L"R"},
      {"<R xmlns='urn:d'><A xmlns=''/></R>", L"R"},
      {"<p:R xmlns:p='urn:p'/>", L"p:R"},
      {"<R><A xmlns:p='urn:p'><p:B/></A><A xmlns:p='urn:q'><p:B/></A></R>", L"R"},
      {"<R xmlns:p='urn:&#x70;&amp;'><p:A/></R>", L"R"},
      {"<R>&lt;&gt;&amp;&apos;&quot;&#x10FFFF;&#65;<![CDATA[ <&]] ]]></R>", L"R"},
      {"<R\n A = \"1\"\tB='2' C='&#60;&#x3E;' ></R >", L"R"},
      {"<R A='say \"hi\"' B=\"it's\" abc='1' adc='2'/>", L"R"},  // the other quote; names alike at their ends
      {"<R><!----><!-- - --></R>", L"R"},
      {"<R/>\n<!-- after -->\n<?pi?>\n", L"R"},
      {"<Caf\xC3\xA9 \xC3\xA9t\xC3\xA9='1' _a.b-c\xC2\xB7='2'/>", L"Caf\x00E9"},
      {"\xEF\xBB\xBF<R/>", L"R"},
      // A namespace name need not be a URI: the phone's MSXML takes any text.
      {"<R xmlns:q='a b'><q:A/></R>", L"R"},
      {"<R xmlns:q='a%zz'/>", L"R"},
      {"<R xmlns='a b'/>", L"R"},
      {"<" + std::string(50000, 'N') + "/>", nullptr},  // the longest name both parsers take
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(LoadText(c.xml)) << c.xml.substr(0, 70) << ": " << int(document_.Refusal().kind) << " at "
                                 << document_.Refusal().line << ":" << document_.Refusal().column;
    if (c.rootTag != nullptr) {
      EXPECT_EQ(document_.RootCursor().TagName(), c.rootTag) << c.xml.substr(0, 70);
    }
  }
}

TEST_F(XmlRefusalTest, TheEncodingsReadGiveTheirCharacters) {
  // The bytes are chosen where encodings differ. Byte 0x81, which windows-1252 leaves unassigned,
  // must come through as U+0081, and 0x85 in iso-8859-1 as U+0085. Encoding names are taken in
  // either case.
  const struct {
    std::string encoding;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"", "Caf\xC3\xA9", L"Caf\x00E9"},
      {"UTF-8", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
      {"windows-1252", "\x80\x81\x9F\xE9", L"\x20AC\x0081\x0178\x00E9"},
      {"WINDOWS-1251", "\xC0\xFF", L"\x0410\x044F"},
      {"windows-1255", "\xCA", L"\x05BA"},
      {"iso-8859-1", "\xE9\x85", L"\x00E9\x0085"},
      {"ISO-8859-5", "\xB0", L"\x0410"},
      {"ISO-8859-7", "\xE1", L"\x03B1"},
      {"US-ASCII", "abc", L"abc"},
  };
  for (const auto& c : cases) {
    // An empty encoding means no declaration at all, which tests that UTF-8 is the default.
    const std::string declaration =
        c.encoding.empty() ? "" : "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>";
    // A failed load stops the test here, since there would be no root to read the attribute from.
    ASSERT_TRUE(LoadText(declaration + "<R A='" + c.bytes + "'/>")) << c.encoding;
    EXPECT_EQ(document_.RootCursor().Attribute(L"A"), c.text) << c.encoding;
  }
  // The character beyond U+FFFF is added as two surrogates because Utf16 writes 16 bits for each
  // wchar_t.
  const std::wstring text = std::wstring(L"<?xml version='1.0' encoding='UTF-16'?><R A='\x00E9") +
                            wchar_t(0xD83D) + wchar_t(0xDE00) + L"'/>";
  // The same declaration must serve both byte orders: "UTF-16" names neither, and the mark that
  // Utf16 puts first decides.
  for (bool bigEndian : {false, true}) {
    ASSERT_TRUE(LoadText(Utf16(text, bigEndian))) << bigEndian;
    EXPECT_EQ(document_.RootCursor().Attribute(L"A"),
              std::wstring(L"\x00E9") + wchar_t(0xD83D) + wchar_t(0xDE00));
  }
}

}  // namespace
