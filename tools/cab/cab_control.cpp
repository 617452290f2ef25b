/*
 * Turns a Control into the bytes of an install control file and back. WriteControl checks texts
 * and file ids, lets TableWriter collect the six tables, then lays out header, names and tables,
 * filling in offsets as it goes. ReadControl goes the other way: Reader checks the header, then
 * walks the tables in dependency order, so that an id is looked up in a map filled by an earlier
 * table. Both sides share one table numbering, which fixes the order of counts and offsets in the
 * header. The name and text helpers at the end keep no state.
 */
#include "tools/cab/cab_control.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace cab {
namespace {

// Within these bytes the versions take 24 to 47, the table counts 48 to 59, the table offsets 60
// to 83 and the two names' positions and lengths 84 to 91. The names themselves follow directly
// after the header.
constexpr size_t kHeaderSize = 100;
constexpr int kTables = 6;
const char* const kTableNames[kTables] = {"string", "directory", "file", "registry hive", "registry value",
                                          "link"};
// The order is part of the file format: a value indexes kTableNames, the per-table arrays and the
// header's slots. For kLinks, 5, the count sits at 48 + 2 * 5 = 58 and the offset at 60 + 4 * 5 =
// 80.
enum Table { kStrings, kDirectories, kFiles, kHives, kValues, kLinks };

// Keeps the low 16 bits, low byte first, and drops higher bits silently. A length too big for its
// field is still caught, because the text or list it measures pushes the file past the size limit
// at the end of WriteControl.
void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Overwrites bytes in place, so the string must already reach at + 2. WriteControl uses this for
// header fields whose values are known only after later parts are appended.
void Set16(std::string* out, size_t at, uint32_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Set32(std::string* out, size_t at, uint32_t v) {
  Set16(out, at, v & 0xFFFF);
  Set16(out, at + 2, v >> 16);
}

// An empty path gives one empty part, not zero parts, because the loop also runs when start equals
// the size. PartList("") is therefore an id and the closing 0, the four bytes that Reader::Parts
// asks for at least, and an empty path survives writing and reading.
std::vector<std::string> SplitParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The separator goes in only once the path has text, so the list with one empty part gives back
// the empty path.
std::string JoinParts(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "\\") + part;
  return path;
}

// The tables as the writer builds them, each text and path once.
class TableWriter {
 public:
  // Returns the id of a text, adding an entry on first use. Ids start at 1 because 0 ends a list
  // of parts. As the first string, "abc" is stored as id 1, length 4 (the NUL counts), then its
  // four bytes: 8 bytes in all.
  uint16_t String(const std::string& text) {
    auto found = stringIds_.find(text);
    if (found != stringIds_.end()) return found->second;
    // The cast wraps after 65535 strings. WriteControl refuses such a table by its count, which is
    // a size_t and does not wrap.
    const uint16_t id = static_cast<uint16_t>(stringIds_.size() + 1);
    stringIds_[text] = id;
    Put16(&tables_[kStrings], id);
    Put16(&tables_[kStrings], static_cast<uint32_t>(text.size() + 1));
    tables_[kStrings] += text;
    tables_[kStrings].push_back('\0');
    ++counts_[kStrings];
    return id;
  }
  // Adds missing parts to the string table as a side effect. In a fresh writer "%CE1%\Orvalink"
  // makes strings 1 and 2 and returns the words 1, 2, 0, which are 6 bytes.
  std::string PartList(const std::string& path) {
    std::string ids;
    for (const std::string& part : SplitParts(path)) Put16(&ids, String(part));
    Put16(&ids, 0);
    return ids;
  }
  // The length field counts the bytes of the id list with its closing 0, not the number of parts.
  uint16_t Directory(const std::string& path) {
    auto found = directoryIds_.find(path);
    if (found != directoryIds_.end()) return found->second;
    const std::string ids = PartList(path);
    const uint16_t id = static_cast<uint16_t>(directoryIds_.size() + 1);
    directoryIds_[path] = id;
    Put16(&tables_[kDirectories], id);
    Put16(&tables_[kDirectories], static_cast<uint32_t>(ids.size()));
    tables_[kDirectories] += ids;
    ++counts_[kDirectories];
    return id;
  }
  // Keyed by root and path together, since the same path under two roots is two hives. The length
  // stands at byte 6 of the 8-byte fixed part, where HiveTable expects it.
  uint16_t Hive(uint16_t root, const std::string& key) {
    const std::pair<uint16_t, std::string> which(root, key);
    auto found = hiveIds_.find(which);
    if (found != hiveIds_.end()) return found->second;
    const std::string ids = PartList(key);
    const uint16_t id = static_cast<uint16_t>(hiveIds_.size() + 1);
    hiveIds_[which] = id;
    std::string& table = tables_[kHives];
    Put16(&table, id);
    Put16(&table, root);
    Put16(&table, 0);
    Put16(&table, static_cast<uint32_t>(ids.size()));
    table += ids;
    ++counts_[kHives];
    return id;
  }
  // The file keeps the caller's id instead of getting a running number, because links and the
  // cabinet's member names refer to it. The fixed part is 2 + 2 + 2 + 4 + 2 = 12 bytes, with the
  // length of the name at byte 10.
  void AddFile(const File& file) {
    const uint16_t directory = Directory(file.directory);
    std::string& table = tables_[kFiles];
    Put16(&table, file.id);
    Put16(&table, directory);
    Put16(&table, file.id);
    Put32(&table, file.flags);
    Put16(&table, static_cast<uint32_t>(file.name.size() + 1));
    table += file.name;
    table.push_back('\0');
    ++counts_[kFiles];
  }
  void AddValue(const Value& value) {
    const uint16_t hive = Hive(value.root, value.key);
    std::string& table = tables_[kValues];
    // The increment comes before use, so the first value gets id 1, and the same step keeps the
    // table's count.
    Put16(&table, static_cast<uint32_t>(++counts_[kValues]));
    Put16(&table, hive);
    Put16(&table, value.macros ? 1 : 0);
    Put32(&table, value.flags);
    // One length covers the name, its NUL and the data. The reader finds the border by the first
    // NUL, which is why a name must not hold one while the data may.
    Put16(&table, static_cast<uint32_t>(value.name.size() + 1 + value.data.size()));
    table += value.name;
    table.push_back('\0');
    table += value.data;
  }
  // Shortcut paths share the string table with directories and registry keys, so all links must be
  // added before WriteControl copies out that table.
  void AddLink(const Link& link) {
    const std::string ids = PartList(link.path);
    std::string& table = tables_[kLinks];
    Put16(&table, static_cast<uint32_t>(++counts_[kLinks]));
    Put16(&table, 0);
    Put16(&table, link.baseDirectory);
    Put16(&table, link.target);
    Put16(&table, link.targetType);
    Put16(&table, static_cast<uint32_t>(ids.size()));
    table += ids;
  }
  const std::string& Bytes(int table) const { return tables_[table]; }
  size_t Count(int table) const { return counts_[table]; }

 private:
  std::map<std::string, uint16_t> stringIds_;
  std::map<std::string, uint16_t> directoryIds_;
  std::map<std::pair<uint16_t, std::string>, uint16_t> hiveIds_;
  std::string tables_[kTables];
  // Kept wider than the 16-bit ids so that WriteControl can notice a table that has outgrown them.
  size_t counts_[kTables] = {};
};

// An empty path passes, but a path with a backslash at either end or two in a row does not,
// because it would split into an empty part. The path flag is false for names, which are stored
// whole.
bool Writable(const std::string& text, bool path, std::string* error) {
  if (text.find('\0') != std::string::npos) {
    *error = "the text \"" + text.substr(0, text.find('\0')) + "...\" holds a NUL";
    return false;
  }
  if (path && !text.empty() && (text.front() == '\\' || text.back() == '\\' || text.find("\\\\") != std::string::npos)) {
    *error = "the path \"" + text + "\" has an empty part";
    return false;
  }
  return true;
}

// Each check runs only while ok holds, so the error keeps the first message. Value data is not
// tested for NULs, since a stored string carries its own.
bool CheckWritable(const Control& control, std::string* error) {
  bool ok = Writable(control.appName, false, error) && Writable(control.provider, false, error);
  std::set<uint16_t> ids;
  for (const File& file : control.files) {
    ok = ok && Writable(file.directory, true, error) && Writable(file.name, false, error);
    // The insert doubles as the test for a repeated id and runs only after the range check. 999 is
    // out of range because the reader reserves it for the setup DLL.
    if (ok && (file.id == 0 || file.id > 998 || !ids.insert(file.id).second)) {
      *error = "file \"" + file.name + "\" has the id " + std::to_string(file.id) + " (taken, or not 1 to 998)";
      ok = false;
    }
  }
  for (const Value& value : control.values) {
    ok = ok && Writable(value.key, true, error) && Writable(value.name, false, error);
  }
  for (const Link& link : control.links) ok = ok && Writable(link.path, true, error);
  return ok;
}

}  // namespace

bool WriteControl(const Control& control, std::string* bytes, std::string* error) {
  if (!CheckWritable(control, error)) return false;
  TableWriter tables;
  for (const File& file : control.files) tables.AddFile(file);
  for (const Value& value : control.values) tables.AddValue(value);
  for (const Link& link : control.links) tables.AddLink(link);
  // Starting from zeros leaves the fields at 4, 12 and 96 at the 0 that Reader::Header insists on.
  std::string out(kHeaderSize, '\0');
  out.replace(0, 4, "MSCE");
  Set32(&out, 16, 1);
  Set32(&out, 20, control.processor);
  const uint32_t versions[6] = {control.minMajor, control.minMinor, control.maxMajor,
                                control.maxMinor, control.minBuild, control.maxBuild};
  for (int i = 0; i < 6; ++i) Set32(&out, 24 + 4 * i, versions[i]);
  // The position is taken before the text is appended, so the order of these lines matters. With
  // the application name "Orva", field 84 holds 100 and 86 holds 5, and the provider name then
  // starts at 105.
  const auto addName = [&](size_t field, const std::string& text) {
    Set16(&out, field, static_cast<uint32_t>(out.size()));
    Set16(&out, field + 2, static_cast<uint32_t>(text.size() + 1));
    out += text;
    out.push_back('\0');
  };
  addName(84, control.appName);
  addName(88, control.provider);
  for (int t = 0; t < kTables; ++t) {
    if (tables.Count(t) > 0xFFFF) {
      *error = std::string("more than 65535 entries in the ") + kTableNames[t] + " table";
      return false;
    }
    Set16(&out, 48 + 2 * t, static_cast<uint32_t>(tables.Count(t)));
    // Must be set before the table's bytes are appended. An empty table gets the offset at which
    // the next one starts, which does no harm because its count is 0.
    Set32(&out, 60 + 4 * t, static_cast<uint32_t>(out.size()));
    out += tables.Bytes(t);
  }
  // This also vouches for the 16-bit name offsets and entry lengths written above: had one been
  // cut off, the file would be over the limit.
  if (out.size() > 0xFFFF) {
    // Name offsets are 16-bit: a control file stays below 64 KiB.
    *error = "the control file would be " + std::to_string(out.size()) + " bytes, over 65535";
    return false;
  }
  // The length can be filled in only now that everything is appended. The caller's bytes are
  // touched only on success.
  Set32(&out, 8, static_cast<uint32_t>(out.size()));
  *bytes = std::move(out);
  return true;
}

// ---- reading ----------------------------------------------------------------

namespace {

// Walks the file by offsets and stops at the first failure, leaving its message in error. Header
// must succeed before Tables, because it proves that the fixed header bytes can be read.
class Reader {
 public:
  Reader(const std::string& bytes, std::string* error) : bytes_(bytes), error_(error) {}

  // Does no bounds check: callers first make sure that at + 2 lies inside the file. The casts to
  // unsigned char keep bytes from 0x80 up from turning negative and spilling into the high bits.
  uint32_t U16(size_t at) const {
    return static_cast<unsigned char>(bytes_[at]) | static_cast<unsigned char>(bytes_[at + 1]) << 8;
  }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

  // Returns false so that a check can report and leave in one return statement.
  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  // A text of `length` bytes at `at` that ends in its only NUL.
  bool Text(size_t at, size_t length, const std::string& what, std::string* text) {
    // Compares with what is left after at instead of adding at and length, so the sum cannot
    // overflow. The zero test also keeps at + length - 1 below from pointing before the text.
    if (length == 0 || at > bytes_.size() || length > bytes_.size() - at)
      return Fail(what + " lies outside the file");
    if (bytes_[at + length - 1] != '\0') return Fail(what + " does not end with a NUL");
    text->assign(bytes_, at, length - 1);
    if (text->find('\0') != std::string::npos) return Fail(what + " holds a NUL before its end");
    return true;
  }

  bool Header(Control* control) {
    // The size test has to come first, as the fields read below rely on it.
    if (bytes_.size() < kHeaderSize || bytes_.compare(0, 4, "MSCE") != 0)
      return Fail("not a Windows CE install control file (no \"MSCE\" header)");
    if (U32(8) != bytes_.size())
      return Fail("the header gives a length of " + std::to_string(U32(8)) + " bytes, the file has " +
                  std::to_string(bytes_.size()) + " (cut short, or padded)");
    if (U32(4) != 0 || U32(12) != 0 || U32(16) != 1 || U32(96) != 0)
      return Fail("the header's fixed fields (0 at 4, 12 and 96, 1 at 16) are not what a package carries");
    control->processor = U32(20);
    uint32_t* versions[6] = {&control->minMajor, &control->minMinor, &control->maxMajor,
                             &control->maxMinor, &control->minBuild, &control->maxBuild};
    for (int i = 0; i < 6; ++i) *versions[i] = U32(24 + 4 * i);
    // The names are checked only against the file's bounds; NoOverlap compares just the tables
    // with one another.
    return Text(U16(84), U16(86), "the application name", &control->appName) &&
           Text(U16(88), U16(90), "the provider name", &control->provider);
  }

  // The next entry's fixed part and, when lengthAt is given, the variable
  // part whose length is the u16 there; the entry must lie inside the file.
  bool Entry(int table, size_t index, size_t fixed, long lengthAt, size_t* at, size_t* end) {
    const std::string what = std::string("the ") + kTableNames[table] + " table's entry " + std::to_string(index + 1);
    // The fixed part must fit before the length inside it is read. A string entry with the length
    // 4, for example, has size 4 + 4 = 8, which is then tested against the remaining bytes.
    if (*at > bytes_.size() || fixed > bytes_.size() - *at)
      return Fail(what + " of " + std::to_string(count_[table]) + " runs past the end of the file (cut short, or a wrong count)");
    size_t size = fixed;
    if (lengthAt >= 0) {
      size += U16(*at + static_cast<size_t>(lengthAt));
      if (size > bytes_.size() - *at)
        return Fail(what + " of " + std::to_string(count_[table]) + " runs past the end of the file (cut short, or a wrong count)");
    }
    *end = *at + size;
    return true;
  }

  // Each entry of a table in turn, given to `each` as [at, end): its fixed
  // part and the variable part whose length is the u16 at lengthAt, all
  // inside the file, starting with an id that is neither 0 nor repeated.
  template <typename Each>
  bool EachEntry(int table, size_t fixed, long lengthAt, Each each) {
    // A table with count 0 never uses its offset, which is why Tables leaves that offset
    // unchecked.
    size_t at = start_[table];
    std::set<uint32_t> ids;
    for (size_t i = 0; i < count_[table]; ++i) {
      size_t end;
      // The order matters: Entry proves the bytes are there, Id reads the first two, and the
      // callback may then rely on [at, end). Entries lie back to back, so one entry's end is the
      // next one's start.
      if (!Entry(table, i, fixed, lengthAt, &at, &end) || !Id(table, at, &ids) || !each(at, end)) return false;
      at = end;
    }
    // Set only after the whole table has been walked; NoOverlap needs it.
    end_[table] = at;
    return true;
  }

  // Ids need not be in order or without gaps. Since 0 is refused here, a 0 in the middle of a path
  // list finds no string and fails in Parts.
  bool Id(int table, size_t at, std::set<uint32_t>* ids) {
    const uint32_t id = U16(at);
    if (id == 0 || !ids->insert(id).second)
      return Fail(std::string("the ") + kTableNames[table] + " table holds the id " + std::to_string(id) +
                  " twice, or 0 (a wrong count or a damaged table)");
    return true;
  }

  // A list of string ids ending in 0 that fills [at, end) exactly.
  bool Parts(size_t at, size_t end, const std::string& what, std::string* path) {
    // Four bytes is the shortest list, one id and the closing 0. For [100, 106) the loop below
    // reads the ids at 100 and 102, and the word at 104 must be 0.
    if ((end - at) % 2 != 0 || end - at < 4) return Fail(what + " is not a list of string ids ending in 0");
    std::vector<std::string> parts;
    for (size_t p = at; p + 2 < end; p += 2) {
      auto found = strings_.find(U16(p));
      if (found == strings_.end())
        return Fail(what + " names string " + std::to_string(U16(p)) + ", which the string table does not hold");
      parts.push_back(found->second);
    }
    if (U16(end - 2) != 0) return Fail(what + " does not end with 0");
    *path = JoinParts(parts);
    return true;
  }

  // Reads all counts and offsets first, then the tables in order of need: strings before the paths
  // made of them, directories before files, hives before values. NoOverlap comes last because it
  // needs the ends found on the way.
  bool Tables(Control* control) {
    for (int t = 0; t < kTables; ++t) {
      count_[t] = U16(48 + 2 * t);
      start_[t] = U32(60 + 4 * t);
      if (count_[t] > 0 && (start_[t] < kHeaderSize || start_[t] > bytes_.size()))
        return Fail(std::string("the ") + kTableNames[t] + " table's offset " + std::to_string(start_[t]) +
                    " lies outside the file");
    }
    return StringsTable() && DirectoryTable() && FileTable(control) && HiveTable() && ValueTable(control) &&
           LinkTable(control) && NoOverlap();
  }

  bool StringsTable() {
    return EachEntry(kStrings, 4, 2, [&](size_t at, size_t end) {
      std::string text;
      // end - at - 4 is the stored length again, as the fixed part is 4 bytes. The same
      // subtraction with 12 gives the name's length in FileTable.
      if (!Text(at + 4, end - at - 4, "string " + std::to_string(U16(at)), &text)) return false;
      strings_[U16(at)] = text;
      return true;
    });
  }

  bool DirectoryTable() {
    return EachEntry(kDirectories, 4, 2, [&](size_t at, size_t end) {
      return Parts(at + 4, end, "directory " + std::to_string(U16(at)), &directories_[U16(at)]);
    });
  }

  // Resolves the directory id at once, so the File handed out carries a path and no table
  // reference. The second copy of the id, at byte 4, is not read.
  bool FileTable(Control* control) {
    return EachEntry(kFiles, 12, 10, [&](size_t at, size_t end) {
      File file;
      file.id = static_cast<uint16_t>(U16(at));
      const std::string what = "file " + std::to_string(file.id);
      if (file.id > 998) return Fail(what + ": a file id is 1 to 998 (999 is the setup DLL)");
      auto directory = directories_.find(U16(at + 2));
      if (directory == directories_.end())
        return Fail(what + " names directory " + std::to_string(U16(at + 2)) + ", which the directory table does not hold");
      file.directory = directory->second;
      file.flags = U32(at + 6);
      if (!Text(at + 12, end - at - 12, what + "'s name", &file.name)) return false;
      control->files.push_back(file);
      return true;
    });
  }

  bool HiveTable() {
    return EachEntry(kHives, 8, 6, [&](size_t at, size_t end) {
      const std::string what = "registry hive " + std::to_string(U16(at));
      const uint32_t root = U16(at + 2);
      // The four roots are numbered without gaps, so a range test is enough.
      if (root < kClassesRoot || root > kUsers) return Fail(what + " has the unknown root " + std::to_string(root));
      std::string key;
      if (!Parts(at + 8, end, what, &key)) return false;
      hives_[U16(at)] = {static_cast<uint16_t>(root), key};
      return true;
    });
  }

  // Checks that the data has the shape its type promises, so a DWORD is exactly 4 bytes and "ab"
  // is stored as 3. The default branch is the binary type, where data of any length is fine, none
  // included.
  bool ValueData(const Value& value, const std::string& what) {
    const std::string& d = value.data;
    switch (value.flags & kValueTypeBits) {
      case kValueDword:
        if (d.size() != 4) return Fail(what + " is a DWORD with " + std::to_string(d.size()) + " bytes of data, not 4");
        return true;
      case kValueString:
        if (d.empty() || d.back() != '\0' || d.find('\0') != d.size() - 1)
          return Fail(what + " is a string whose data is not one text ending in its only NUL");
        return true;
      case kValueMultiString:
        if (d.size() < 2 || d.compare(d.size() - 2, 2, std::string(2, '\0')) != 0)
          return Fail(what + " is a multi-string whose data does not end with two NULs");
        return true;
      default:
        return true;
    }
  }

  bool ValueTable(Control* control) {
    return EachEntry(kValues, 12, 10, [&](size_t at, size_t end) {
      const std::string what = "registry value " + std::to_string(U16(at));
      auto hive = hives_.find(U16(at + 2));
      if (hive == hives_.end())
        return Fail(what + " names hive " + std::to_string(U16(at + 2)) + ", which the hive table does not hold");
      Value value;
      value.root = hive->second.first;
      value.key = hive->second.second;
      if (U16(at + 4) > 1) return Fail(what + " has the unknown macro setting " + std::to_string(U16(at + 4)));
      value.macros = U16(at + 4) == 1;
      value.flags = U32(at + 6);
      // Only the two type bits and the keep-existing bit may be set. An unknown bit refuses the
      // file instead of being ignored.
      if ((value.flags & ~(kValueTypeBits | kValueKeepExisting)) != 0)
        return Fail(what + " has flags this installer does not know (" + std::to_string(value.flags) + ")");
      const size_t nameAt = at + 12;
      // The search may run on past this entry, hence the comparison with end. With the entry at
      // 200 and the name "Run", the name starts at 212, the NUL is at 215 and the data runs from
      // 216 to end.
      const size_t nul = bytes_.find('\0', nameAt);
      if (nul == std::string::npos || nul >= end) return Fail(what + "'s name does not end with a NUL inside its entry");
      value.name.assign(bytes_, nameAt, nul - nameAt);
      value.data.assign(bytes_, nul + 1, end - nul - 1);
      if (!ValueData(value, what + " (\"" + value.name + "\")")) return false;
      control->values.push_back(value);
      return true;
    });
  }

  // Base directory, target and type are kept as the numbers stored; only the path is resolved
  // through the string table.
  bool LinkTable(Control* control) {
    return EachEntry(kLinks, 12, 10, [&](size_t at, size_t end) {
      Link link;
      link.baseDirectory = static_cast<uint16_t>(U16(at + 4));
      link.target = static_cast<uint16_t>(U16(at + 6));
      link.targetType = static_cast<uint16_t>(U16(at + 8));
      if (!Parts(at + 12, end, "link " + std::to_string(U16(at)), &link.path)) return false;
      control->links.push_back(link);
      return true;
    });
  }

  // A count larger than the table makes it run into the next one.
  bool NoOverlap() {
    for (int a = 0; a < kTables; ++a) {
      for (int b = 0; b < kTables; ++b) {
        if (a == b || count_[a] == 0 || count_[b] == 0) continue;
        // The ranges are half open, so a table may begin exactly where another ends. Strings at
        // [120, 160) and directories from 160 pass; directories from 158 do not.
        if (start_[a] < end_[b] && start_[b] < end_[a])
          return Fail(std::string("the ") + kTableNames[a] + " and " + kTableNames[b] +
                      " tables overlap (a wrong count or offset)");
      }
    }
    return true;
  }

 private:
  // A reference, so the caller's string must outlive the reader.
  const std::string& bytes_;
  std::string* error_;
  // count_ and start_ come from the header, end_ from the walk over the entries.
  size_t count_[kTables] = {}, start_[kTables] = {}, end_[kTables] = {};
  std::map<uint32_t, std::string> strings_, directories_;
  std::map<uint32_t, std::pair<uint16_t, std::string>> hives_;
};

}  // namespace

bool ReadControl(const std::string& bytes, Control* control, std::string* error) {
  *control = Control();
  Reader reader(bytes, error);
  return reader.Header(control) && reader.Tables(control);
}

// Characters outside the plain set are dropped, not replaced: "My Long File.exe" with id 7 becomes
// "MyLongFi.007". Only the last dot ends the stem, and a name like ".txt" has an empty stem and
// becomes "file". Different names can share a base, so the id is what tells them apart.
std::string CabinetName(const std::string& fileName, uint16_t id) {
  std::string base;
  for (char c : fileName.substr(0, fileName.rfind('.'))) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (plain && base.size() < 8) base.push_back(c);
  }
  if (base.empty()) base = "file";
  char number[8];
  // The remainder keeps the number at three digits, so dot, digits and NUL fit the buffer.
  std::snprintf(number, sizeof number, ".%03u", static_cast<unsigned>(id % 1000));
  return base + number;
}

// On failure out holds the characters before the one that did not fit.
bool NarrowText(const std::wstring& text, std::string* out) {
  out->clear();
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) > 0xFF) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

std::wstring WideText(const std::string& text) {
  std::wstring out;
  // Going through unsigned char makes the byte 0xE9 the character U+00E9 where char is signed,
  // instead of a sign-extended value.
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace cab
