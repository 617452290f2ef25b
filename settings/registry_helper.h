// The registry helper: the only component of Orvalink that touches the
// platform registry. Reads yield the empty text on any failure; writes return
// false. Nothing is ever reported to the user.
#ifndef ORVA_SETTINGS_REGISTRY_HELPER_H
#define ORVA_SETTINGS_REGISTRY_HELPER_H

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kRegistryResult = 255;  // 254 characters plus terminator
// The home screen's plug-in markup and page lists can be far longer than
// other values; ReadLongString takes them whole up to this bound.
constexpr size_t kLongRegistryResult = 32768;  // 32,767 characters plus terminator

class RegistryHelper {
 public:
  // The string value, or the empty text; valid until the next ReadString on
  // this helper. Values longer than 254 characters read as the empty text.
  const wchar_t* ReadString(HKEY root, const wchar_t* path, const wchar_t* valueName);
  // The same for values of up to 32,767 characters, into a result text of
  // its own (valid until the next ReadLongString on this helper); longer
  // values read as the empty text.
  const wchar_t* ReadLongString(HKEY root, const wchar_t* path, const wchar_t* valueName);
  bool WriteString(HKEY root, const wchar_t* path, const wchar_t* valueName, const wchar_t* text);
  bool WriteDword(HKEY root, const wchar_t* path, const wchar_t* valueName, uint32_t number);

 private:
  static void ReadInto(HKEY root, const wchar_t* path, const wchar_t* valueName, wchar_t* result,
                       size_t capacity);

  wchar_t result_[kRegistryResult] = {};
  std::vector<wchar_t> longResult_;  // allocated on the first long read
};

#endif
