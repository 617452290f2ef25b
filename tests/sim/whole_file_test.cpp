// The state folder's whole files: read whole, replaced whole, changed under a
// lock so that parallel runs lose nothing.
#include "platform/sim/whole_file.h"

#include "platform/sim/sim_device_state.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A folder that cannot be opened gives an empty list, the same as a folder with nothing in it, so
// HasTemporary answers false for both.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Looks at the names directly in this folder, not in its subfolders; ".tmp" counts wherever it
// stands in a name, not just at the end.
bool HasTemporary(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder)) {
    if (name.find(".tmp") != std::string::npos) return true;
  }
  return false;
}

std::string Read(const std::string& path) {
  std::string bytes;
  // The limit, 1,048,576 bytes, is far above what these tests write, so nothing read here is cut.
  // A failed read marks the test as failed but lets it go on.
  EXPECT_TRUE(ReadWholeFile(path, &bytes, 1u << 20)) << path;
  return bytes;
}

// Runs body in `count` child processes at once and waits for all of them.
template <typename Body>
void InParallel(int count, Body body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      body(i);
      // Ends the child without returning to the caller; otherwise the child's copy of the caller's
      // TestDevice would remove the state folder while the other processes still use it.
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code is what brings a child's result back: an EXPECT that failed in the child would
    // be recorded only in the child's own memory. Bodies therefore call _exit(1) on failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(WholeFile, ReplacesWholeAndLeavesNoTemporary) {
  TestDevice device;
  const std::string folder = device.StateFolder();
  const std::string path = folder + "/state.ini";
  ASSERT_TRUE(ReplaceWholeFile(path, "first\r\n"));
  EXPECT_EQ(Read(path), "first\r\n");
  // The explicit length 3 keeps the zero byte and the "b" after it; made from the bare literal,
  // the string would end at "a".
  ASSERT_TRUE(ReplaceWholeFile(path, std::string("a\0b", 3)));
  EXPECT_EQ(Read(path), std::string("a\0b", 3));
  ASSERT_TRUE(ReplaceWholeFile(path, ""));
  EXPECT_EQ(Read(path), "");
  EXPECT_FALSE(HasTemporary(folder));
}

TEST(WholeFile, AFailedReplacementKeepsTheTargetAndLeavesNoTemporary) {
  TestDevice device;
  const std::string folder = device.StateFolder();
  EXPECT_FALSE(ReplaceWholeFile(folder + "/no-such-folder/state.ini", "x"));
  ASSERT_EQ(mkdir((folder + "/taken").c_str(), 0755), 0);
  // Gives the folder some content, so the refused replacement below can be shown to have left it
  // alone.
  ASSERT_TRUE(ReplaceWholeFile(folder + "/taken/inside", "kept"));
  EXPECT_FALSE(ReplaceWholeFile(folder + "/taken", "x"));  // a folder is not replaced
  EXPECT_EQ(Read(folder + "/taken/inside"), "kept");
  EXPECT_FALSE(HasTemporary(folder));
}

TEST(WholeFile, ReadsAtMostOneByteBeyondTheLimit) {
  TestDevice device;
  const std::string path = device.StateFolder() + "/big";
  ASSERT_TRUE(ReplaceWholeFile(path, std::string(40000, 'x')));
  std::string bytes = "stale";
  // The file is one byte longer than the limit, and all 40000 bytes come back. A result longer
  // than the limit thus tells the caller that the file was too big, as with limit 100 and 101
  // bytes below.
  ASSERT_TRUE(ReadWholeFile(path, &bytes, 39999));
  EXPECT_EQ(bytes.size(), 40000u);
  ASSERT_TRUE(ReadWholeFile(path, &bytes, 100));
  EXPECT_EQ(bytes, std::string(101, 'x'));
  ASSERT_TRUE(ReadWholeFile(path, &bytes, 1u << 20));
  EXPECT_EQ(bytes.size(), 40000u);
  EXPECT_FALSE(ReadWholeFile(path + ".missing", &bytes, 100));
  // A failed read empties the string, so the 40000 bytes of the read before it do not remain.
  EXPECT_EQ(bytes, "");
}

// A file whose size is not known before it is read (a pipe) is read whole.
TEST(WholeFile, ReadsAFileOfUnknownSizeWhole) {
  TestDevice device;
  const std::string path = device.StateFolder() + "/pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  std::string expected;
  for (int i = 0; i < 40000; ++i) expected += char('a' + i % 26);
  // The writer has to be another process: opening a pipe for reading waits until someone opens it
  // for writing, so a single process would wait for itself.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_WRONLY);
    bool ok = fd >= 0 && write(fd, expected.data(), expected.size()) == ssize_t(expected.size());
    _exit(ok && close(fd) == 0 ? 0 : 1);
  }
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, &bytes, 1u << 20));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(bytes, expected);
}

// Written in place: the same file, holding the new bytes and nothing of a
// longer content before them; a missing file is made.
TEST(WholeFile, OverwritesInPlaceToTheNewSize) {
  TestDevice device;
  const std::string folder = device.StateFolder();
  const std::string path = folder + "/snapshot";
  ASSERT_TRUE(OverwriteWholeFile(path, "a longer first content"));
  EXPECT_EQ(Read(path), "a longer first content");
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(OverwriteWholeFile(path, "short"));
  EXPECT_EQ(Read(path), "short");
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // The same inode number means that the second write went into the existing file and did not put
  // a new one under its name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(OverwriteWholeFile(folder + "/no-such-folder/snapshot", "x"));
  EXPECT_FALSE(HasTemporary(folder));
}

// Each process adds one to a number many times over; with the lock held from
// the read to the rename no addition is lost.
TEST(WholeFile, ChangesUnderTheLockLoseNothingInParallel) {
  TestDevice device;
  const std::string path = device.StateFolder() + "/counter";
  ASSERT_TRUE(ReplaceWholeFile(path, "0"));
  InParallel(4, [&](int) {
    for (int round = 0; round < 40; ++round) {
      // Taken afresh in each round and held to the end of the loop body. Without it two processes
      // could both read 7 and both write 8, and one addition would be gone.
      WholeFileLock lock(path, WholeFileLock::kExclusive);
      std::string bytes;
      if (!ReadWholeFile(path, &bytes, 64)) _exit(1);
      if (!ReplaceWholeFile(path, std::to_string(std::stoi(bytes) + 1))) _exit(1);
    }
  });
  // 4 processes times 40 rounds, starting from 0.
  EXPECT_EQ(Read(path), "160");
  EXPECT_FALSE(HasTemporary(device.StateFolder()));
}

TEST(WholeFile, ParallelSettingWritesAllLand) {
  TestDevice device;
  InParallel(4, [&](int writer) {
    for (int round = 0; round < 15; ++round) {
      // The keys run from K0_0 to K3_14, so no writer overwrites another's key, and a count below
      // 4 * 15 = 60 means that a write was lost.
      std::string key = "K" + std::to_string(writer) + "_" + std::to_string(round);
      if (!SimWriteSetting("Parallel", key, "1")) _exit(1);
    }
  });
  std::string error;
  // The children changed their own copies of memory, so their settings reach this process only
  // through the folder; it is opened again before counting.
  ASSERT_TRUE(SimOpenDevice(device.StateFolder(), "Orvalink", &error)) << error;
  EXPECT_EQ(SimSection("Parallel").size(), 60u);
}

}  // namespace
