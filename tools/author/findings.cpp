/*
 * Collects findings, drops exact repeats and prints them in order of place, as text lines or as a
 * JSON array. Findings come in through Add and AddAt, or from ReadFindingLines, which parses
 * tab-separated lines and hands them to AddAt, so both ways share the same check for repeats.
 * Sorting works on a copy at print time, and the collection keeps the order of arrival.
 */
#include "tools/author/findings.h"

#include "platform/common/text_decode.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char* SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  return "note";
}

bool SeverityOf(const std::string& word, Severity* severity) {
  // Compares with the words SeverityWord prints, so reading and printing cannot drift apart;
  // letter case counts.
  for (const Severity s : {Severity::kError, Severity::kWarning, Severity::kNote}) {
    if (word == SeverityWord(s)) {
      *severity = s;
      return true;
    }
  }
  return false;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Place(const Finding& f) {
  std::string place = f.file;
  if (f.line > 0) place += ":" + std::to_string(f.line);
  // A column is shown only along with a line, since alone it would read as a line number.
  if (f.line > 0 && f.column > 0) place += ":" + std::to_string(f.column);
  return place;
}

bool ReadNumber(const std::string& text, int* number) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test, because strtol stops at the terminator there too and gives 0. A
  // number too large for long comes back as the largest long and fails the upper limit.
  if (text.empty() || *end != '\0' || value < 0 || value > 1 << 30) return false;
  *number = static_cast<int>(value);
  return true;
}

}  // namespace

std::string Utf8(const std::wstring& text) { return EncodeUtf8(text); }

void Findings::Add(const std::string& file, int line, Severity severity, const std::wstring& message) {
  AddAt(file, line, 0, severity, message);
}

void Findings::AddAt(const std::string& file, int line, int column, Severity severity, const std::wstring& message) {
  // All five values make up the key, so the same message at another column or severity still
  // counts as new.
  if (!seen_.emplace(file, line, column, static_cast<int>(severity), message).second) return;
  findings_.push_back(Finding{file, line, column, severity, message});
}

bool Findings::HasError() const {
  for (const Finding& f : findings_) {
    if (f.severity == Severity::kError) return true;
  }
  return false;
}

std::vector<Finding> Findings::Sorted() const {
  std::vector<Finding> sorted = findings_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
  });
  return sorted;
}

void Findings::Print(FILE* out, bool json) const {
  const std::vector<Finding> sorted = Sorted();
  if (!json) {
    for (const Finding& f : sorted) {
      std::fprintf(out, "%s: %s: %s\n", Place(f).c_str(), SeverityWord(f.severity), Utf8(f.message).c_str());
    }
    return;
  }
  std::fprintf(out, "[");
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Finding& f = sorted[i];
    std::fprintf(out, "%s\n  {\"file\": %s, \"line\": %d, \"column\": %d, \"severity\": \"%s\", \"message\": %s}",
                 i ? "," : "", JsonString(f.file).c_str(), f.line, f.column, SeverityWord(f.severity),
                 JsonString(Utf8(f.message)).c_str());
  }
  // An empty list comes out as [] on one line.
  std::fprintf(out, "%s]\n", sorted.empty() ? "" : "\n");
}

bool ReadFindingLines(FILE* in, Findings* findings, std::string* error) {
  std::string line;
  int number = 0;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    // The end of the input closes a line just as a newline does, so a last line without one is
    // still read.
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    ++number;
    if (!line.empty()) {
      std::vector<std::string> fields;
      size_t start = 0;
      // Only the first four tabs split the line; later ones stay in the message.
      for (int k = 0; k < 4; ++k) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
      }
      fields.push_back(line.substr(start));
      Finding f;
      if (fields.size() != 5 || fields[0].empty() || !ReadNumber(fields[1], &f.line) ||
          !ReadNumber(fields[2], &f.column) || !SeverityOf(fields[3], &f.severity)) {
        *error = "finding line " + std::to_string(number) + " is not <file>\\t<line>\\t<column>\\t<severity>\\t<message>";
        return false;
      }
      findings->AddAt(fields[0], f.line, f.column, f.severity, DecodeUtf8(fields[4]));
    }
    line.clear();
    if (c == EOF) return true;
  }
}
