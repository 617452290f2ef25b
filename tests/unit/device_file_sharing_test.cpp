// Sharing between opens of one device file, as Windows rules it: what a second
// open, a move over the file or its removal may do while a first open holds
// it. The same table passes on the simulated device and under Wine.
#include "platform/platform.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kHeld[] = L"\\Windows\\held.dat";
const wchar_t kNew[] = L"\\Windows\\held.dat.new";

HANDLE OpenForReading(DWORD shareMode) {
  return CreateFileW(CallPath(kHeld).c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// How the file is held open: the system's two ways of opening files.
enum class Open { kNothing, kCreateNoShare, kCreateShareRead, kStreamRead, kStreamWrite };

// One open of kHeld, ended by Close() or at the end of its scope.
class Opening {
 public:
  explicit Opening(Open how) {
    switch (how) {
      case Open::kNothing: ok_ = true; break;
      case Open::kCreateNoShare: handle_ = OpenForReading(0); break;
      case Open::kCreateShareRead: handle_ = OpenForReading(FILE_SHARE_READ); break;
      case Open::kStreamRead: stream_ = OpenDeviceFile(CallPath(kHeld).c_str(), "rb"); break;
      case Open::kStreamWrite: stream_ = OpenDeviceFile(CallPath(kHeld).c_str(), "wb"); break;
    }
    ok_ = ok_ || handle_ != INVALID_HANDLE_VALUE || stream_ != nullptr;
  }
  ~Opening() { Close(); }
  Opening(const Opening&) = delete;
  Opening& operator=(const Opening&) = delete;
  bool ok() const { return ok_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (stream_ != nullptr) fclose(stream_);
    handle_ = INVALID_HANDLE_VALUE;
    stream_ = nullptr;
  }

 private:
  bool ok_ = false;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  FILE* stream_ = nullptr;
};

// What is tried while the first open holds the file.
enum class Try { kCreateShareReadWrite, kCreateNoShare, kStreamRead, kStreamWrite, kReplaceOnto, kRemove };
constexpr int kTries = 6;

const char* Name(Try what) {
  switch (what) {
    case Try::kCreateShareReadWrite: return "CreateFileW sharing read and write";
    case Try::kCreateNoShare: return "CreateFileW sharing nothing";
    case Try::kStreamRead: return "stream rb";
    case Try::kStreamWrite: return "stream wb";
    case Try::kReplaceOnto: return "replace onto it";
    case Try::kRemove: return "remove";
  }
  return "?";
}

bool Attempt(Try what, TestDevice& device) {
  switch (what) {
    case Try::kCreateShareReadWrite: {
      HANDLE handle = OpenForReading(FILE_SHARE_READ | FILE_SHARE_WRITE);
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      return handle != INVALID_HANDLE_VALUE;
    }
    case Try::kCreateNoShare: return Opening(Open::kCreateNoShare).ok();
    case Try::kStreamRead: return Opening(Open::kStreamRead).ok();
    case Try::kStreamWrite: return Opening(Open::kStreamWrite).ok();
    case Try::kReplaceOnto:
      device.WriteFile(kNew, "new");
      return ReplaceDeviceFile(CallPath(kNew).c_str(), CallPath(kHeld).c_str());
    case Try::kRemove: return RemoveDeviceFile(CallPath(kHeld).c_str());
  }
  return false;
}

struct Row {
  Open held;
  const char* name;
  bool allowed[kTries];  // in the order of Try
};

TEST(DeviceFileSharing, SecondOpensMovesAndRemovalsFollowTheShareModes) {
  const Row rows[] = {
      //                                                 shared not    rb     wb     replace remove
      {Open::kNothing, "nothing open",                  {true,  true,  true,  true,  true,  true}},
      {Open::kCreateNoShare, "CreateFileW share 0",     {false, false, false, false, false, false}},
      {Open::kCreateShareRead, "CreateFileW share read", {true, false, true,  false, false, false}},
      {Open::kStreamRead, "stream rb",                  {true,  false, true,  true,  false, false}},
      {Open::kStreamWrite, "stream wb",                 {true,  false, true,  true,  false, false}},
  };
  TestDevice device;
  for (const Row& row : rows) {
    for (int t = 0; t < kTries; ++t) {
      const Try what = static_cast<Try>(t);
      device.WriteFile(kHeld, "old");
      Opening first(row.held);
      ASSERT_TRUE(first.ok()) << row.name;
      EXPECT_EQ(Attempt(what, device), row.allowed[t]) << "held by " << row.name << ", then " << Name(what);
      first.Close();
      if (device.FileExists(kNew)) device.RemoveFile(kNew);
      // Once the first open is closed, the same try succeeds.
      device.WriteFile(kHeld, "old");
      EXPECT_TRUE(Attempt(what, device)) << "closed " << row.name << ", then " << Name(what);
      if (device.FileExists(kNew)) device.RemoveFile(kNew);
    }
  }
  if (device.FileExists(kHeld)) device.RemoveFile(kHeld);
}

// A file refused for writing is not cut: the sharing is checked first.
TEST(DeviceFileSharing, AFileRefusedForWritingKeepsItsBytes) {
  TestDevice device;
  device.WriteFile(kHeld, "kept");
  {
    Opening first(Open::kCreateNoShare);
    ASSERT_TRUE(first.ok());
    FILE* refused = OpenDeviceFile(CallPath(kHeld).c_str(), "wb");
    EXPECT_EQ(refused, nullptr);
    if (refused != nullptr) fclose(refused);
  }
  EXPECT_EQ(device.ReadFile(kHeld), "kept");
  device.RemoveFile(kHeld);
}

}  // namespace
