/*
 * Turns the bytes of a registry file into a RegDocument, edits its keys and values, and writes it
 * back as text. ParseRegBytes decodes the bytes and hands the text to Parser, which walks the
 * lines once and fills the document through the same find, ensure and delete functions that are
 * offered to callers. Keys and values stay in file order, names compare without letter case, and
 * the spelling stored first is kept. SerializeReg writes comments and the original layout of hex
 * data back, while SerializeRegForImport leaves both out. Pointers to keys and values hold only
 * until the vector that owns them changes.
 */
#include "platform/sim/reg_file.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

namespace {

const wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";
const wchar_t kHeader4[] = L"REGEDIT4";

struct RootName {
  const wchar_t* longName;
  const wchar_t* shortName;
};
const RootName kRoots[] = {{L"HKEY_LOCAL_MACHINE", L"HKLM"},
                           {L"HKEY_CURRENT_USER", L"HKCU"},
                           {L"HKEY_CLASSES_ROOT", L"HKCR"},
                           {L"HKEY_USERS", L"HKU"},
                           {L"HKEY_CURRENT_CONFIG", L"HKCC"}};

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegMultiSz = 7;

// The registry's longest value name; the editor skips a longer one.
constexpr size_t kMaxValueNameLength = 16383;

// A view into the decoded text, so that text must stay alive and unchanged while a Parser works;
// whatever the document keeps is copied into strings of its own.
typedef std::wstring_view Line;  // a line of the decoded file, without its end

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipBlanks(Line text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// Nothing but blanks from pos, or blanks and a ; comment.
bool OnlyCommentFrom(Line text, size_t pos) {
  pos = SkipBlanks(text, pos);
  return pos >= text.size() || text[pos] == L';';
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool StartsWith(Line text, size_t pos, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i, ++pos) {
    if (pos >= text.size() || text[pos] != prefix[i]) return false;
  }
  return true;
}

// Both paths must be folded already. The check for a backslash right after the ancestor keeps A\Bc
// from counting as a key under A\B.
bool IsUnder(const std::wstring& foldedPath, const std::wstring& foldedAncestor) {
  return foldedPath == foldedAncestor ||
         (foldedPath.size() > foldedAncestor.size() &&
          foldedPath.compare(0, foldedAncestor.size(), foldedAncestor) == 0 &&
          foldedPath[foldedAncestor.size()] == L'\\');
}

std::wstring ParentPath(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Splits a decoded file into lines at CR LF, LF or CR.
std::vector<Line> SplitLines(const std::wstring& text) {
  std::vector<Line> lines;
  const wchar_t* data = text.data();
  const size_t size = text.size();
  size_t start = 0;
  // A line end at the very end of the text adds no empty line: "a\r\n" gives one line, "a\r\n\r\n"
  // gives two.
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != L'\r' && data[end] != L'\n') ++end;
    lines.emplace_back(data + start, end - start);
    start = end + 1;
    // The LF of a CR LF pair belongs to the same line end; without this step each such pair would
    // add an empty line and put the reported line numbers out.
    if (end < size && data[end] == L'\r' && start < size && data[start] == L'\n') ++start;
  }
  return lines;
}

// A "..." text at line[*pos] with \\ and \" escapes; *pos ends after it.
bool ParseQuoted(Line line, size_t* pos, std::wstring* out, std::string* what) {
  size_t p = *pos + 1, end = p;
  bool escaped = false;
  while (end < line.size() && line[end] != L'"') {
    // A backslash is passed over together with the character it escapes, so that an escaped quote
    // does not end the text.
    if (line[end] == L'\\') {
      if (end + 1 >= line.size() || (line[end + 1] != L'\\' && line[end + 1] != L'"')) {
        *what = end + 1 >= line.size() ? "a quoted text is not closed"
                                       : "a backslash in a quoted text must be written \\\\ (or \\\" for a quote)";
        return false;
      }
      escaped = true;
      ++end;
    }
    ++end;
  }
  if (end >= line.size()) {
    *what = "a quoted text is not closed";
    return false;
  }
  out->assign(line.data() + p, end - p);
  // Removes the escapes in place: kept trails i by one for each backslash dropped. The four
  // characters a\"b become a"b with kept ending at 3. The scan above has made sure that every
  // escaping backslash has a character after it, so the extra ++i stays inside the text.
  if (escaped) {
    size_t kept = 0;
    for (size_t i = 0; i < out->size(); ++i, ++kept) {
      if ((*out)[i] == L'\\') ++i;
      (*out)[kept] = (*out)[i];
    }
    out->resize(kept);
  }
  *pos = end + 1;
  return true;
}

// Comma-separated bytes of one or two hex digits; blanks may stand before a
// byte and after the last one, and the last comma may end the data.
bool ParseHexBytes(Line data, std::vector<unsigned char>* bytes, std::string* what) {
  // Empty data is valid and gives no bytes. An empty place between commas is not: "01,,02" stops
  // at the second comma with no digits read.
  bytes->clear();
  size_t p = SkipBlanks(data, 0);
  while (p < data.size()) {
    int value = 0;
    size_t digits = 0;
    // Digits beyond the second are counted but not added to value, so a long run cannot overflow
    // it before it is refused.
    for (; p < data.size() && HexDigit(data[p]) >= 0; ++p, ++digits) {
      if (digits < 2) value = value * 16 + HexDigit(data[p]);  // a longer byte is refused below
    }
    if (digits == 0 || digits > 2) {
      *what = "hex data may hold only bytes of one or two hex digits separated by commas";
      return false;
    }
    bytes->push_back((unsigned char)value);
    if (p < data.size() && data[p] == L',') {
      // When the comma was the last character, p is now at the end and the loop stops with
      // success.
      p = SkipBlanks(data, p + 1);
      continue;
    }
    if (SkipBlanks(data, p) < data.size()) {
      *what = "hex data may hold only bytes of one or two hex digits separated by commas";
      return false;
    }
    break;
  }
  return true;
}

// hex(1), hex(2) and hex(7) data of an ANSI REGEDIT4 file is ANSI text:
// widened to UTF-16LE (in a UTF-16 file the editor keeps the bytes).
std::vector<unsigned char> WidenAnsi(const std::vector<unsigned char>& narrow) {
  std::wstring wide = DecodeWindows1252(narrow.data(), narrow.size());
  std::vector<unsigned char> bytes;
  for (wchar_t c : wide) {
    bytes.push_back((unsigned char)(unsigned(c) & 0xFF));
    bytes.push_back((unsigned char)((unsigned(c) >> 8) & 0xFF));
  }
  return bytes;
}

// Takes long root names only, since key lines of a file must use them; SplitRegPath accepts the
// short ones as well. The root comes back in the spelling of kRoots, whatever letter case the file
// used.
bool LongRoot(const std::wstring& first, std::wstring* root) {
  for (const RootName& name : kRoots) {
    if (SimSameFolded(first, name.longName)) {
      *root = name.longName;
      return true;
    }
  }
  return false;
}

// The rest of a key path after its root: one trailing backslash is dropped,
// empty parts are refused.
bool CheckRest(std::wstring* tail) {
  // "A\B\" becomes "A\B", and a lone backslash becomes empty and so means the root itself. A
  // second trailing backslash is still there after this step and is refused below.
  if (!tail->empty() && tail->back() == L'\\') tail->pop_back();
  if (tail->empty()) return true;
  if ((*tail)[0] == L'\\' || tail->back() == L'\\') return false;
  return tail->find(L"\\\\") == std::wstring::npos;
}

// Reads the lines in order, with index_ at the line in work. current_ and deleted_ together tell
// where it stands: before the first key (kNone, false), in a key's section (a position, false) or
// in a deleted key's section (kNone, true). Each reading method returns false through Fail, which
// ends the run at the first error.
class Parser {
 public:
  Parser(const std::wstring& text, RegDocument* doc, RegParseError* error)
      : doc_(doc), error_(error), lines_(SplitLines(text)) {}

  bool Run() {
    // Blanks before the header are passed over, as the registry editor does.
    const Line header = lines_.empty() ? Line() : lines_[0].substr(SkipBlanks(lines_[0], 0));
    if (lines_.empty() || (header != Line(kHeader) && header != Line(kHeader4))) {
      index_ = 0;
      return Fail("the first line must be \"Windows Registry Editor Version 5.00\" (or \"REGEDIT4\")");
    }
    regedit4_ = header == Line(kHeader4);
    // HexData also moves index_ forward over the lines it takes in, so the next round starts
    // behind the whole value.
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      Line line = lines_[index_];
      size_t start = SkipBlanks(line, 0);
      if (start >= line.size()) continue;
      bool ok;
      if (line[start] == L';') {
        ok = Comment(line);
      } else if (line[start] == L'[') {
        ok = KeyLine(line, start);
      } else if (line[start] == L'"' || line[start] == L'@') {
        ok = ValueLine(line, start);
      } else {
        ok = Fail("the line is not a [key], a \"value\"=, @= or a ; comment");
      }
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    // index_ counts from 0, reported lines from 1. For hex data that runs over several lines this
    // is the last line reached, not the one where the value began.
    error_->line = index_ + 1;
    error_->what = what;
    return false;
  }

  bool Comment(Line line) {
    // Comments inside a section are stored among its values, which keeps their place when the
    // document is written again. Those in a deleted section are dropped, as there is no key to
    // hold them.
    if (current_ != kNone) {
      RegValue comment;
      comment.form = RegValue::kComment;
      comment.text = std::wstring(line);
      doc_->keys[current_].values.push_back(comment);
    } else if (!deleted_) {
      doc_->leadingComments.emplace_back(line);
    }
    return true;
  }

  bool KeyLine(Line line, size_t start) {
    // The last ] of the line closes the key, so a key name may hold a ] itself.
    size_t close = line.rfind(L']');
    if (close == std::wstring::npos || close < start) return Fail("a key line must end with ]");
    Line inner = line.substr(start + 1, close - start - 1);
    bool deletion = !inner.empty() && inner[0] == L'-';
    if (deletion) inner.remove_prefix(1);
    size_t slash = inner.find(L'\\');
    std::wstring root, rest = slash == Line::npos ? std::wstring() : std::wstring(inner.substr(slash + 1));
    if (!LongRoot(std::wstring(inner.substr(0, slash)), &root) || !CheckRest(&rest))
      return Fail("the key must start with HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, "
                  "HKEY_USERS or HKEY_CURRENT_CONFIG and have no empty name part");
    std::wstring path = rest.empty() ? root : root + L"\\" + rest;
    // The indexes are filed by key position, and deleting a key moves the keys behind it, so an
    // index kept over that step could be used for another key.
    valueIndex_.clear();
    if (deletion) {
      DeleteRegKey(*doc_, path);
      current_ = kNone;
      deleted_ = true;
      return true;
    }
    deleted_ = false;
    // A key named again later in the file goes on in its first section and keeps that section's
    // line number.
    RegKey* existing = FindRegKey(*doc_, path);
    if (existing == nullptr) {
      existing = &EnsureRegKey(*doc_, path);
      existing->line = index_ + 1;
    }
    // Stored as a position, not a pointer, because adding a key may move the whole vector.
    current_ = size_t(existing - doc_->keys.data());
    return true;
  }

  bool ValueLine(Line line, size_t start) {
    // Values of a deleted section are still parsed, so a malformed one fails the file there too;
    // they are just not stored.
    if (current_ == kNone && !deleted_) return Fail("a value comes before the first [key]");
    RegValue value;
    size_t pos = start;
    std::string what;
    if (line[pos] == L'@') {
      ++pos;
    } else if (!ParseQuoted(line, &pos, &value.name, &what)) {
      return Fail(what);
    }
    if (value.name.size() > kMaxValueNameLength) return Fail("a value name is longer than 16,383 characters");
    // A value written ""= is the default value as well, the same as @=.
    value.isDefault = value.name.empty();
    pos = SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != L'=') return Fail("the value name must be followed by =");
    pos = SkipBlanks(line, pos + 1);
    // The minus must stand alone, apart from blanks and a comment, to remove the value. Anything
    // else after it goes on to ValueData and is refused there.
    if (pos < line.size() && line[pos] == L'-' && OnlyCommentFrom(line, pos + 1)) {
      if (!deleted_) RemoveValue(value);
      return true;
    }
    // Taken before the data is read, because hex data may move index_ to a later line.
    value.line = index_ + 1;
    if (!ValueData(line, pos, &value)) return false;
    if (!deleted_) SetParsedValue(std::move(value));
    return true;
  }

  bool ValueData(Line line, size_t pos, RegValue* value) {
    std::string what;
    if (pos < line.size() && line[pos] == L'"') {
      if (!ParseQuoted(line, &pos, &value->text, &what)) return Fail(what);
      if (!OnlyCommentFrom(line, pos)) return Fail("text follows the closing quote of the value");
      value->form = RegValue::kString;
      value->type = 1;
      return true;
    }
    if (StartsWith(line, pos, L"dword:")) return Dword(line, pos + 6, value);
    return HexData(line, pos, value);
  }

  bool Dword(Line line, size_t pos, RegValue* value) {
    // The number may wrap while a long run of digits is read. That does no harm, since more than 8
    // digits are refused whatever the result.
    pos = SkipBlanks(line, pos);
    uint32_t number = 0;
    size_t digits = 0;
    for (; pos < line.size() && HexDigit(line[pos]) >= 0; ++pos, ++digits)
      number = number * 16 + uint32_t(HexDigit(line[pos]));
    if (digits == 0 || digits > 8 || !OnlyCommentFrom(line, pos)) return Fail("a dword needs 1 to 8 hex digits");
    value->form = RegValue::kDword;
    value->type = 4;
    value->number = number;
    return true;
  }

  // hex:aa,bb or hex(N):aa,bb, continued on following lines after a "\".
  bool HexData(Line line, size_t pos, RegValue* value) {
    // Plain hex: is type 3, binary data. The number in hex(N) is itself hexadecimal, so hex(a) is
    // type 10.
    uint32_t type = 3;
    size_t p = pos;
    if (StartsWith(line, p, L"hex(")) {
      p += 4;
      uint32_t n = 0;
      size_t digits = 0;
      // Stops at the ninth digit, which is enough to tell that the number is too long.
      for (; p < line.size() && HexDigit(line[p]) >= 0 && digits < 9; ++p, ++digits)
        n = n * 16 + uint32_t(HexDigit(line[p]));
      if (digits == 0 || digits > 8 || !StartsWith(line, p, L"):"))
        return Fail("the value data is not a \"text\", dword:, hex: or hex(N):");
      type = n;
      p += 2;
    } else if (StartsWith(line, p, L"hex:")) {
      p += 4;
    } else {
      return Fail("the value data is not a \"text\", dword:, hex: or hex(N):");
    }
    // The text from "hex" to the line end, comment included, is kept so that ValueText can put it
    // back behind the name as it was written. NextDataLine adds the lines that follow.
    value->rawLines.assign(1, std::wstring(line.substr(pos)));
    std::wstring data;
    std::wstring segment(line.substr(p));
    // "hex:01,02,\" followed by "03" gives the segments "01,02," and "03", which join to
    // "01,02,03". The last segment is added after the loop.
    while (Continues(&segment)) {
      if (!EndsAtAByteBoundary(segment)) return Fail("hex data may continue on the next line only after a comma");
      data += segment;
      if (!NextDataLine(value)) {
        // Data cut by the end of the file: its text is not kept, so that a
        // value written after it is not read as more data.
        value->rawLines.clear();
        // This segment is in data already; left as it is, it would be added a second time below.
        segment.clear();
        break;
      }
      segment = std::wstring(lines_[index_]);
    }
    data += segment;
    std::string what;
    if (!ParseHexBytes(data, &value->bytes, &what)) return Fail(what);
    if (regedit4_ && doc_->encoding != RegDocument::kUtf16Le &&
        (type == kRegSz || type == kRegExpandSz || type == kRegMultiSz)) {
      value->bytes = WidenAnsi(value->bytes);
      // The document is written with the version 5 header, under which the narrow bytes of the
      // original text would mean something else, so the lines are made anew from the widened
      // bytes.
      value->rawLines.clear();
    }
    value->form = RegValue::kHex;
    value->type = type;
    return true;
  }

  // Cuts a ; comment and trailing blanks off one line of hex data; true when
  // it then ends in "\" (removed), so the data goes on.
  static bool Continues(std::wstring* segment) {
    // Hex data holds no semicolon of its own, so the first one starts a comment. It has to go
    // before the end is looked at, or a backslash followed by a comment would not be seen as a
    // continuation.
    size_t comment = segment->find(L';');
    if (comment != std::wstring::npos) segment->erase(comment);
    while (!segment->empty() && IsBlank(segment->back())) segment->pop_back();
    if (segment->empty() || segment->back() != L'\\') return false;
    segment->pop_back();
    return true;
  }

  // The data before a continuation's "\\" ends with a comma (or holds no
  // byte yet): the editor reads a byte cut by the line end, or one right
  // before the "\\", as a value line that does not parse.
  static bool EndsAtAByteBoundary(const std::wstring& segment) {
    size_t end = segment.size();
    while (end > 0 && IsBlank(segment[end - 1])) --end;
    // The first test lets a segment of blanks through, as in "hex:\" with all bytes on the
    // following lines.
    return SkipBlanks(segment, 0) >= end || segment[end - 1] == L',';
  }

  // Moves to the next line holding data, past blank and comment lines (kept
  // with the value's text); false at the end of the file.
  bool NextDataLine(RegValue* value) {
    while (index_ + 1 < lines_.size()) {
      ++index_;
      value->rawLines.emplace_back(lines_[index_]);
      size_t start = SkipBlanks(lines_[index_], 0);
      if (start < lines_[index_].size() && lines_[index_][start] != L';') return true;
    }
    return false;
  }

  void RemoveValue(const RegValue& value) {
    DeleteRegValue(doc_->keys[current_], value.name);
    valueIndex_.clear();  // positions behind the removed value moved
  }

  // SetRegValue for the value being read, through an index of the key's
  // values by name, so that a key with many values parses in linear time.
  void SetParsedValue(RegValue&& value) {
    // A repeated name takes the later data but keeps the place and spelling of the first one. The
    // comments around it stay where they are.
    std::vector<RegValue>& values = doc_->keys[current_].values;
    ValueIndex& index = IndexOfCurrentKey();
    size_t found = index.Find(values, value.name);
    if (found != kNone) {
      std::wstring spelling = std::move(values[found].name);
      values[found] = std::move(value);
      values[found].name = std::move(spelling);
      return;
    }
    values.push_back(std::move(value));
    // Comes after push_back because the index reads the name from values at that position.
    index.Add(values, values.size() - 1);
  }

  // Positions of a key's values, hashed by name without letter case (open
  // addressing; a slot holds a position + 1, 0 when free).
  class ValueIndex {
   public:
    size_t Find(const std::vector<RegValue>& values, const std::wstring& name) const {
      if (slots_.empty()) return kNone;
      // The number of slots is a power of two, so the mask does the work of a remainder and the
      // search wraps to slot 0. It ends at the name or at a free slot, and Add makes sure that
      // there is one.
      for (size_t slot = Hash(name) & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
        if (slots_[slot] == 0) return kNone;
        if (SimSameFolded(values[slots_[slot] - 1].name, name)) return slots_[slot] - 1;
      }
    }
    void Add(const std::vector<RegValue>& values, size_t position) {
      // Keeps at least half of the slots free. The first Add makes 16 slots, and the ninth grows
      // them to 32, because 2 * 9 is more than 16.
      if (2 * (count_ + 1) > slots_.size()) Grow(values);
      Place(values, position);
      ++count_;
    }

   private:
    // Equal names without letter case hash alike: ASCII letters count in
    // lower case, every other unit that the device folds counts as one.
    static size_t Hash(const std::wstring& name) {
      uint64_t hash = 14695981039346656037ull;
      for (wchar_t c : name) {
        unsigned u = unsigned(c);
        // Names that differ only in characters beyond ASCII share a hash. Find still tells them
        // apart, as it compares the names themselves.
        unsigned unit = u < 0x80 ? ((u >= 'A' && u <= 'Z') ? u + 32 : u) : 0x80;
        hash = (hash ^ unit) * 1099511628211ull;
      }
      return size_t(hash);
    }
    void Place(const std::vector<RegValue>& values, size_t position) {
      size_t slot = Hash(values[position].name) & (slots_.size() - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = uint32_t(position + 1);
    }
    // A name's slot depends on the table size, so every entry is placed again rather than copied
    // over.
    void Grow(const std::vector<RegValue>& values) {
      std::vector<uint32_t> old;
      old.swap(slots_);
      slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
      for (uint32_t entry : old) {
        if (entry != 0) Place(values, entry - 1);
      }
    }
    std::vector<uint32_t> slots_;
    size_t count_ = 0;
  };

  // Builds the index at the first value that follows a key line or a removal; later values of the
  // section reuse it.
  ValueIndex& IndexOfCurrentKey() {
    auto known = valueIndex_.find(current_);
    if (known != valueIndex_.end()) return known->second;
    ValueIndex& index = valueIndex_[current_];
    const std::vector<RegValue>& values = doc_->keys[current_].values;
    for (size_t i = 0; i < values.size(); ++i) {
      // A comment has an empty name and would be taken for the default value if it were indexed.
      if (values[i].form != RegValue::kComment && index.Find(values, values[i].name) == kNone) index.Add(values, i);
    }
    return index;
  }

  static constexpr size_t kNone = size_t(-1);
  RegDocument* doc_;
  RegParseError* error_;
  std::vector<Line> lines_;
  size_t index_ = 0;
  size_t current_ = kNone;
  bool deleted_ = false;   // inside a [-KEY] section: values are ignored
  bool regedit4_ = false;  // a REGEDIT4 file
  std::unordered_map<size_t, ValueIndex> valueIndex_;  // by position in doc_->keys
};

// Undoes what ParseQuoted does: a"b is written as a\"b, and a single backslash as two.
std::wstring Escape(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'"') out.push_back(L'\\');
    out.push_back(c);
  }
  return out;
}

std::wstring HexLines(const RegValue& value, const std::wstring& prefix, const std::wstring& nl) {
  wchar_t buffer[16];
  std::wstring out = prefix;
  if (value.type == 3) {
    out += L"hex:";
  } else {
    swprintf(buffer, 16, L"hex(%x):", unsigned(value.type));
    out += buffer;
  }
  // column is the length of the line being written. With the prefix "a"= the first line starts at
  // 8 and each byte with its comma adds 3, so it breaks after 23 bytes, at 77. Further lines start
  // at 2 and break after 25.
  size_t column = out.size();
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    swprintf(buffer, 16, L"%02x", unsigned(value.bytes[i]));
    out += buffer;
    column += 2;
    // A line breaks only after a comma and only when another byte follows, which is what the
    // parser asks of a continuation.
    if (i + 1 < value.bytes.size()) {
      out += L",";
      ++column;
      if (column > 76) {
        out += L"\\" + nl + L"  ";
        column = 2;
      }
    }
  }
  return out;
}

std::wstring ValueText(const RegValue& value, const std::wstring& nl, bool keepRaw) {
  if (value.form == RegValue::kComment) return value.text;
  std::wstring name = value.isDefault ? L"@=" : L"\"" + Escape(value.name) + L"\"=";
  switch (value.form) {
    case RegValue::kString:
      return name + L"\"" + Escape(value.text) + L"\"";
    case RegValue::kDword: {
      wchar_t digits[16];
      swprintf(digits, 16, L"dword:%08x", unsigned(value.number));
      return name + digits;
    }
    default:
      break;
  }
  // The kept lines start behind the = sign and include any comments. Values built by MakeRegValue
  // have none, so they are laid out by HexLines.
  if (!keepRaw || value.rawLines.empty()) return HexLines(value, name, nl);
  std::wstring out = name + value.rawLines[0];
  for (size_t i = 1; i < value.rawLines.size(); ++i) out += nl + value.rawLines[i];
  return out;
}

bool HasLoneSurrogate(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned u = unsigned(text[i]) & 0xFFFF;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The first half of a pair is fine only when a second half follows. The step below then
      // passes over that second half, which would otherwise count as a lone one.
      if (i + 1 >= text.size() || (unsigned(text[i + 1]) & 0xFC00) != 0xDC00) return true;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Tells which texts cannot stand between quotes on one line. A CR or LF would end the line, and
// ParseRegBytes reads nothing behind a NUL; other control characters except the tab are sent to
// the hex form too.
bool NeedsHexForm(const std::wstring& text) {
  for (wchar_t c : text) {
    unsigned u = unsigned(c) & 0xFFFF;
    if (u < 0x20 && u != L'\t') return true;
  }
  return HasLoneSurrogate(text);
}

// The header is the version 5 one even for a document read from a REGEDIT4 file, which is why
// HexData widens the strings of such a file while reading.
std::wstring DocumentText(const RegDocument& doc, const std::wstring& nl, bool forImport) {
  std::wstring text = std::wstring(kHeader) + nl + nl;
  if (!forImport) {
    for (const std::wstring& line : doc.leadingComments) text += line + nl;
  }
  for (const RegKey& key : doc.keys) {
    text += L"[" + key.path + L"]" + nl;
    for (const RegValue& value : key.values) {
      if (forImport && value.form == RegValue::kComment) continue;
      text += ValueText(value, nl, !forImport) + nl;
    }
    text += nl;
  }
  return text;
}

std::string Utf16Le(const std::wstring& text) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  for (wchar_t c : text) {
    unsigned u = unsigned(c) & 0xFFFF;
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
  }
  return out;
}

// The spelling of path with each leading part that names a key of the
// document spelled as stored.
std::wstring StoredSpelling(const RegDocument& doc, const std::wstring& path) {
  // Offsets found in the folded texts are used on the unfolded ones below, so folding must keep
  // the length of a path.
  std::wstring folded = SimFoldCase(path);
  size_t best = 0;
  const std::wstring* source = nullptr;
  for (const RegKey& key : doc.keys) {
    std::wstring keyFolded = SimFoldCase(key.path);
    size_t common = 0;
    for (size_t i = 0; i <= keyFolded.size() && i <= folded.size(); ++i) {
      bool boundary = (i == keyFolded.size() || keyFolded[i] == L'\\') && (i == folded.size() || folded[i] == L'\\');
      // Only whole parts count. With HKEY_USERS\Soft\Qor stored, hkey_users\soft\new matches up to
      // the end of "soft" and becomes HKEY_USERS\Soft\new, while hkey_users\software matches the
      // root alone.
      if (boundary) common = i;
      if (i == keyFolded.size() || i == folded.size() || keyFolded[i] != folded[i]) break;
    }
    if (common > best) {
      best = common;
      source = &key.path;
    }
  }
  if (source == nullptr) return path;
  return source->substr(0, best) + path.substr(best);
}

}  // namespace

// Accepts long and short root names in any letter case and gives back the long one. root and rest
// are written only on success; rest is empty for a bare root.
bool SplitRegPath(const std::wstring& path, std::wstring* root, std::wstring* rest) {
  size_t slash = path.find(L'\\');
  std::wstring first = path.substr(0, slash);
  const RootName* match = nullptr;
  for (const RootName& name : kRoots) {
    if (SimSameFolded(first, name.longName) || SimSameFolded(first, name.shortName)) match = &name;
  }
  if (match == nullptr) return false;
  std::wstring tail = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
  if (!CheckRest(&tail)) return false;
  *root = match->longName;
  *rest = tail;
  return true;
}

// A line end or NUL in a name would break the line it is written on or cut the reading short, and
// neither has an escape in the quoted form.
bool RegNameIsWritable(const std::wstring& name) {
  for (wchar_t c : name) {
    if (c == L'\r' || c == L'\n' || c == 0) return false;
  }
  return !HasLoneSurrogate(name);
}

bool ParseRegBytes(const unsigned char* bytes, size_t size, RegDocument* doc, RegParseError* error) {
  *doc = RegDocument();
  error->line = 0;
  if (size > kMaxTextFileBytes) {
    error->what = "the file is larger than 16 MiB";
    return false;
  }
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    error->what = "a UTF-16 file must be little-endian (it starts with FE FF)";
    return false;
  }
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    error->line = 1;
    error->what = "a UTF-8 byte-order mark (EF BB BF): the registry editor reads a UTF-16LE file (FF FE) or an "
                  "ANSI one, and imports nothing of this one";
    return false;
  }
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) doc->encoding = RegDocument::kUtf16Le;
  std::wstring text = DecodeText(bytes, size);
  size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.erase(nul);  // as the registry editor, nothing after a NUL is read
  size_t firstEnd = text.find_first_of(L"\r\n");
  // The first line end decides for the whole file, and a text without one counts as CR LF. Mixed
  // line ends therefore come out alike when the document is written.
  doc->crlf = firstEnd == std::wstring::npos ||
              (text[firstEnd] == L'\r' && firstEnd + 1 < text.size() && text[firstEnd + 1] == L'\n');
  // Parser keeps views into text, so text must not change from here on.
  Parser parser(text, doc, error);
  if (!parser.Run()) {
    *doc = RegDocument();
    return false;
  }
  return true;
}

std::string SerializeReg(const RegDocument& doc) {
  std::wstring text = DocumentText(doc, doc.crlf ? L"\r\n" : L"\n", false);
  if (doc.encoding == RegDocument::kUtf16Le) return Utf16Le(text);
  return EncodeUtf8(text);
}

std::string SerializeRegForImport(const RegDocument& doc) { return Utf16Le(DocumentText(doc, L"\r\n", true)); }

RegKey* FindRegKey(RegDocument& doc, const std::wstring& path) {
  for (RegKey& key : doc.keys) {
    if (SimSameFolded(key.path, path)) return &key;
  }
  return nullptr;
}

const RegKey* FindRegKey(const RegDocument& doc, const std::wstring& path) {
  // The cast only lets both forms share one search, which changes nothing; the result is const
  // again for the caller.
  return FindRegKey(const_cast<RegDocument&>(doc), path);
}

bool RegKeyExists(const RegDocument& doc, const std::wstring& path) {
  if (path.find(L'\\') == std::wstring::npos) return true;  // a root key
  std::wstring folded = SimFoldCase(path);
  for (const RegKey& key : doc.keys) {
    // A key exists when it has a section or when any section lies below it: [HKEY_USERS\A\B] alone
    // makes HKEY_USERS\A exist.
    if (IsUnder(SimFoldCase(key.path), folded)) return true;
  }
  return false;
}

RegValue* FindRegValue(RegKey& key, const std::wstring& name) {
  for (RegValue& value : key.values) {
    // Comments sit in the same list with an empty name, so without the form test a search for the
    // default value could return one.
    if (value.form != RegValue::kComment && SimSameFolded(value.name, name)) return &value;
  }
  return nullptr;
}

// Adds a section for this key alone; its parents exist through it without sections. The reference
// returned is good until the next key is added or removed.
RegKey& EnsureRegKey(RegDocument& doc, const std::wstring& path) {
  RegKey* key = FindRegKey(doc, path);
  if (key != nullptr) return *key;
  std::wstring spelled = StoredSpelling(doc, path);
  doc.keys.push_back(RegKey());
  doc.keys.back().path = spelled;
  return doc.keys.back();
}

bool DeleteRegKey(RegDocument& doc, const std::wstring& path) {
  // A root cannot be deleted, and neither can a key that does not exist.
  if (path.find(L'\\') == std::wstring::npos || !RegKeyExists(doc, path)) return false;
  std::wstring folded = SimFoldCase(path);
  std::wstring parent = StoredSpelling(doc, ParentPath(path));  // while the keys below still spell it
  std::vector<RegKey> kept;
  for (RegKey& key : doc.keys) {
    if (!IsUnder(SimFoldCase(key.path), folded)) kept.push_back(std::move(key));
  }
  doc.keys.swap(kept);
  // The parent may have existed only through the deleted key. Deleting HKEY_USERS\A\B when nothing
  // else lies under A leaves an empty section for HKEY_USERS\A, so that A does not vanish with it.
  if (parent.find(L'\\') != std::wstring::npos && !RegKeyExists(doc, parent)) EnsureRegKey(doc, parent);
  return true;
}

void SetRegValue(RegKey& key, const RegValue& value) {
  RegValue* existing = FindRegValue(key, value.name);
  if (existing == nullptr) {
    key.values.push_back(value);
    key.values.back().isDefault = value.name.empty();
    return;
  }
  // Copied first, because the assignment overwrites the name along with the data.
  std::wstring spelling = existing->name;
  *existing = value;
  existing->name = spelling;
  existing->isDefault = spelling.empty();
}

bool DeleteRegValue(RegKey& key, const std::wstring& name) {
  RegValue* found = FindRegValue(key, name);
  if (found == nullptr) return false;
  key.values.erase(key.values.begin() + (found - key.values.data()));
  return true;
}

// Picks the most readable form that RegValueBytes turns back into exactly the same bytes. Data
// that does not fit its type, such as a type 4 value of 3 bytes, stays in hex form with its type.
RegValue MakeRegValue(const std::wstring& name, uint32_t type, const unsigned char* data, size_t size) {
  RegValue value;
  value.name = name;
  value.isDefault = name.empty();
  value.type = type;
  if (data == nullptr) size = 0;
  if (type == 4 && size == 4) {
    value.form = RegValue::kDword;
    // The lowest byte comes first: e6 00 00 00 is 0xe6, or 230.
    value.number = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                   uint32_t(data[3]) << 24;
    return value;
  }
  // The text must end in a two-byte terminator, since RegValueBytes adds one to every string; text
  // without it would come back two bytes longer, so it is kept as hex.
  if (type == 1 && size >= 2 && size % 2 == 0 && data[size - 1] == 0 && data[size - 2] == 0) {
    std::wstring text;
    // Stops before the terminator: for the 6 bytes 41 00 42 00 00 00, i takes 0 and 2 and the text
    // is "AB". A NUL further inside stays in the text and makes NeedsHexForm choose the hex form.
    for (size_t i = 0; i + 3 < size; i += 2) text.push_back(wchar_t(data[i] | data[i + 1] << 8));
    if (!NeedsHexForm(text)) {
      value.form = RegValue::kString;
      value.text = text;
      return value;
    }
  }
  value.form = RegValue::kHex;
  value.bytes.assign(data, data + size);
  return value;
}

// Gives the data as the registry holds it: a string as two bytes per character, low byte first,
// with its terminator, and a number as four bytes. An empty string therefore has 2 bytes, and a
// comment none.
std::vector<unsigned char> RegValueBytes(const RegValue& value) {
  std::vector<unsigned char> bytes;
  switch (value.form) {
    case RegValue::kString:
      for (wchar_t c : value.text) {
        bytes.push_back((unsigned char)(unsigned(c) & 0xFF));
        bytes.push_back((unsigned char)((unsigned(c) >> 8) & 0xFF));
      }
      bytes.push_back(0);
      bytes.push_back(0);
      break;
    case RegValue::kDword:
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back((unsigned char)(value.number >> shift));
      break;
    case RegValue::kHex:
      bytes = value.bytes;
      break;
    case RegValue::kComment:
      break;
  }
  return bytes;
}
