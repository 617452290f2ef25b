// Grid targets over a panel definition file built from the input: the action
// is one entry's value of the named grid section cut to the capacity, the
// feedback rectangle lies inside the hotspot, and asking twice gives the same
// answer (lookups share the file's cursor).
// Input: a flags byte, the hotspot rectangle and the stylus (16-bit numbers,
// or 32-bit ones when flags bit 0 is set), a capacity byte, then text whose
// first line is the grid reference and whose rest is the definition file.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/common/wide_text.h"
#include "settings/ini_store.h"
#include "tapdispatch/grid_targets.h"

namespace {

// Coordinates up to this size never wrap when cells are laid out.
constexpr int32_t kPlainCoordinate = 1 << 20;

struct Answer {
  bool found = false;
  std::wstring action;
  RECT rect = {0, 0, 0, 0};
};

Answer Resolve(IniFile& definitions, const std::wstring& reference, const RECT& hotspot, POINT stylus,
               size_t capacity) {
  std::unique_ptr<wchar_t[]> action(new wchar_t[capacity]);  // exactly: overruns are caught
  wmemset(action.get(), L'#', capacity);
  Answer answer;
  answer.found = ResolveGridTarget(definitions, reference.c_str(), hotspot, stylus, action.get(),
                                   capacity, answer.rect);
  if (answer.found) {
    const size_t length = wcsnlen(action.get(), capacity);
    FUZZ_CHECK(length < capacity);
    answer.action.assign(action.get(), length);
  }
  return answer;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsPlain(const RECT& rect) {
  for (LONG value : {rect.left, rect.top, rect.right, rect.bottom}) {
    if (value <= -kPlainCoordinate || value >= kPlainCoordinate) return false;
  }
  return rect.left <= rect.right && rect.top <= rect.bottom;
}

bool IsActionOfSection(const IniFile& definitions, const std::wstring& section,
                       const std::wstring& action, size_t capacity) {
  for (const IniEntry& entry : definitions.Entries()) {
    if (EqualNoCase(entry.section.c_str(), section.c_str()) && entry.key != L"dim" &&
        entry.value.substr(0, capacity - 1) == action) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFields fields(data, size);
  const bool wide = (fields.Byte() & 1) != 0;
  auto coordinate = [&]() -> LONG {
    return wide ? fields.Int32() : int16_t(fields.Byte() | fields.Byte() << 8);
  };
  RECT hotspot;
  hotspot.left = coordinate();
  hotspot.top = coordinate();
  hotspot.right = coordinate();
  hotspot.bottom = coordinate();
  POINT stylus;
  stylus.x = coordinate();
  stylus.y = coordinate();
  const size_t capacity = size_t(fields.Byte()) + 1;

  const std::wstring text = FuzzText(fields.Rest(), fields.RestSize());
  const size_t lineEnd = std::min(text.find(L'\n'), text.size());
  std::wstring reference = text.substr(0, lineEnd);
  reference = reference.substr(0, reference.find(L'\0'));
  IniFile definitions;
  definitions.LoadText(lineEnd < text.size() ? text.substr(lineEnd + 1) : std::wstring());

  const Answer first = Resolve(definitions, reference, hotspot, stylus, capacity);
  const Answer second = Resolve(definitions, reference, hotspot, stylus, capacity);
  FUZZ_CHECK(first.found == second.found && first.action == second.action);
  if (!first.found) return 0;
  FUZZ_CHECK(SameRect(first.rect, second.rect));
  FUZZ_CHECK(IsActionOfSection(definitions, StripBrackets(reference), first.action, capacity));
  if (IsPlain(hotspot) && !IsRectEmpty(&first.rect)) {
    FUZZ_CHECK(first.rect.left >= hotspot.left && first.rect.right <= hotspot.right);
    FUZZ_CHECK(first.rect.top >= hotspot.top && first.rect.bottom <= hotspot.bottom);
  }
  return 0;
}
