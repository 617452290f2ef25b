#include "platform/common/explanation_file.h"

#include "platform/common/explanation.h"
#include "platform/common/never_destroyed.h"
#include "platform/common/text_decode.h"
#include "platform/device_files.h"

#include <cstdio>
#include <string>

namespace {

class ExplanationFile {
 public:
  void Start(const wchar_t* path) {
    Close();
    path_ = path != nullptr ? path : L"";
    failed_ = path_.empty();
  }

  void Close() {
    if (file_ != nullptr) fclose(file_);
    file_ = nullptr;
  }

  void Append(const wchar_t* line) {
    if (failed_) return;
    const std::string bytes = EncodeUtf8(line) + "\r\n";
    if (file_ == nullptr && !Open("ab")) return;
    if (size_ + bytes.size() > kExplanationFileLimit && !Restart()) return;
    Write(bytes);
  }

 private:
  bool Open(const char* mode) {
    file_ = OpenDeviceFile(path_.c_str(), mode);
    if (file_ == nullptr) {
      failed_ = true;
      return false;
    }
    size_ = 0;
    if (fseek(file_, 0, SEEK_END) == 0) {
      const long end = ftell(file_);
      if (end > 0) size_ = static_cast<size_t>(end);
    }
    return true;
  }

  bool Restart() {
    Close();
    if (!Open("wb")) return false;
    // Not snprintf, which would bring MinGW's own printf engine into the
    // Windows program.
    Write("explanation file restarted: it had reached " + std::to_string(kExplanationFileLimit) + " bytes\r\n");
    return !failed_;
  }

  void Write(const std::string& bytes) {
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || fflush(file_) != 0) {
      failed_ = true;  // a full or broken file: drop the rest
      Close();
      return;
    }
    size_ += bytes.size();
  }

  std::wstring path_;
  FILE* file_ = nullptr;
  size_t size_ = 0;
  bool failed_ = false;
};

// Never destroyed: every line is flushed as it is written, and the end of
// the process closes the file.
NeverDestroyed<ExplanationFile> gFileStorage;
ExplanationFile& gFile = gFileStorage.get();

void ReceiveLine(void*, const wchar_t* line) { gFile.Append(line); }

}  // namespace

void ExplainToFile(const wchar_t* devicePath) {
  gFile.Start(devicePath);
  AttachExplanationReceiver(ReceiveLine, nullptr);
}

void StopExplainingToFile() {
  DetachExplanationReceiver(ReceiveLine, nullptr);
  gFile.Close();
}
