#include "platform/wince/exit_functions.h"

#include <stdlib.h>

namespace {

struct ExitFunction {
  void (*function)(void*);
  void* argument;
  ExitFunction* next;
};

ExitFunction* gLast = nullptr;

}  // namespace

extern "C" {

// The module handle that the compiler passes with each registration; the
// program is one module, so it is never examined.
void* __dso_handle = nullptr;

// A registration that finds no memory fails; the object is then left
// undestroyed at the end, which ends the run anyway.
int __cxa_atexit(void (*function)(void*), void* argument, void*) {
  ExitFunction* entry = static_cast<ExitFunction*>(malloc(sizeof(ExitFunction)));
  if (entry == nullptr) return -1;
  entry->function = function;
  entry->argument = argument;
  entry->next = gLast;
  gLast = entry;
  return 0;
}

// The ARM ABI's name for the same, with the first two arguments swapped.
int __aeabi_atexit(void* argument, void (*function)(void*), void* module) {
  return __cxa_atexit(function, argument, module);
}

}  // extern "C"

void RunExitFunctions() {
  while (gLast != nullptr) {
    ExitFunction* entry = gLast;
    gLast = entry->next;
    entry->function(entry->argument);
    free(entry);
  }
}
