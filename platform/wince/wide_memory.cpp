// The wide-character memory functions that std::wstring uses (through
// char_traits<wchar_t>) and coredll.dll does not export. The toolchain's C
// library has them too, built for its own 4-byte wchar_t; these are built
// with the phone's 2-byte one, so the library's copies are never linked.
#include <string.h>
#include <wchar.h>

extern "C" {

wchar_t* wmemcpy(wchar_t* target, const wchar_t* source, size_t count) {
  return static_cast<wchar_t*>(memcpy(target, source, count * sizeof(wchar_t)));
}

wchar_t* wmemmove(wchar_t* target, const wchar_t* source, size_t count) {
  return static_cast<wchar_t*>(memmove(target, source, count * sizeof(wchar_t)));
}

wchar_t* wmemset(wchar_t* target, wchar_t unit, size_t count) {
  for (size_t i = 0; i < count; ++i) target[i] = unit;
  return target;
}

int wmemcmp(const wchar_t* a, const wchar_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

wchar_t* wmemchr(const wchar_t* text, wchar_t unit, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (text[i] == unit) return const_cast<wchar_t*>(text + i);
  }
  return nullptr;
}

}  // extern "C"
