// The floor of a tap under Wine: a program of the same static link as
// Orvalink that imports only user32 (one call, so the import stays) and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return GetSystemMetrics(SM_CXSCREEN) < 0 ? 1 : 0;
}
