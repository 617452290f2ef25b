// Collects the explanation lines of the code under test, for tests that check
// what a decision says about itself.
#ifndef ORVA_TESTS_UNIT_EXPLANATION_CAPTURE_H
#define ORVA_TESTS_UNIT_EXPLANATION_CAPTURE_H

#include "platform/common/explanation.h"

#include <string>
#include <vector>

class ExplanationCapture {
 public:
  explicit ExplanationCapture(ExplanationDetail detail = ExplanationDetail::kEveryLine) {
    AttachExplanationReceiver(&Receive, this, detail);
  }
  ~ExplanationCapture() { DetachExplanationReceiver(&Receive, this); }
  ExplanationCapture(const ExplanationCapture&) = delete;
  ExplanationCapture& operator=(const ExplanationCapture&) = delete;

  // Empty when every expected line is among the lines, in this order (other
  // lines may come between); otherwise the first missing line and all lines.
  // A "*" in an expected line stands for any text (the parser's own words).
  std::string Missing(const std::vector<std::wstring>& expected) const {
    size_t at = 0;
    for (const std::wstring& line : expected) {
      while (at < lines.size() && !Matches(lines[at], line)) ++at;
      if (at == lines.size()) return "missing (in this order): " + Narrow(line) + "\nlines:\n" + All();
      ++at;
    }
    return "";
  }

  std::string All() const {
    std::string all;
    for (const std::wstring& line : lines) all += "  " + Narrow(line) + "\n";
    return all;
  }

  std::vector<std::wstring> lines;

 private:
  static bool Matches(const std::wstring& line, const std::wstring& expected) {
    const size_t star = expected.find(L'*');
    if (star == std::wstring::npos) return line == expected;
    const std::wstring before = expected.substr(0, star), after = expected.substr(star + 1);
    return line.size() >= before.size() + after.size() && line.compare(0, before.size(), before) == 0 &&
           line.compare(line.size() - after.size(), after.size(), after) == 0;
  }
  static void Receive(void* context, const wchar_t* line) {
    static_cast<ExplanationCapture*>(context)->lines.push_back(line);
  }
  static std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
  }
};

#define EXPECT_EXPLAINED(capture, ...) EXPECT_EQ((capture).Missing({__VA_ARGS__}), "")

#endif
