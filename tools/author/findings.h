// The one voice of the authoring tools: every mistake an author can meet,
// whoever finds it (lint, the device's own reading of registry.reg and
// device.ini, a scenario file's reader), is a finding, printed one a line
// compiler-style and sorted by file, line and column:
//   <file>:<line>[:<column>]: error|warning|note: <message>
// (the line left out where the file has none), or all of them as a JSON
// array of {"file", "line", "column", "severity", "message"} (line and
// column 0 when not known). The file is the profile's own file, so that an
// editor opens it.
#ifndef ORVA_TOOLS_AUTHOR_FINDINGS_H
#define ORVA_TOOLS_AUTHOR_FINDINGS_H

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

enum class Severity { kError, kWarning, kNote };

struct Finding {
  std::string file;
  int line = 0;    // from 1; 0 when the file has no line for it
  int column = 0;  // from 1; 0 when not known
  Severity severity = Severity::kWarning;
  std::wstring message;
};

class Findings {
 public:
  void Add(const std::string& file, int line, Severity severity, const std::wstring& message);
  void AddAt(const std::string& file, int line, int column, Severity severity, const std::wstring& message);
  bool HasError() const;
  // Sorted by file, line and column; findings of one place keep their order.
  std::vector<Finding> Sorted() const;
  void Print(FILE* out, bool json) const;
  const std::vector<Finding>& All() const { return findings_; }

 private:
  std::vector<Finding> findings_;
  std::set<std::tuple<std::string, int, int, int, std::wstring>> seen_;
};

// Findings handed over by another reader (tools/orvasim's scenario reader),
// one a line: <file> TAB <line> TAB <column> TAB <severity word> TAB <message>,
// UTF-8. False, with the line, for a line that is not of this form.
bool ReadFindingLines(FILE* in, Findings* findings, std::string* error);

std::string Utf8(const std::wstring& text);

#endif
