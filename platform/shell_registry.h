// The Windows Mobile shell's registry helpers, with one meaning on every
// build: desktop Windows lacks them, so the system carries its own
// (platform/common/shell_registry.cpp, on the registry calls of the binding).
// `capacity` counts characters, terminator included; a value that is not a
// string that fits fails and leaves "". Success is S_OK.
#ifndef ORVA_PLATFORM_SHELL_REGISTRY_H
#define ORVA_PLATFORM_SHELL_REGISTRY_H

#include "platform/platform.h"

HRESULT RegistryGetString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, LPWSTR data, UINT capacity);
HRESULT RegistrySetString(HKEY key, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR data);
HRESULT RegistrySetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD data);

#endif
