// The INI reader: every entry read fits one line piece and names what a line
// can name, lookups find the first match, a section walk visits exactly its
// entries in order, results stay within their capacity, the entries
// written out again read back the same, and the same bytes loaded as a file
// (lookups answered from the bytes) give the same answers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/common/wide_text.h"
#include "settings/ini_entry_index.h"
#include "settings/ini_store.h"
#include "tests/support/test_device.h"

namespace {

// Lookups cost a scan each: check those of the first entries only.
constexpr size_t kCheckedLookups = 48;

bool IsTrimmed(wchar_t c) {
  return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t' || c == L'\f';
}

bool SameNames(const IniEntry& a, const IniEntry& b) {
  return EqualNoCase(a.section.c_str(), b.section.c_str()) && EqualNoCase(a.key.c_str(), b.key.c_str());
}

void CheckEntry(const IniEntry& entry) {
  FUZZ_CHECK(!entry.key.empty() && !entry.value.empty() && !entry.section.empty());
  FUZZ_CHECK(entry.key.size() + 1 + entry.value.size() <= kIniLinePiece);
  FUZZ_CHECK(entry.key.find(L'=') == std::wstring::npos);
  FUZZ_CHECK(!IsTrimmed(entry.value.back()));
  for (const IniText* text : {&entry.section, &entry.key, &entry.value}) {
    FUZZ_CHECK(text->find(L'\n') == IniText::npos && text->find(L'\0') == IniText::npos);
    FUZZ_CHECK(text->c_str()[text->size()] == L'\0');  // each text cut where it ends
  }
  if (entry.section != entry.key) {  // from a header, whose brackets were stripped
    FUZZ_CHECK(StripBrackets(entry.section) == entry.section);
  }
}

void CheckLookups(IniFile& ini) {
  const std::vector<IniEntry> entries = ini.Entries();
  for (size_t i = 0; i < entries.size() && i < kCheckedLookups; ++i) {
    const IniEntry& entry = entries[i];
    size_t first = 0;
    while (!SameNames(entries[first], entry)) ++first;
    const IniEntry* found = ini.FindEntry(entry.section.c_str(), entry.key.c_str());
    FUZZ_CHECK(found == &ini.Entries()[first]);
    const std::wstring text = ini.GetString(entry.section.c_str(), entry.key.c_str(), L"");
    FUZZ_CHECK(text.size() < kIniTextResult);
    FUZZ_CHECK(text == entries[first].value.substr(0, kIniTextResult - 1));
    ini.GetInt(entry.section.c_str(), entry.key.c_str(), -1);

    std::vector<size_t> walked;
    for (bool more = ini.SelectSection(entry.section.c_str()); more; more = ini.NextEntry()) {
      walked.push_back(static_cast<size_t>(ini.CurrentEntry() - ini.Entries().data()));
    }
    std::vector<size_t> expected;
    for (size_t k = 0; k < entries.size(); ++k) {
      if (EqualNoCase(entries[k].section.c_str(), entry.section.c_str())) expected.push_back(k);
    }
    FUZZ_CHECK(walked == expected);
  }
}

// The entries as a file again: a section header where the section changes
// ("[]" where the section is the key's own, as a line before any header
// has), a "=" before keys that would otherwise read as a header, a comment
// or be trimmed. No line grows past the one it was read from.
std::wstring WriteBack(const std::vector<IniEntry>& entries) {
  std::wstring text;
  std::wstring header;
  for (const IniEntry& entry : entries) {
    const bool keyIsSection = entry.section == entry.key;
    if (entry.section != header && !(keyIsSection && header.empty())) {
      header = keyIsSection ? std::wstring() : entry.section.str();
      text += L"[" + header;
      if (header.empty() || IsTrimmed(header.back())) text += L"]";
      text += L"\r\n";
    }
    const wchar_t first = entry.key[0];
    if (first == L'[' || first == L';' || IsTrimmed(first)) text += L"=";
    text += entry.key + L"=" + entry.value + L"\r\n";
  }
  return text;
}

const wchar_t kFilePath[] = L"\\OrvalinkTest\\fuzz.ini";

TestDevice* Device() {
  static std::unique_ptr<TestDevice> device(new TestDevice());
  return device.get();
}

std::wstring Described(const IniEntry* entry) {
  if (entry == nullptr) return L"none";
  return entry->section + L"|" + entry->key + L"|" + entry->value + L"@" + std::to_wstring(entry->line);
}

// The file's lookups (fresh loads, so each is answered from the bytes) and
// the walk after each, against the full parse's.
void CheckFileLookups(const uint8_t* data, size_t size, IniFile& full) {
  Device()->WriteFile(kFilePath, std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<IniEntry> entries = full.Entries();
  IniFile file;
  for (size_t i = 0; i < entries.size() && i < kCheckedLookups; ++i) {
    for (const wchar_t* key : {entries[i].key.c_str(), L""}) {
      const wchar_t* section = entries[i].section.c_str();
      // The walk after the lookup goes on in the section selected before.
      FUZZ_CHECK(file.Load(kFilePath));
      file.SelectSection(section);
      full.SelectSection(section);
      FUZZ_CHECK(file.Load(kFilePath));
      FUZZ_CHECK(file.HasEntry(section, key) == full.HasEntry(section, key));
      FUZZ_CHECK(Described(file.CurrentEntry()) == Described(full.CurrentEntry()));
      FUZZ_CHECK(file.NextEntry() == full.NextEntry());
      FUZZ_CHECK(Described(file.CurrentEntry()) == Described(full.CurrentEntry()));
    }
  }
}

bool SameEntries(const std::vector<IniEntry>& a, const std::vector<IniEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].section != b[i].section || a[i].key != b[i].key || a[i].value != b[i].value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IniUseEntryIndexes();
  IniFile ini;
  ini.LoadText(FuzzText(data, size));
  for (const IniEntry& entry : ini.Entries()) CheckEntry(entry);
  CheckLookups(ini);
  CheckFileLookups(data, size, ini);

  IniFile again;
  again.LoadText(WriteBack(ini.Entries()));
  FUZZ_CHECK(SameEntries(again.Entries(), ini.Entries()));
  return 0;
}
