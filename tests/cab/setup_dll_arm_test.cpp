// The panel setup DLL's code (tools/cab/setup_dll.cpp, panel_order.cpp) on
// an ARM processor under qemu-arm, built with the phone's flags, against an
// in-memory registry of the five registry calls it imports: the installer's
// calls add the panel to the order and take it out again as on the
// simulated device, and the text edits give the same lists.
#include "platform/wince/wince_platform.h"
#include "tools/cab/panel_order.h"
#include "tools/cab/setup_panel_name.h"

#include <stddef.h>

void SayToTest(const char* text, size_t length);
extern "C" int FinishTest(int result);
extern "C" volatile wchar_t gSetupPanel[kSetupPanelUnits];
extern "C" int Install_Exit(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD);
extern "C" int Uninstall_Init(HWND, LPCWSTR);

namespace {

int gChecks = 0, gFailures = 0;

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void Say(const char* text) { SayToTest(text, Length(text)); }

// A failed check is counted and reported but does not stop the run, so one run shows all failing
// checks. FinishTest uses both counters.
void Check(bool ok, const char* what) {
  ++gChecks;
  if (ok) return;
  ++gFailures;
  Say("FAILED: ");
  Say(what);
  Say("\n");
}
#define CHECK(condition) Check((condition), #condition)

// The loop stops at the first difference or at the end of a, so the last comparison is true only
// when both texts end together: "Clock" against "ClockX" compares 0 with 'X'.
bool Same(const wchar_t* a, const wchar_t* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// ---- the registry: a few keys of a few values ------------------------------

struct FakeValue {
  wchar_t name[32];
  DWORD type;
  // Two bytes for each 16-bit unit, so a value holds up to kOrderMarkupCapacity units, the
  // terminator included.
  BYTE data[2 * kOrderMarkupCapacity];
  DWORD size;
};
struct FakeKey {
  wchar_t path[128];
  FakeValue values[4];
  int count;
};
FakeKey gKeys[8];
int gKeyCount = 0;

void Copy(wchar_t* to, const wchar_t* from, size_t capacity) {
  size_t i = 0;
  // One place is kept for the terminator: a capacity of 32 takes at most 31 characters, and a
  // longer text is cut.
  for (; from[i] != 0 && i + 1 < capacity; ++i) to[i] = from[i];
  to[i] = 0;
}

// Paths must match exactly, letter case included, unlike in the real registry.
FakeKey* FindKey(const wchar_t* path) {
  for (int i = 0; i < gKeyCount; ++i) {
    if (Same(gKeys[i].path, path)) return &gKeys[i];
  }
  return nullptr;
}

FakeValue* FindValue(FakeKey* key, const wchar_t* name) {
  for (int i = 0; i < key->count; ++i) {
    if (Same(key->values[i].name, name)) return &key->values[i];
  }
  return nullptr;
}

// A handle is the address of a slot in gKeys. Slots never move, so it stays usable until SetMarkup
// starts the registry over.
HKEY Handle(FakeKey* key) { return reinterpret_cast<HKEY>(key); }

// Dropping every key also drops the setup's own record, so each case starts without one. The home
// key then takes slot 0, on which the full-buffer case below relies.
void SetMarkup(const wchar_t* markup) {
  gKeyCount = 0;
  FakeKey* home = &gKeys[gKeyCount++];
  Copy(home->path, L"Software\\Microsoft\\CHome", 128);
  home->count = 1;
  FakeValue& value = home->values[0];
  Copy(value.name, L"ExtensibilityXML", 32);
  value.type = REG_SZ;
  value.size = 0;
  // The terminator is stored before the loop ends and counts in the size, low byte first: "ab"
  // takes 6 bytes.
  for (const wchar_t* p = markup;; ++p) {
    value.data[value.size++] = static_cast<BYTE>(*p & 0xFF);
    value.data[value.size++] = static_cast<BYTE>(*p >> 8);
    if (*p == 0) break;
  }
}

// The stored size must also end right after the terminator: for "ab" the zero unit is at byte 4
// and the size must be 6. The home key and its value must exist, as they do after SetMarkup.
bool MarkupIs(const wchar_t* expected) {
  FakeValue* value = FindValue(FindKey(L"Software\\Microsoft\\CHome"), L"ExtensibilityXML");
  for (DWORD i = 0;; i += 2) {
    const wchar_t unit = static_cast<wchar_t>(value->data[i] | value->data[i + 1] << 8);
    if (unit != expected[i / 2]) return false;
    if (unit == 0) return i + 2 == value->size;
  }
}

// 99 stands for a missing key or value, which keeps "never recorded" apart from a recorded 0 or 1.
DWORD Added(const wchar_t* path) {
  FakeKey* key = FindKey(path);
  FakeValue* value = key == nullptr ? nullptr : FindValue(key, L"AddedToOrder");
  return value == nullptr ? 99 : value->data[0];
}

void SetPanel(const wchar_t* name) {
  // Clearing the units behind the tag first keeps the name terminated and leaves nothing of a
  // longer earlier one; the tag itself stays.
  for (unsigned i = kSetupPanelTagUnits; i < kSetupPanelUnits; ++i) gSetupPanel[i] = 0;
  for (unsigned i = 0; name[i] != 0; ++i) gSetupPanel[kSetupPanelTagUnits + i] = name[i];
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  FakeKey* key = root == HKEY_LOCAL_MACHINE ? FindKey(subKey) : nullptr;
  if (key == nullptr) return 2;  // ERROR_FILE_NOT_FOUND
  *result = Handle(key);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD) {
  if (root != HKEY_LOCAL_MACHINE) return 5;
  // An existing key is handed back with its values, so the record written by the install is still
  // there for the removal.
  FakeKey* key = FindKey(subKey);
  if (key == nullptr) {
    key = &gKeys[gKeyCount++];
    Copy(key->path, subKey, 128);
    key->count = 0;
  }
  *result = Handle(key);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY handle, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  FakeValue* value = FindValue(reinterpret_cast<FakeKey*>(handle), name);
  if (value == nullptr) return 2;
  if (type != nullptr) *type = value->type;
  // *size is the buffer's size on entry and the value's size on success. With null data only the
  // size is reported; a buffer that is too small gets no bytes at all.
  if (data != nullptr && *size < value->size) return 234;  // ERROR_MORE_DATA
  for (DWORD i = 0; data != nullptr && i < value->size; ++i) data[i] = value->data[i];
  *size = value->size;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY handle, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  FakeKey* key = reinterpret_cast<FakeKey*>(handle);
  FakeValue* value = FindValue(key, name);
  if (value == nullptr) {
    value = &key->values[key->count++];
    Copy(value->name, name, 32);
  }
  value->type = type;
  value->size = size;
  // The bytes are kept as given, so a terminator is stored only when the caller counts it in size;
  // MarkupIs depends on that.
  for (DWORD i = 0; i < size; ++i) value->data[i] = data[i];
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY) { return ERROR_SUCCESS; }

wchar_t gTestCommandLine[] = L"";

}  // extern "C"

// The registry lives on between the calls, so an install and the removal after it work on the same
// keys until the next SetMarkup. The result is 0 whatever the checks found; FinishTest judges the
// counts.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const wchar_t* record = L"Software\\Orvalink\\Setup\\Weather";
  SetPanel(L"Weather");

  // Not listed before: the install appends the panel and records 1, and the removal takes it out
  // and sets the record back to 0. The Version attribute must come through both edits unchanged.
  SetMarkup(L"<Plugins Order=\"Clock;Notes\" Version=\"1\" />");
  Install_Exit(nullptr, L"", 0, 0, 0, 0, 0);
  CHECK(MarkupIs(L"<Plugins Order=\"Clock;Notes;Weather\" Version=\"1\" />"));
  CHECK(Added(record) == 1);
  Uninstall_Init(nullptr, L"");
  CHECK(MarkupIs(L"<Plugins Order=\"Clock;Notes\" Version=\"1\" />"));
  CHECK(Added(record) == 0);

  // Listed before the install: listed after the removal.
  SetMarkup(L"<Plugins Order=\"Weather;Notes\" />");
  Install_Exit(nullptr, L"", 0, 0, 0, 0, 0);
  CHECK(MarkupIs(L"<Plugins Order=\"Weather;Notes\" />") && Added(record) == 0);
  Uninstall_Init(nullptr, L"");
  CHECK(MarkupIs(L"<Plugins Order=\"Weather;Notes\" />"));

  // A value the installer failed to write: the panel is not added.
  SetMarkup(L"<Plugins Order=\"Notes\" />");
  Install_Exit(nullptr, L"", 0, 0, 0, 1, 0);
  // 99 means that no record was made either, so a later removal finds nothing noted as added.
  CHECK(MarkupIs(L"<Plugins Order=\"Notes\" />") && Added(record) == 99);

  // A markup without a list the setup edits: left as it is.
  SetMarkup(L"<Plugins Order=\"\" />");
  Install_Exit(nullptr, L"", 0, 0, 0, 0, 0);
  CHECK(MarkupIs(L"<Plugins Order=\"\" />"));

  // A listed panel's markup that fills the whole read buffer without its
  // terminator: the removal leaves it whole rather than writing it back cut.
  SetMarkup(L"<Plugins Order=\"Notes\" />");
  // This install leaves the record at 1, so the removal below has an entry of its own to take out
  // and really meets the full buffer.
  Install_Exit(nullptr, L"", 0, 0, 0, 0, 0);
  FakeValue& full = gKeys[0].values[0];
  DWORD end = 0;
  while (full.data[end] != 0 || full.data[end + 1] != 0) end += 2;
  // The markup ends in " />", three units or 6 bytes, so end - 6 is where that tail starts. Spaces
  // replace the tail and the terminator up to the end of the array, and the next two lines put
  // "/>" into its last two units.
  for (DWORD i = end - 6; i < sizeof full.data; i += 2) full.data[i] = ' ', full.data[i + 1] = 0;
  full.data[sizeof full.data - 4] = '/';
  full.data[sizeof full.data - 2] = '>';
  full.size = sizeof full.data;
  Uninstall_Init(nullptr, L"");
  CHECK(full.size == sizeof full.data && full.data[sizeof full.data - 2] == '>' && Added(record) == 1);

  wchar_t out[128];
  // One separator goes with the removed entry, whether it stands first or in the middle; a sole
  // entry leaves an empty list.
  CHECK(OrderWithoutPanel(L"<P Order=\"Weather;Notes\"/>", L"Weather", out, 128) &&
        Same(out, L"<P Order=\"Notes\"/>"));
  CHECK(OrderWithoutPanel(L"<P Order=\"Notes;Weather;Clock\"/>", L"Weather", out, 128) &&
        Same(out, L"<P Order=\"Notes;Clock\"/>"));
  CHECK(OrderWithoutPanel(L"<P Order=\"Weather\"/>", L"Weather", out, 128) && Same(out, L"<P Order=\"\"/>"));
  // Only a whole entry counts, not one that merely begins with the panel's name.
  CHECK(!OrderWithoutPanel(L"<P Order=\"WeatherX\"/>", L"Weather", out, 128));
  CHECK(OrderWithPanel(L"<P Order=\"\"/>", L"Weather", out, 128) == false);
  // The input needs 19 units with its terminator and would fit in 20; with ";Weather" added it
  // needs 27.
  CHECK(!OrderWithPanel(L"<P Order=\"Notes\"/>", L"Weather", out, 20));  // does not fit
  return 0;
}

extern "C" int FinishTest(int result) {
  char line[64] = "setup DLL on ARM: checks failed: ";
  size_t at = Length(line);
  // Only the last digit is printed, so 12 failures show as 2; the return value tests the full
  // count.
  line[at++] = static_cast<char>('0' + (gFailures % 10));
  line[at++] = '\n';
  line[at] = 0;
  Say(line);
  // Nonzero means failure. The minimum of 10 checks keeps a run that ended early, with no failure
  // counted, from passing.
  return result != 0 || gFailures != 0 || gChecks < 10;
}
