/*
 * Installs an unpacked cabinet on the simulated device and removes it again. InstallPackage takes
 * a plan, writes files, then registry values, then the panel order, and last stores a record: the
 * control file, a log of what was written and the setup DLL if there is one. RemovePackage works
 * from that record alone and undoes what the log lists. The log is the contract between the two,
 * one tab-separated line per file, key or value.
 */
#include "tools/cab/cab_install.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/whole_file.h"
#include "tools/cab/install_plan.h"
#include "tools/cab/panel_order.h"
#include "tools/cab/setup_panel_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

namespace {

// A limit of 16 MiB for reading back a record; package files below have their own limit of 64 MiB.
constexpr size_t kMaxRecordBytes = 16u << 20;

std::string RecordFolder() { return SimStateFolder() + "/installed"; }
// The records of one package differ only in extension: .000 for the control file, .log for the
// log, .999 for the setup DLL.
std::string RecordPath(const std::string& appName, const char* extension) {
  return RecordFolder() + "/" + RecordName(appName) + extension;
}

bool FileExists(const std::string& host) {
  struct stat info;
  return stat(host.c_str(), &info) == 0;
}

// Makes the folders above the last slash and never the last part itself: "/a/b/c" gives "/a" and
// "/a/b". The search starts at 1 to skip the root's slash, and a folder that exists already is no
// error.
bool MakeFolders(const std::string& host) {
  for (size_t at = host.find('/', 1); at != std::string::npos; at = host.find('/', at + 1)) {
    const std::string folder = host.substr(0, at);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

const char* OrderWords(OrderChange change) {
  switch (change) {
    case OrderChange::kAdded: return "added to the panel order";
    case OrderChange::kAlreadyListed: return "already in the panel order: the order is unchanged";
    case OrderChange::kRemoved: return "taken out of the panel order again";
    case OrderChange::kLeftAsItWas: return "the panel order is left as it was (the install added nothing to it)";
    case OrderChange::kNoOrder: return "the panel order could not be read: add the panel by hand (README)";
    case OrderChange::kNotWritten: return "the panel order could not be written: add the panel by hand (README)";
  }
  return "";
}

// The files an install replaced or made, to put back when it fails.
struct FileUndo {
  std::vector<std::pair<std::string, std::string>> replaced;  // host path, old bytes
  std::vector<std::string> made;
  void Run() const {
    for (const std::string& host : made) unlink(host.c_str());
    for (const auto& [host, bytes] : replaced) ReplaceWholeFile(host, bytes);
  }
};

// Copies the files; what was written goes to the log.
bool WriteFiles(const InstallPlan& plan, FileUndo* undo, std::string* log, std::string* report, std::string* error) {
  for (const PlannedFile& file : plan.files) {
    const bool exists = FileExists(file.hostPath);
    // A file skipped here gets no log line, so a later removal leaves it alone.
    if ((exists && (file.flags & cab::kFileNeverOverwrite)) || (!exists && (file.flags & cab::kFileOnlyReplace))) {
      *report += "kept " + EncodeUtf8(file.devicePath) + " (" + (exists ? "present" : "absent") +
                 ", and the package says so)\n";
      continue;
    }
    std::string bytes, old;
    // The old bytes must be in hand before the write, since FileUndo has no other source for them.
    if (exists && !ReadWholeFile(file.hostPath, &old, 64u << 20)) {
      *error = "cannot read " + EncodeUtf8(file.devicePath) + " before replacing it";
      return false;
    }
    if (!ReadWholeFile(file.cabinetFile, &bytes, 64u << 20) || !MakeFolders(file.hostPath) ||
        !ReplaceWholeFile(file.hostPath, bytes)) {
      *error = "cannot write " + EncodeUtf8(file.devicePath);
      return false;
    }
    // Noted only after the write succeeded, in one list or the other: a replaced file gets its old
    // bytes back, a new one is deleted.
    if (exists) {
      undo->replaced.emplace_back(file.hostPath, old);
    } else {
      undo->made.push_back(file.hostPath);
    }
    *log += "file\t" + EncodeUtf8(file.devicePath) + "\n";
    *report += "file " + EncodeUtf8(file.devicePath) + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return true;
}

bool WriteValues(const InstallPlan& plan, std::string* log, std::string* report) {
  return SimChangeRegistry([&](RegDocument& doc) {
    for (const PlannedValue& planned : plan.values) {
      // This has to be asked before EnsureRegKey, after which the key exists either way. Only keys
      // logged here are candidates for deletion at removal.
      if (!RegKeyExists(doc, planned.keyPath)) *log += "key\t" + EncodeUtf8(planned.keyPath) + "\n";
      RegKey& key = EnsureRegKey(doc, planned.keyPath);
      // A value kept this way is not logged, so removal does not delete what the package did not
      // set.
      if (planned.keepExisting && FindRegValue(key, planned.value.name) != nullptr) continue;
      SetRegValue(key, planned.value);
      *log += "value\t" + EncodeUtf8(planned.keyPath) + "\t" + EncodeUtf8(planned.value.name) + "\n";
      *report += "value " + EncodeUtf8(planned.keyPath) + " \"" + EncodeUtf8(planned.value.name) + "\"\n";
    }
    return true;
  });
}

}  // namespace

bool InstallPackage(const std::string& cabinetFolder, std::string* report, std::string* error) {
  InstallPlan plan;
  if (!PlanInstall(cabinetFolder, &plan, error)) return false;
  const std::string& app = plan.control.appName;
  // The stored control file is what marks a package as installed, and a second install stops
  // before anything is written.
  if (FileExists(RecordPath(app, ".000"))) {
    *error = "\"" + app + "\" is installed already: remove it first";
    return false;
  }
  for (const std::string& note : plan.notes) *report += "note: " + note + "\n";
  if (!plan.control.links.empty()) *report += "note: the simulated device makes no shortcuts (the package has links)\n";
  std::string log;
  FileUndo undo;
  // Files go first because they can be undone here, while the registry change has no undo of its
  // own. If the files fail, the registry is not touched.
  if (!WriteFiles(plan, &undo, &log, report, error) || !WriteValues(plan, &log, report)) {
    undo.Run();
    // WriteValues sets no message, so an empty error means the registry failed. The caller must
    // therefore pass an error string that is empty.
    if (error->empty()) *error = "the registry could not be written";
    *error += "; the files were put back as they were";
    return false;
  }
  // The outcome goes only into the report; a panel order that cannot be changed does not fail the
  // install.
  if (!plan.setupPanel.empty()) {
    *report += "setup: panel \"" + EncodeUtf8(plan.setupPanel) + "\" " + OrderWords(AddPanelToOrder(plan.setupPanel.c_str())) + "\n";
  }
  // By now files and values are in place, and a failure here does not take them back.
  if (!MakeFolders(RecordPath(app, ".000")) || !ReplaceWholeFile(RecordPath(app, ".000"), plan.controlBytes) ||
      !ReplaceWholeFile(RecordPath(app, ".log"), log) ||
      (!plan.setupDll.empty() && !ReplaceWholeFile(RecordPath(app, ".999"), plan.setupDll))) {
    *error = "installed, but its record for the removal could not be written";
    return false;
  }
  *report += "installed \"" + app + "\"\n";
  return true;
}

bool RemovePackage(const std::string& appName, std::string* report, std::string* error) {
  std::string log, dll;
  // The log alone decides whether the package counts as installed here, since nothing can be
  // undone without it.
  if (!ReadWholeFile(RecordPath(appName, ".log"), &log, kMaxRecordBytes)) {
    *error = "\"" + appName + "\" is not installed on this device";
    return false;
  }
  std::wstring panel;
  // Without a stored DLL, or when no panel name can be read from it, the panel order is left
  // alone.
  if (ReadWholeFile(RecordPath(appName, ".999"), &dll, kMaxRecordBytes) && ReadSetupPanel(dll, &panel)) {
    *report += "setup: panel \"" + EncodeUtf8(panel) + "\" " + OrderWords(RestorePanelOrder(panel.c_str())) + "\n";
  }
  // Registry lines are collected first so that all of them go through one SimChangeRegistry call
  // after the loop.
  std::vector<std::pair<std::wstring, std::wstring>> values;
  std::vector<std::wstring> keys;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (kind == "file") {
      const std::wstring path = DecodeUtf8(rest);
      std::string host;
      // A file that is already gone is passed over in silence and does not stop the removal.
      if (SimMapPath(path.c_str(), &host) && unlink(host.c_str()) == 0) *report += "removed " + rest + "\n";
    } else if (kind == "key") {
      keys.push_back(DecodeUtf8(rest));
    } else if (kind == "value") {
      // For a key's default value the name is empty and the line ends in the second tab.
      const size_t split = rest.find('\t');
      values.emplace_back(DecodeUtf8(rest.substr(0, split)), DecodeUtf8(rest.substr(split + 1)));
    }
  }
  // Values go before keys, because a key is deleted only once it holds no values.
  const bool changed = SimChangeRegistry([&](RegDocument& doc) {
    for (const auto& [keyPath, name] : values) {
      if (RegKey* key = FindRegKey(doc, keyPath); key != nullptr && DeleteRegValue(*key, name))
        *report += "removed value " + EncodeUtf8(keyPath) + " \"" + EncodeUtf8(name) + "\"\n";
    }
    // Keys the install made, deepest first, when nothing else was put there.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      const RegKey* found = FindRegKey(doc, *key);
      bool empty = found == nullptr || found->values.empty();
      for (const RegKey& other : doc.keys) {
        // The backslash is part of the comparison, so for the key "A\B" the path "A\B\C" counts as
        // lying below it and "A\Bc" does not.
        if (other.path.size() > key->size() && SimSameFolded(other.path.substr(0, key->size() + 1), *key + L"\\"))
          empty = false;
      }
      if (empty && DeleteRegKey(doc, *key)) *report += "removed key " + EncodeUtf8(*key) + "\n";
    }
    return true;
  });
  // Returning here keeps the record files, so the removal can be started again.
  if (!changed) {
    *error = "the registry could not be written";
    return false;
  }
  // The record goes last. A package without a setup DLL has no .999, and the failed unlink does
  // not matter.
  for (const char* extension : {".000", ".log", ".999"}) unlink(RecordPath(appName, extension).c_str());
  *report += "removed \"" + appName + "\"\n";
  return true;
}
