// The shell on the simulated device: ShellExecuteEx records the request and
// fails, as the phone's shell does, for a target that names no file or
// folder of the device; SHLoadImageFile "loads" a picture by reading the size
// from its header, and the cursor calls record which cursor is shown.
#include "platform/sim/sim_gdi_objects.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "platform/common/trace_text.h"

#include <sys/stat.h>

#include <string>

namespace {

// A picture header is found within this many bytes (JPEG frames may come
// after large metadata segments).
constexpr size_t kHeaderScanBytes = 4u << 20;

// Larger pictures are refused, as the Windows binding refuses them rather
// than allocate them: far beyond any screen.
constexpr long kMaxPictureSide = 8192;

// "native" for this build's own structure, so that traces read alike on both
// word sizes (112 bytes on 64 bits, 60 on 32); any other size as a number.
std::string StructureSize(DWORD size) {
  return size == sizeof(SHELLEXECUTEINFOW) ? "native" : std::to_string(size);
}

unsigned Byte(const std::string& bytes, size_t at) { return at < bytes.size() ? unsigned(uint8_t(bytes[at])) : 0; }
unsigned Big16(const std::string& b, size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }
unsigned Little16(const std::string& b, size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
uint32_t Big32(const std::string& b, size_t at) { return uint32_t(Big16(b, at)) << 16 | Big16(b, at + 2); }
uint32_t Little32(const std::string& b, size_t at) { return Little16(b, at) | uint32_t(Little16(b, at + 2)) << 16; }

bool StartsWith(const std::string& bytes, const char* prefix, size_t length) {
  return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

bool PngSize(const std::string& b, long* width, long* height) {
  if (!StartsWith(b, "\x89PNG\r\n\x1a\n", 8) || b.size() < 24 || b.compare(12, 4, "IHDR") != 0) return false;
  *width = long(Big32(b, 16));
  *height = long(Big32(b, 20));
  return true;
}

bool BmpSize(const std::string& b, long* width, long* height) {
  if (!StartsWith(b, "BM", 2) || b.size() < 26) return false;
  if (Little32(b, 14) == 12) {  // the old core header has 16-bit sizes
    *width = long(Little16(b, 18));
    *height = long(Little16(b, 20));
  } else {
    *width = long(int32_t(Little32(b, 18)));
    *height = long(int32_t(Little32(b, 22)));
    if (*height < 0) *height = -*height;  // top-down rows
  }
  return true;
}

bool GifSize(const std::string& b, long* width, long* height) {
  if ((!StartsWith(b, "GIF87a", 6) && !StartsWith(b, "GIF89a", 6)) || b.size() < 10) return false;
  *width = long(Little16(b, 6));
  *height = long(Little16(b, 8));
  return true;
}

// Walks the marker segments up to the first start-of-frame marker.
bool JpegSize(const std::string& b, long* width, long* height) {
  if (!StartsWith(b, "\xff\xd8", 2)) return false;
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (Byte(b, at) != 0xFF) return false;
    unsigned marker = Byte(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // scan or end before any frame
    const size_t length = Big16(b, at + 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > b.size()) return false;
      *height = long(Big16(b, at + 5));
      *width = long(Big16(b, at + 7));
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

bool PictureSize(const wchar_t* path, long* width, long* height) {
  std::string hostPath, bytes;
  if (path == nullptr || path[0] == 0 || !SimMapPath(path, &hostPath) ||
      !ReadWholeFile(hostPath, &bytes, kHeaderScanBytes - 1))
    return false;
  const bool known = PngSize(bytes, width, height) || BmpSize(bytes, width, height) ||
                     GifSize(bytes, width, height) || JpegSize(bytes, width, height);
  return known && *width > 0 && *height > 0 && *width <= kMaxPictureSide && *height <= kMaxPictureSide;
}

// A target of the form "scheme:..." (a scheme of two letters or more, so not
// a drive letter) is handed to the program of its scheme, not looked up.
bool IsUrl(const std::wstring& target) {
  const size_t colon = target.find(L':');
  if (colon == std::wstring::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const wchar_t c = target[i];
    const bool schemeCharacter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                                 c == L'+' || c == L'-' || c == L'.';
    if (!schemeCharacter) return false;
  }
  return true;
}

// Whether the shell finds the target: a device path (a drive letter is
// dropped), or a bare name, which the shell looks up in \Windows.
bool TargetExists(const wchar_t* file) {
  std::wstring target = file;
  if (IsUrl(target)) return true;
  if (target.size() >= 2 && target[1] == L':') target.erase(0, 2);
  if (target.empty() || (target[0] != L'\\' && target[0] != L'/')) target = L"\\Windows\\" + target;
  std::string hostPath;
  struct stat found;
  return SimMapPath(target.c_str(), &hostPath) && stat(hostPath.c_str(), &found) == 0;
}

HCURSOR const kWaitCursor = reinterpret_cast<HCURSOR>(uintptr_t(32514));
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(uintptr_t(32512));

// The device shows no cursor until a program sets one.
HCURSOR gCurrentCursor = nullptr;

const char* CursorName(HCURSOR cursor) {
  if (cursor == kWaitCursor) return "wait";
  if (cursor == kArrowCursor) return "arrow";
  return "none";
}

}  // namespace

HBITMAP SHLoadImageFile(LPCWSTR path) {
  long width = 0, height = 0;
  const bool loaded = PictureSize(path, &width, &height);
  SimTrace("load-image " + TraceQuote(path) + (loaded ? " ok" : " failed"));
  if (!loaded) return nullptr;
  return SimCreatePicture(SimPicture{EncodeUtf8(path), int(width), int(height)});
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr) return FALSE;
  SimTrace("shell-execute " + TraceQuote(info->lpVerb) + " " + TraceQuote(info->lpFile) + " " +
           TraceQuote(info->lpParameters) + " show=" + std::to_string(info->nShow) +
           " mask=" + TraceHex(info->fMask) + " size=" + StructureSize(info->cbSize));
  if (info->cbSize != sizeof(SHELLEXECUTEINFOW) || info->lpFile == nullptr || info->lpFile[0] == 0) {
    return FALSE;
  }
  if (!TargetExists(info->lpFile)) {
    SimTrace("shell-error " + TraceQuote(info->lpFile) + " not-found");
    info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(2));  // SE_ERR_FNF
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));  // above 32: accepted
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (instance != nullptr) return nullptr;  // programs here carry no cursor resources
  if (name == IDC_WAIT) return kWaitCursor;
  if (name == IDC_ARROW) return kArrowCursor;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = gCurrentCursor;
  gCurrentCursor = cursor;
  SimTrace(std::string("cursor ") + CursorName(cursor));
  return previous;
}
