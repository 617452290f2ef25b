/*
 * Finds one direct child Layer of the root by its ID and copies its text unchanged, using a small
 * tag scanner and not an XML tree. FindLayoutLayer steps from "<" to "<" while NextTag measures
 * each piece of markup, and a depth counter tells the root's children from deeper elements. The
 * input must be well formed, because end tags are counted and their names are not compared with
 * the start tags.
 */
#include "tools/cab/layout_layer.h"

#include <cwchar>

namespace {

// element is false for comments, CDATA, declarations and processing instructions; end is still
// set, so the scan resumes after them.
struct Tag {
  size_t begin = 0, end = 0;  // [begin, end) of the markup
  bool closing = false, empty = false, element = false;
  std::wstring name, id;
};

std::wstring AttributeId(const std::wstring& text) {
  // The character before "ID" must be white space, so GUID="x" is passed over. NextTag hands over
  // the text from just after the element name, which gives the first attribute its leading space
  // too.
  for (size_t at = text.find(L"ID"); at != std::wstring::npos; at = text.find(L"ID", at + 2)) {
    const bool startsWord = at > 0 && (text[at - 1] == L' ' || text[at - 1] == L'\t' || text[at - 1] == L'\n' ||
                                       text[at - 1] == L'\r');
    size_t p = at + 2;
    while (p < text.size() && (text[p] == L' ' || text[p] == L'\t' || text[p] == L'\n' || text[p] == L'\r')) ++p;
    if (!startsWord || p >= text.size() || text[p] != L'=') continue;
    ++p;
    while (p < text.size() && (text[p] == L' ' || text[p] == L'\t' || text[p] == L'\n' || text[p] == L'\r')) ++p;
    if (p >= text.size() || (text[p] != L'"' && text[p] != L'\'')) continue;
    const size_t close = text.find(text[p], p + 1);
    if (close != std::wstring::npos) return text.substr(p + 1, close - p - 1);
  }
  return L"";
}

// The markup at text[at] == '<'; false at the end of the text.
bool NextTag(const std::wstring& text, size_t at, Tag* tag) {
  tag->begin = at;
  tag->element = false;
  const auto skipTo = [&](const wchar_t* end) {
    const size_t found = text.find(end, at);
    tag->end = found == std::wstring::npos ? text.size() : found + std::wcslen(end);
    return found != std::wstring::npos;
  };
  // Comments and CDATA are tested before the general "<!", since they may hold a ">" that does not
  // end them.
  if (text.compare(at, 4, L"<!--") == 0) return skipTo(L"-->");
  if (text.compare(at, 9, L"<![CDATA[") == 0) return skipTo(L"]]>");
  if (text.compare(at, 2, L"<?") == 0) return skipTo(L"?>");
  if (text.compare(at, 2, L"<!") == 0) return skipTo(L">");
  // A start or end tag ends at the first ">" outside quotes.
  wchar_t quote = 0;
  size_t p = at + 1;
  for (; p < text.size(); ++p) {
    if (quote != 0) {
      if (text[p] == quote) quote = 0;
    } else if (text[p] == L'"' || text[p] == L'\'') {
      quote = text[p];
    } else if (text[p] == L'>') {
      break;
    }
  }
  if (p >= text.size()) return false;
  tag->end = p + 1;
  tag->element = true;
  tag->closing = text[at + 1] == L'/';
  tag->empty = text[p - 1] == L'/';
  size_t n = at + (tag->closing ? 2 : 1);
  const size_t nameBegin = n;
  while (n < p && text[n] != L' ' && text[n] != L'\t' && text[n] != L'\n' && text[n] != L'\r' && text[n] != L'/') ++n;
  tag->name = text.substr(nameBegin, n - nameBegin);
  tag->id = tag->closing ? L"" : AttributeId(text.substr(n, p - n));
  return true;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool FindLayoutLayer(const std::wstring& layout, const std::wstring& layerId, LayoutLayers* layers) {
  *layers = LayoutLayers();
  // The number of open elements. In <R><Layer><b/></Layer></R> the Layer starts at depth 1 and its
  // end tag brings the count back to 1; the empty <b/> leaves it alone.
  int depth = 0;
  size_t layerBegin = std::wstring::npos;
  bool found = false;
  Tag tag;
  for (size_t at = layout.find(L'<'); at != std::wstring::npos && NextTag(layout, at, &tag);
       at = layout.find(L'<', tag.end)) {
    if (!tag.element) continue;
    if (tag.closing) {
      --depth;
      if (depth == 1 && layerBegin != std::wstring::npos) {
        layers->layer = layout.substr(layerBegin, tag.end - layerBegin);
        layerBegin = std::wstring::npos;
        found = true;
      }
      continue;
    }
    if (depth == 1 && tag.name == L"Layer") {
      // The first match wins. The scan still runs to the end, to collect the other panels' IDs.
      if (tag.id == layerId && !found && layerBegin == std::wstring::npos) {
        if (tag.empty) {
          layers->layer = layout.substr(tag.begin, tag.end - tag.begin);
          found = true;
        } else {
          layerBegin = tag.begin;
        }
      } else if (tag.id != layerId && EndsWith(tag.id, L"Expanded")) {
        layers->otherPanels.push_back(tag.id);
      }
    }
    if (!tag.empty) ++depth;
  }
  return found;
}
