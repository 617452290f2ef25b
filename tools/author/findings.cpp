#include "tools/author/findings.h"

#include "platform/common/text_decode.h"

namespace {

const char* SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  return "note";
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

}  // namespace

std::string Utf8(const std::wstring& text) { return EncodeUtf8(text); }

void Findings::Add(const std::string& file, int line, Severity severity, const std::wstring& message) {
  for (const Finding& f : findings_) {
    if (f.file == file && f.line == line && f.severity == severity && f.message == message) return;
  }
  findings_.push_back(Finding{file, line, severity, message});
}

bool Findings::HasError() const {
  for (const Finding& f : findings_) {
    if (f.severity == Severity::kError) return true;
  }
  return false;
}

void Findings::Print(FILE* out, bool json) const {
  if (!json) {
    for (const Finding& f : findings_) {
      if (f.line > 0) {
        std::fprintf(out, "%s:%d: %s: %s\n", f.file.c_str(), f.line, SeverityWord(f.severity), Utf8(f.message).c_str());
      } else {
        std::fprintf(out, "%s: %s: %s\n", f.file.c_str(), SeverityWord(f.severity), Utf8(f.message).c_str());
      }
    }
    return;
  }
  std::fprintf(out, "[");
  for (size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    std::fprintf(out, "%s\n  {\"file\": %s, \"line\": %d, \"severity\": \"%s\", \"message\": %s}", i ? "," : "",
                 JsonString(f.file).c_str(), f.line, SeverityWord(f.severity), JsonString(Utf8(f.message)).c_str());
  }
  std::fprintf(out, "%s]\n", findings_.empty() ? "" : "\n");
}
