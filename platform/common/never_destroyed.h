// A process-wide object built before the main routine and never destroyed:
// the end of the process takes its memory back, so the exit runs nothing for
// it. (A run is one request; nothing is left to free entry by entry.)
#ifndef ORVA_PLATFORM_COMMON_NEVER_DESTROYED_H
#define ORVA_PLATFORM_COMMON_NEVER_DESTROYED_H

#include <new>

template <typename T>
class NeverDestroyed {
 public:
  NeverDestroyed() { new (storage_) T(); }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

#endif
