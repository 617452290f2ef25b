#include "settings/ini_byte_scan.h"

#include "settings/ini_piece.h"
#include "settings/ini_store.h"

IniScanStep NextByteEntry(const unsigned char* bytes, size_t size, IniScan* scan, IniByteEntry* entry) {
  const unsigned char* const end = bytes + size;
  for (const unsigned char* begin = bytes + scan->at; begin < end;) {
    const size_t room = size_t(end - begin) < kIniLinePiece ? size_t(end - begin) : kIniLinePiece;
    const unsigned char* newline = ini_piece::Find(begin, '\n', room);
    if (newline == nullptr && room == kIniLinePiece) return IniScanStep::kLongLine;
    const unsigned char* const pieceEnd = newline != nullptr ? newline + 1 : begin + room;
    const ini_piece::Parts<unsigned char> parts = ini_piece::Read(begin, pieceEnd);
    const IniScan before = *scan;
    scan->at = size_t(pieceEnd - bytes);
    if (newline != nullptr) ++scan->line;
    begin = pieceEnd;
    if (parts.kind == ini_piece::Kind::kSection) {
      scan->sectionBegin = parts.nameBegin;
      scan->sectionEnd = parts.nameEnd;
    } else if (parts.kind == ini_piece::Kind::kEntry) {
      ++scan->ordinal;
      const bool named = scan->sectionBegin != scan->sectionEnd;
      *entry = IniByteEntry{before,
                            named ? scan->sectionBegin : parts.nameBegin,
                            named ? scan->sectionEnd : parts.nameEnd,
                            parts.nameBegin,
                            parts.nameEnd,
                            parts.valueBegin,
                            parts.valueEnd};
      return IniScanStep::kEntry;
    }
  }
  return IniScanStep::kEnd;
}

bool SameAsciiName(const unsigned char* begin, const unsigned char* end, const wchar_t* name, size_t size) {
  if (size_t(end - begin) != size) return false;
  for (size_t i = 0; i < size; ++i) {
    const wchar_t c = wchar_t(begin[i]);
    if (c != name[i] && ini_piece::Upper(c) != ini_piece::Upper(name[i])) return false;
  }
  return true;
}

bool IsAscii(const unsigned char* begin, const unsigned char* end) {
  unsigned char all = 0;
  for (; begin < end; ++begin) all |= *begin;
  return all < 0x80;
}

bool IsAscii(const wchar_t* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (unsigned(text[i]) >= 0x80) return false;
  }
  return true;
}
