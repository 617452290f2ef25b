/*
 * Turns an unpacked cabinet folder into an InstallPlan and writes nothing to the device.
 * PlanInstall lists the folder once, reads the control file, checks processor and application
 * name, then passes the parsed data through PlanFiles, PlanValue and PlanSetup in that order; the
 * first refusal ends the work. Files, values and notes are appended, so a caller passes a fresh
 * plan and drops it after a false return. The error string must be empty while entries are
 * searched: a search that finds nothing returns false and leaves it so, and the caller decides
 * whether that is a refusal.
 */
#include "tools/cab/install_plan.h"

#include "platform/common/text_decode.h"
#include "platform/platform.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tools/cab/setup_panel_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <set>

namespace {

constexpr size_t kMaxCabinetFileBytes = 64u << 20;

// A folder that cannot be opened gives an empty list, which PlanInstall then reports as a cabinet
// without a control file. readdir promises no order, hence the sort.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Only text is lowered, so end must already be in lower case; the callers here pass a dot and
// digits.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  }
  return true;
}

// The one entry of the cabinet whose name ends in ".<ext>"; false when none
// or several.
bool EntryWithExtension(const std::vector<std::string>& entries, const std::string& ext, std::string* name,
                        std::string* error) {
  std::vector<std::string> found;
  for (const std::string& entry : entries) {
    if (EndsWithNoCase(entry, "." + ext)) found.push_back(entry);
  }
  if (found.size() > 1) {
    *error = "the cabinet holds " + std::to_string(found.size()) + " files ending in ." + ext;
    return false;
  }
  // Unlike the case of several above, this leaves error untouched; callers tell the two apart by
  // error->empty().
  if (found.empty()) return false;
  *name = found[0];
  return true;
}

// A name of a file or folder as Windows takes it.
bool GoodName(const std::string& part) {
  // Windows drops a trailing space or dot, so "a.dll." would land on "a.dll" without PlanFiles
  // seeing the two as one path.
  if (part.empty() || part == "." || part == ".." || part.back() == ' ' || part.back() == '.') return false;
  for (unsigned char c : part) {
    if (c < 0x20 || c == 0x7F || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return false;
  }
  return true;
}

std::wstring DeviceFolder(const char* setting, const wchar_t* fallback) {
  const std::string value = SimSetting("Folders", setting, "");
  return value.empty() ? std::wstring(fallback) : DecodeUtf8(value);
}

// The device folder of %CEn%, or empty for one the device does not have.
std::wstring MacroFolder(const std::string& macro) {
  if (macro == "%CE1%") return DeviceFolder("ProgramFiles", L"\\Program Files");
  if (macro == "%CE2%") return DeviceFolder("Windows", L"\\Windows");
  if (macro == "%CE5%") return L"\\My Documents";
  return L"";
}

// Tests the shape alone: "%CE9%" passes here and is refused later by MacroFolder's empty result,
// with a message about the missing folder.
bool IsMacro(const std::string& part) {
  return part.size() >= 5 && part.compare(0, 3, "%CE") == 0 && part.back() == '%';
}

// Builds the path part by part: "%CE1%\Tools" becomes "\Program Files\Tools" when no setting names
// another folder. The result has no backslash at its end; PlanFiles adds the one before the file
// name.
bool DirectoryPath(const std::string& directory, std::wstring* path, std::string* error) {
  path->clear();
  size_t start = 0;
  bool first = true;
  // With <= an empty last part is still looked at: an empty directory, or one ending in a
  // backslash, reaches GoodName as "" and is refused.
  while (start <= directory.size()) {
    const size_t end = std::min(directory.find('\\', start), directory.size());
    const std::string part = directory.substr(start, end - start);
    // A macro counts only as the first part; further on "%CE2%" is an ordinary folder name.
    if (first && IsMacro(part)) {
      *path = MacroFolder(part);
      if (path->empty()) {
        *error = "the directory \"" + directory + "\" begins with " + part + ", a folder this device does not have";
        return false;
      }
    } else if (!GoodName(part)) {
      *error = "the directory \"" + directory + "\" has the part \"" + part +
               "\", which is not a name of a folder (empty, \".\", \"..\" or a character Windows refuses)";
      return false;
    } else {
      *path += L"\\" + cab::WideText(part);
    }
    first = false;
    start = end + 1;
  }
  return true;
}

// The host path of a device path, refused when it would leave fs/ (through
// a link in the state folder) or names a folder or link.
bool HostPath(const std::wstring& devicePath, std::string* host, std::string* error) {
  const std::string fs = SimStateFolder() + "/fs";
  if (!SimMapPath(devicePath.c_str(), host) || host->compare(0, fs.size() + 1, fs + "/") != 0) {
    *error = "the path " + EncodeUtf8(devicePath) + " leaves the device's folders";
    return false;
  }
  // Tests each part below fs/ in turn, for example fs/Windows and then fs/Windows/a.dll.
  for (size_t at = fs.size(); at != std::string::npos; at = host->find('/', at + 1)) {
    struct stat info;
    const std::string prefix = host->substr(0, host->find('/', at + 1));
    // lstat reports a link itself where stat would follow it. The first part that does not exist
    // ends the walk, since nothing can lie below it.
    if (lstat(prefix.c_str(), &info) != 0) break;
    const bool last = prefix.size() == host->size();
    if (S_ISLNK(info.st_mode) || (last && !S_ISREG(info.st_mode)) || (!last && !S_ISDIR(info.st_mode))) {
      *error = "the path " + EncodeUtf8(devicePath) + " runs through a link or names a folder on the device";
      return false;
    }
  }
  return true;
}

bool PlanFiles(const std::string& folder, const std::vector<std::string>& entries, InstallPlan* plan,
               std::string* error) {
  std::set<std::wstring> targets;
  for (const cab::File& file : plan->control.files) {
    const std::string what = "file " + std::to_string(file.id) + " (\"" + file.name + "\")";
    PlannedFile planned;
    std::wstring directory;
    if (!DirectoryPath(file.directory, &directory, error)) {
      *error = what + ": " + *error;
      return false;
    }
    if (!GoodName(file.name)) {
      *error = what + ": the name is not a name of a file (empty, \".\", \"..\" or a character Windows refuses)";
      return false;
    }
    char extension[8];
    // The cabinet entry is found by the file's number padded to three digits: id 7 is looked up as
    // ".007".
    std::snprintf(extension, sizeof extension, "%03u", file.id);
    std::string entry;
    if (!EntryWithExtension(entries, extension, &entry, error)) {
      if (error->empty()) *error = what + ": the cabinet holds no file ending in ." + extension;
      return false;
    }
    planned.devicePath = directory + L"\\" + cab::WideText(file.name);
    // Case is folded because Windows paths ignore it: "\Windows\A.dll" and "\windows\a.dll" are
    // one target.
    if (!targets.insert(SimFoldCase(planned.devicePath)).second) {
      *error = what + ": a second file for " + EncodeUtf8(planned.devicePath);
      return false;
    }
    if (!HostPath(planned.devicePath, &planned.hostPath, error)) return false;
    planned.cabinetFile = folder + "/" + entry;
    planned.flags = file.flags;
    plan->files.push_back(planned);
  }
  return true;
}

// Indexed by the control file's root number, which must be 0 to 4 by the time PlanValue uses it;
// entry 0 is a filler.
const wchar_t* const kRoots[] = {L"", L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                                 L"HKEY_USERS"};

// Writes two bytes for each character, low byte first, whatever the host's size of wchar_t: L"A"
// gives 41 00. No terminating zero is added.
std::vector<unsigned char> Utf16(const std::wstring& text) {
  std::vector<unsigned char> bytes;
  for (wchar_t c : text) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// Replaces macros anywhere in the text, not just at its start: "%CE2%\a.exe" gives
// "\Windows\a.exe" by default. A "%CE" with no later percent sign stays as plain text; a closed
// one without a known folder fails the value.
bool ExpandMacros(const std::string& text, std::wstring* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const size_t end = text.compare(i, 3, "%CE") == 0 ? text.find('%', i + 3) : std::string::npos;
    if (end == std::string::npos) {
      out->push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i++])));
      continue;
    }
    const std::wstring folder = MacroFolder(text.substr(i, end + 1 - i));
    if (folder.empty()) {
      *error = "its data names " + text.substr(i, end + 1 - i) + ", a folder this device does not have";
      return false;
    }
    *out += folder;
    i = end + 1;
  }
  return true;
}

bool UnderHomeScreen(const std::wstring& keyPath) {
  const std::wstring home = L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome";
  const std::wstring folded = SimFoldCase(keyPath);
  const std::wstring prefix = SimFoldCase(home);
  // The added backslash keeps a sibling key such as CHomeX from counting as a key below CHome.
  return folded == prefix || folded.compare(0, prefix.size() + 1, prefix + L"\\") == 0;
}

bool PlanValue(const cab::Value& value, InstallPlan* plan, std::string* error) {
  const std::string what = "registry value \"" + value.name + "\" of " + value.key;
  PlannedValue planned;
  planned.keyPath = std::wstring(kRoots[value.root]) + L"\\" + cab::WideText(value.key);
  for (const wchar_t c : planned.keyPath) {
    if (c < 0x20) {
      *error = what + ": the key holds a control character";
      return false;
    }
  }
  if (value.key.empty() || value.key.find("\\\\") != std::string::npos || value.key.back() == '\\') {
    *error = what + ": the key has an empty part";
    return false;
  }
  const uint32_t type = value.flags & cab::kValueTypeBits;
  if (type != cab::kValueString && UnderHomeScreen(planned.keyPath)) {
    *error = what + ": the home screen's values are strings, this one is not (a value of the wrong type)";
    return false;
  }
  const std::wstring name = cab::WideText(value.name);
  std::vector<unsigned char> bytes;
  uint32_t regType = REG_BINARY;
  if (type == cab::kValueDword) {
    regType = REG_DWORD;
    bytes.assign(value.data.begin(), value.data.end());
  } else if (type == cab::kValueBinary) {
    bytes.assign(value.data.begin(), value.data.end());
  } else {
    // Whatever is neither DWORD nor binary comes here. The plain conversion stands unless the
    // value has macros; ExpandMacros then clears it and rebuilds the text from value.data.
    std::wstring text = cab::WideText(value.data);
    if (value.macros && !ExpandMacros(value.data, &text, error)) {
      *error = what + ": " + *error;
      return false;
    }
    regType = type == cab::kValueString ? REG_SZ : REG_MULTI_SZ;
    bytes = Utf16(text);
  }
  // Asked while planning, so that a name the registry cannot take refuses the package before
  // anything is written.
  if (!RegNameIsWritable(planned.keyPath) || !RegNameIsWritable(name)) {
    *error = what + ": the registry cannot hold this name";
    return false;
  }
  planned.value = MakeRegValue(name, regType, bytes.data(), bytes.size());
  planned.keepExisting = (value.flags & cab::kValueKeepExisting) != 0;
  plan->values.push_back(planned);
  return true;
}

bool PlanSetup(const std::string& folder, const std::vector<std::string>& entries, InstallPlan* plan,
               std::string* error) {
  std::string entry;
  // No .999 entry leaves error empty and counts as success, since a package need not carry a
  // setup; several entries have set error and fail.
  if (!EntryWithExtension(entries, "999", &entry, error)) return error->empty();
  if (!ReadWholeFile(folder + "/" + entry, &plan->setupDll, kMaxCabinetFileBytes) ||
      !ReadSetupPanel(plan->setupDll, &plan->setupPanel)) {
    *error = "the setup DLL " + entry + " is not Orvalink's panel setup: the simulated device cannot run it";
    return false;
  }
  return true;
}

}  // namespace

// Keeps ASCII letters, digits, "-" and "_" in the default C locale and turns every other byte into
// "_", so no dot or slash reaches the record's file name: "My App 2" becomes "My_App_2".
std::string RecordName(const std::string& appName) {
  std::string name;
  for (unsigned char c : appName) name.push_back(std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_');
  return name.empty() ? "package" : name;
}

bool PlanInstall(const std::string& folder, InstallPlan* plan, std::string* error) {
  error->clear();
  const std::vector<std::string> entries = FolderEntries(folder);
  std::string control;
  if (!EntryWithExtension(entries, "000", &control, error)) {
    if (error->empty()) *error = "not a Windows CE install cabinet: it holds no <name>.000 control file";
    return false;
  }
  if (!ReadWholeFile(folder + "/" + control, &plan->controlBytes, kMaxCabinetFileBytes) ||
      !cab::ReadControl(plan->controlBytes, &plan->control, error)) {
    if (error->empty()) *error = "the control file cannot be read";
    *error = control + ": " + *error;
    return false;
  }
  const uint32_t processor = plan->control.processor;
  if (processor == cab::kProcessorX86) {
    plan->notes.push_back("an x86 package (a check build): its programs do not run on a phone");
  } else if (processor != cab::kProcessorAny && processor != cab::kProcessorArm) {
    *error = "the package is for processor " + std::to_string(processor) + ", not this ARM device";
    return false;
  }
  if (plan->control.appName.empty()) {
    *error = control + ": the package has no application name";
    return false;
  }
  if (!PlanFiles(folder, entries, plan, error)) return false;
  for (const cab::Value& value : plan->control.values) {
    if (!PlanValue(value, plan, error)) return false;
  }
  return PlanSetup(folder, entries, plan, error);
}
