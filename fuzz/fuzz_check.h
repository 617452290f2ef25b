// What the fuzz targets share: the input as text, a reader of fixed-size
// fields, and property checks that stop the run with a message (libFuzzer
// then saves the input as a crash).
#ifndef ORVA_FUZZ_FUZZ_CHECK_H
#define ORVA_FUZZ_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// The bytes as the device reads a text file (byte-order mark, else UTF-8,
// else Windows-1252), so that seeds are plain text files and a UTF-16 seed
// reaches every code unit, lone surrogates included.
std::wstring FuzzText(const uint8_t* data, size_t size);

// Takes fixed-size fields from the front of the input; past the end every
// field reads as 0.
class FuzzFields {
 public:
  FuzzFields(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte();
  int32_t Int32();  // little-endian
  // The bytes not yet taken.
  const uint8_t* Rest() const { return data_ + used_; }
  size_t RestSize() const { return size_ - used_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};

// True when `part` occurs in `text` as a run of consecutive characters.
bool IsPartOf(const std::wstring& part, const std::wstring& text);

#endif
