#include "platform/sim/sim_file_sharing.h"

#include "platform/sim/sim_device_state.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Byte kHolds + k is locked by an open holding access bit k, kDenies + k by
// one that does not share it.
constexpr off_t kHolds = off_t(1) << 40;
constexpr off_t kDenies = kHolds + 8;
constexpr unsigned kAccessBits = 3;

struct flock Byte(short type, off_t at) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return lock;
}

// True when an open other than fd's holds a lock on the byte.
bool Taken(int fd, off_t at) {
  struct flock probe = Byte(F_WRLCK, at);
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// True when no open other than fd's holds a claim on the file: the usual
// case, told by one probe of every claim byte at once.
bool Unclaimed(int fd) {
  struct flock probe = Byte(F_WRLCK, kHolds);
  probe.l_len = kDenies + kAccessBits - kHolds;
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

bool Claim(int fd, off_t at) {
  struct flock lock = Byte(F_RDLCK, at);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when no other open denies an access asked for or holds one not shared.
bool MayClaim(int fd, unsigned access, unsigned share) {
  for (unsigned k = 0; k < kAccessBits; ++k) {
    const unsigned bit = 1u << k;
    if ((access & bit) != 0 && Taken(fd, kDenies + k)) return false;
    if ((share & bit) == 0 && Taken(fd, kHolds + k)) return false;
  }
  return true;
}

}  // namespace

SimSharingLock::SimSharingLock() : lock_(SimStateFolder() + "/fs-sharing", WholeFileLock::kExclusive) {}

bool SimClaimAccess(int fd, unsigned access, unsigned share) {
  if (!Unclaimed(fd) && !MayClaim(fd, access, share)) return false;
  for (unsigned k = 0; k < kAccessBits; ++k) {
    const unsigned bit = 1u << k;
    if ((access & bit) != 0 && !Claim(fd, kHolds + k)) return false;
    if ((share & bit) == 0 && !Claim(fd, kDenies + k)) return false;
  }
  return true;
}

bool SimMayDelete(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  bool denied = Taken(fd, kDenies + 2);
  close(fd);
  return !denied;
}
