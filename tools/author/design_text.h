// A profile file as the designer edits it: its bytes held as code units (one
// byte each, or one UTF-16 unit each after a UTF-16 byte-order mark), so that
// an edit replaces the units of what was edited and every other byte comes
// back out as it went in: comments, blank lines, line ends, encoding.
//
// The structure (which line holds a value, an element, a key) always comes
// from the system's own readers; this file only finds the units of a line
// and the plain characters around a value on it.
#ifndef ORVA_TOOLS_AUTHOR_DESIGN_TEXT_H
#define ORVA_TOOLS_AUTHOR_DESIGN_TEXT_H

#include <cstddef>
#include <string>

// "<size>-<FNV-1a 64 of the bytes, hex>", or "missing": what the designer
// last read of a file, to tell a change made by another program.
std::string FileVersion(const std::string& hostPath);
std::string BytesVersion(const std::string& bytes);

struct UnitRange {
  size_t begin = 0;
  size_t end = 0;  // past the last unit
};

class EditableText {
 public:
  enum Form { kBytes, kUtf16Le, kUtf16Be };

  bool Load(const std::string& hostPath);
  // A file that does not exist yet, written in UTF-8.
  void StartNew(const std::string& hostPath);
  const std::string& Path() const { return path_; }
  const std::wstring& Units() const { return units_; }

  // The units of line (from 1) without its line end; false past the end.
  // LF, CR LF and a lone CR end a line.
  bool Line(int line, UnitRange* range) const;
  // The line end the file uses first ("\r\n" when it has none).
  std::wstring LineEnd() const;
  // The units the text is written as in this file; false when it cannot be
  // (a character the file's 8-bit encoding lacks).
  bool Encode(const std::wstring& text, std::wstring* units) const;
  std::wstring Decode(const UnitRange& range) const;

  // Replaces the units [at, at + removed.size()) when they equal removed.
  bool Splice(size_t at, const std::wstring& removed, const std::wstring& inserted);
  std::string Bytes() const;
  // Writes the file anew (a temporary file renamed over it).
  bool Save() const;

 private:
  std::string path_;
  Form form_ = kBytes;
  bool utf8_ = true;  // kBytes: the bytes are valid UTF-8
  std::string bom_;
  std::wstring units_;
};

#endif
