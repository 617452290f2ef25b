#include "settings/ini_byte_scan.h"

#include "settings/ini_byte_lines.h"
#include "settings/ini_piece.h"
#include "settings/ini_store.h"

namespace {

using ini_piece::Upper;

bool SameAsciiLetter(unsigned char byte, wchar_t letter) {
  const wchar_t c = wchar_t(byte);
  return c == letter || Upper(c) == Upper(letter);
}

// Bytes equal to the ASCII name of size characters after raising a-z to A-Z;
// a byte of 0x80 or more equals no ASCII character. The last letter first:
// the names of one file often share their start ("Hotspot12", "Hotspot13").
bool SameAsciiName(const unsigned char* bytes, const wchar_t* name, size_t size) {
  if (size == 0) return true;
  if (!SameAsciiLetter(bytes[size - 1], name[size - 1])) return false;
  for (size_t i = 0; i + 1 < size; ++i) {
    if (!SameAsciiLetter(bytes[i], name[i])) return false;
  }
  return true;
}

// Whether a key line of the piece from begin (its blanks passed over) can
// hold the key: the key's letters, then its "=". A cheap first look; the
// piece's parts decide.
// keySize is not 0.
bool MayHoldKey(const unsigned char* begin, const unsigned char* end, const wchar_t* key, size_t keySize) {
  while (begin < end && *begin == '=') ++begin;
  if (size_t(end - begin) <= keySize || begin[keySize] != '=') return false;
  // The last letter here, where it costs no call.
  return SameAsciiLetter(begin[keySize - 1], key[keySize - 1]) && SameAsciiName(begin, key, keySize - 1);
}

}  // namespace

bool SameAsciiName(const unsigned char* begin, const unsigned char* end, const wchar_t* name, size_t size) {
  return size_t(end - begin) == size && SameAsciiName(begin, name, size);
}

IniByteFind FindByteEntry(const unsigned char* bytes, size_t size, const wchar_t* section, size_t sectionSize,
                          const wchar_t* key, size_t keySize, IniByteEntry* found) {
  IniByteLines lines(bytes, bytes + size, 1);
  IniByteSection in;
  bool elsewhere = false;  // a header names another section: its entries are passed over
  while (const unsigned char* const first = lines.Next()) {
    const unsigned char* const pieceEnd = lines.PieceEnd();
    if (*first != '[' && elsewhere) continue;
    if (*first != '[' && keySize != 0 && !MayHoldKey(first, pieceEnd, key, keySize)) continue;
    const ini_piece::Parts<unsigned char> parts = ini_piece::Read(first, pieceEnd);
    if (parts.kind == ini_piece::Kind::kSection) {
      in.TakeHeader(parts, section, sectionSize);
      elsewhere = in.Named() && !in.inSection;
      continue;
    }
    if (parts.kind != ini_piece::Kind::kEntry) continue;
    const bool named = in.Named();
    if (!in.Holds(named, parts, section, sectionSize)) continue;
    if (keySize != 0 && !SameAsciiName(parts.nameBegin, parts.nameEnd, key, keySize)) continue;
    *found = in.EntryOf(named, parts, lines.PieceLine());
    return IniByteFind::kFound;
  }
  return lines.AtEnd() ? IniByteFind::kNone : IniByteFind::kLongLine;
}

bool IsAscii(const wchar_t* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (unsigned(text[i]) >= 0x80) return false;
  }
  return true;
}

size_t AsciiLength(const wchar_t* text) {
  const wchar_t* at = text;
  for (; *at != 0; ++at) {
    if (unsigned(*at) >= 0x80) return kNotAscii;
  }
  return size_t(at - text);
}
