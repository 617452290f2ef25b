// The XML layer over a layout file: any bytes load or are refused without
// harm, a refused document has no root and a reason it can have, searches
// return what they were asked for, walks end, and every text read is well-formed UTF-16. The walk is the
// cache builder's (list view, focus layer, the panel's expanded layer, its
// page layer and the images in it), then one over the whole tree.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "layoutcache/xml_document.h"
#include "tests/support/test_device.h"

namespace {

const wchar_t kLayoutPath[] = L"\\Windows\\Layout_480x800.cpr";

// Bounds every walk: far more nodes than a layout of kMaxLayoutBytes holds.
constexpr int64_t kMaxSteps = int64_t(kMaxLayoutBytes) * 2;

TestDevice* Device() {
  static std::unique_ptr<TestDevice> device(new TestDevice());
  return device.get();
}

void CheckUtf16(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    FUZZ_CHECK(unit >= 0 && unit <= 0xFFFF);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      FUZZ_CHECK(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
      ++i;
    } else {
      FUZZ_CHECK(!(unit >= 0xDC00 && unit <= 0xDFFF));
    }
  }
}

XmlCursor Find(const XmlDocument& document, const XmlCursor& parent, const wchar_t* tag,
               const wchar_t* id) {
  const XmlCursor found = document.FindChild(parent, tag, L"ID", id);
  if (found.HasElement()) {
    FUZZ_CHECK(parent.HasElement());
    FUZZ_CHECK(found.TagName() == tag && found.Attribute(L"ID") == id);
  }
  return found;
}

void ReadImage(const XmlCursor& image) {
  for (const wchar_t* name : {L"Left", L"Top", L"Width", L"Height"}) {
    const int32_t number = image.AttributeInt(name, -7);
    if (image.Attribute(name).empty()) FUZZ_CHECK(number == -7);
  }
  CheckUtf16(image.Attribute(L"ID"));
}

void WalkAsCacheBuilder(const XmlDocument& document) {
  const XmlCursor root = document.RootCursor();
  XmlCursor listView = Find(document, root, L"TitaniumListView", L"HomeNav");
  if (!listView.HasElement()) listView = Find(document, root, L"BronzeListView", L"HomeNav");
  Find(document, listView, L"Layer", L"Focus").AttributeInt(L"Height", 0);
  const XmlCursor expanded = Find(document, root, L"Layer", L"NotesExpanded");
  const XmlCursor page = Find(document, expanded, L"Layer", L"Page");
  int64_t steps = 0;
  for (XmlCursor child = page.FirstChild(); !child.AtEnd(page); child.Next()) {
    FUZZ_CHECK(++steps < kMaxSteps);
    if (child.TagName() == L"Image") ReadImage(child);
  }
}

void WalkTree(const XmlCursor& element, int depth, int64_t* steps) {
  FUZZ_CHECK(depth <= kMaxLayoutDepth);
  const std::wstring tag = element.TagName();
  FUZZ_CHECK(!tag.empty());
  CheckUtf16(tag);
  CheckUtf16(element.Attribute(L"ID"));
  for (XmlCursor child = element.FirstChild(); !child.AtEnd(element); child.Next()) {
    FUZZ_CHECK(++*steps < kMaxSteps);
    if (child.HasElement()) WalkTree(child, depth + 1, steps);
    else FUZZ_CHECK(child.TagName().empty() && child.Attribute(L"ID").empty());
  }
}

// A refusal names a reason that the bytes can have: the file exists, its
// path fits, and only a file over the size bound is too large.
void CheckRefusal(const XmlRefusal& refusal, bool loaded, size_t size) {
  FUZZ_CHECK(loaded == (refusal.kind == XmlRefusalKind::kNone));
  if (loaded) return;
  FUZZ_CHECK(refusal.kind != XmlRefusalKind::kMissingFile && refusal.kind != XmlRefusalKind::kPathTooLong);
  FUZZ_CHECK((refusal.kind == XmlRefusalKind::kTooLarge) == (size > kMaxLayoutBytes));
  FUZZ_CHECK(refusal.line >= 0 && refusal.column >= 0);
  FUZZ_CHECK(XmlRefusalKindText(refusal.kind)[0] != 0);
  CheckUtf16(refusal.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Device()->WriteFile(kLayoutPath, std::string(reinterpret_cast<const char*>(data), size));
  XmlDocument document;
  const bool loaded = document.Load(kLayoutPath);
  FUZZ_CHECK(loaded == document.RootCursor().HasElement());
  CheckRefusal(document.Refusal(), loaded, size);
  WalkAsCacheBuilder(document);
  if (loaded) {
    int64_t steps = 0;
    WalkTree(document.RootCursor(), 1, &steps);
  }
  return 0;
}
