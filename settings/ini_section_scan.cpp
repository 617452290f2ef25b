#include "settings/ini_section_scan.h"

#include "settings/ini_piece.h"

#include <cwchar>

namespace {

// A first look at a key line from its first byte, before its parts are
// read: most lines of a walk fail the test, and the parts of those are not
// needed. The key starts after the "="s that lead the line.
const unsigned char* KeyOf(const unsigned char* first, const unsigned char* pieceEnd) {
  while (first < pieceEnd && *first == '=') ++first;
  return first;
}

// Before any header, or after one that names nothing, the key names the
// entry's section: it is the section's name, then "=".
bool MayBeNamed(const unsigned char* first, const unsigned char* pieceEnd, const wchar_t* section, size_t sectionSize) {
  const unsigned char* key = KeyOf(first, pieceEnd);
  return size_t(pieceEnd - key) > sectionSize && key[sectionSize] == '=' &&
         SameAsciiName(key, key + sectionSize, section, sectionSize);
}

// The test on the value as Read cuts it: after the first "=" past the key,
// up to the blanks that end the piece (which hold no "=").
bool ValuePasses(const unsigned char* first, const unsigned char* pieceEnd, IniValueBytesTest test,
                 const void* context) {
  const unsigned char* key = KeyOf(first, pieceEnd);
  const unsigned char* equals = ini_piece::Find(key, '=', size_t(pieceEnd - key));
  if (equals == nullptr) return false;  // no entry
  const unsigned char* end = pieceEnd;
  while (end > equals && ini_piece::IsTrimmed(end[-1])) --end;
  return equals + 1 == end || test(equals + 1, end, context);  // no value: Read tells
}

}  // namespace

bool IniSectionScan::Start(const wchar_t* section) {
  section_ = section;
  sectionSize_ = section != nullptr ? wcslen(section) : 0;
  fromBytes_ = test_ != nullptr && file_.Untabled() && sectionSize_ != 0 && IsAscii(section, sectionSize_);
  if (fromBytes_) {
    const unsigned char* const text = file_.fileBytes_.get() + file_.fileTextStart_;
    end_ = file_.fileBytes_.get() + file_.fileByteSize_;
    IniByteEntry found;
    switch (FindByteEntry(text, size_t(end_ - text), section, sectionSize_, L"", 0, &found)) {
      case IniByteFind::kNone:
        at_ = end_;  // Next finds nothing either
        file_.current_ = nullptr;
        return false;
      case IniByteFind::kFound: {
        // The walk starts at the line of the section's first entry.
        at_ = found.keyBegin;
        while (at_ > text && at_[-1] != '\n') --at_;
        line_ = found.line;
        const bool named = found.sectionBegin != found.keyBegin;
        headerBegin_ = named ? found.sectionBegin : nullptr;
        headerEnd_ = named ? found.sectionEnd : nullptr;
        inSection_ = true;
        return true;
      }
      case IniByteFind::kLongLine:
        fromBytes_ = false;
        break;
    }
  }
  started_ = false;
  none_ = !file_.SelectSection(section);
  return !none_;
}

const IniEntry* IniSectionScan::Next() {
  if (fromBytes_) return NextFromBytes();
  if (none_) return nullptr;
  if (!started_) {
    started_ = true;
    return file_.CurrentEntry();
  }
  return file_.NextEntry() ? file_.CurrentEntry() : nullptr;
}

// The steps of FindByteEntry, with the value's test where it compares keys.
// The position and the line are kept in locals while lines are passed over,
// and written back before any other step: most lines of a walk fail the test.
const IniEntry* IniSectionScan::NextFromBytes() {
  const unsigned char* at = at_;
  const unsigned char* const end = end_;
  int nextLine = line_;
  while (at < end) {
    const unsigned char* newline = ini_piece::Find(at, '\n', size_t(end - at));
    const unsigned char* const pieceEnd = newline != nullptr ? newline + 1 : end;
    if (size_t(pieceEnd - at) > kIniLinePiece) {
      at_ = at;
      line_ = nextLine;
      ContinueTabled(nextLine);
      return Next();
    }
    const unsigned char* first = at;
    at = pieceEnd;
    const int line = nextLine++;
    while (first < pieceEnd && ini_piece::IsTrimmed(*first)) ++first;
    if (first == pieceEnd || *first == ';') continue;
    const bool named = headerBegin_ != headerEnd_;
    if (*first != '[' && (named ? !inSection_ : !MayBeNamed(first, pieceEnd, section_, sectionSize_))) continue;
    if (*first != '[' && !ValuePasses(first, pieceEnd, test_, context_)) continue;
    at_ = at;
    line_ = nextLine;
    const ini_piece::Parts<unsigned char> parts = ini_piece::Read(first, pieceEnd);
    if (parts.kind == ini_piece::Kind::kSection) {
      headerBegin_ = parts.nameBegin;
      headerEnd_ = parts.nameEnd;
      inSection_ = SameAsciiName(headerBegin_, headerEnd_, section_, sectionSize_);
      continue;
    }
    if (parts.kind != ini_piece::Kind::kEntry) continue;
    if (!named && !SameAsciiName(parts.nameBegin, parts.nameEnd, section_, sectionSize_)) continue;
    const IniByteEntry found{line,          named ? headerBegin_ : parts.nameBegin,
                             named ? headerEnd_ : parts.nameEnd,
                             parts.nameBegin, parts.nameEnd,
                             parts.valueBegin, parts.valueEnd};
    const IniEntry* kept = file_.KeepByteEntry(found);
    if (kept == nullptr) {  // a text that is not ASCII: the table decodes it
      ContinueTabled(line);
      return Next();
    }
    file_.cursor_ = IniFile::kNoCursor;  // a NextEntry would not know where the walk stands
    return file_.current_ = kept;
  }
  at_ = at;
  line_ = nextLine;
  return file_.current_ = nullptr;
}

void IniSectionScan::ContinueTabled(int fromLine) {
  fromBytes_ = false;
  started_ = true;
  file_.SelectSection(section_);  // tables the file and selects the section
  size_t i = 0;
  while (i < file_.entries_.size() && file_.entries_[i].line < fromLine) ++i;
  file_.cursor_ = i;
  file_.walkedSection_ = nullptr;
}
