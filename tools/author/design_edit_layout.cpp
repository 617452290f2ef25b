// Edits of the layout's Image elements. The system's layout reader says on
// which line an Image starts; here only the element's own characters are
// walked (its attributes, the quotes around their values), so that an edit
// replaces one value's digits and nothing around them.
#include "layoutcache/hotspot_collector.h"
#include "layoutcache/layout_parts.h"
#include "layoutcache/xml_document.h"
#include "platform/common/text_decode.h"
#include "platform/platform.h"
#include "tools/author/design_edit.h"

#include <vector>

namespace {

using namespace layout_names;

// ReadElement steps over the whole of this text, and ImagesOnLine looks six units past its start
// for the character after it; a different text needs that number changed as well.
constexpr wchar_t kOpenImage[] = L"<Image";

// Line breaks count as blanks here, because a start tag may run over several lines.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The value range lies between the quotes and leaves them out, so replacing it keeps the quote
// character the file uses.
struct Attribute {
  std::wstring name;
  UnitRange value;
};

// All positions are offsets into the file's units. A splice at or before them makes them stale, so
// an element has to be read again after each edit.
struct Element {
  UnitRange whole;     // from "<" to past ">"
  size_t closing = 0;  // where "/>" or ">" begins, blanks before it included
  std::vector<Attribute> attributes;
};

// The start tag that begins at `at`; false when it is not well formed.
bool ReadElement(const std::wstring& text, size_t at, Element* element) {
  element->whole.begin = at;
  element->attributes.clear();
  size_t i = at + std::wstring(kOpenImage).size();
  while (true) {
    const size_t blanks = i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) return false;
    // This test runs only between attributes, so a ">" inside a quoted value does not end the
    // element. In <Image ID="a" /> read from offset 0, closing becomes 13, the blank before "/>",
    // and whole ends at 16.
    if (text[i] == L'>' || text.compare(i, 2, L"/>") == 0) {
      element->closing = blanks;
      element->whole.end = i + (text[i] == L'>' ? 1 : 2);
      return true;
    }
    if (i == blanks) return false;  // attributes are separated by blanks
    Attribute attribute;
    const size_t name = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != L'=' && text[i] != L'>' && text[i] != L'/') ++i;
    attribute.name = text.substr(name, i - name);
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size() || text[i] != L'=') return false;
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size() || (text[i] != L'"' && text[i] != L'\'')) return false;
    // The value ends at the same quote character that opened it, so a single quote inside double
    // quotes belongs to the value.
    const size_t close = text.find(text[i], i + 1);
    if (close == std::wstring::npos) return false;
    attribute.value = UnitRange{i + 1, close};
    element->attributes.push_back(attribute);
    i = close + 1;
  }
}

// Names are compared exactly, letter case included, and the first match wins. The pointer goes
// into the element's own vector and is good only while that element lives unchanged.
const Attribute* FindAttribute(const Element& element, const wchar_t* name) {
  for (const Attribute& attribute : element.attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

// The Image elements that start on the line, in order.
std::vector<Element> ImagesOnLine(const EditableText& file, int line) {
  std::vector<Element> images;
  UnitRange range;
  if (!file.Line(line, &range)) return images;
  const std::wstring& text = file.Units();
  // The line's range limits only where a tag begins. ReadElement gets the whole text, so
  // attributes on the following lines are still read.
  for (size_t at = text.find(kOpenImage, range.begin); at != std::wstring::npos && at < range.end;
       at = text.find(kOpenImage, at + 1)) {
    Element element;
    // Without this look at the next character a longer name such as <ImageList would be taken for
    // an Image. At the end of the text the zero character fails the test.
    const wchar_t next = at + 6 < text.size() ? text[at + 6] : L'\0';
    if ((IsBlank(next) || next == L'/' || next == L'>') && ReadElement(text, at, &element)) images.push_back(element);
  }
  return images;
}

// Takes the line from the model and the offsets from the file as it stands now. Several Images may
// share a line, so the ID decides, raised on both sides to ignore letter case. On failure the
// session's error is set, and callers just return false.
bool FindImage(EditSession& session, EditableText& file, const std::wstring& id, Element* found) {
  const int line = ImageLineOf(session.design, id);
  for (const Element& element : ImagesOnLine(file, line)) {
    const Attribute* idAttribute = FindAttribute(element, kId);
    if (idAttribute != nullptr && RaisedHotspotId(file.Decode(idAttribute->value)) == RaisedHotspotId(id)) {
      *found = element;
      return true;
    }
  }
  return session.Fail("the layout has no Image \"" + EncodeUtf8(id) + "\" on line " + std::to_string(line));
}

// A hotspot ID the cache carries and an attribute value can hold as written.
bool NewIdIsWritable(const std::wstring& id) {
  if (id.empty() || id[0] == L'[' || id[0] == L';' || IsBlank(id[0]) || IsBlank(id.back())) return false;
  for (wchar_t c : id) {
    // The lower bound refuses tabs and line breaks inside the ID, while a space between other
    // characters passes: "My App" is accepted, "a=b" is not.
    if (c < 0x20 || c == L'=' || c == L'"' || c == L'&' || c == L'<' || c == L'>') return false;
  }
  return true;
}

// Each attribute brings its own leading blank, so the result can follow directly after the ID's
// closing quote.
std::wstring NumberAttributes(const int32_t numbers[4]) {
  std::wstring text;
  for (int k = 0; k < 4; ++k)
    text += L" " + std::wstring(kHotspotNumbers[k]) + L"=\"" + std::to_wstring(numbers[k]) + L"\"";
  return text;
}

// Copies the line's leading spaces and tabs as they are, so an added element lines up with its
// neighbour whichever of the two the file uses.
std::wstring Indentation(const EditableText& file, int line) {
  UnitRange range;
  if (!file.Line(line, &range)) return std::wstring();
  size_t end = range.begin;
  while (end < range.end && (file.Units()[end] == L' ' || file.Units()[end] == L'\t')) ++end;
  return file.Units().substr(range.begin, end - range.begin);
}

}  // namespace

// Changes up to four attributes, each with its own splice. The element is looked up again on every
// pass, since the splice before may have moved all later offsets. The line number stays good
// throughout, because no inserted text holds a line break.
bool SetImageNumbers(EditSession& session, const std::wstring& id, const int32_t numbers[4]) {
  EditableText* file = session.Open(session.design.layoutFile, false);
  if (file == nullptr) return false;
  for (int k = 0; k < 4; ++k) {
    Element element;
    if (!FindImage(session, *file, id, &element)) return false;
    const Attribute* attribute = FindAttribute(element, kHotspotNumbers[k]);
    const std::wstring number = std::to_wstring(numbers[k]);
    if (attribute == nullptr) {
      // A missing attribute is added only for a number other than 0; for 0 the element stays as it
      // is. It goes in at closing, directly after the last value, so the blank before "/>" is
      // kept.
      if (numbers[k] != 0 &&
          !session.Splice(*file, element.closing, 0, L" " + std::wstring(kHotspotNumbers[k]) + L"=\"" + number + L"\""))
        return false;
      continue;
    }
    int32_t read = 0;
    // A value the reader cannot parse counts as 0, so asking for 0 leaves even such a text
    // untouched.
    if (!ReadAutoBaseInt(file->Decode(attribute->value).c_str(), &read)) read = 0;
    if (read == numbers[k]) continue;  // as written it still reads so: keep its spelling
    if (!session.Splice(*file, attribute->value.begin, attribute->value.end - attribute->value.begin, number))
      return false;
  }
  return true;
}

// Puts the new element after the last Image of the page layer, or as the first child when the
// layer has none. All checks come before the single splice, so a refusal leaves the text
// unchanged.
bool AddImage(EditSession& session, const std::wstring& id, const int32_t numbers[4]) {
  DesignPage& design = session.design;
  if (!NewIdIsWritable(id))
    return session.Fail(
        "\"" + EncodeUtf8(id) +
        "\" cannot be a hotspot ID (empty, blanks at its ends, a leading \"[\" or \";\", or one of = \" & < >)");
  // Both the layout and the hotspots already read are asked, since an ID may be known to one and
  // not to the other.
  if (ImageLineOf(design, id) != 0 || FindHotspot(design, id) != nullptr)
    return session.Fail("the page layer has a hotspot \"" + EncodeUtf8(id) + "\" already (letter case is ignored)");
  EditableText* file = session.Open(design.layoutFile, false);
  if (file == nullptr) return false;
  const std::wstring element =
      std::wstring(kOpenImage) + L" " + kId + L"=\"" + id + L"\"" + NumberAttributes(numbers) + L" />";
  if (design.lastImageLine != 0) {
    const std::vector<Element> images = ImagesOnLine(*file, design.lastImageLine);
    if (images.empty())
      return session.Fail("the layout's last Image is not on line " + std::to_string(design.lastImageLine));
    // The inserted text starts with a line break and ends without one: whatever followed the last
    // Image, its line break included, now follows the new element.
    return session.Splice(*file, images.back().whole.end, 0,
                          file->LineEnd() + Indentation(*file, design.lastImageLine) + element);
  }
  UnitRange line;
  if (design.pageLayerLine == 0 || !file->Line(design.pageLayerLine, &line))
    return session.Fail("the layout has no page layer for the panel");
  const size_t close = file->Units().find(L'>', line.begin);
  // A ">" with "/" before it closes an element that has no inside, so there is no place for a
  // child. Otherwise the new line goes right after the ">", two spaces deeper than the layer.
  if (close == std::wstring::npos || file->Units()[close - 1] == L'/')
    return session.Fail("the page layer is an empty element: write <Layer ID=\"Page\"></Layer> first");
  return session.Splice(*file, close + 1, 0,
                        file->LineEnd() + Indentation(*file, design.pageLayerLine) + L"  " + element);
}

// Removes the whole line when the element stands alone on it, so no empty line is left; otherwise
// only the element's own characters go.
bool RemoveImage(EditSession& session, const std::wstring& id) {
  EditableText* file = session.Open(session.design.layoutFile, false);
  Element element;
  if (file == nullptr || !FindImage(session, *file, id, &element)) return false;
  const std::wstring& text = file->Units();
  size_t begin = element.whole.begin;
  size_t end = element.whole.end;
  while (begin > 0 && (text[begin - 1] == L' ' || text[begin - 1] == L'\t')) --begin;
  size_t after = end;
  while (after < text.size() && (text[after] == L' ' || text[after] == L'\t')) ++after;
  // Here begin has moved back over the indentation and after forward over trailing blanks. The
  // line is the element's own only if both then touch a line break or an end of the text.
  const bool lineOfItsOwn = (begin == 0 || text[begin - 1] == L'\n' || text[begin - 1] == L'\r') &&
                            (after == text.size() || text[after] == L'\r' || text[after] == L'\n');
  if (lineOfItsOwn) {
    end = after;
    // Takes one line break in any form: "\r\n", "\n" or "\r" alone.
    if (end < text.size() && text[end] == L'\r') ++end;
    if (end < text.size() && text[end] == L'\n') ++end;
  } else {
    // Something else shares the line, so the blanks around the element stay.
    begin = element.whole.begin;
  }
  return session.Splice(*file, begin, end - begin, L"");
}
