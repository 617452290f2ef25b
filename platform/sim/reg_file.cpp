#include "platform/sim/reg_file.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"

#include <cstdio>
#include <unordered_map>

namespace {

const wchar_t kHeader[] = L"Windows Registry Editor Version 5.00";

struct RootName {
  const wchar_t* longName;
  const wchar_t* shortName;
};
const RootName kRoots[] = {{L"HKEY_LOCAL_MACHINE", L"HKLM"},
                           {L"HKEY_CURRENT_USER", L"HKCU"},
                           {L"HKEY_CLASSES_ROOT", L"HKCR"},
                           {L"HKEY_USERS", L"HKU"}};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring TrimBlanks(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool OnlyBlanksFrom(const std::wstring& text, size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (!IsBlank(text[pos])) return false;
  }
  return true;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool StartsWithNoCase(const std::wstring& text, size_t pos, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i] != 0; ++i, ++pos) {
    if (pos >= text.size()) return false;
    wchar_t c = text[pos];
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsUnder(const std::wstring& foldedPath, const std::wstring& foldedAncestor) {
  return foldedPath == foldedAncestor ||
         (foldedPath.size() > foldedAncestor.size() &&
          foldedPath.compare(0, foldedAncestor.size(), foldedAncestor) == 0 &&
          foldedPath[foldedAncestor.size()] == L'\\');
}

// A "..." text at line[*pos] with \\ and \" escapes; *pos ends after it.
bool ParseQuoted(const std::wstring& line, size_t* pos, std::wstring* out, std::string* what) {
  size_t p = *pos + 1;
  out->clear();
  for (;;) {
    if (p >= line.size()) {
      *what = "a quoted text is not closed";
      return false;
    }
    wchar_t c = line[p++];
    if (c == L'"') break;
    if (c == L'\\') {
      if (p < line.size() && (line[p] == L'\\' || line[p] == L'"')) {
        out->push_back(line[p++]);
        continue;
      }
      *what = "a backslash in a quoted text must be written \\\\ (or \\\" for a quote)";
      return false;
    }
    out->push_back(c);
  }
  *pos = p;
  return true;
}

bool ParseHexBytes(const std::wstring& data, std::vector<unsigned char>* bytes, std::string* what) {
  bytes->clear();
  std::wstring digits;
  bool any = false;
  auto flush = [&]() {
    if (digits.empty() || digits.size() > 2) return false;
    int value = 0;
    for (wchar_t c : digits) value = value * 16 + HexDigit(c);
    bytes->push_back((unsigned char)value);
    digits.clear();
    return true;
  };
  for (size_t i = 0; i < data.size(); ++i) {
    wchar_t c = data[i];
    if (IsBlank(c) || c == L'\\') continue;  // continuation marks and indents
    if (c == L',') {
      if (!flush()) {
        *what = "hex data has an empty or over-long byte";
        return false;
      }
      continue;
    }
    if (HexDigit(c) < 0) {
      *what = "hex data may hold only hex bytes separated by commas";
      return false;
    }
    digits.push_back(c);
    any = true;
  }
  if (any && !flush()) {
    *what = "hex data has an empty or over-long byte";
    return false;
  }
  return true;
}

class Parser {
 public:
  Parser(const std::wstring& text, RegDocument* doc, RegParseError* error)
      : doc_(doc), error_(error) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.size();
      std::wstring line = text.substr(start, end - start);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      lines_.push_back(line);
      start = end + 1;
    }
  }

  bool Run() {
    bool headerSeen = false;
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      const std::wstring& line = lines_[index_];
      if (line.size() > kMaxRegLine) return Fail("the line is too long");
      std::wstring trimmed = TrimBlanks(line);
      if (!headerSeen) {
        if (trimmed.empty()) continue;
        if (trimmed != kHeader) return Fail("the first line must be \"Windows Registry Editor Version 5.00\"");
        headerSeen = true;
        continue;
      }
      if (trimmed.empty()) continue;
      bool ok;
      if (trimmed[0] == L';') {
        ok = Comment(line);
      } else if (trimmed[0] == L'[') {
        ok = KeyLine(trimmed);
      } else if (trimmed[0] == L'"' || trimmed[0] == L'@') {
        ok = ValueLine(trimmed);
      } else {
        ok = Fail("the line is not a [key], a \"value\"=, @= or a ; comment");
      }
      if (!ok) return false;
    }
    if (!headerSeen) {
      index_ = 0;
      return Fail("the file does not start with \"Windows Registry Editor Version 5.00\"");
    }
    doc_->trailingComments.swap(pending_);
    return true;
  }

 private:
  bool Fail(const std::string& what) {
    error_->line = index_ + 1;
    error_->what = what;
    return false;
  }

  // Held until the next line shows whether it belongs above a key or among
  // the values of the current one.
  bool Comment(const std::wstring& line) {
    pending_.push_back(line);
    return true;
  }

  void FlushComments() {
    if (current_ != kNone && !deleted_) {
      for (const std::wstring& line : pending_) {
        RegValue comment;
        comment.form = RegValue::kComment;
        comment.text = line;
        doc_->keys[current_].values.push_back(comment);
      }
    }
    pending_.clear();
  }

  bool KeyLine(const std::wstring& trimmed) {
    if (trimmed.back() != L']') return Fail("a key line must end with ]");
    std::wstring inner = trimmed.substr(1, trimmed.size() - 2);
    bool deletion = !inner.empty() && inner[0] == L'-';
    if (deletion) inner.erase(0, 1);
    std::wstring root, rest;
    if (!SplitRegPath(inner, &root, &rest))
      return Fail("the key must start with HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT "
                  "or HKEY_USERS and have no empty name part");
    std::wstring path = rest.empty() ? root : root + L"\\" + rest;
    if (deletion) {
      pending_.clear();  // deletion lines are not kept, nor their comments
      std::wstring folded = SimFoldCase(path);
      std::vector<RegKey> kept;
      for (RegKey& key : doc_->keys) {
        if (!IsUnder(SimFoldCase(key.path), folded)) kept.push_back(key);
      }
      doc_->keys.swap(kept);
      valueIndex_.clear();
      current_ = kNone;
      deleted_ = true;
      return true;
    }
    deleted_ = false;
    if (FindRegKey(*doc_, path) == nullptr) {
      EnsureRegKey(*doc_, path).leadingComments.swap(pending_);
      current_ = doc_->keys.size() - 1;
      return true;
    }
    for (size_t i = 0; i < doc_->keys.size(); ++i) {
      if (SimSameFolded(doc_->keys[i].path, path)) current_ = i;
    }
    FlushComments();  // a repeated section: its comments join the values
    return true;
  }

  bool ValueLine(const std::wstring& line) {
    if (current_ == kNone && !deleted_) return Fail("a value comes before the first [key]");
    FlushComments();
    RegValue value;
    size_t pos = 0;
    std::string what;
    if (line[0] == L'@') {
      value.isDefault = true;
      pos = 1;
    } else if (!ParseQuoted(line, &pos, &value.name, &what)) {
      return Fail(what);
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != L'=') return Fail("the value name must be followed by =");
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == L'-' && OnlyBlanksFrom(line, pos + 1)) {
      if (!deleted_) RemoveValue(value);
      return true;
    }
    if (!ValueData(line, pos, &value)) return false;
    if (!deleted_) SetParsedValue(value);
    return true;
  }

  bool ValueData(const std::wstring& line, size_t pos, RegValue* value) {
    std::string what;
    if (pos < line.size() && line[pos] == L'"') {
      if (!ParseQuoted(line, &pos, &value->text, &what)) return Fail(what);
      if (!OnlyBlanksFrom(line, pos)) return Fail("text follows the closing quote of the value");
      value->form = RegValue::kString;
      value->type = 1;
      return true;
    }
    if (StartsWithNoCase(line, pos, L"dword:")) {
      std::wstring digits = TrimBlanks(line.substr(pos + 6));
      if (digits.empty() || digits.size() > 8) return Fail("a dword needs 1 to 8 hex digits");
      uint32_t number = 0;
      for (wchar_t c : digits) {
        if (HexDigit(c) < 0) return Fail("a dword needs 1 to 8 hex digits");
        number = number * 16 + uint32_t(HexDigit(c));
      }
      value->form = RegValue::kDword;
      value->type = 4;
      value->number = number;
      return true;
    }
    return HexData(line, pos, value);
  }

  // hex:aa,bb or hex(N):aa,bb, continued on following lines after a "\".
  bool HexData(const std::wstring& line, size_t pos, RegValue* value) {
    uint32_t type = 3;
    size_t p = pos;
    if (StartsWithNoCase(line, p, L"hex(")) {
      p += 4;
      uint32_t n = 0;
      size_t digits = 0;
      for (; p < line.size() && HexDigit(line[p]) >= 0 && digits < 8; ++p, ++digits)
        n = n * 16 + uint32_t(HexDigit(line[p]));
      if (digits == 0 || p + 1 >= line.size() || line[p] != L')' || line[p + 1] != L':')
        return Fail("the value data is not a \"text\", dword:, hex: or hex(N):");
      type = n;
      p += 2;
    } else if (StartsWithNoCase(line, p, L"hex:")) {
      p += 4;
    } else {
      return Fail("the value data is not a \"text\", dword:, hex: or hex(N):");
    }
    value->rawLines.assign(1, line.substr(pos));
    std::wstring data = line.substr(p);
    while (!TrimBlanks(lines_[index_]).empty() && TrimBlanks(lines_[index_]).back() == L'\\') {
      if (index_ + 1 >= lines_.size()) return Fail("the hex data continues past the end of the file");
      ++index_;
      if (lines_[index_].size() > kMaxRegLine) return Fail("the line is too long");
      value->rawLines.push_back(lines_[index_]);
      data += lines_[index_];
    }
    std::string what;
    if (!ParseHexBytes(data, &value->bytes, &what)) return Fail(what);
    value->form = RegValue::kHex;
    value->type = type;
    return true;
  }

  void RemoveValue(const RegValue& value) {
    std::vector<RegValue>& values = doc_->keys[current_].values;
    RegValue* found = FindRegValue(doc_->keys[current_], value.isDefault ? std::wstring() : value.name);
    if (found != nullptr) values.erase(values.begin() + (found - values.data()));
    valueIndex_.clear();  // positions behind the removed value moved
  }

  // SetRegValue for the value being read, through an index of the key's
  // values by folded name (the default value under the empty text), so that
  // a key with many values parses in linear time. Lookups match as
  // FindRegValue does: an empty name means the default value, and a named
  // value with an empty name is never found.
  void SetParsedValue(const RegValue& value) {
    std::vector<RegValue>& values = doc_->keys[current_].values;
    Names& names = IndexOfCurrentKey();
    const bool toDefault = value.isDefault || value.name.empty();
    const std::wstring lookup = toDefault ? std::wstring() : SimFoldCase(value.name);
    auto found = names.find(lookup);
    if (found != names.end()) {
      std::wstring spelling = values[found->second].name;
      values[found->second] = value;
      values[found->second].name = spelling;
      return;
    }
    values.push_back(value);
    if (value.isDefault || !value.name.empty()) names.emplace(lookup, values.size() - 1);
  }

  typedef std::unordered_map<std::wstring, size_t> Names;

  Names& IndexOfCurrentKey() {
    auto known = valueIndex_.find(current_);
    if (known != valueIndex_.end()) return known->second;
    Names& names = valueIndex_[current_];
    const std::vector<RegValue>& values = doc_->keys[current_].values;
    for (size_t i = 0; i < values.size(); ++i) {
      const RegValue& v = values[i];
      if (v.form == RegValue::kComment) continue;
      if (v.isDefault) names.emplace(std::wstring(), i);
      else if (!v.name.empty()) names.emplace(SimFoldCase(v.name), i);
    }
    return names;
  }

  static constexpr size_t kNone = size_t(-1);
  RegDocument* doc_;
  RegParseError* error_;
  std::vector<std::wstring> lines_;
  std::vector<std::wstring> pending_;  // comment lines not yet placed
  size_t index_ = 0;
  size_t current_ = kNone;
  bool deleted_ = false;  // inside a [-KEY] section: values are ignored
  std::unordered_map<size_t, Names> valueIndex_;  // by position in doc_->keys
};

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
  size_t column = out.size();
  for (size_t i = 0; i < value.bytes.size(); ++i) {
    swprintf(buffer, 16, L"%02x", unsigned(value.bytes[i]));
    out += buffer;
    column += 2;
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

std::wstring ValueText(const RegValue& value, const std::wstring& nl) {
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
  if (value.rawLines.empty()) return HexLines(value, name, nl);
  std::wstring out = name + value.rawLines[0];
  for (size_t i = 1; i < value.rawLines.size(); ++i) out += nl + value.rawLines[i];
  return out;
}

bool NeedsHexForm(const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned u = unsigned(text[i]) & 0xFFFF;
    if (u < 0x20 && u != L'\t') return true;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || (unsigned(text[i + 1]) & 0xFC00) != 0xDC00) return true;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SplitRegPath(const std::wstring& path, std::wstring* root, std::wstring* rest) {
  size_t slash = path.find(L'\\');
  std::wstring first = path.substr(0, slash);
  std::wstring folded = SimFoldCase(first);
  const RootName* match = nullptr;
  for (const RootName& name : kRoots) {
    if (folded == SimFoldCase(name.longName) || folded == SimFoldCase(name.shortName)) match = &name;
  }
  if (match == nullptr) return false;
  std::wstring tail = slash == std::wstring::npos ? std::wstring() : path.substr(slash + 1);
  if (!tail.empty() && tail.back() == L'\\') tail.pop_back();
  if (slash != std::wstring::npos && tail.empty() && path.size() > slash + 1) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] == L'\\' && (i == 0 || tail[i - 1] == L'\\')) return false;
  }
  if (!tail.empty() && tail.back() == L'\\') return false;
  *root = match->longName;
  *rest = tail;
  return true;
}

bool ParseRegBytes(const unsigned char* bytes, size_t size, RegDocument* doc, RegParseError* error) {
  *doc = RegDocument();
  if (size > kMaxTextFileBytes) {
    error->line = 0;
    error->what = "the file is larger than 16 MiB";
    return false;
  }
  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    doc->encoding = RegDocument::kUtf16Le;
  else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    doc->encoding = RegDocument::kUtf8Bom;
  std::wstring text = DecodeText(bytes, size);
  size_t firstEnd = text.find(L'\n');
  doc->crlf = firstEnd == std::wstring::npos || (firstEnd > 0 && text[firstEnd - 1] == L'\r');
  Parser parser(text, doc, error);
  if (!parser.Run()) {
    *doc = RegDocument();
    return false;
  }
  return true;
}

std::string SerializeReg(const RegDocument& doc) {
  const std::wstring nl = doc.crlf ? L"\r\n" : L"\n";
  std::wstring text = std::wstring(kHeader) + nl + nl;
  for (const RegKey& key : doc.keys) {
    for (const std::wstring& line : key.leadingComments) text += line + nl;
    text += L"[" + key.path + L"]" + nl;
    for (const RegValue& value : key.values) text += ValueText(value, nl) + nl;
    text += nl;
  }
  for (const std::wstring& line : doc.trailingComments) text += line + nl;
  std::string out;
  if (doc.encoding == RegDocument::kUtf16Le) {
    out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (wchar_t c : text) {
      unsigned u = unsigned(c) & 0xFFFF;
      out.push_back(char(u & 0xFF));
      out.push_back(char(u >> 8));
    }
    return out;
  }
  if (doc.encoding == RegDocument::kUtf8Bom) out = "\xEF\xBB\xBF";
  return out + EncodeUtf8(text);
}

RegKey* FindRegKey(RegDocument& doc, const std::wstring& path) {
  for (RegKey& key : doc.keys) {
    if (SimSameFolded(key.path, path)) return &key;
  }
  return nullptr;
}

bool RegKeyExists(const RegDocument& doc, const std::wstring& path) {
  if (path.find(L'\\') == std::wstring::npos) return true;  // a root key
  std::wstring folded = SimFoldCase(path);
  for (const RegKey& key : doc.keys) {
    if (IsUnder(SimFoldCase(key.path), folded)) return true;
  }
  return false;
}

RegValue* FindRegValue(RegKey& key, const std::wstring& name) {
  for (RegValue& value : key.values) {
    if (value.form == RegValue::kComment) continue;
    if (name.empty() ? value.isDefault : (!value.isDefault && SimSameFolded(value.name, name)))
      return &value;
  }
  return nullptr;
}

RegKey& EnsureRegKey(RegDocument& doc, const std::wstring& path) {
  RegKey* key = FindRegKey(doc, path);
  if (key != nullptr) return *key;
  doc.keys.push_back(RegKey());
  doc.keys.back().path = path;
  return doc.keys.back();
}

void SetRegValue(RegKey& key, const RegValue& value) {
  RegValue* existing = FindRegValue(key, value.isDefault ? std::wstring() : value.name);
  if (existing == nullptr) {
    key.values.push_back(value);
    return;
  }
  std::wstring spelling = existing->name;
  *existing = value;
  existing->name = spelling;
}

RegValue MakeRegValue(const std::wstring& name, uint32_t type, const unsigned char* data, size_t size) {
  RegValue value;
  value.name = name;
  value.isDefault = name.empty();
  value.type = type;
  if (data == nullptr) size = 0;
  if (type == 4 && size == 4) {
    value.form = RegValue::kDword;
    value.number = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                   uint32_t(data[3]) << 24;
    return value;
  }
  if (type == 1 && size % 2 == 0) {
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(wchar_t(data[i] | data[i + 1] << 8));
    if (!text.empty() && text.back() == 0) text.pop_back();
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
