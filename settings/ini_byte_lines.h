// The walk over a loaded file's bytes that the lookups and the section scans
// answered from the bytes share: its line pieces (each up to and including
// its line feed) with their numbers, the pieces that hold nothing passed
// over, and the section the pieces stand in. Inline, so that a walk keeps
// its place in registers while it passes lines over.
#ifndef ORVA_SETTINGS_INI_BYTE_LINES_H
#define ORVA_SETTINGS_INI_BYTE_LINES_H

#include <cstddef>

#include "settings/ini_byte_scan.h"
#include "settings/ini_piece.h"
#include "settings/ini_store.h"

// Each piece that holds something is taken in turn: its first byte after
// the blanks comes from Next, its end (past its line feed, or the text's
// end) and its line (from 1) from PieceEnd and PieceLine until the next one.
class IniByteLines {
  // Not a blank, a comment, a header or a leading "=".
  static bool MayStartKey(unsigned char c) { return c > ' ' && c != ';' && c != '[' && c != '='; }

 public:
  IniByteLines(const unsigned char* at, const unsigned char* end, int line) : at_(at), end_(end), line_(line) {}

  // The next piece that is neither blank nor a comment; null at the end,
  // and, standing still, at a line read in more than one piece (the full
  // parse reads those): AtEnd tells which.
  const unsigned char* Next() {
    while (at_ < end_) {
      const unsigned char* newline = ini_piece::Find(at_, '\n', size_t(end_ - at_));
      const unsigned char* const pieceEnd = newline != nullptr ? newline + 1 : end_;
      if (size_t(pieceEnd - at_) > kIniLinePiece) return nullptr;
      const unsigned char* first = at_;
      at_ = pieceEnd;
      ++line_;
      while (first < pieceEnd && ini_piece::IsTrimmedByte(*first)) ++first;
      if (first == pieceEnd || *first == ';') continue;
      return first;
    }
    return nullptr;
  }

  // Passes over the key lines whose value surely fails test and stops, for
  // Next, at the first line it cannot pass over so: one longer than a piece,
  // one that starts with a blank, a comment, a header or "=", one without
  // "=", or one whose value the test does not deny. The test (of a section
  // scan: ini_section_scan.h) is handed the value with the blanks that end
  // its piece, line feed included, and must answer as for the value without
  // them; a line whose value is empty, which no walk takes, may be passed
  // over either way. Two scans a line, the line end and the "=", as the
  // cheapest split of a line: most lines of a scan of the hotspot cache end
  // here. True when it stopped at a line whose value passed the test.
  template <typename Test>
  bool PassOverFailing(const Test& test) {
    const unsigned char* at = at_;
    int line = line_;
    bool passed = false;
    while (at < end_ && MayStartKey(*at)) {
      const unsigned char* const newline = ini_piece::Find(at, '\n', size_t(end_ - at));
      const unsigned char* const pieceEnd = newline != nullptr ? newline + 1 : end_;
      if (size_t(pieceEnd - at) > kIniLinePiece) break;
      const unsigned char* const equals = ini_piece::Find(at, '=', size_t(pieceEnd - at));
      if (equals == nullptr) break;
      if (test(equals + 1, pieceEnd)) {
        passed = true;
        break;
      }
      at = pieceEnd;
      ++line;
    }
    at_ = at;
    line_ = line;
    return passed;
  }

  const unsigned char* PieceEnd() const { return at_; }
  int PieceLine() const { return line_ - 1; }
  bool AtEnd() const { return at_ >= end_; }
  int line() const { return line_; }  // of the piece at the walk's place

 private:
  const unsigned char* at_;
  const unsigned char* end_;
  int line_;
};

// The section the pieces stand in: the name of the last header, and whether
// it names the section sought. Before any header, or after one that names
// nothing, an entry's key is its section.
struct IniByteSection {
  const unsigned char* headerBegin = nullptr;
  const unsigned char* headerEnd = nullptr;
  bool inSection = false;  // the header names the section sought

  bool Named() const { return headerBegin != headerEnd; }
  void TakeHeader(const ini_piece::Parts<unsigned char>& header, const wchar_t* section, size_t sectionSize) {
    headerBegin = header.nameBegin;
    headerEnd = header.nameEnd;
    inSection = SameAsciiName(headerBegin, headerEnd, section, sectionSize);
  }
  // Whether an entry read here (named: under a header) is in the section.
  bool Holds(bool named, const ini_piece::Parts<unsigned char>& entry, const wchar_t* section,
             size_t sectionSize) const {
    return named ? inSection : SameAsciiName(entry.nameBegin, entry.nameEnd, section, sectionSize);
  }
  IniByteEntry EntryOf(bool named, const ini_piece::Parts<unsigned char>& entry, int line) const {
    return IniByteEntry{line,
                        named ? headerBegin : entry.nameBegin,
                        named ? headerEnd : entry.nameEnd,
                        entry.nameBegin,
                        entry.nameEnd,
                        entry.valueBegin,
                        entry.valueEnd};
  }
};

#endif
