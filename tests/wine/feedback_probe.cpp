// feedback_probe <folder> <l> <t> <r> <b> [<feedback text>]
//
// Shows Orvalink's press feedback on the real screen, for a screenshot of the
// display. Wine draws into a window of another process through a surface that
// never reaches the screen, so this program owns the window that the feedback
// is drawn into: a full-screen window painted in one colour (0,0,200).
//
// <folder> is a Windows folder holding Orvalink.ini (its [Click] section is
// the look) and the pictures; it stands for the Windows folder in path
// macros. The feedback rectangle is given in screen coordinates; the
// registry fallback reads the page key of panel "Probe", page "Page1".
// Handshake through files in <folder>:
//   1. paints the window, shows the feedback, writes "shown";
//   2. waits for "shot" (the first screenshot is taken), removes the
//      feedback (the window repaints itself), writes "removed";
//   3. waits for "done" and exits with 0.
// Each wait ends after 20 seconds with exit code 3; bad usage gives 2.
#include "homescreen/press_feedback.h"
#include "platform/common/wide_text.h"
#include "settings/registry_helper.h"
#include "tests/wine/background_window.h"

#include <cwchar>
#include <string>

namespace {

constexpr DWORD kWaitMs = 20000;

void PumpFor(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  } while (GetTickCount() < end);
}

bool WaitForFile(const std::wstring& path) {
  const DWORD end = GetTickCount() + kWaitMs;
  while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() > end) return false;
    PumpFor(20);
  }
  return true;
}

void WriteMarker(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

HWND CreateProbeWindow() {
  HWND window = CreateBackgroundWindow(L"OrvaFeedbackProbe", 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                       GetSystemMetrics(SM_CYSCREEN));
  if (window != nullptr) PumpFor(300);
  return window;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6 && argc != 7) {
    fwprintf(stderr, L"usage: feedback_probe <folder> <l> <t> <r> <b> [<feedback text>]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const std::wstring settingsPath = folder + L"\\Orvalink.ini";
  RegistryHelper registry;
  const PressFeedbackInputs inputs{settingsPath.c_str(), L"Probe", L"Page1", &registry,
                                   PathMacroFolders{L" ", folder.c_str(), L" ", L" ", L" "}};

  HWND window = CreateProbeWindow();
  if (window == nullptr) {
    fwprintf(stderr, L"feedback_probe: no window (is DISPLAY set?)\n");
    return 2;
  }
  RECT rect = {WideToLong(argv[2]), WideToLong(argv[3]), WideToLong(argv[4]), WideToLong(argv[5])};
  ShowPressFeedback(inputs, window, &rect, argc == 7 ? argv[6] : nullptr, true);
  GdiFlush();
  PumpFor(200);  // the window surface reaches the screen
  WriteMarker(folder + L"\\shown");
  if (!WaitForFile(folder + L"\\shot")) return 3;

  ShowPressFeedback(inputs, window, nullptr, nullptr, false);
  PumpFor(300);
  WriteMarker(folder + L"\\removed");
  if (!WaitForFile(folder + L"\\done")) return 3;
  DestroyWindow(window);
  return 0;
}
