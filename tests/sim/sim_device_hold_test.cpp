// The device held by one process for many runs in itself: its files locked
// once, the registry checked once per hold, the trace written in batches.
#include "platform/sim/sim_device_hold.h"

#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// True when another process can take the exclusive lock of path right now.
bool OtherProcessCanLock(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DWORD ReadNumber(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    value = 0;
  RegCloseKey(key);
  return value;
}

HRESULT WriteNumber(const wchar_t* name, DWORD value) {
  return RegistrySetDWORD(HKEY_CURRENT_USER, L"Software\\Qor", name, value);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another run on the device: a child that writes n = value through the
// device (forked during a hold, it holds nothing).
pid_t StartOtherRun(DWORD value) {
  pid_t child = fork();
  if (child == 0) _exit(WriteNumber(L"n", value) == S_OK ? 0 : 1);
  return child;
}

bool Ended(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WholeFileHold, KeepsOtherProcessesOutAndLetsItsOwnLocksThrough) {
  TestDevice device;
  const std::string path = device.StateFolder() + "/state.ini";
  EXPECT_EQ(WholeFileHoldNumber(path), 0u);
  unsigned long first = 0;
  {
    WholeFileHold hold(path, WholeFileHold::kFlushed);
    ASSERT_TRUE(hold.Held());
    first = WholeFileHoldNumber(path);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(WholeFileHoldNumber(path + "x"), 0u);
    EXPECT_FALSE(OtherProcessCanLock(path));
    {  // this process's own locks of the file go through (a second flock would wait for ever)
      WholeFileLock shared(path, WholeFileLock::kShared);
      WholeFileLock exclusive(path, WholeFileLock::kExclusive);
      EXPECT_TRUE(ReplaceWholeFile(path, "changed under the hold\n"));
    }
    {  // a second hold of the same file holds nothing and, ending, releases nothing
      WholeFileHold again(path, WholeFileHold::kUnflushed);
      EXPECT_FALSE(again.Held());
    }
    EXPECT_EQ(WholeFileHoldNumber(path), first);
    EXPECT_FALSE(OtherProcessCanLock(path));
  }
  EXPECT_EQ(WholeFileHoldNumber(path), 0u);
  EXPECT_TRUE(OtherProcessCanLock(path));
  EXPECT_EQ(FileText(path), "changed under the hold\n");
  WholeFileHold unflushed(path, WholeFileHold::kUnflushed);
  EXPECT_NE(WholeFileHoldNumber(path), first);
  EXPECT_TRUE(ReplaceWholeFile(path, "unflushed, still whole\n"));
  EXPECT_EQ(FileText(path), "unflushed, still whole\n");
}

// What another run wrote before a hold began is seen under it, although the
// registry was read under an earlier hold; each change under the hold is in
// the file at once.
TEST(SimDeviceHold, TheRegistryIsComparedAgainEachTimeAHoldBegins) {
  TestDevice device;
  ASSERT_EQ(WriteNumber(L"n", 1), S_OK);
  {
    SimDeviceHold hold;
    ASSERT_TRUE(hold.Held());
    EXPECT_EQ(ReadNumber(L"n"), 1u);
  }
  ASSERT_TRUE(Ended(StartOtherRun(2)));
  {
    SimDeviceHold hold;
    EXPECT_EQ(ReadNumber(L"n"), 2u);
    ASSERT_EQ(WriteNumber(L"m", 7), S_OK);
    EXPECT_NE(FileText(device.StateFolder() + "/registry.reg").find("\"m\"=dword:00000007"), std::string::npos);
    EXPECT_EQ(ReadNumber(L"m"), 7u);
  }
  EXPECT_EQ(ReadNumber(L"n"), 2u);
}

// Another run on the device while this process holds it waits for the hold
// to end and loses nothing of what was written under it; this process then
// sees the other run's change.
TEST(SimDeviceHold, AnotherRunWaitsForTheHoldAndIsSeenAfterIt) {
  TestDevice device;
  ASSERT_EQ(WriteNumber(L"n", 1), S_OK);
  pid_t other = 0;
  {
    SimDeviceHold hold;
    EXPECT_EQ(ReadNumber(L"n"), 1u);
    other = StartOtherRun(3);
    ASSERT_EQ(WriteNumber(L"m", 5), S_OK);
    EXPECT_EQ(ReadNumber(L"n"), 1u);  // the other run cannot have written yet
  }
  ASSERT_TRUE(Ended(other));
  EXPECT_EQ(ReadNumber(L"n"), 3u);
  EXPECT_EQ(ReadNumber(L"m"), 5u);
}

// True when /proc/locks lists a process waiting for a lock of the file.
bool SomeoneWaitsFor(ino_t file) {
  std::ifstream locks("/proc/locks");
  const std::string mark = ":" + std::to_string(file) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") != std::string::npos && line.find(mark) != std::string::npos) return true;
  }
  return false;
}

// A run pressing a key holds the home screen's state and then reads the
// registry. A hold that begins meanwhile must wait for the state first,
// leaving the registry to the run: taken the other way round, each would
// wait for the other for ever.
TEST(SimDeviceHold, BeginsWithTheLockARunTakesFirst) {
  TestDevice device;
  const std::string state = device.StateFolder() + "/home-state.ini.lock";
  const int pressing = open(state.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(pressing, 0);
  ASSERT_EQ(flock(pressing, LOCK_EX), 0);  // the run's key press, under way
  struct stat info;
  ASSERT_EQ(fstat(pressing, &info), 0);
  pid_t holder = fork();
  if (holder == 0) {
    close(pressing);  // the run's lock is the run's, not the holder's
    SimDeviceHold hold;
    _exit(hold.Held() ? 0 : 1);
  }
  while (!SomeoneWaitsFor(info.st_ino)) usleep(1000);
  EXPECT_TRUE(OtherProcessCanLock(device.StateFolder() + "/registry.reg"));  // the run's next step
  close(pressing);
  EXPECT_TRUE(Ended(holder));
}

void CountLine(void* context, const std::string&) { ++*static_cast<int*>(context); }

// Under the hold each line still reaches the observer as it is made; the
// file gets the lines when they are taken, in order, and the rest when the
// hold ends.
TEST(SimDeviceHold, TraceLinesReachTheFileWhenTakenInOrder) {
  TestDevice device;
  SimTrace("before");
  int observed = 0;
  SimObserveTrace(CountLine, &observed);
  {
    SimDeviceHold hold;
    ASSERT_TRUE(SimTraceIsHeld());
    SimTrace("one");
    SimTrace("two");
    EXPECT_EQ(observed, 2);
    EXPECT_EQ(device.Trace(), "before\n");
    EXPECT_EQ(SimTakeHeldTrace(), "one\ntwo\n");
    EXPECT_EQ(device.Trace(), "before\none\ntwo\n");
    EXPECT_EQ(SimTakeHeldTrace(), "");
    SimTrace("three");
    {
      SimDeviceHold inner;  // a hold in force already: this one holds nothing
      EXPECT_FALSE(inner.Held());
    }
    EXPECT_TRUE(SimTraceIsHeld());
    EXPECT_EQ(device.Trace(), "before\none\ntwo\n");
  }
  SimObserveTrace(nullptr, nullptr);
  EXPECT_FALSE(SimTraceIsHeld());
  EXPECT_EQ(device.Trace(), "before\none\ntwo\nthree\n");
  SimTrace("after");
  EXPECT_EQ(device.Trace(), "before\none\ntwo\nthree\nafter\n");
}

}  // namespace
