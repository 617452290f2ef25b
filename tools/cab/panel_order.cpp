/*
 * Adds a panel to the semicolon-separated order list inside the home screen's markup value, and
 * takes it out again. The Order functions work on strings alone; AddPanelToOrder and
 * RestorePanelOrder read the markup from the registry, edit a copy and write it back. A value
 * under the panel's own setup key records whether the add put the entry there, and the restore
 * acts only on that record. The static buffers are shared between calls, so calls must not
 * overlap.
 */
#include "tools/cab/panel_order.h"

#include "platform/platform.h"

namespace {

const wchar_t kHomeKeyPath[] = L"Software\\Microsoft\\CHome";
const wchar_t kMarkupValue[] = L"ExtensibilityXML";
const wchar_t kSetupKeyPath[] = L"Software\\Orvalink\\Setup\\";
const wchar_t kAddedValue[] = L"AddedToOrder";

unsigned Length(const wchar_t* text) {
  unsigned n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The list's place in the markup, where page switching finds it: leading
// quotes skipped, the first piece up to the next quote, then the list up to
// the next quote or the end.
bool FindList(const wchar_t* markup, unsigned* begin, unsigned* end) {
  // For <X Order="A;B"> this gives begin 10 and end 13, the offsets of "A" and of the closing
  // quote.
  unsigned i = 0;
  while (markup[i] == L'"') ++i;
  while (markup[i] != 0 && markup[i] != L'"') ++i;
  // One quote opens the list; a run of them (Order="") is a markup whose
  // list the setup does not edit.
  if (markup[i] != L'"' || markup[i + 1] == L'"') return false;
  ++i;
  *begin = i;
  while (markup[i] != 0 && markup[i] != L'"') ++i;
  *end = i;
  return true;
}

// The entry has a length and no terminator, while panel is terminated. A shorter panel fails at
// its own zero, so the loop does not read past it. Case counts.
bool SameEntry(const wchar_t* entry, unsigned length, const wchar_t* panel) {
  unsigned i = 0;
  for (; i < length; ++i) {
    if (panel[i] != entry[i]) return false;
  }
  return panel[i] == 0;
}

// The start and length of the last entry of [begin, end) equal to panel.
bool FindEntry(const wchar_t* markup, unsigned begin, unsigned end, const wchar_t* panel, unsigned* at,
               unsigned* length) {
  bool found = false;
  unsigned start = begin;
  // Runs to end itself, because the last entry has no semicolon after it.
  for (unsigned i = begin; i <= end; ++i) {
    if (i < end && markup[i] != L';') continue;
    if (SameEntry(markup + start, i - start, panel)) {
      *at = start;
      *length = i - start;
      found = true;
    }
    start = i + 1;
  }
  return found;
}

// Add goes on counting after the buffer is full, so Done can tell that text was dropped. One unit
// is kept for the terminator: capacity 4 takes "abc" and refuses "abcd". After a false Done the
// buffer is not terminated and must not be used.
class Builder {
 public:
  Builder(wchar_t* out, unsigned capacity) : out_(out), capacity_(capacity) {}
  void Add(const wchar_t* text, unsigned length) {
    for (unsigned i = 0; i < length; ++i) {
      if (size_ + 1 < capacity_) out_[size_] = text[i];
      ++size_;
    }
  }
  bool Done() {
    if (capacity_ == 0 || size_ + 1 > capacity_) return false;
    out_[size_] = 0;
    return true;
  }

 private:
  wchar_t* out_;
  unsigned capacity_;
  unsigned size_ = 0;
};

bool ReadMarkup(wchar_t* markup) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHomeKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  static BYTE bytes[2 * kOrderMarkupCapacity];
  DWORD type = 0, size = sizeof bytes;
  const LSTATUS status = RegQueryValueExW(key, kMarkupValue, nullptr, &type, bytes, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  unsigned units = 0;
  // Joins the units from bytes, low byte first, so the size of wchar_t does not matter; an odd
  // last byte is ignored.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const wchar_t unit = static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) break;
    if (units + 1 >= kOrderMarkupCapacity) return false;  // cut short, it would be written back cut
    markup[units++] = unit;
  }
  markup[units] = 0;
  return true;
}

bool WriteString(const wchar_t* keyPath, const wchar_t* name, const wchar_t* text) {
  static BYTE bytes[2 * kOrderMarkupCapacity];
  const unsigned length = Length(text);
  if (length + 1 > kOrderMarkupCapacity) return false;
  // Includes the terminator, which a REG_SZ value's size counts: "AB" is written as 6 bytes.
  for (unsigned i = 0; i <= length; ++i) {
    bytes[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>((text[i] >> 8) & 0xFF);
  }
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, bytes, 2 * (length + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The prefix takes 24 units, so the callers' 512 leave room for a panel name of 487 and the
// terminator.
bool SetupKey(const wchar_t* panel, wchar_t* path, unsigned capacity) {
  Builder builder(path, capacity);
  builder.Add(kSetupKeyPath, Length(kSetupKeyPath));
  builder.Add(panel, Length(panel));
  return builder.Done();
}

bool WriteAdded(const wchar_t* panel, DWORD added) {
  wchar_t path[512];
  if (!SetupKey(panel, path, 512)) return false;
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const BYTE bytes[4] = {static_cast<BYTE>(added), 0, 0, 0};
  const LSTATUS status = RegSetValueExW(key, kAddedValue, 0, REG_DWORD, bytes, 4);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A missing key, a missing value or another type all read as "not added", which makes
// RestorePanelOrder leave the order alone.
bool ReadAdded(const wchar_t* panel) {
  wchar_t path[512];
  if (!SetupKey(panel, path, 512)) return false;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  BYTE bytes[4] = {};
  DWORD type = 0, size = sizeof bytes;
  const LSTATUS status = RegQueryValueExW(key, kAddedValue, nullptr, &type, bytes, &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD && size == 4 && bytes[0] == 1;
}

bool Usable(const wchar_t* panel) {
  if (panel == nullptr || panel[0] == 0) return false;
  // A semicolon would split the name into two entries, a quote would end the list early, and a
  // backslash would make a deeper registry key.
  for (const wchar_t* p = panel; *p != 0; ++p) {
    if (*p == L';' || *p == L'"' || *p == L'\\' || *p < 0x20) return false;
  }
  return true;
}

}  // namespace

bool OrderListsPanel(const wchar_t* markup, const wchar_t* panel) {
  unsigned begin, end, at, length;
  return FindList(markup, &begin, &end) && FindEntry(markup, begin, end, panel, &at, &length);
}

// out must be a different buffer from markup, whose tail is read after the panel has been written.
bool OrderWithPanel(const wchar_t* markup, const wchar_t* panel, wchar_t* out, unsigned capacity) {
  unsigned begin, end;
  if (!Usable(panel) || !FindList(markup, &begin, &end)) return false;
  Builder builder(out, capacity);
  builder.Add(markup, end);
  // An empty list gets no separator; FindList accepts one only where the opening quote ends the
  // markup.
  if (end > begin) builder.Add(L";", 1);
  builder.Add(panel, Length(panel));
  builder.Add(markup + end, Length(markup + end));
  return builder.Done();
}

bool OrderWithoutPanel(const wchar_t* markup, const wchar_t* panel, wchar_t* out, unsigned capacity) {
  unsigned begin, end, at, length;
  if (!Usable(panel) || !FindList(markup, &begin, &end) || !FindEntry(markup, begin, end, panel, &at, &length))
    return false;
  // The entry goes with one of its separators: the one before it, or the one
  // after it when it is the first entry.
  unsigned cutFrom = at, cutTo = at + length;
  // From "A;B;C", removing B leaves "A;C" and removing A leaves "B;C"; a sole entry has no
  // separator to cut.
  if (at > begin) {
    --cutFrom;
  } else if (cutTo < end) {
    ++cutTo;
  }
  Builder builder(out, capacity);
  builder.Add(markup, cutFrom);
  builder.Add(markup + cutTo, Length(markup + cutTo));
  return builder.Done();
}

OrderChange AddPanelToOrder(const wchar_t* panel) {
  static wchar_t markup[kOrderMarkupCapacity], changed[kOrderMarkupCapacity];
  if (!Usable(panel) || !ReadMarkup(markup)) return OrderChange::kNoOrder;
  // Recording 0 for a panel found in the list makes a later removal keep it.
  if (OrderListsPanel(markup, panel)) return WriteAdded(panel, 0) ? OrderChange::kAlreadyListed : OrderChange::kNotWritten;
  if (!OrderWithPanel(markup, panel, changed, kOrderMarkupCapacity)) return OrderChange::kNoOrder;
  // The record first: a removal then never leaves a panel it added behind.
  if (!WriteAdded(panel, 1) || !WriteString(kHomeKeyPath, kMarkupValue, changed)) return OrderChange::kNotWritten;
  return OrderChange::kAdded;
}

OrderChange RestorePanelOrder(const wchar_t* panel) {
  static wchar_t markup[kOrderMarkupCapacity], changed[kOrderMarkupCapacity];
  if (!Usable(panel) || !ReadAdded(panel)) return OrderChange::kLeftAsItWas;
  if (!ReadMarkup(markup)) return OrderChange::kNoOrder;
  // When the panel is no longer listed there is nothing to write, and the record is still cleared
  // below.
  if (OrderWithoutPanel(markup, panel, changed, kOrderMarkupCapacity) &&
      !WriteString(kHomeKeyPath, kMarkupValue, changed))
    return OrderChange::kNotWritten;
  // Cleared last: if writing the markup fails, the record still says 1 and the removal can be run
  // again.
  return WriteAdded(panel, 0) ? OrderChange::kRemoved : OrderChange::kNotWritten;
}
