// Finds the message boxes (dialogs of class "#32770") on the desktop, records
// each one's text and caption and presses its OK button, as a user would.
#ifndef ORVA_TESTS_WINE_MSGBOX_CLOSER_H
#define ORVA_TESTS_WINE_MSGBOX_CLOSER_H

#include <windows.h>

#include <vector>

class MessageBoxCloser {
 public:
  // Lines go to logPath (a Windows path) as
  //   message-box "<text>" "<caption>"
  explicit MessageBoxCloser(const wchar_t* logPath) : logPath_(logPath) {}

  // One sweep over the top-level windows; boxes seen before are not recorded
  // again while they are closing. Returns how many new boxes were closed.
  int Sweep();

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self);
  void Handle(HWND box);

  const wchar_t* logPath_;
  std::vector<HWND> handled_;
  int closedInSweep_ = 0;
};

#endif
