// Windows' sharing rules for the files of the simulated device, kept across
// every program that uses the device at the same time.
//
// Each open of a device file asks for some access (read, write, delete) and
// lets later opens share some of it (FILE_SHARE_READ, _WRITE, _DELETE). An
// open is refused with a sharing violation when it asks for an access that an
// earlier open does not share, or when it does not share an access that an
// earlier open holds. Moving a file over another or removing it asks for
// delete access and holds it only for the moment of the move. So, as on
// Windows, a cache that a tap holds open for reading cannot be replaced by
// another tap until it is closed, and a file opened with share mode 0 cannot
// be opened again meanwhile.
//
// The claims are open-file-description locks (F_OFD_SETLK) on bytes far past
// any content, held by the descriptor of the open itself, so they end when it
// is closed, also when its process dies. Checks and claims are made while the
// device's sharing lock is held.
#ifndef ORVA_PLATFORM_SIM_SIM_FILE_SHARING_H
#define ORVA_PLATFORM_SIM_SIM_FILE_SHARING_H

#include "platform/sim/whole_file.h"

#include <string>

// Access bits, numbered as the FILE_SHARE_* flags that share them.
constexpr unsigned kShareRead = 0x1;
constexpr unsigned kShareWrite = 0x2;
constexpr unsigned kShareDelete = 0x4;

// The device-wide lock under which sharing is checked and claimed.
class SimSharingLock {
 public:
  SimSharingLock();

 private:
  WholeFileLock lock_;
};

// Claims `access` with share mode `share` for the open behind fd, which must
// be open for reading (O_RDONLY or O_RDWR). False, claiming nothing, on a
// sharing violation.
bool SimClaimAccess(int fd, unsigned access, unsigned share);

// True when the host file may be moved or removed now: no open of it denies
// delete access. A missing file may.
bool SimMayDelete(const std::string& hostPath);

#endif
