// The syntax of one line piece of an INI file, the same for decoded text and
// for the bytes of a file as read (whose line syntax is all ASCII).
#ifndef ORVA_SETTINGS_INI_PIECE_H
#define ORVA_SETTINGS_INI_PIECE_H

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace ini_piece {

// Characters removed from both ends of every line piece.
template <typename Char>
bool IsTrimmed(Char c) {
  return c == Char(' ') || c == Char('\r') || c == Char('\n') || c == Char('\t') || c == Char('\f');
}

// The same for a byte, as one bit test: the walks over a file's bytes look
// at a byte or two of every line with it. (Read keeps the comparisons, which
// leave it small enough for the table's parse to take it inline.)
constexpr unsigned long long kTrimmedBits = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\f' | 1ull << '\r';
inline bool IsTrimmedByte(unsigned char c) { return c <= ' ' && (kTrimmedBits >> c & 1u) != 0; }

template <typename Char>
Char Upper(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? Char(c - Char('a') + Char('A')) : c;
}

// A stored name (anything with data() and size()) and a name of size
// characters: equal after raising a-z to A-Z.
template <typename Text>
bool SameName(const Text& stored, const wchar_t* name, size_t size) {
  if (stored.size() != size) return false;
  const wchar_t* text = stored.data();
  if (text == name) return true;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] != name[i] && Upper(text[i]) != Upper(name[i])) return false;
  }
  return true;
}

inline const unsigned char* Find(const unsigned char* begin, unsigned char c, size_t size) {
  return static_cast<const unsigned char*>(memchr(begin, c, size));
}
inline const wchar_t* Find(const wchar_t* begin, wchar_t c, size_t size) { return wmemchr(begin, c, size); }

enum class Kind { kNothing, kSection, kEntry };

// What a piece names: a section (name, brackets stripped), an entry (key and
// value, both not empty) or nothing (blank, comment, no "=" or no value).
template <typename Char>
struct Parts {
  Kind kind = Kind::kNothing;
  const Char* nameBegin = nullptr;  // the section's name or the entry's key
  const Char* nameEnd = nullptr;
  const Char* valueBegin = nullptr;
  const Char* valueEnd = nullptr;
};

// One piece of a line, up to end (its NUL or its end): trimmed, then a
// comment, a section header or a key line.
template <typename Char>
Parts<Char> Read(const Char* begin, const Char* end) {
  Parts<Char> parts;
  while (end > begin && IsTrimmed(end[-1])) --end;
  while (begin < end && IsTrimmed(*begin)) ++begin;
  if (begin == end || *begin == Char(';')) return parts;
  if (*begin == Char('[')) {
    while (end > begin && (end[-1] == Char('[') || end[-1] == Char(']'))) --end;
    while (begin < end && (*begin == Char('[') || *begin == Char(']'))) ++begin;
    parts.kind = Kind::kSection;
    parts.nameBegin = begin;
    parts.nameEnd = end;
    return parts;
  }
  while (begin < end && *begin == Char('=')) ++begin;
  if (begin == end) return parts;
  const Char* equals = Find(begin, Char('='), size_t(end - begin));
  if (equals == nullptr || equals + 1 == end) return parts;
  parts.kind = Kind::kEntry;
  parts.nameBegin = begin;
  parts.nameEnd = equals;
  parts.valueBegin = equals + 1;
  parts.valueEnd = end;
  return parts;
}

}  // namespace ini_piece

#endif
