// The window press feedback is drawn into on Windows, in the test programs
// that look at the drawing (the feedback probe of the on-screen check and the
// unit test PressFeedbackScreenTest): a topmost popup painted in one colour.
// It belongs to the program that draws, since Wine draws into another
// process's window through a surface that never reaches the screen.
// Header only.
#ifndef ORVA_TESTS_WINE_BACKGROUND_WINDOW_H
#define ORVA_TESTS_WINE_BACKGROUND_WINDOW_H

#include <windows.h>

constexpr COLORREF kBackground = RGB(0, 0, 200);

inline LRESULT CALLBACK PaintBackground(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(kBackground);
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The window of class className (registered here) over the given screen
// rectangle, painted once; null when it cannot be made.
inline HWND CreateBackgroundWindow(const wchar_t* className, int left, int top, int width, int height) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PaintBackground;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, className, className, WS_POPUP | WS_VISIBLE, left, top, width, height,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window != nullptr) UpdateWindow(window);
  return window;
}

#endif
