// The one rule by which every text file of the system is read, on both builds:
// a byte-order mark selects UTF-16LE, UTF-16BE or UTF-8; without one, the
// bytes are UTF-8 when they are valid UTF-8, otherwise Windows-1252.
//
// Decoded text is held as UTF-16 code units, one unit per wchar_t, so that
// character counts and limits are the same on Windows and on the host.
#ifndef ORVA_PLATFORM_COMMON_TEXT_DECODE_H
#define ORVA_PLATFORM_COMMON_TEXT_DECODE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

std::wstring DecodeText(const unsigned char* bytes, size_t size);

// DecodeText into a buffer of at least `size` units (no text of `size` bytes
// decodes to more); returns the number of units written. No terminator.
size_t DecodeTextInto(const unsigned char* bytes, size_t size, wchar_t* out);

// Reads a whole device file, at most kMaxTextFileBytes of it, into a new
// buffer; false when the file cannot be opened. *size is the byte count.
bool ReadDeviceFileBytes(const wchar_t* path, std::unique_ptr<unsigned char[]>* bytes, size_t* size);
// The same into a string (replacing what it held).
bool ReadDeviceFileBytes(const wchar_t* path, std::string* bytes);

// Reads a whole device file and decodes it. Returns false when the file cannot
// be opened (text is then empty). Files larger than kMaxTextFileBytes are read
// only up to that size.
constexpr size_t kMaxTextFileBytes = 16u * 1024u * 1024u;
bool ReadDeviceTextFile(const wchar_t* path, std::wstring& text);

// UTF-8 bytes to UTF-16 code units; each ill-formed sequence becomes U+FFFD.
// This is the one UTF-8 decoder of the code base.
std::wstring DecodeUtf8(const unsigned char* bytes, size_t size);
std::wstring DecodeUtf8(const std::string& utf8);

// UTF-16 code units (surrogate pairs combined) to UTF-8 bytes; a lone
// surrogate becomes U+FFFD.
std::string EncodeUtf8(const wchar_t* text, size_t length);
std::string EncodeUtf8(const std::wstring& text);
std::string EncodeUtf8(const wchar_t* text);  // terminated; null is the empty text
// The same appended to out; and one code point (no surrogate) appended as UTF-8.
void AppendEncodedUtf8(std::string& out, const wchar_t* text, size_t length);
void AppendUtf8(std::string& out, uint32_t codePoint);

// Bytes in Windows-1252 (the ANSI code page of a Western device) to UTF-16.
std::wstring DecodeWindows1252(const unsigned char* bytes, size_t size);

#endif
