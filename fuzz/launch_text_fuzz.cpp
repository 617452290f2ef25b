// Splitting launch texts: target and parameters stay within their capacity,
// always terminated, and equal what a plain model of the split gives, cut to
// the capacity. Input: one byte of capacity (1 to 256), then the text.
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tapdispatch/launch_text.h"

namespace {

struct Split {
  std::wstring target;
  std::wstring parameters;
};

// The next token after `at`: leading separators passed over, up to the next
// separator; `at` moves past the separator that ended it.
std::wstring Token(const std::wstring& text, size_t* at, const wchar_t* separators) {
  const size_t start = text.find_first_not_of(separators, *at);
  if (start == std::wstring::npos) {
    *at = text.size();
    return std::wstring();
  }
  size_t end = text.find_first_of(separators, start);
  if (end == std::wstring::npos) end = text.size();
  *at = end < text.size() ? end + 1 : end;
  return text.substr(start, end - start);
}

Split ModelSplit(const std::wstring& text) {
  const wchar_t* separator = text.find(L'|') != std::wstring::npos   ? L"|"
                             : text.find(L';') != std::wstring::npos ? L";"
                                                                     : nullptr;
  if (separator == nullptr) return Split{text, L""};
  size_t at = 0;
  Split split;
  split.target = Token(text, &at, separator);
  split.parameters = Token(text, &at, separator[0] == L'|' ? L"|\r\n" : L";\r\n");
  return split;
}

// Reads a result buffer: it must hold a terminator within its capacity.
std::wstring Terminated(const wchar_t* buffer, size_t capacity) {
  const size_t length = wcsnlen(buffer, capacity);
  FUZZ_CHECK(length < capacity);
  return std::wstring(buffer, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFields fields(data, size);
  const size_t capacity = size_t(fields.Byte()) + 1;
  std::wstring text = FuzzText(fields.Rest(), fields.RestSize());
  text = text.substr(0, text.find(L'\0'));  // the call sees a C text

  // Exactly the capacity, so that a write past it is caught.
  std::unique_ptr<wchar_t[]> target(new wchar_t[capacity]);
  std::unique_ptr<wchar_t[]> parameters(new wchar_t[capacity]);
  wmemset(target.get(), L'#', capacity);
  wmemset(parameters.get(), L'#', capacity);
  SplitLaunchText(text.c_str(), target.get(), parameters.get(), capacity);

  const Split expected = ModelSplit(text);
  FUZZ_CHECK(Terminated(target.get(), capacity) == expected.target.substr(0, capacity - 1));
  FUZZ_CHECK(Terminated(parameters.get(), capacity) == expected.parameters.substr(0, capacity - 1));
  return 0;
}
