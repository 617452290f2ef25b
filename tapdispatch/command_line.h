// Process start-up: cutting the command line into arguments.
#ifndef ORVA_TAPDISPATCH_COMMAND_LINE_H
#define ORVA_TAPDISPATCH_COMMAND_LINE_H

#include <string>
#include <vector>

// Words of a command line (without the program name). Blanks (IsBlank, as the
// Windows C run time classifies them) separate words except inside double
// quotes; a quote toggles quoting wherever it stands; every quote is then
// removed. A backslash is an ordinary character.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// An argument vector as the main routine gets it: argument 0 is the program
// path, then the words, then a null slot. The texts are writable, since
// start-up may shorten them in place. Each text is cut to 255 characters
// (kArgumentCapacity counts the terminator).
class ArgumentVector {
 public:
  static constexpr size_t kArgumentCapacity = 256;
  ArgumentVector(const wchar_t* programPath, const wchar_t* commandLine);
  // The vector points into the texts, so it is neither copied nor moved.
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;
  int Count() const { return static_cast<int>(pointers_.size()) - 1; }
  wchar_t** Vector() { return pointers_.data(); }

 private:
  std::vector<wchar_t> text_;  // every text, terminated
  std::vector<wchar_t*> pointers_;
};

#endif
