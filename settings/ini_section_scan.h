// A walk of one section of a loaded file that passes over, unread, the
// entries whose value fails a test on the value's bytes as the file holds
// them; the entries that pass are read as a lookup reads its match. It
// answers as SelectSection and NextEntry do, less the entries that fail the
// test, while the file can be read from its bytes (see ini_byte_scan.h) and
// the section's name is ASCII. Otherwise, and from a line read in more than
// one piece or an entry whose texts are not ASCII on, the file is tabled and
// the walk gives every later entry of the section: the test narrows a walk,
// it never decides what a caller takes. Without a test the walk is that of
// the tabled file (a walk of every entry pays for the table once).
#ifndef ORVA_SETTINGS_INI_SECTION_SCAN_H
#define ORVA_SETTINGS_INI_SECTION_SCAN_H

#include <cstddef>

#include "settings/ini_byte_lines.h"
#include "settings/ini_store.h"

// False only when the entry is surely not wanted. A value is handed over
// either as a lookup reads it or with the blanks that end its line after it
// (see IniByteLines::PassOverFailing): the answer must be the same.
using IniValueBytesTest = bool (*)(const unsigned char* begin, const unsigned char* end, const void* context);

class IniSectionScan {
 public:
  IniSectionScan(IniFile& file, IniValueBytesTest test, const void* context)
      : file_(file), test_(test), context_(context) {}
  // False when the section holds no entry (as SelectSection); otherwise the
  // first entry is taken with Next. After false, Next gives nothing.
  bool Start(const wchar_t* section);
  // The next entry of the section that passes the test (any entry once the
  // file is tabled); null past the last one.
  const IniEntry* Next();
  // Passes over, while the walk reads the bytes under the section's header,
  // the lines that the same test given inline surely fails (see
  // IniByteLines::PassOverFailing): a scan then calls the test where it is
  // taken inline for most lines, not through the pointer.
  template <typename Test>
  void PassOverFailing(const Test& test) {
    if (fromBytes_ && in_.Named() && in_.inSection) passed_ = lines_.PassOverFailing(test);
  }

 private:
  const IniEntry* NextFromBytes();
  // Tables the file and goes on with its entries from the given line.
  void ContinueTabled(int fromLine);

  IniFile& file_;
  IniValueBytesTest test_;
  const void* context_;
  const wchar_t* section_ = nullptr;
  size_t sectionSize_ = 0;
  bool fromBytes_ = false;
  bool none_ = false;     // the tabled section holds no entry
  bool started_ = false;  // the tabled walk's first entry is taken
  bool passed_ = false;   // the line at the walk's place passed the test
  const unsigned char* end_ = nullptr;
  IniByteLines lines_{nullptr, nullptr, 1};
  IniByteSection in_;
};

// A section scan whose test, an object answering test(begin, end) as an
// IniValueBytesTest does, is called inline for the lines passed over; null
// for none (the walk of the tabled file).
template <typename Test>
class IniTestedSectionScan {
 public:
  IniTestedSectionScan(IniFile& file, const Test* test)
      : test_(test), scan_(file, test != nullptr ? &Call : nullptr, test) {}
  bool Start(const wchar_t* section) { return scan_.Start(section); }
  const IniEntry* Next() {
    if (test_ != nullptr) scan_.PassOverFailing(*test_);
    return scan_.Next();
  }

 private:
  static bool Call(const unsigned char* begin, const unsigned char* end, const void* test) {
    return (*static_cast<const Test*>(test))(begin, end);
  }

  const Test* test_;
  IniSectionScan scan_;
};

#endif
