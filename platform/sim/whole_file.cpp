#include "platform/sim/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

WholeFileLock::WholeFileLock(const std::string& path, Mode mode) {
  static const char kSuffix[] = ".lock";
  char name[PATH_MAX];  // the lock file's name, without a string made for it on each call
  if (path.size() + sizeof kSuffix > sizeof name) return;  // no such file can be opened anyway
  memcpy(name, path.data(), path.size());
  memcpy(name + path.size(), kSuffix, sizeof kSuffix);
  fd_ = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (flock(fd_, mode == kExclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
  }
}

WholeFileLock::~WholeFileLock() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor releases the lock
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
  bool ok = WriteAll(fd, bytes);
  ok = ok && fsync(fd) == 0;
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
