// Counting malloc, free and their relatives, for the whole process (the
// system, libxml2 and the C++ library alike), on top of the C library's own
// allocator (glibc's __libc_* entry points). One thread.
#include "bench/heap_peak.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

size_t gInUse = 0;
size_t gZero = 0;
size_t gPeak = 0;

void* Counted(void* block) {
  if (block != nullptr) {
    gInUse += malloc_usable_size(block);
    if (gInUse > gPeak) gPeak = gInUse;
  }
  return block;
}

void Uncount(void* block) {
  if (block == nullptr) return;
  const size_t size = malloc_usable_size(block);
  gInUse = size < gInUse ? gInUse - size : 0;
}

}  // namespace

void HeapPeakStart() {
  gZero = gInUse;
  gPeak = gInUse;
}

size_t HeapPeakBytes() { return gPeak - gZero; }

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void free(void* block) {
  Uncount(block);
  __libc_free(block);
}

void* realloc(void* block, size_t size) {
  const size_t before = block != nullptr ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays
  gInUse = before < gInUse ? gInUse - before : 0;
  return Counted(moved);
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(size_t size) { return memalign(size_t(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(size_t size) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
