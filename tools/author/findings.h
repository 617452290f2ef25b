// What lint found: one finding a line, compiler-style
//   <file>:<line>: error|warning|note: <message>
// (the line left out where the file has none), or all of them as a JSON
// array. The file is the profile's own file, so that an editor opens it.
#ifndef ORVA_TOOLS_AUTHOR_FINDINGS_H
#define ORVA_TOOLS_AUTHOR_FINDINGS_H

#include <cstdio>
#include <string>
#include <vector>

enum class Severity { kError, kWarning, kNote };

struct Finding {
  std::string file;
  int line = 0;  // from 1; 0 when the file has no line for it
  Severity severity = Severity::kWarning;
  std::wstring message;
};

class Findings {
 public:
  void Add(const std::string& file, int line, Severity severity, const std::wstring& message);
  bool HasError() const;
  void Print(FILE* out, bool json) const;
  const std::vector<Finding>& All() const { return findings_; }

 private:
  std::vector<Finding> findings_;
};

std::string Utf8(const std::wstring& text);

#endif
