/*
 * Expands the header's list into a table and finds its rows by name with a linear search, ignoring
 * ASCII letter case.
 */
#include "platform/sim/sim_faults.h"

namespace {

bool SameNameNoCase(const char* a, const std::string& b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  size_t i = 0;
  for (; a[i] != 0 && i < b.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  // Both texts must end together, so a mere prefix such as "CreateFile" does not match
  // CreateFileW.
  return a[i] == 0 && i == b.size();
}

}  // namespace

const SimFaultRow kSimFaultTable[] = {
#define ORVA_SIM_FAULT_ROW(call, effect) {SimFault::call, #call, effect},
    ORVA_SIM_FAULTS(ORVA_SIM_FAULT_ROW)
#undef ORVA_SIM_FAULT_ROW
};

const size_t kSimFaultCount = sizeof kSimFaultTable / sizeof kSimFaultTable[0];

const SimFaultRow* FindSimFault(const std::string& name) {
  for (size_t i = 0; i < kSimFaultCount; ++i) {
    if (SameNameNoCase(kSimFaultTable[i].name, name)) return &kSimFaultTable[i];
  }
  return nullptr;
}
