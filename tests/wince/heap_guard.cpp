// The run-time test's malloc and free, through a guard word (linked with
// --wrap): a block freed a second time, or a pointer that malloc never gave,
// is counted in gHeapFaults and not passed on, so the test sees the fault
// where the C library's heap would be corrupted silently. The word stands
// past the allocator's own links (the first 8 bytes of a free block), and the
// header keeps the 8-byte alignment malloc gives.
#include <stddef.h>

extern "C" {

void* __real_malloc(size_t size);
void __real_free(void* block);
int gHeapFaults = 0;

namespace {
const unsigned kLive = 0x4C495645u;
const unsigned kFreed = 0x46524545u;
const size_t kHeader = 16;
unsigned* GuardOf(void* block) { return reinterpret_cast<unsigned*>(static_cast<char*>(block) - kHeader) + 2; }
}  // namespace

void* __wrap_malloc(size_t size) {
  char* block = static_cast<char*>(__real_malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  *GuardOf(block + kHeader) = kLive;
  return block + kHeader;
}

void __wrap_free(void* block) {
  if (block == nullptr) return;
  unsigned* guard = GuardOf(block);
  if (*guard != kLive) {
    ++gHeapFaults;
    return;
  }
  *guard = kFreed;
  __real_free(static_cast<char*>(block) - kHeader);
}

}  // extern "C"
