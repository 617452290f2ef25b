// How the C++ run time ends a run of the Windows programs (linked into
// Orvalink.exe and TovianRefresh.exe only, not into the test programs).
//
// Neither program catches an exception: running out of memory ends the run,
// and so would a broken precondition of the standard library (a string
// longer than max_size). Left to the library, each of these throws, nothing
// catches, and std::terminate ends the process; on the way the library links
// its whole exception runtime, the verbose terminate handler with its name
// demangler and printf engine, and the posix thread library that the
// exception runtime locks with. Ending the process at the point of failure
// does what the uncaught exception would have done, with none of that.
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void EndRun() { std::abort(); }

void* Allocate(std::size_t size) {
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) EndRun();  // out of memory ends the run
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// The library's own failure reports (bits/functexcept.h), each of which would
// throw the exception of its name.
namespace std {
void __throw_bad_alloc() { EndRun(); }
void __throw_bad_array_new_length() { EndRun(); }
void __throw_length_error(const char*) { EndRun(); }
void __throw_logic_error(const char*) { EndRun(); }
void __throw_out_of_range(const char*) { EndRun(); }
void __throw_out_of_range_fmt(const char*, ...) { EndRun(); }
void __throw_invalid_argument(const char*) { EndRun(); }
void __throw_runtime_error(const char*) { EndRun(); }
}  // namespace std

// What a new[] of a negative or too large count calls.
extern "C" void __cxa_throw_bad_array_new_length() { EndRun(); }

// What std::terminate calls: the library's default prints the exception's
// demangled type to the standard error, which a windowless program lacks.
namespace __gnu_cxx {
void __verbose_terminate_handler() { EndRun(); }
}  // namespace __gnu_cxx
