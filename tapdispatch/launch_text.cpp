/*
 * Cuts action texts with a position the caller holds. Both splitting functions write their
 * defaults first and then read tokens over them, so the action text must not lie in an output
 * buffer.
 */
#include "tapdispatch/launch_text.h"

#include "platform/common/wide_text.h"

#include <cwchar>
#include <vector>

namespace {

// Separators are a few characters: looked at here, without a call for each
// character of the text.
bool IsSeparator(wchar_t c, const wchar_t* separators) {
  if (c == 0) return false;
  for (; *separators != 0; ++separators) {
    if (*separators == c) return true;
  }
  return false;
}

}  // namespace

bool NextToken(TextTokenizer& tokenizer, const wchar_t* separators, wchar_t* dest, size_t capacity) {
  const wchar_t* start = tokenizer.next;
  while (IsSeparator(*start, separators)) ++start;
  const wchar_t* end = start;
  while (*end != 0 && !IsSeparator(*end, separators)) ++end;
  // A token too long for dest is cut, but the position still moves past its whole length, so the
  // rest never turns up as the next token.
  size_t kept = 0;
  if (capacity > 0) {
    for (; start + kept < end && kept + 1 < capacity; ++kept) dest[kept] = start[kept];
    dest[kept] = 0;
  }
  // The terminator is not stepped over; a further call then finds an empty token.
  tokenizer.next = *end != 0 ? end + 1 : end;
  return end != start;
}

void SplitLaunchText(const wchar_t* text, wchar_t* target, wchar_t* parameters, size_t capacity) {
  const wchar_t* source = text != nullptr ? text : L"";
  CopyText(target, capacity, source);
  CopyText(parameters, capacity, L"");
  // "|" wins wherever it stands: "a;b|c;d" gives target "a;b" and parameters "c;d".
  const wchar_t* separator = ContainsText(source, L"|") ? L"|" : ContainsText(source, L";") ? L";" : nullptr;
  if (separator == nullptr) return;
  const wchar_t* parameterEnds = separator[0] == L'|' ? L"|\r\n" : L";\r\n";
  TextTokenizer tokenizer{source};
  NextToken(tokenizer, separator, target, capacity);
  NextToken(tokenizer, parameterEnds, parameters, capacity);
}

void ReadGotoWords(const wchar_t* actionText, const wchar_t* defaultTarget, const wchar_t* defaultPanel,
                   wchar_t* target, wchar_t* panel, size_t capacity) {
  CopyText(target, capacity, defaultTarget);
  CopyText(panel, capacity, defaultPanel);
  // Words go through a buffer of their own because NextToken empties its destination when no token
  // is left, which would wipe out a default.
  std::vector<wchar_t> word(capacity);
  TextTokenizer words{actionText};
  NextToken(words, L" ", word.data(), capacity);
  if (NextToken(words, L" ", word.data(), capacity)) CopyText(target, capacity, word.data());
  if (NextToken(words, L" ", word.data(), capacity)) CopyText(panel, capacity, word.data());
}
