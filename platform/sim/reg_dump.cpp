/*
 * Prints chosen keys of a registry document, and the keys below them, as plain text lines.
 * DumpRegDocument gathers the key paths that the sections name or imply, keeps those at or under a
 * wanted key, sorts them so that parents come first, and prints each with its values. Paths are
 * matched in folded form with long root names, but shown in their stored spelling with a short
 * root.
 */
#include "platform/sim/reg_dump.h"

#include "platform/common/text_decode.h"
#include "platform/common/trace_text.h"
#include "platform/sim/sim_device_state.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const wchar_t* const kShortRoots[][2] = {{L"HKEY_LOCAL_MACHINE", L"HKLM"},
                                         {L"HKEY_CURRENT_USER", L"HKCU"},
                                         {L"HKEY_CLASSES_ROOT", L"HKCR"},
                                         {L"HKEY_USERS", L"HKU"},
                                         {L"HKEY_CURRENT_CONFIG", L"HKCC"}};

// from and to pick a column of kShortRoots: 0 is the long name, 1 the short one. Without a
// backslash the whole path counts as the root, so a bare root is swapped too.
std::wstring SwapRoot(const std::wstring& path, int from, int to) {
  size_t slash = path.find(L'\\');
  std::wstring first = path.substr(0, slash);
  for (const auto& names : kShortRoots) {
    if (SimSameFolded(first, names[from]))
      return names[to] + (slash == std::wstring::npos ? std::wstring() : path.substr(slash));
  }
  return path;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return "-";
  std::string out;
  char pair[4];
  for (unsigned char b : bytes) {
    snprintf(pair, sizeof pair, "%02x", unsigned(b));
    out += pair;
  }
  return out;
}

// Every key of the document (sections and the keys above them), by folded
// path, with the spelling of the first section that names it.
std::map<std::wstring, std::wstring> AllKeys(const RegDocument& doc) {
  std::map<std::wstring, std::wstring> keys;
  for (const RegKey& key : doc.keys) {
    // HKEY_USERS\A\B adds HKEY_USERS, then HKEY_USERS\A, then the full path, where no further
    // backslash is found and the loop ends.
    for (size_t end = key.path.find(L'\\'); ; end = key.path.find(L'\\', end + 1)) {
      std::wstring prefix = key.path.substr(0, end);
      keys.emplace(SimFoldCase(prefix), prefix);
      if (end == std::wstring::npos) break;
    }
  }
  return keys;
}

// Orders folded paths part by part, so that a key's subkeys follow it.
bool PartsBefore(const std::wstring& a, const std::wstring& b) {
  std::wstring x = a, y = b;
  // Compared as they are, "a-b" would come between "a" and "a\c", because - sorts before the
  // backslash. \x01 sorts before both.
  std::replace(x.begin(), x.end(), L'\\', L'\x01');
  std::replace(y.begin(), y.end(), L'\\', L'\x01');
  return x < y;
}

}  // namespace

std::wstring LongRegPath(const std::wstring& path) { return SwapRoot(path, 1, 0); }
std::wstring ShortRegPath(const std::wstring& path) { return SwapRoot(path, 0, 1); }

std::string DumpRegDocument(const RegDocument& doc, const std::vector<std::wstring>& keys) {
  std::map<std::wstring, std::wstring> all = AllKeys(doc);
  std::vector<std::wstring> order;
  for (const auto& entry : all) {
    for (const std::wstring& wanted : keys) {
      std::wstring folded = SimFoldCase(LongRegPath(wanted));
      const std::wstring& path = entry.first;
      if (path == folded || (path.size() > folded.size() && path.compare(0, folded.size(), folded) == 0 &&
                             path[folded.size()] == L'\\')) {
        order.push_back(path);
        // A key under two of the wanted keys is listed once.
        break;
      }
    }
  }
  std::sort(order.begin(), order.end(), PartsBefore);
  std::string out;
  for (const std::wstring& folded : order) {
    const std::wstring& spelled = all[folded];
    out += "key " + TraceQuote(ShortRegPath(spelled).c_str()) + "\n";
    const RegKey* section = FindRegKey(doc, spelled);
    // A key that is only implied by a section below it has no values of its own.
    if (section == nullptr) continue;
    for (const RegValue& value : section->values) {
      if (value.form == RegValue::kComment) continue;
      out += "value " + TraceQuote(value.name.c_str()) + " " + std::to_string(value.type) + " " +
             Hex(RegValueBytes(value)) + "\n";
    }
  }
  return out;
}
