#include "settings/ini_section_scan.h"

#include "settings/ini_byte_lines.h"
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
  while (end > equals && ini_piece::IsTrimmedByte(end[-1])) --end;
  return equals + 1 == end || test(equals + 1, end, context);  // no value: Read tells
}

}  // namespace

bool IniSectionScan::Start(const wchar_t* section) {
  section_ = section;
  passed_ = false;
  sectionSize_ = section != nullptr ? wcslen(section) : 0;
  fromBytes_ = test_ != nullptr && file_.Untabled() && sectionSize_ != 0 && IsAscii(section, sectionSize_);
  if (fromBytes_) {
    const unsigned char* const text = file_.fileBytes_.get() + file_.fileTextStart_;
    end_ = file_.fileBytes_.get() + file_.fileByteSize_;
    IniByteEntry found;
    switch (FindByteEntry(text, size_t(end_ - text), section, sectionSize_, L"", 0, &found)) {
      case IniByteFind::kNone:
        lines_ = IniByteLines(end_, end_, 1);  // Next finds nothing either
        file_.current_ = nullptr;
        return false;
      case IniByteFind::kFound: {
        // The walk starts at the line of the section's first entry.
        const unsigned char* at = found.keyBegin;
        while (at > text && at[-1] != '\n') --at;
        lines_ = IniByteLines(at, end_, found.line);
        const bool named = found.sectionBegin != found.keyBegin;
        in_.headerBegin = named ? found.sectionBegin : nullptr;
        in_.headerEnd = named ? found.sectionEnd : nullptr;
        in_.inSection = true;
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
// The walk is kept in a local while lines are passed over, and written back
// before any other step: most lines of a walk fail the test.
const IniEntry* IniSectionScan::NextFromBytes() {
  IniByteLines lines = lines_;
  bool named = in_.Named();
  bool inSection = in_.inSection;
  const IniValueBytesTest test = test_;
  const void* const context = context_;
  auto passes = [test, context](const unsigned char* begin, const unsigned char* end) {
    return test(begin, end, context);
  };
  // A line that passed the test where it was passed over is not tested again.
  bool passed = passed_;
  passed_ = false;
  for (;; passed = false) {
    if (named && inSection && !passed) passed = lines.PassOverFailing(passes);
    const unsigned char* const first = lines.Next();
    if (first == nullptr) break;
    const unsigned char* const pieceEnd = lines.PieceEnd();
    if (*first != '[' && (named ? !inSection : !MayBeNamed(first, pieceEnd, section_, sectionSize_))) {
      continue;
    }
    if (*first != '[' && !passed && !ValuePasses(first, pieceEnd, test_, context_)) continue;
    lines_ = lines;
    const ini_piece::Parts<unsigned char> parts = ini_piece::Read(first, pieceEnd);
    if (parts.kind == ini_piece::Kind::kSection) {
      in_.TakeHeader(parts, section_, sectionSize_);
      named = in_.Named();
      inSection = in_.inSection;
      continue;
    }
    if (parts.kind != ini_piece::Kind::kEntry) continue;
    if (!in_.Holds(named, parts, section_, sectionSize_)) continue;
    const IniByteEntry found = in_.EntryOf(named, parts, lines.PieceLine());
    const IniEntry* kept = file_.KeepByteEntry(found);
    if (kept == nullptr) {  // a text that is not ASCII: the table decodes it
      ContinueTabled(lines.PieceLine());
      return Next();
    }
    file_.cursor_ = IniFile::kNoCursor;  // a NextEntry would not know where the walk stands
    return file_.current_ = kept;
  }
  lines_ = lines;
  if (lines.AtEnd()) return file_.current_ = nullptr;
  ContinueTabled(lines.line());
  return Next();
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
