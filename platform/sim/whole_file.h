// Files of the state folder that the simulated device keeps whole
// (registry.reg, device.ini, home-state.ini): each is read whole and replaced
// whole, never edited in place.
//
// A replacement is written to a temporary file beside the target
// ("<path>.tmp.<process id>"), flushed to disk and renamed over the target, so
// a reader sees the old file or the new one, never a part of either, even
// after a crash. A change that reads, modifies and writes the file holds a
// WholeFileLock in exclusive mode from the read to the rename, so that
// parallel runs lose none of each other's changes; while it is held, any
// temporary file beside the target is a leftover of a writer that died.
#ifndef ORVA_PLATFORM_SIM_WHOLE_FILE_H
#define ORVA_PLATFORM_SIM_WHOLE_FILE_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// An advisory lock on "<path>.lock" (flock), held for the object's lifetime.
// When the lock file cannot be made (a read-only folder) nothing is locked,
// and while this process holds the file (WholeFileHold) nothing more is.
class WholeFileLock {
 public:
  enum Mode { kShared, kExclusive };
  WholeFileLock(const std::string& path, Mode mode);
  ~WholeFileLock();
  WholeFileLock(const WholeFileLock&) = delete;
  WholeFileLock& operator=(const WholeFileLock&) = delete;

 private:
  int fd_ = -1;
};

// The exclusive lock on "<path>.lock" held for the object's lifetime, for a
// process that runs many runs of the device in itself (the authoring tools'
// taps): the lock is taken once instead of once per call, and no other
// process reads or changes the file meanwhile. The WholeFileLocks of the path
// that this process takes meanwhile lock nothing more (a second flock of the
// file would wait for the hold itself). With kUnflushed, a replacement of the
// file meanwhile is not flushed to disk before its rename: readers still see
// the old file or the new one whole, but a crash of the machine may leave
// either. Held() is false when the lock file could not be made or the path is
// held already; the file is then locked call by call as without a hold.
class WholeFileHold {
 public:
  enum Flushing { kFlushed, kUnflushed };
  WholeFileHold(const std::string& path, Flushing flushing);
  ~WholeFileHold();
  WholeFileHold(const WholeFileHold&) = delete;
  WholeFileHold& operator=(const WholeFileHold&) = delete;
  bool Held() const { return number_ != 0; }

 private:
  int fd_ = -1;
  unsigned long number_ = 0;
};

// The number of the hold of path in force in this process (each hold gets
// its own, never 0), or 0 when the path is not held: a reader that checked
// the file under one hold need not check it again under the same one.
unsigned long WholeFileHoldNumber(const std::string& path);

// A file's bytes, read into a buffer that is not cleared first.
struct WholeFileBytes {
  std::unique_ptr<unsigned char[]> data;  // null when size is 0
  size_t size = 0;
};

// Reads the whole file into *bytes, but never more than limit + 1 bytes, so a
// caller can tell a file over its limit. False (bytes empty) when the file
// cannot be opened.
bool ReadWholeFile(const std::string& path, WholeFileBytes* bytes, size_t limit);
bool ReadWholeFile(const std::string& path, std::string* bytes, size_t limit);

// Replaces the file at path with bytes as described above. False when any step
// failed; the target is then unchanged and no temporary file is left.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

// Writes bytes over the file at path in place (making it when missing) and
// cuts it to their size: no temporary file, no rename, no flush, so cheaper
// than a replacement, but a reader at the same time may see old and new
// bytes mixed and a crash may leave either or a mix. Only for files made
// again from others, whose readers can tell a mix (a checksum) and whose
// writers at the same time write the same bytes. False when it failed.
bool OverwriteWholeFile(const std::string& path, std::string_view bytes);

#endif
