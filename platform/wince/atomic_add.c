/* What std::atomic compiles to on ARMv4T, which has no load-exclusive /
 * store-exclusive instructions and no barrier instruction: calls of
 * __atomic_fetch_add_4 (an increment) and __sync_synchronize (around a load
 * or store). The add is made under a lock taken with SWP, the one atomic
 * instruction of the processor; a thread that finds the lock held gives up
 * its time slice until the holder has released it. The phone's processor is
 * one in-order core, so a barrier needs only to keep the compiler from
 * moving memory accesses across it. */
#include <stdint.h>

void Sleep(unsigned long milliseconds);

static volatile uint32_t gLock = 0;

static uint32_t SwapLock(uint32_t value) {
  uint32_t previous;
  __asm__ volatile("swp %0, %1, [%2]" : "=&r"(previous) : "r"(value), "r"(&gLock) : "memory");
  return previous;
}

unsigned int __atomic_fetch_add_4(volatile void* target, unsigned int value, int order) {
  (void)order; /* the lock orders everything */
  volatile unsigned int* word = (volatile unsigned int*)target;
  while (SwapLock(1) != 0) Sleep(0);
  const unsigned int previous = *word;
  *word = previous + value;
  __asm__ volatile("" ::: "memory");
  gLock = 0;
  return previous;
}

void __sync_synchronize(void) { __asm__ volatile("" ::: "memory"); }
