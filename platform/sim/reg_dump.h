// A registry document as a program reads it through the registry API: every
// key below the given keys (given and shown with short root names, HKCU\...),
// each followed by its values, in the dump format that the Windows helper
// tests/wine/reg_dump.cpp writes for the real registry:
//
//   key "HKCU\\Software\\Qor"
//   value "Orvalink" 4 e6000000
//
// Names in trace quoting, the type in decimal, the data bytes that
// RegQueryValueExW returns as lower-case hex pairs ("-" for none). Subkeys
// follow their parent, ordered by their names without letter case.
#ifndef ORVA_PLATFORM_SIM_REG_DUMP_H
#define ORVA_PLATFORM_SIM_REG_DUMP_H

#include <string>
#include <vector>

#include "platform/sim/reg_file.h"

std::string DumpRegDocument(const RegDocument& doc, const std::vector<std::wstring>& keys);

// The long root name form of a short-rooted key path ("HKCU\A" ->
// "HKEY_CURRENT_USER\A"), and back; unchanged when the root is unknown.
std::wstring LongRegPath(const std::wstring& path);
std::wstring ShortRegPath(const std::wstring& path);

#endif
