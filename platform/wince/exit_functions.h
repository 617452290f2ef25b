// What the C++ compiler registers to run at the end of the program (the
// destructors of static objects, through __cxa_atexit / __aeabi_atexit), kept
// by the phone build's own start-up, which runs them after wWinMain returns.
#ifndef ORVA_PLATFORM_WINCE_EXIT_FUNCTIONS_H
#define ORVA_PLATFORM_WINCE_EXIT_FUNCTIONS_H

// Runs every registered function once, the last registered first, and
// forgets it; a function registered meanwhile runs too.
void RunExitFunctions();

extern "C" {
int __cxa_atexit(void (*function)(void*), void* argument, void* module);
int __aeabi_atexit(void* argument, void (*function)(void*), void* module);
}

#endif
