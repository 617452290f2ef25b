// Process start-up: cutting the command line into arguments.
#include "tapdispatch/command_line.h"

#include "platform/common/blanks.h"

#include <algorithm>

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> words;
  if (commandLine == nullptr) return words;
  const wchar_t* p = commandLine;
  for (;;) {
    while (*p != L'\0' && IsBlank(*p)) ++p;
    if (*p == L'\0') return words;
    std::wstring word;
    bool quoted = false;
    for (; *p != L'\0'; ++p) {
      if (*p == L'"') {
        quoted = !quoted;
      } else if (!quoted && IsBlank(*p)) {
        break;
      } else {
        word.push_back(*p);
      }
    }
    words.push_back(std::move(word));
  }
}

namespace {

std::vector<wchar_t> BoundedText(const std::wstring& text) {
  const size_t length = std::min(text.size(), ArgumentVector::kArgumentCapacity - 1);
  std::vector<wchar_t> bounded(text.begin(), text.begin() + length);
  bounded.push_back(L'\0');
  return bounded;
}

}  // namespace

ArgumentVector::ArgumentVector(const wchar_t* programPath, const wchar_t* commandLine) {
  texts_.push_back(BoundedText(programPath != nullptr ? programPath : L""));
  for (const std::wstring& word : SplitCommandLine(commandLine)) {
    texts_.push_back(BoundedText(word));
  }
  for (std::vector<wchar_t>& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}
