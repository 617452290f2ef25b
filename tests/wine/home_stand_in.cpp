// The home screen under Wine: a test-only Win32 program that creates the
// window tree of a device.ini [Windows] section (classes, names, geometry,
// z-order, decoys; format in platform/sim/home_screen_model.h), answers the
// arrow keys as the simulated home screen does, and logs what its windows
// receive in the trace format of tests/TRACE.md, one flushed line at a time:
//   send <window> WM_SETREDRAW|WM_KEYDOWN|WM_KEYUP <wParam> <lParam>
//   send * WM_WININICHANGE|WM_HIBERNATE <wParam> <lParam>   (broadcasts, logged
//                                      once, by the first top-level window)
//   repaint <window> erase=<0/1>       a WM_PAINT; erase=1 when WM_ERASEBKGND
//                                      came during its BeginPaint
//   home-focus "<panel>" "<page>"      the focus after an arrow key
//
//   home_stand_in <device.ini> <log file> <ready file> <quit file>
//
// The focus starts at device.ini [HomeScreen] Panel / Page. The ready file is
// written once the windows are shown and painted; it lists the windows in
// z-order as "<name> <class> <handle>". The program ends on WM_CLOSE to any
// of its top-level windows or when the quit file appears (checked every
// 50 ms); pending repaints are carried out and logged before it exits.
#include <windows.h>
#include <shellapi.h>

#include "platform/common/text_decode.h"
#include "platform/common/blanks.h"
#include "platform/sim/home_screen_model.h"
#include "tests/wine/helper_log.h"
#include "tests/wine/home_windows.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct StandIn {
  std::wstring logPath;
  std::wstring quitPath;
  std::vector<home_model::WindowSpec> entries;
  std::vector<HWND> windows;        // parallel to entries
  std::map<HWND, size_t> indexOf;   // window -> index in entries
  std::map<HWND, bool> erased;      // WM_ERASEBKGND seen during BeginPaint
  HWND broadcastLogger = nullptr;   // the first top-level window
  home_model::Focus focus;
  bool logging = false;
};

StandIn gStandIn;

void Log(const std::string& line) {
  if (gStandIn.logging) HelperAppendLine(gStandIn.logPath.c_str(), line);
}

bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
  fclose(file);
  return true;
}

// The key = value lines of one section of an INI text (UTF-8), in order.
std::vector<std::pair<std::string, std::string>> Section(const std::string& text,
                                                         const std::string& wanted) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string section;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = TrimBlanks(line.substr(1, line.find(']') - 1));
      for (char& c : section) c = char(tolower((unsigned char)c));
      continue;
    }
    size_t equals = line.find('=');
    if (section == wanted && equals != std::string::npos && equals > 0)
      entries.emplace_back(TrimBlanks(line.substr(0, equals)),
                           TrimBlanks(line.substr(equals + 1)));
  }
  return entries;
}

std::string Setting(const std::string& text, const std::string& section, const std::string& key,
                    const std::string& fallback) {
  for (const auto& entry : Section(text, section)) {
    if (lstrcmpiA(entry.first.c_str(), key.c_str()) == 0) return entry.second;
  }
  return fallback;
}

std::wstring ReadHomeValue(const std::wstring& subKey, const wchar_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return L"";
  std::vector<wchar_t> text(4096, L'\0');
  DWORD type = 0, size = DWORD((text.size() - 1) * sizeof(wchar_t));
  LONG status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return L"";
  return std::wstring(text.data());
}

void AnswerArrowKey(unsigned key) {
  const std::wstring home = L"Software\\Microsoft\\CHome";
  auto pagesOf = [&](const std::wstring& panel) { return ReadHomeValue(home + L"\\" + panel, L"Pages"); };
  if (!home_model::ApplyKey(key, ReadHomeValue(home, L"ExtensibilityXML"), pagesOf, &gStandIn.focus))
    return;
  Log("home-focus " + TraceQuote(gStandIn.focus.panel.c_str()) + " " +
      TraceQuote(gStandIn.focus.page.c_str()));
}

void LogPaint(HWND window, const std::string& name) {
  gStandIn.erased[window] = false;
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  Log("repaint " + name + " erase=" + (gStandIn.erased[window] ? "1" : "0"));
  EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = gStandIn.indexOf.find(window);
  if (found == gStandIn.indexOf.end()) return DefWindowProcW(window, message, wParam, lParam);
  const home_model::WindowSpec& entry = gStandIn.entries[found->second];
  switch (message) {
    case WM_SETREDRAW:
      Log(home_model::SendLine(entry.name, message, wParam, lParam));
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      Log(home_model::SendLine(entry.name, message, wParam, lParam));
      if (message == WM_KEYDOWN && entry.className == "Confetti") AnswerArrowKey(unsigned(wParam));
      return 0;
    case WM_WININICHANGE:
    case 0x03FF:  // WM_HIBERNATE
      if (window == gStandIn.broadcastLogger) Log(home_model::SendLine("*", message, wParam, lParam));
      return 0;
    case WM_ERASEBKGND:
      gStandIn.erased[window] = true;
      break;
    case WM_PAINT:
      LogPaint(window, entry.name);
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A thread timer, so that a tree without windows can be ended too. Timer
// messages come after pending repaints, so none is lost when the quit file
// appears.
void CALLBACK CheckQuitFile(HWND, UINT, UINT_PTR, DWORD) {
  if (GetFileAttributesW(gStandIn.quitPath.c_str()) != INVALID_FILE_ATTRIBUTES) PostQuitMessage(0);
}

// The windows of the tree; the first top-level one logs the broadcasts.
bool CreateWindows(HINSTANCE instance) {
  const bool made = home_windows::Create(gStandIn.entries, WindowProc, instance, &gStandIn.windows);
  for (size_t i = 0; i < gStandIn.windows.size(); ++i) {
    gStandIn.indexOf[gStandIn.windows[i]] = i;
    if (gStandIn.entries[i].parent.empty() && gStandIn.broadcastLogger == nullptr)
      gStandIn.broadcastLogger = gStandIn.windows[i];
  }
  return made;
}

void ArrangeWindows() { home_windows::Arrange(gStandIn.entries, gStandIn.windows); }

// Repaints whatever is pending, synchronously.
void PaintPending() {
  for (size_t i = 0; i < gStandIn.entries.size(); ++i) {
    if (gStandIn.entries[i].parent.empty())
      RedrawWindow(gStandIn.windows[i], nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void DrainMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void AppendWindows(HWND parent, std::string* out) {
  HWND child = parent ? GetWindow(parent, GW_CHILD) : GetTopWindow(nullptr);
  for (; child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    auto found = gStandIn.indexOf.find(child);
    if (found == gStandIn.indexOf.end()) continue;
    const home_model::WindowSpec& entry = gStandIn.entries[found->second];
    char handle[32];
    snprintf(handle, sizeof handle, "%p", static_cast<void*>(child));
    *out += entry.name + " " + entry.className + " " + handle + "\r\n";
    AppendWindows(child, out);
  }
}

bool WriteReadyFile(const std::wstring& path) {
  std::string text;
  AppendWindows(nullptr, &text);
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  fwrite(text.data(), 1, text.size(), file);
  return fclose(file) == 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 5) return 2;
  std::string settings;
  if (!ReadFileBytes(arguments[1], &settings)) return 3;
  gStandIn.logPath = arguments[2];
  gStandIn.quitPath = arguments[4];
  gStandIn.entries = home_model::ParseWindowTree(Section(settings, "windows"));
  gStandIn.focus.panel = DecodeUtf8(Setting(settings, "homescreen", "Panel", ""));
  gStandIn.focus.page = DecodeUtf8(Setting(settings, "homescreen", "Page", "Page1"));

  if (!CreateWindows(instance)) return 4;
  ArrangeWindows();
  PaintPending();
  DrainMessages();
  gStandIn.logging = true;
  if (!WriteReadyFile(arguments[3])) return 5;
  SetTimer(nullptr, 0, 50, CheckQuitFile);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PaintPending();
  gStandIn.logging = false;
  LocalFree(arguments);
  return 0;
}
