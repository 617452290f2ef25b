// Process start-up: cutting the command line into arguments.
#include "tapdispatch/command_line.h"

#include "platform/common/blanks.h"

#include <algorithm>
#include <cwchar>

namespace {

// Passes the blanks before the next word of the line at p and reads the
// word, handing put each of its characters. Returns where the word ends;
// null when no word is left.
template <typename Put>
const wchar_t* ReadWord(const wchar_t* p, Put put) {
  while (*p != L'\0' && IsBlank(*p)) ++p;
  if (*p == L'\0') return nullptr;
  bool quoted = false;
  for (; *p != L'\0'; ++p) {
    if (*p == L'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(*p)) {
      break;
    } else {
      put(*p);
    }
  }
  return p;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> words;
  for (const wchar_t* p = commandLine; p != nullptr;) {
    std::wstring word;
    p = ReadWord(p, [&word](wchar_t c) { word.push_back(c); });
    if (p != nullptr) words.push_back(std::move(word));
  }
  return words;
}

// The texts lie in one buffer, reserved whole first so that the pointers to
// them stay put: a word of n characters takes at least n characters of the
// line (an empty one two quotes), so the words and their terminators take at
// most twice the line's length.
ArgumentVector::ArgumentVector(const wchar_t* programPath, const wchar_t* commandLine) {
  if (programPath == nullptr) programPath = L"";
  const size_t lineLength = commandLine != nullptr ? wcslen(commandLine) : 0;
  const size_t programLength = std::min(wcslen(programPath), kArgumentCapacity - 1);
  text_.reserve(programLength + 1 + 2 * lineLength);
  pointers_.push_back(text_.data());
  text_.insert(text_.end(), programPath, programPath + programLength);
  text_.push_back(L'\0');
  for (const wchar_t* p = commandLine; p != nullptr;) {
    const size_t start = text_.size();
    p = ReadWord(p, [this, start](wchar_t c) {
      if (text_.size() - start < kArgumentCapacity - 1) text_.push_back(c);
    });
    if (p == nullptr) break;
    text_.push_back(L'\0');
    pointers_.push_back(text_.data() + start);
  }
  pointers_.push_back(nullptr);
}
