// The open simulated device: its state folder, the settings of device.ini,
// failure injection, the trace and the mapping of device paths into fs/.
#include "platform/sim/sim_device_state.h"

#include "platform/common/blanks.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_faults.h"
#include "platform/sim/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Keeps the process's one device in a static Device that lookups, path mapping and the trace all
// read. Opening parses device.ini into lines in file order, turns [Fail] into a table of flags and
// marks the device open last. Lookups scan those lines from the top, so the first entry of a key
// decides. Settings change either on disk and in memory or in memory alone, and a version counter
// moves with them. Trace lines go straight to trace.log or, during a hold, into a buffer that must
// be written out before the device is replaced or closed.
struct SettingLine {
  std::string text;     // the line as read, without its line end
  std::string section;  // folded name of the section it belongs to
  std::string key;      // folded key; empty for other lines
  std::string value;
  // The key trimmed but not folded: the fault lookup and SimSection use this spelling.
  std::string keySpelling;
};

// A default-made Device is the closed state, so assigning Device() closes it. The fault table has
// its full size even then, which keeps indexing by SimFault in range.
struct Device {
  bool open = false;
  std::string folder;
  std::string program;
  std::vector<SettingLine> lines;
  std::vector<bool> faults = std::vector<bool>(kSimFaultCount, false);  // by SimFault
};

Device& TheDevice() {
  static Device device;
  return device;
}

// Kept outside Device, since assigning Device() would set it back and an old number could then
// match a new device.
unsigned long gSettingsVersion = 0;

// Folds A to Z only; bytes of other UTF-8 letters stay as they are, so names that differ in the
// case of such letters are different names.
std::string FoldAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// device.ini: [Section] lines, key=value lines, ';' or '#' comment lines.
// Names are trimmed and compared without letter case; the first entry of a
// key in a section is the one that counts. Other lines are kept but ignored.
std::vector<SettingLine> ParseSettings(const std::string& bytes) {
  std::wstring wide = DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The lines hold UTF-8 from here on, and SimWriteSetting writes them back as UTF-8.
  std::string text = EncodeUtf8(wide);
  std::vector<SettingLine> lines;
  std::string section;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    SettingLine line;
    line.text = text.substr(start, end - start);
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    start = end + 1;
    std::string trimmed = TrimBlanks(line.text);
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      // For "[Screen]" the bracket closes at 7, so 6 characters from 1 on give "Screen". Without a
      // "]" the rest of the line is the name; text after a "]" is ignored.
      section = FoldAscii(TrimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
    } else if (!trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#') {
      size_t equals = trimmed.find('=');
      // A line such as "=5" gets no key and is kept as text only.
      if (equals != std::string::npos && equals > 0) {
        line.keySpelling = TrimBlanks(trimmed.substr(0, equals));
        line.key = FoldAscii(line.keySpelling);
        line.value = TrimBlanks(trimmed.substr(equals + 1));
      }
    }
    // Set after a heading has been read, so a heading belongs to the section it opens.
    // SimWriteSetting needs this to find a section that has no entries yet.
    line.section = section;
    lines.push_back(line);
  }
  return lines;
}

// The whole text must be a decimal number that fits an int: "12x", an empty text and 3000000000
// are refused, and *number is then left alone.
bool ParseInt(const std::string& text, int* number) {
  errno = 0;
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != 0 || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
  *number = int(value);
  return true;
}

// The calls that [Fail] makes fail (the first entry of a key counts, as for
// every setting). False, with the line named, for a line of [Fail] that is not
// <call of the fault table>=<number>.
bool ReadFaults(const std::vector<SettingLine>& lines, std::vector<bool>* faults, std::string* error) {
  // Collected in a local table so that *faults is unchanged when a later line is refused. seen is
  // separate from set because a first entry of 0 must also win: a call given 0 and then 1 does not
  // fail.
  std::vector<bool> set(kSimFaultCount, false), seen(kSimFaultCount, false);
  for (size_t i = 0; i < lines.size(); ++i) {
    const SettingLine& line = lines[i];
    std::string trimmed = TrimBlanks(line.text);
    if (line.section != "fail" || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#' || trimmed[0] == '[')
      continue;
    // There is one element per line of the file, so i + 1 is the line number an editor shows.
    std::string where = "device.ini:" + std::to_string(i + 1) + ": [Fail] " + trimmed + ": ";
    const SimFaultRow* row = line.key.empty() ? nullptr : FindSimFault(line.keySpelling);
    int value = 0;
    if (row == nullptr) {
      *error = where + "names no call that the simulated device can make fail (platform/sim/sim_faults.h)";
      return false;
    }
    if (!ParseInt(line.value, &value)) {
      *error = where + "the value is not a number (1 fails the call, 0 does not)";
      return false;
    }
    size_t index = size_t(row->call);
    if (!seen[index]) set[index] = value != 0;
    seen[index] = true;
  }
  *faults = set;
  return true;
}

// The pointer leads into the device's lines and is good only until they change; callers copy the
// value out at once.
const SettingLine* FindSetting(const std::string& section, const std::string& key) {
  std::string s = FoldAscii(section), k = FoldAscii(key);
  for (const SettingLine& line : TheDevice().lines) {
    if (!line.key.empty() && line.section == s && line.key == k) return &line;
  }
  return nullptr;
}

// Maps one unit to one unit, so folding never changes a length; SimSameFolded relies on that.
// Letters outside these ranges are compared as they stand.
wchar_t FoldUnit(wchar_t c) {
  unsigned u = unsigned(c);
  // The unsigned subtraction tests both ends at once: "A" gives 0 and passes, while "@" (64 - 65)
  // wraps to a huge number and fails.
  if (u < 0xC0) return u - 'A' <= 'Z' - 'A' ? wchar_t(u + 32) : c;  // ASCII and the rest below Latin-1's letters
  // 0xD7 is the multiplication sign; adding 32 would make it equal to the division sign, 0xF7.
  if ((u >= 0xC0 && u <= 0xDE && u != 0xD7)) return wchar_t(u + 32);  // Latin-1
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return wchar_t(u + 32);  // Greek
  if (u >= 0x410 && u <= 0x42F) return wchar_t(u + 32);                // Cyrillic
  if (u >= 0x400 && u <= 0x40F) return wchar_t(u + 80);
  return c;
}

// Picks the entry of hostDir whose name equals `name` without letter case; an
// exact match wins, otherwise the first in byte order, so the choice is stable.
bool FindEntryNoCase(const std::string& hostDir, const std::string& name, std::string* found) {
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return false;
  std::wstring wanted = SimFoldCase(DecodeUtf8(name));
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (candidate == name) {
      // An exact name throws away the matches gathered so far and ends the search. Without one,
      // readdir's order is arbitrary, so the smallest is taken below: of "Readme.txt" and
      // "README.TXT" the latter, as "E" sorts before "e".
      matches.assign(1, candidate);
      break;
    }
    if (SimFoldCase(DecodeUtf8(candidate)) == wanted) matches.push_back(candidate);
  }
  closedir(dir);
  if (matches.empty()) return false;
  *found = *std::min_element(matches.begin(), matches.end());
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) *found = name;
  return true;
}

// The names of a device path after "." and ".." are resolved as Windows
// resolves them, by the text alone: ".." removes the name before it and, at
// the root, stays at the root, so no path leads out of the device.
std::vector<std::string_view> ResolvedParts(std::string_view path) {
  // The parts are views into path, so the caller's string must outlive them.
  // "\Windows\..\..\My\a.txt" gives "My" and "a.txt": the first ".." removes "Windows", the second
  // finds nothing to remove.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  return parts;
}

}  // namespace

// The device open before is dropped ahead of the checks, so after a failure none is open. error
// may be null.
bool SimOpenDevice(const std::string& stateFolder, const std::string& programName,
                   std::string* error) {
  SimTakeHeldTrace();  // the lines of the device open until now go to its own trace
  Device& device = TheDevice();
  device = Device();
  ++gSettingsVersion;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (stateFolder.empty()) return fail("no state folder given");
  if (!IsDirectory(stateFolder)) return fail("'" + stateFolder + "' is not a folder");
  std::string folder = stateFolder;
  char resolved[PATH_MAX];
  if (realpath(stateFolder.c_str(), resolved) != nullptr) folder = resolved;
  if (access((folder + "/.orva-state").c_str(), F_OK) != 0)
    return fail("'" + stateFolder +
                "' is not a device state folder (it has no .orva-state marker); runs work on a "
                "copy of a device profile, never on the profile itself");
  std::string bytes;
  if (!ReadWholeFile(folder + "/device.ini", &bytes, kMaxTextFileBytes))
    return fail("'" + stateFolder + "' has no readable device.ini");
  device.lines = ParseSettings(bytes);
  std::string faultError;
  // One bad line in [Fail] refuses the whole device, so a misspelled call is reported rather than
  // taken as a call that works.
  if (!ReadFaults(device.lines, &device.faults, &faultError)) {
    device = Device();
    return fail("'" + stateFolder + "': " + faultError);
  }
  device.folder = folder;
  device.program = programName;
  device.open = true;
  return true;
}

bool SimDeviceIsOpen() { return TheDevice().open; }

void SimCloseDevice() {
  // Must come before the reset: the held lines need the folder of the device that is still open,
  // and are dropped once none is.
  SimTakeHeldTrace();
  TheDevice() = Device();
  ++gSettingsVersion;
}

unsigned long SimSettingsVersion() { return gSettingsVersion; }

// Refers to the one static device: the text changes with the next open or close, and is empty when
// none is open.
const std::string& SimStateFolder() { return TheDevice().folder; }

const std::string& SimProgramName() { return TheDevice().program; }

// The fallback stands in for a missing key only; a key with nothing after "=" gives an empty
// string.
std::string SimSetting(const std::string& section, const std::string& key,
                       const std::string& fallback) {
  const SettingLine* line = FindSetting(section, key);
  return line != nullptr ? line->value : fallback;
}

// Unlike SimSetting, this also falls back when the entry exists but is not a whole int.
int SimSettingInt(const std::string& section, const std::string& key, int fallback) {
  const SettingLine* line = FindSetting(section, key);
  int value = fallback;
  if (line == nullptr || !ParseInt(line->value, &value)) return fallback;
  return value;
}

// Entries come in file order with repeated keys included, though SimSetting would answer with the
// first of them.
std::vector<std::pair<std::string, std::string>> SimSection(const std::string& section) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string s = FoldAscii(section);
  for (const SettingLine& line : TheDevice().lines) {
    if (!line.key.empty() && line.section == s) entries.emplace_back(line.keySpelling, line.value);
  }
  return entries;
}

bool SimWriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  Device& device = TheDevice();
  if (!device.open) return false;
  std::string path = device.folder + "/device.ini";
  // Held from the read to the replacement, so a change that another process makes under the same
  // lock is not overwritten with older lines.
  WholeFileLock lock(path, WholeFileLock::kExclusive);
  std::string bytes;
  std::vector<SettingLine> lines = device.lines;
  if (ReadWholeFile(path, &bytes, kMaxTextFileBytes)) lines = ParseSettings(bytes);
  size_t firstEnd = bytes.find('\n');
  // The first line decides the line end for the whole file, which is rewritten with it throughout.
  // A file without any line feed gets "\r\n".
  const char* lineEnd = (firstEnd == std::string::npos || (firstEnd > 0 && bytes[firstEnd - 1] == '\r')) ? "\r\n" : "\n";
  std::string s = FoldAscii(section), k = FoldAscii(key);
  SettingLine entry;
  entry.text = key + "=" + value;
  entry.section = s;
  entry.key = k;
  entry.keySpelling = key;
  entry.value = TrimBlanks(value);
  // The last line of the section that is not blank, its heading and comments included. With
  // "[Stylus]", "X=5", a blank line and "[Screen]", this ends as 1 and a new Y goes in at 2, ahead
  // of the blank line.
  size_t lastInSection = std::string::npos;
  bool replaced = false;
  for (size_t i = 0; i < lines.size() && !replaced; ++i) {
    if (lines[i].section != s) continue;
    if (lines[i].key == k) {
      lines[i] = entry;
      replaced = true;
    } else if (!TrimBlanks(lines[i].text).empty()) {
      lastInSection = i;
    }
  }
  if (!replaced && lastInSection != std::string::npos) {
    lines.insert(lines.begin() + long(lastInSection) + 1, entry);
  } else if (!replaced) {
    SettingLine heading;
    heading.text = "[" + section + "]";
    heading.section = s;
    lines.push_back(heading);
    lines.push_back(entry);
  }
  std::vector<bool> faults;
  std::string faultError;
  // Checked before anything is written, so an entry that [Fail] does not accept leaves both the
  // file and the open device as they were.
  if (!ReadFaults(lines, &faults, &faultError)) return false;
  std::string out;
  for (const SettingLine& line : lines) out += line.text + lineEnd;
  if (!ReplaceWholeFile(path, out)) return false;
  // Memory follows only once the file is replaced. These lines come from the file when it could be
  // read, so values set by SimHoldSetting alone do not last beyond this.
  device.lines = lines;
  device.faults = faults;
  ++gSettingsVersion;
  return true;
}

// Changes the setting in memory only. [Fail] is refused because the fault table is built from the
// lines elsewhere and would not follow.
bool SimHoldSetting(const std::string& section, const std::string& key, const std::string& value) {
  Device& device = TheDevice();
  if (!device.open || FoldAscii(section) == "fail") return false;
  ++gSettingsVersion;
  for (SettingLine& line : device.lines) {
    if (line.section == FoldAscii(section) && line.key == FoldAscii(key)) {
      line.value = TrimBlanks(value);
      return true;
    }
  }
  SettingLine entry;
  entry.text = key + "=" + value;
  entry.section = FoldAscii(section);
  entry.key = FoldAscii(key);
  entry.keySpelling = key;
  entry.value = TrimBlanks(value);
  // Needs no heading and no place within its section, since lookups go by the section field and
  // not by position.
  device.lines.push_back(entry);
  return true;
}

bool SimShouldFail(SimFault call) { return SimDeviceIsOpen() && TheDevice().faults[size_t(call)]; }

// One write() per line (or per held batch of lines) on a file opened for
// appending, so the lines of runs that share a device never interleave.
namespace {
SimTraceObserver gTraceObserver = nullptr;
void* gTraceObserverContext = nullptr;
bool gTraceHeld = false;
std::string gHeldTrace;

// A child forked during a hold is another process: it writes its own lines.
void ForgetTraceHoldInChild() {
  gTraceHeld = false;
  // The buffer copied by the fork holds the parent's lines, which the parent writes itself; kept
  // here, they could reach the trace twice.
  gHeldTrace.clear();
}

// A trace that cannot be opened or written does not fail the simulated call; the text is dropped.
void AppendToTrace(const std::string& text) {
  std::string path = TheDevice().folder + "/trace.log";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
}
}  // namespace

void SimObserveTrace(SimTraceObserver observer, void* context) {
  gTraceObserver = observer;
  gTraceObserverContext = context;
}

void SimTrace(const std::string& line) {
  if (!SimDeviceIsOpen()) return;
  // The observer gets each line at once, even during a hold, and without its line end.
  if (gTraceObserver != nullptr) gTraceObserver(gTraceObserverContext, line);
  if (SimTraceIsHeld()) {
    gHeldTrace.append(line).push_back('\n');
    return;
  }
  AppendToTrace(line + "\n");
}

std::string SimTakeHeldTrace() {
  if (!SimTraceIsHeld()) return std::string();
  std::string text;
  // Empties the buffer before writing, so no line is handed out twice. The batch is also returned
  // to the caller.
  text.swap(gHeldTrace);
  if (!text.empty() && SimDeviceIsOpen()) AppendToTrace(text);
  return text;
}

void SimHoldTrace(bool hold) {
  // A static initializer runs once, so the fork handler is registered a single time however often
  // holds begin and end.
  static const bool forgetInChild = pthread_atfork(nullptr, nullptr, ForgetTraceHoldInChild) == 0;
  (void)forgetInChild;
  // Before the flag changes, because SimTakeHeldTrace does nothing once the hold is off and the
  // buffered lines would stay behind.
  SimTakeHeldTrace();
  gTraceHeld = hold;
}

bool SimTraceIsHeld() { return gTraceHeld; }

// Succeeds for a path that does not exist too, so that a file can be created there; only a closed
// device or a null argument fails.
bool SimMapPath(const wchar_t* devicePath, std::string* hostPath) {
  if (!SimDeviceIsOpen() || devicePath == nullptr || hostPath == nullptr) return false;
  const std::string device = EncodeUtf8(devicePath);
  const std::vector<std::string_view> parts = ResolvedParts(device);
  std::string host = TheDevice().folder + "/fs";
  // Each part takes one "/" in place of its separator, plus one if the path does not start with a
  // separator: "a\b" has 3 characters and becomes "/a/b" with 4.
  host.reserve(host.size() + device.size() + 1);
  const size_t root = host.size();
  for (std::string_view part : parts) host.append("/").append(part);
  struct stat whole;
  if (lstat(host.c_str(), &whole) == 0) {  // every part exists as spelled: no name to look up
    *hostPath = std::move(host);
    return true;
  }
  host.resize(root);
  // After the first missing name the rest is appended as spelled. With only "my documents" in fs,
  // "\My Documents\New\a.txt" becomes "my documents/New/a.txt".
  bool exists = true;  // while every part so far exists, look names up
  for (std::string_view part : parts) {
    const size_t folder = host.size();
    host += '/';
    host.append(part);
    struct stat info;
    if (!exists || lstat(host.c_str(), &info) == 0) continue;  // the exact name needs no listing
    // Cut back to the parent folder, which is what FindEntryNoCase has to list.
    host.resize(folder);
    std::string found;
    exists = FindEntryNoCase(host, std::string(part), &found);
    host += '/';
    host.append(exists ? std::string_view(found) : part);
  }
  *hostPath = std::move(host);
  return true;
}

// The time is in nanoseconds since 1970. Folders and missing files give false and leave both
// results untouched.
bool SimFileStamp(const wchar_t* devicePath, long long* written, unsigned long long* size) {
  std::string host;
  struct stat info;
  if (!SimMapPath(devicePath, &host) || stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *written = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  *size = static_cast<unsigned long long>(info.st_size);
  return true;
}

std::wstring SimFoldCase(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) c = FoldUnit(c);
  return out;
}

// Gives the same answer as comparing two SimFoldCase results, without building the strings; units
// that are already equal are not folded.
bool SimSameFolded(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  }
  return true;
}
