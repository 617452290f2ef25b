/*
 * Logs the text and caption of each new visible top-level dialog, then posts it an OK click. Sweep
 * starts the enumeration, Visit filters by visibility and class, and Handle does the work. The
 * list handled_ carries answered boxes from one sweep to the next.
 */
#include "tests/wine/msgbox_closer.h"

#include <algorithm>
#include <string>

#include "tests/wine/helper_log.h"

namespace {

constexpr int kTextId = 0xFFFF;  // the message text's static control

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  // One extra character holds the terminator: a 5-letter caption needs a buffer of 6, and the
  // resize below cuts it back to 5.
  std::wstring text(size_t(length) + 1, L'\0');
  int got = GetWindowTextW(window, &text[0], length + 1);
  text.resize(size_t(got > 0 ? got : 0));
  return text;
}

bool HasClass(HWND window, const wchar_t* className) {
  wchar_t name[64] = {};
  return GetClassNameW(window, name, 64) > 0 && lstrcmpW(name, className) == 0;
}

// The box's message: its text control, else the first static with text.
std::wstring MessageText(HWND box) {
  if (HWND text = GetDlgItem(box, kTextId)) return WindowText(text);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!HasClass(child, L"Static")) continue;
    std::wstring text = WindowText(child);
    if (!text.empty()) return text;
  }
  return std::wstring();
}

}  // namespace

int MessageBoxCloser::Sweep() {
  // Destroyed boxes are dropped first, since Windows can reuse a handle and a new box bearing it
  // would be skipped.
  handled_.erase(std::remove_if(handled_.begin(), handled_.end(),
                                [](HWND box) { return !IsWindow(box); }),
                 handled_.end());
  closedInSweep_ = 0;
  EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
  return closedInSweep_;
}

BOOL CALLBACK MessageBoxCloser::Visit(HWND window, LPARAM self) {
  if (IsWindowVisible(window) && HasClass(window, L"#32770"))
    reinterpret_cast<MessageBoxCloser*>(self)->Handle(window);
  return TRUE;
}

void MessageBoxCloser::Handle(HWND box) {
  if (std::find(handled_.begin(), handled_.end(), box) != handled_.end()) return;
  handled_.push_back(box);
  std::wstring text = MessageText(box);
  std::wstring caption = WindowText(box);
  HelperAppendLine(logPath_, "message-box " + TraceQuote(text.c_str()) + " " + TraceQuote(caption.c_str()));
  HWND ok = GetDlgItem(box, IDOK);
  // Posted rather than sent, so the sweep does not wait while the box's thread handles the click.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  ++closedInSweep_;
}
