// Start-up's command-line splitting: words hold no quote, quoting every word
// and joining them gives the same words again, and the argument vector holds
// each word cut to its capacity, then a null slot.
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tapdispatch/command_line.h"

namespace {

std::wstring QuotedJoin(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    line += L'"' + word + L'"';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring line = FuzzText(data, size);
  const std::vector<std::wstring> words = SplitCommandLine(line.c_str());
  size_t letters = 0;
  for (const std::wstring& word : words) {
    FUZZ_CHECK(word.find(L'"') == std::wstring::npos);
    FUZZ_CHECK(word.find(L'\0') == std::wstring::npos);
    letters += word.size();
  }
  FUZZ_CHECK(letters <= line.size());
  FUZZ_CHECK(SplitCommandLine(QuotedJoin(words).c_str()) == words);

  ArgumentVector arguments(L"\\Program Files\\Orvalink\\Orvalink.exe", line.c_str());
  FUZZ_CHECK(arguments.Count() == static_cast<int>(words.size()) + 1);
  wchar_t** vector = arguments.Vector();
  FUZZ_CHECK(std::wstring(vector[0]) == L"\\Program Files\\Orvalink\\Orvalink.exe");
  for (size_t i = 0; i < words.size(); ++i) {
    const std::wstring text = vector[i + 1];
    FUZZ_CHECK(text.size() < ArgumentVector::kArgumentCapacity);
    FUZZ_CHECK(text == words[i].substr(0, ArgumentVector::kArgumentCapacity - 1));
  }
  FUZZ_CHECK(vector[arguments.Count()] == nullptr);
  return 0;
}
