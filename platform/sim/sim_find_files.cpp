// Searching a folder of the simulated device: FindFirstFileW, FindNextFileW
// and FindClose over the host folder that the pattern's folder maps to. The
// matches are listed once, when the search starts.
#include "platform/sim/sim_platform.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_file_time.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Search {
  std::vector<WIN32_FIND_DATAW> matches;
  size_t next = 0;
};

// Guards the map of searches and the handle counter; the folder itself is listed before the lock
// is taken.
std::mutex& SearchesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<uintptr_t, Search>& Searches() {
  static std::map<uintptr_t, Search> searches;
  return searches;
}

// "*" matches any run of units, "?" any one; both texts already folded.
bool Matches(const wchar_t* name, const wchar_t* pattern) {
  if (*pattern == L'\0') return *name == L'\0';
  // The star either matches nothing and the pattern moves on, or takes one unit and stays. With
  // "*.txt" and "a.txt" it takes the "a", then gives way to ".txt".
  if (*pattern == L'*') return Matches(name, pattern + 1) || (*name != L'\0' && Matches(name + 1, pattern));
  if (*name == L'\0') return false;
  return (*pattern == L'?' || *pattern == *name) && Matches(name + 1, pattern + 1);
}

bool Describe(const std::string& hostPath, const std::wstring& name, WIN32_FIND_DATAW* data) {
  struct stat info;
  // The name must leave room for its terminating null in cFileName. An entry that stat cannot
  // follow, such as a dangling link, is left out too.
  if (name.size() >= MAX_PATH || stat(hostPath.c_str(), &info) != 0) return false;
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  SimToFileTime(info.st_mtim, &data->ftCreationTime);
  SimToFileTime(info.st_atim, &data->ftLastAccessTime);
  SimToFileTime(info.st_mtim, &data->ftLastWriteTime);
  const uint64_t size = S_ISDIR(info.st_mode) ? 0 : uint64_t(info.st_size);
  // The size is split into two 32-bit halves: 5368709120 bytes give high 1 and low 1073741824.
  data->nFileSizeHigh = DWORD(size >> 32);
  data->nFileSizeLow = DWORD(size);
  // The structure was zeroed above, so the copied name is already terminated.
  for (size_t i = 0; i < name.size(); ++i) data->cFileName[i] = name[i];
  return true;
}

std::vector<WIN32_FIND_DATAW> ListMatches(const std::wstring& pattern) {
  std::vector<WIN32_FIND_DATAW> matches;
  const size_t slash = pattern.rfind(L'\\');
  // "\docs\*.txt" splits into the folder "\docs\" and the name pattern "*.txt"; a pattern without
  // a backslash searches the root.
  const std::wstring folder = slash == std::wstring::npos ? L"\\" : pattern.substr(0, slash + 1);
  const std::wstring wanted = SimFoldCase(slash == std::wstring::npos ? pattern : pattern.substr(slash + 1));
  std::string hostFolder;
  if (!SimMapPath(folder.c_str(), &hostFolder)) return matches;
  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) return matches;
  while (const dirent* entry = readdir(dir)) {
    const std::string hostName = entry->d_name;
    if (hostName == "." || hostName == "..") continue;
    const std::wstring name = DecodeUtf8(hostName);
    WIN32_FIND_DATAW data;
    // Folding serves the comparison only; the reported name keeps the spelling it has on the host.
    if (Matches(SimFoldCase(name).c_str(), wanted.c_str()) && Describe(hostFolder + "/" + hostName, name, &data)) {
      matches.push_back(data);
    }
  }
  closedir(dir);
  return matches;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  if (pattern == nullptr || found == nullptr) return INVALID_HANDLE_VALUE;
  Search search;
  search.matches = ListMatches(pattern);
  // An unmappable folder, one that cannot be opened and one without matches all end here, before a
  // handle exists that would need closing.
  if (search.matches.empty()) return INVALID_HANDLE_VALUE;
  *found = search.matches[0];
  // Match 0 is handed out by this call, so FindNextFileW goes on from index 1.
  search.next = 1;
  std::lock_guard<std::mutex> guard(SearchesMutex());
  static uintptr_t next = 0x10000000;
  // Advanced under the mutex, so concurrent searches get different handles; the first is
  // 0x10000004.
  next += 4;
  Searches()[next] = std::move(search);
  return reinterpret_cast<HANDLE>(next);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW found) {
  std::lock_guard<std::mutex> guard(SearchesMutex());
  auto search = Searches().find(reinterpret_cast<uintptr_t>(handle));
  if (search == Searches().end() || found == nullptr) return FALSE;
  // Running out of matches leaves the search in the map; only FindClose removes it.
  if (search->second.next >= search->second.matches.size()) return FALSE;
  *found = search->second.matches[search->second.next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  std::lock_guard<std::mutex> guard(SearchesMutex());
  // An unknown or already closed handle erases nothing and gives FALSE.
  return Searches().erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? TRUE : FALSE;
}
