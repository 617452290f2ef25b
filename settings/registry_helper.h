// The registry helper: the only component of Orvalink that touches the
// platform registry. Reads yield the empty text on any failure; writes return
// false. Nothing is ever reported to the user.
#ifndef ORVA_SETTINGS_REGISTRY_HELPER_H
#define ORVA_SETTINGS_REGISTRY_HELPER_H

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kRegistryResult = 255;  // 254 characters plus terminator

class RegistryHelper {
 public:
  // The string value, or the empty text; valid until the next ReadString on
  // this helper. Values longer than 254 characters read as the empty text.
  const wchar_t* ReadString(HKEY root, const wchar_t* path, const wchar_t* valueName);
  bool WriteString(HKEY root, const wchar_t* path, const wchar_t* valueName, const wchar_t* text);
  bool WriteDword(HKEY root, const wchar_t* path, const wchar_t* valueName, uint32_t number);

 private:
  wchar_t result_[kRegistryResult] = {};
};

#endif
