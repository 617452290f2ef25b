// A stand-in for the coredll.dll functions that the phone build's run-time
// pieces call, for their tests on an ARM processor (qemu-arm): files live in
// memory, and each call is counted so a test can see what was asked.
#ifndef ORVA_TESTS_WINCE_FAKE_COREDLL_H
#define ORVA_TESTS_WINCE_FAKE_COREDLL_H

#include <map>
#include <string>
#include <vector>

#include "platform/wince/wince_types.h"

struct FakeFile {
  std::string bytes;
  int openHandles = 0;
  FILETIME lastWrite = {0x5A5A0000u, 0x01DB0000u};
};

struct FakeCoredll {
  std::map<std::wstring, FakeFile> files;
  std::vector<std::string> calls;  // "CreateFileW", "FlushFileBuffers", ... in order
  bool randomFails = false;
  unsigned tickCount = 0x1234;
  int sleeps = 0;
  bool renameRefused = false;  // DeleteAndRenameFile fails as for a file in use
  FILETIME now = {0x5A5A0000u, 0x01DB0000u};  // GetSystemTime, as a file time
};

extern FakeCoredll& gFake;

#endif
