// stylus_helper <x> <y>: puts the pointer at screen point (x, y), where the
// next GetCursorPos of any program on this display finds it. Exit code 0
// when GetCursorPos reads the point back, 1 when it does not, 2 on bad usage.
// Now and then, early in a Wine session, the first move does not reach the
// display; the move is made again, for up to a second.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: stylus_helper <x> <y>\n");
    return 2;
  }
  wchar_t* endX = nullptr;
  wchar_t* endY = nullptr;
  long x = wcstol(argv[1], &endX, 10);
  long y = wcstol(argv[2], &endY, 10);
  if (*endX != 0 || *endY != 0) {
    fwprintf(stderr, L"stylus_helper: not a point: %ls %ls\n", argv[1], argv[2]);
    return 2;
  }
  POINT seen = {0, 0};
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt > 0) Sleep(50);
    SetCursorPos(int(x), int(y));
    if (GetCursorPos(&seen) && seen.x == x && seen.y == y) return 0;
  }
  fwprintf(stderr, L"stylus_helper: pointer is at %ld,%ld, not %ld,%ld\n", long(seen.x), long(seen.y), x, y);
  return 1;
}
