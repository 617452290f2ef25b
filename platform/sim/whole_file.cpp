#include "platform/sim/whole_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The files this process holds (a few at most).
struct HeldFile {
  std::string path;
  unsigned long number;
  WholeFileHold::Flushing flushing;
  int fd;
};

std::vector<HeldFile>& HeldFiles() {
  static std::vector<HeldFile>* held = new std::vector<HeldFile>;
  return *held;
}

const HeldFile* FindHeld(std::string_view path) {
  for (const HeldFile& file : HeldFiles()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// A child forked during a hold is another process: it holds none of the
// files, and closes its copies of the descriptors (the parent keeps the lock).
void ForgetHoldsInChild() {
  for (const HeldFile& file : HeldFiles()) close(file.fd);
  HeldFiles().clear();
}

// Opens "<path>.lock" and takes the lock; -1 when the lock file cannot be made.
int TakeLock(const std::string& path, int operation) {
  static const char kSuffix[] = ".lock";
  char name[PATH_MAX];  // the lock file's name, without a string made for it on each call
  if (path.size() + sizeof kSuffix > sizeof name) return -1;  // no such file can be opened anyway
  memcpy(name, path.data(), path.size());
  memcpy(name + path.size(), kSuffix, sizeof kSuffix);
  const int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  while (flock(fd, operation) != 0 && errno == EINTR) {
  }
  return fd;
}

}  // namespace

WholeFileLock::WholeFileLock(const std::string& path, Mode mode) {
  if (FindHeld(path) != nullptr) return;
  fd_ = TakeLock(path, mode == kExclusive ? LOCK_EX : LOCK_SH);
}

WholeFileLock::~WholeFileLock() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor releases the lock
}

WholeFileHold::WholeFileHold(const std::string& path, Flushing flushing) {
  if (FindHeld(path) != nullptr) return;
  fd_ = TakeLock(path, LOCK_EX);
  if (fd_ < 0) return;
  static unsigned long holds = 0;
  if (holds == 0) pthread_atfork(nullptr, nullptr, ForgetHoldsInChild);
  number_ = ++holds;
  HeldFiles().push_back(HeldFile{path, number_, flushing, fd_});
}

WholeFileHold::~WholeFileHold() {
  std::vector<HeldFile>& held = HeldFiles();
  for (size_t i = 0; i < held.size(); ++i) {
    if (held[i].number != number_) continue;
    held.erase(held.begin() + long(i));
    close(fd_);  // only where the hold is in force: a forked child closed its copy already
    return;
  }
}

unsigned long WholeFileHoldNumber(const std::string& path) {
  const HeldFile* held = FindHeld(path);
  return held != nullptr ? held->number : 0;
}

bool ReadWholeFile(const std::string& path, WholeFileBytes* bytes, size_t limit) {
  bytes->data.reset();
  bytes->size = 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read straight into a buffer of the file's size and one byte more (to see
  // the end, or a file that grew), larger only if the file grows meanwhile.
  struct stat info;
  size_t capacity = fstat(fd, &info) == 0 && info.st_size > 0 ? size_t(info.st_size) + 1 : 16384;
  if (capacity > limit + 1) capacity = limit + 1;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
  size_t size = 0;
  while (size <= limit) {
    if (size == capacity) {
      const size_t larger = capacity * 2 < limit + 1 ? capacity * 2 : limit + 1;
      std::unique_ptr<unsigned char[]> grown(new unsigned char[larger]);
      memcpy(grown.get(), buffer.get(), size);
      buffer = std::move(grown);
      capacity = larger;
    }
    ssize_t got = read(fd, buffer.get() + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += size_t(got);
  }
  close(fd);
  if (size > 0) bytes->data = std::move(buffer);
  bytes->size = size;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, size_t limit) {
  WholeFileBytes read;
  const bool ok = ReadWholeFile(path, &read, limit);
  if (read.size > 0) bytes->assign(reinterpret_cast<const char*>(read.data.get()), read.size);
  else bytes->clear();
  return ok;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += size_t(written);
  }
  return true;
}

}  // namespace

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const HeldFile* held = FindHeld(path);
  const bool flush = held == nullptr || held->flushing == WholeFileHold::kFlushed;
  bool ok = WriteAll(fd, bytes);
  ok = ok && (!flush || fsync(fd) == 0);
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

bool OverwriteWholeFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ftruncate(fd, off_t(bytes.size())) == 0;
  return close(fd) == 0 && ok;
}
