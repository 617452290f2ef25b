// The phone build's run-time pieces (platform/wince), and the explanation
// file, the INI store and the hotspot cache's writing that go through them,
// compiled with the phone's flags (2-byte wchar_t, int-sized enums, ARMv4T)
// and run on an ARM processor under qemu-arm, against the in-memory coredll
// of fake_coredll.cpp. The program starts as a phone program does: _start
// (test_start.cpp) calls the phone's WinMainCRTStartup, which runs the
// static constructors and this file's wWinMain. Each check prints what
// failed; the exit code is the number of failures.
#include "platform/common/explanation.h"
#include "platform/common/explanation_file.h"
#include "platform/device_files.h"
#include "platform/wince/exit_functions.h"
#include "platform/wince/wince_platform.h"
#include "layoutcache/hotspot_cache_file.h"
#include "settings/ini_store.h"
#include "tests/wince/fake_coredll.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

int gFailures = 0;
int gChecks = 0;

}  // namespace

void SayToTest(const char* text, size_t length);
extern "C" int FinishTest(int result);
extern "C" int gHeapFaults;  // test_start.cpp

namespace {

void Say(const std::string& text) { SayToTest(text.data(), text.size()); }

void Check(bool ok, const char* what, int line) {
  ++gChecks;
  if (ok) return;
  ++gFailures;
  Say("FAIL: runtime_test.cpp:" + std::to_string(line) + ": " + what + "\n");
}
#define CHECK(condition) Check((condition), #condition, __LINE__)

std::string Contents(const wchar_t* path) { return gFake.files[path].bytes; }

void StreamsReadWriteSeekAndAppend() {
  gFake = FakeCoredll();
  CHECK(OpenDeviceFile(L"\\missing.txt", "rb") == nullptr);
  CHECK(gFake.files.empty());  // reading creates nothing
  CHECK(OpenDeviceFile(L"\\a.txt", "r+") == nullptr);
  CHECK(OpenDeviceFile(L"\\a.txt", "w") == nullptr);

  FILE* file = OpenDeviceFile(L"\\a.txt", "wb");
  CHECK(file != nullptr);
  CHECK(fwrite("hello world", 1, 11, file) == 11);
  char none[4];
  CHECK(fread(none, 1, sizeof none, file) == 0);  // a write stream reads nothing
  CHECK(fclose(file) == 0);
  CHECK(Contents(L"\\a.txt") == "hello world");
  CHECK(gFake.files[L"\\a.txt"].openHandles == 0);

  file = OpenDeviceFile(L"\\a.txt", "rb");
  CHECK(fseek(file, 0, SEEK_END) == 0);
  CHECK(ftell(file) == 11);
  CHECK(fseek(file, 6, SEEK_SET) == 0);
  char word[8] = {};
  CHECK(fread(word, 1, 8, file) == 5);
  CHECK(std::string(word) == "world");
  CHECK(fread(word, 1, 8, file) == 0);  // at the end
  CHECK(fseek(file, -1, SEEK_SET) != 0);
  CHECK(fwrite("x", 1, 1, file) == 0);  // a read stream writes nothing
  CHECK(fclose(file) == 0);

  // Appending writes at the end whatever the position.
  file = OpenDeviceFile(L"\\a.txt", "ab");
  CHECK(fseek(file, 0, SEEK_SET) == 0);
  CHECK(fwrite("!!", 2, 1, file) == 1);
  CHECK(fclose(file) == 0);
  CHECK(Contents(L"\\a.txt") == "hello world!!");

  // "wb" truncates; "ab" creates a missing file.
  file = OpenDeviceFile(L"\\a.txt", "wb");
  CHECK(fclose(file) == 0);
  CHECK(Contents(L"\\a.txt").empty());
  file = OpenDeviceFile(L"\\new.txt", "ab");
  CHECK(file != nullptr && fwrite("n", 1, 1, file) == 1 && fclose(file) == 0);
  CHECK(Contents(L"\\new.txt") == "n");
}

// A written stream reaches the medium before its handle is closed: the cache
// is renamed over the old one only after its bytes are down.
void ClosingAWrittenStreamFlushesFirst() {
  gFake = FakeCoredll();
  FILE* file = OpenDeviceFile(L"\\c.dat", "wb");
  fwrite("x", 1, 1, file);
  gFake.calls.clear();
  CHECK(fclose(file) == 0);
  CHECK((gFake.calls == std::vector<std::string>{"FlushFileBuffers", "CloseHandle"}));
  file = OpenDeviceFile(L"\\c.dat", "ab");
  gFake.calls.clear();
  CHECK(fflush(file) == 0);
  CHECK((gFake.calls == std::vector<std::string>{"FlushFileBuffers"}));
  fclose(file);
}

void ReplacingAFile() {
  gFake = FakeCoredll();
  gFake.files[L"\\c.dat"].bytes = "old";
  gFake.files[L"\\c.dat.tmp"].bytes = "new";
  CHECK(ReplaceDeviceFile(L"\\c.dat.tmp", L"\\c.dat"));
  CHECK(Contents(L"\\c.dat") == "new");
  CHECK(gFake.files.count(L"\\c.dat.tmp") == 0);
  CHECK((gFake.calls == std::vector<std::string>{"DeleteAndRenameFile"}));

  // The first cache: nothing to replace, so it is renamed into place.
  gFake = FakeCoredll();
  gFake.files[L"\\c.dat.tmp"].bytes = "first";
  CHECK(ReplaceDeviceFile(L"\\c.dat.tmp", L"\\c.dat"));
  CHECK(Contents(L"\\c.dat") == "first");
  CHECK(gFake.files.count(L"\\c.dat.tmp") == 0);

  // An old file that cannot be replaced stays, and so does the new one, for
  // the caller to remove: never deleted apart from the rename.
  gFake = FakeCoredll();
  gFake.renameRefused = true;
  gFake.files[L"\\c.dat"].bytes = "old";
  gFake.files[L"\\c.dat.tmp"].bytes = "new";
  CHECK(!ReplaceDeviceFile(L"\\c.dat.tmp", L"\\c.dat"));
  CHECK(Contents(L"\\c.dat") == "old");
  CHECK(Contents(L"\\c.dat.tmp") == "new");
  CHECK(!ReplaceDeviceFile(nullptr, L"\\c.dat"));
  CHECK(RemoveDeviceFile(L"\\c.dat.tmp") && gFake.files.count(L"\\c.dat.tmp") == 0);
  CHECK(!RemoveDeviceFile(L"\\c.dat.tmp"));
}

void TemporaryNamesFromTheSystemsRandomSource() {
  gFake = FakeCoredll();
  CHECK(TemporaryNameBits() == 0xA3A2A1A0u);  // CeGenRandom's bytes, little-endian
  gFake.randomFails = true;
  CHECK(TemporaryNameBits() == gFake.tickCount);
}

// std::wstring on the 2-byte wchar_t, through wide_memory.cpp's functions.
void WideTextsOfTwoByteUnits() {
  CHECK(sizeof(wchar_t) == 2);
  const wchar_t high[] = {0xFFFF, 0};
  const wchar_t low[] = {0x0041, 0};
  CHECK(wmemcmp(high, low, 1) > 0);  // units compare unsigned
  CHECK(wmemcmp(low, high, 1) < 0);
  CHECK(wmemcmp(L"abc", L"abd", 2) == 0);
  std::wstring text = L"Notes_480x800.dat";
  CHECK(text.size() == 17);
  CHECK(text.find(L'_') == 5);
  CHECK(text.find(L"480") == 6);
  CHECK(text.rfind(L'.') == 13);
  CHECK(text.compare(L"Notes_480x800.dat") == 0);
  CHECK(std::wstring(high) > std::wstring(low));
  text.replace(0, 5, L"Weather");  // moves the tail over itself
  CHECK(text == L"Weather_480x800.dat");
  std::wstring filled(5, L'\x263A');
  CHECK(filled.size() == 5 && filled[4] == L'\x263A');
  CHECK(wmemchr(text.c_str(), L'x', text.size()) == text.c_str() + 11);
  CHECK(wmemchr(text.c_str(), L'#', text.size()) == nullptr);
  wchar_t buffer[6] = {};
  wmemset(buffer, L'z', 5);
  CHECK(std::wstring(buffer) == L"zzzzz");
  wmemmove(buffer + 1, buffer, 3);
  wmemcpy(buffer, L"ab", 2);
  CHECK(std::wstring(buffer) == L"abzzz");
}

void AtomicIncrementOnArmV4T() {
  gFake = FakeCoredll();
  std::atomic<unsigned> counter{5};
  CHECK(counter++ == 5);
  CHECK(counter.fetch_add(10) == 6);
  CHECK(counter.load() == 16);
  CHECK(gFake.sleeps == 0);  // the lock was free each time: released after each add
}

std::vector<int>& gOrder = *new std::vector<int>();  // never destroyed, as gFake
void Record(void* value) { gOrder.push_back(int(reinterpret_cast<intptr_t>(value))); }
void RecordAndRegister(void* value) {
  Record(value);
  __cxa_atexit(Record, reinterpret_cast<void*>(99), nullptr);
}

// A static object with a destructor: the compiler registers it when the
// start-up runs the constructors.
int gConstructed = 0;
int gDestroyed = 0;
struct Constructed {
  Constructed() { ++gConstructed; }
  ~Constructed() { ++gDestroyed; }
};
Constructed gConstructedObject;

void ExitFunctionsRunLastFirst() {
  gOrder.clear();
  __aeabi_atexit(reinterpret_cast<void*>(1), Record, nullptr);
  __cxa_atexit(RecordAndRegister, reinterpret_cast<void*>(2), nullptr);
  __aeabi_atexit(reinterpret_cast<void*>(3), Record, nullptr);
  RunExitFunctions();
  CHECK((gOrder == std::vector<int>{3, 2, 99, 1}));
  CHECK(gDestroyed == 1);  // registered first, at start-up: destroyed last
  RunExitFunctions();  // each ran once
  CHECK(gOrder.size() == 4 && gDestroyed == 1);
}

// The explanation file, the one thing a phone owner sends back: lines in
// UTF-8 with CR LF, appended, from 2-byte wide texts (a character beyond
// U+FFFF is two units there), through the phone's own byte streams.
void ExplanationFileOnThePhone() {
  gFake = FakeCoredll();
  const wchar_t* log = L"\\Temp\\Orvalink.log";
  gFake.files[log].bytes = "earlier run\r\n";
  ExplainToFile(log);
  ExplainLine(L"grid: the stylus %d,%d is in cell %lc %ls", 260, 372, L'E', L"Caf\u00E9");
  const wchar_t face[] = {0xD83D, 0xDE00, 0};  // U+1F600
  ExplainLine(L"panel %ls [%04X]", face, 0x1Fu);
  StopExplainingToFile();
  CHECK(Contents(log) ==
        "earlier run\r\n"
        "grid: the stylus 260,372 is in cell E Caf\xC3\xA9\r\n"
        "panel \xF0\x9F\x98\x80 [001F]\r\n");
  CHECK(gFake.files[log].openHandles == 0);
  // The system's own formats never reach coredll's formatter.
  CHECK(std::find(gFake.calls.begin(), gFake.calls.end(), "_vsnwprintf") == gFake.calls.end());
}

// The main settings as a phone reads them: the INI store built for the
// phone, reading files in UTF-16 (with a byte-order mark) and UTF-8 through
// the phone's streams into 2-byte wide texts.
void SettingsFilesOnThePhone() {
  gFake = FakeCoredll();
  const wchar_t* utf16 = L"\\Program Files\\Orvalink\\Orvalink.ini";
  const char16_t text[] = u"\uFEFF[Debug]\r\nExplain=\\Temp\\Orvalink.log\r\n[Click]\r\nType=BUTTON\r\n"
                          u"Picture=\\My Pictures\\Caf\u00E9 \U0001F600.png\r\n";
  gFake.files[utf16].bytes.assign(reinterpret_cast<const char*>(text), sizeof text - sizeof text[0]);
  IniFile settings;
  CHECK(settings.Load(utf16));
  CHECK(std::wstring(settings.GetString(L"Debug", L"Explain", L"")) == L"\\Temp\\Orvalink.log");
  CHECK(std::wstring(settings.GetString(L"click", L"type", L"")) == L"BUTTON");  // names ignore case
  const std::wstring picture = settings.GetString(L"Click", L"Picture", L"");
  CHECK(picture.size() == 24 && picture[18] == 0xD83D && picture[19] == 0xDE00);  // two units

  const wchar_t* utf8 = L"\\Program Files\\Orvalink\\Weather.orv";
  gFake.files[utf8].bytes = "[Page1]\nWeatherNow=weather.exe;-now\n[Grid]\nname=Z\xC3\xBCrich\n";
  IniFile definitions;
  CHECK(definitions.Load(utf8));
  CHECK(std::wstring(definitions.GetString(L"Page1", L"WeatherNow", L"")) == L"weather.exe;-now");
  CHECK(std::wstring(definitions.GetString(L"Grid", L"name", L"")) == L"Z\u00FCrich");
  CHECK(std::wstring(definitions.GetString(L"Grid", L"missing", L"-")) == L"-");
  CHECK(!definitions.Load(L"\\Program Files\\Orvalink\\None.orv"));
}

bool Called(const char* name) { return std::find(gFake.calls.begin(), gFake.calls.end(), name) != gFake.calls.end(); }

std::vector<std::wstring> TemporaryFiles() {
  std::vector<std::wstring> found;
  for (const auto& file : gFake.files) {
    if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, L".tmp") == 0) found.push_back(file.first);
  }
  return found;
}

// The hotspot cache as the phone writes it: a temporary file beside it, on
// the medium before it takes the cache's name (MoveFileW for a first cache,
// DeleteAndRenameFile over an old one), and the temporary files of writers
// that died swept first, found through the phone's WIN32_FIND_DATAW.
void HotspotCacheOnThePhone() {
  gFake = FakeCoredll();
  const wchar_t* cache = L"\\Program Files\\Orvalink\\Notes_480x800.dat";
  const std::wstring stale = std::wstring(cache) + L".0123456789abcdef0123.tmp";
  const std::wstring live = std::wstring(cache) + L".00000000000000000001.tmp";
  gFake.files[stale].lastWrite.dwHighDateTime -= 1;  // about seven minutes before now
  gFake.files[live].bytes = "a writer at work";
  const std::vector<Hotspot> hotspots = {{L"NotesNew", 10, 20, 100, 100}, {L"Caf\u00E9", -5, 0, 1, 2}};
  CHECK(WriteHotspotCache(cache, false, 140, L"Notes", hotspots));
  CHECK(Contents(cache) ==
        "[Titanium]\r\ntitanium=0\r\npluginheight=140\r\n\r\n[Notes]\r\n"
        "Caf\xC3\xA9=-5,0,1,2\r\nNotesNew=10,20,100,100\r\n");
  CHECK((TemporaryFiles() == std::vector<std::wstring>{live}));  // the stale one swept, the live one kept
  CHECK(Called("MoveFileW"));
  const auto written = std::find(gFake.calls.begin(), gFake.calls.end(), "WriteFile");
  const auto flushed = std::find(written, gFake.calls.end(), "FlushFileBuffers");
  const auto moved = std::find(flushed, gFake.calls.end(), "MoveFileW");
  CHECK(written != gFake.calls.end() && flushed != gFake.calls.end() && moved != gFake.calls.end());
  CHECK(HotspotCacheIsFor(cache, L"Notes"));
  CHECK(!HotspotCacheIsFor(cache, L"NOTES"));

  gFake.calls.clear();
  CHECK(WriteHotspotCache(cache, true, 140, L"Notes", hotspots));
  CHECK(Called("DeleteAndRenameFile") && !Called("MoveFileW"));
  CHECK(Contents(cache).compare(0, 24, "[Titanium]\r\ntitanium=1\r\n") == 0);
  CHECK((TemporaryFiles() == std::vector<std::wstring>{live}));

  // An old cache that cannot be replaced stays as it was; the new copy goes.
  gFake.renameRefused = true;
  CHECK(!WriteHotspotCache(cache, false, 140, L"Notes", {}));
  CHECK(Contents(cache).compare(0, 24, "[Titanium]\r\ntitanium=1\r\n") == 0);
  CHECK((TemporaryFiles() == std::vector<std::wstring>{live}));
}

}  // namespace

extern "C" wchar_t gTestCommandLine[];
wchar_t gTestCommandLine[] = L"Notes Page1";

// Called by the start-up, as on the phone: the constructors have run once.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  CHECK(gConstructed == 1);
  CHECK(instance == nullptr && previous == nullptr && show == 5);
  CHECK(commandLine == gTestCommandLine);
  StreamsReadWriteSeekAndAppend();
  ClosingAWrittenStreamFlushesFirst();
  ReplacingAFile();
  TemporaryNamesFromTheSystemsRandomSource();
  WideTextsOfTwoByteUnits();
  AtomicIncrementOnArmV4T();
  ExplanationFileOnThePhone();
  SettingsFilesOnThePhone();
  HotspotCacheOnThePhone();
  ExitFunctionsRunLastFirst();
  gOrder.clear();
  __cxa_atexit(Record, reinterpret_cast<void*>(7), nullptr);  // to run after wWinMain returns
  return 42;
}

extern "C" BOOL DllMainCRTStartup(HINSTANCE module, DWORD reason, LPVOID reserved);

std::vector<DWORD>& gDllReasons = *new std::vector<DWORD>();  // as gOrder
bool gDllRefuses = false;
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  gDllReasons.push_back(reason);
  return gDllRefuses ? FALSE : TRUE;
}

// A DLL's entry: constructors before DllMain at the load, destructors after
// it at the unload; a refused load is undone.
void DllEntryRunsConstructorsAndDestructorsAroundDllMain() {
  const int constructed = gConstructed;
  const int destroyed = gDestroyed;
  gOrder.clear();
  CHECK(DllMainCRTStartup(nullptr, 1, nullptr));
  CHECK(gConstructed == constructed + 1);
  __cxa_atexit(Record, reinterpret_cast<void*>(8), nullptr);
  CHECK(DllMainCRTStartup(nullptr, 2, nullptr));  // a thread starts: nothing else runs
  CHECK(gOrder.empty());
  CHECK(DllMainCRTStartup(nullptr, 0, nullptr));
  CHECK((gOrder == std::vector<int>{8}));
  CHECK(gDestroyed == destroyed + 1);  // the object the load constructed
  CHECK((gDllReasons == std::vector<DWORD>{1, 2, 0}));

  gDllRefuses = true;
  CHECK(!DllMainCRTStartup(nullptr, 1, nullptr));
  CHECK(gDestroyed == destroyed + 2);
  gDllRefuses = false;
}

// Called by _start with WinMainCRTStartup's result.
extern "C" int FinishTest(int result) {
  CHECK(result == 42);
  CHECK((gOrder == std::vector<int>{7}));  // the exit functions ran after wWinMain
  DllEntryRunsConstructorsAndDestructorsAroundDllMain();
  CHECK(gHeapFaults == 0);  // no block freed twice, through the whole run and both exits
  Say(std::to_string(gChecks - gFailures) + " checks passed, " + std::to_string(gFailures) + " failed\n");
  return gFailures;
}
