// layout_cache_driver <corpus folder> <result file> <device drive>
//
// Builds the hotspot cache of every layout (*.cpr) in the corpus folder, in
// name order, with the system's own XML layer and cache builder, and writes
// one record per layout to the result file: whether the XML layer loads it
// (or why it is refused, with line and column), then the cache's bytes or
// "no cache". Built for both builds, it is the layout differential's driver
// (tests/harness/layout_differential.py): the two result files must agree.
// The device drive is what the system's calls put before a device path: ""
// on the host, "C:" under Wine.
#include "layoutcache/hotspot_cache_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layoutcache/xml_document.h"
#include "platform/common/text_decode.h"
#include "tests/support/test_device.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kLayoutPath[] = L"\\Windows\\LayoutDifferential.cpr";
const wchar_t kCachePath[] = L"\\Windows\\LayoutDifferential.dat";

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Printable ASCII stays; every other byte is written \xNN, and each CR LF
// of the cache also ends the record's line.
std::string Escaped(const std::string& bytes) {
  std::string out = "  ";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
    if (c == '\n' && i > 0 && bytes[i - 1] == '\r' && i + 1 < bytes.size()) out += "\n  ";
  }
  return out + "\n";
}

std::string LoadRecord(const std::wstring& path) {
  XmlDocument document;
  if (document.Load(path.c_str())) return "loaded\n";
  const XmlRefusal& refusal = document.Refusal();
  return "refused: " + EncodeUtf8(XmlRefusalKindText(refusal.kind)) + " at " + std::to_string(refusal.line) +
         ":" + std::to_string(refusal.column) + "\n";
}

std::string BuildRecord(TestDevice* device, const std::wstring& drive, const std::string& layout) {
  device->WriteFile(kLayoutPath, layout);
  device->RemoveFile(kCachePath);
  const std::wstring layoutPath = drive + kLayoutPath;
  const std::wstring cachePath = drive + kCachePath;
  std::string record = LoadRecord(layoutPath);
  BuildHotspotCache(HotspotCacheRequest{layoutPath.c_str(), cachePath.c_str(), L"Notes", L"NotesExpanded"});
  record += device->FileExists(kCachePath) ? "cache:\n" + Escaped(device->ReadFile(kCachePath)) : "no cache\n";
  device->RemoveFile(kCachePath);
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: layout_cache_driver <corpus folder> <result file> <device drive>\n");
    return 2;
  }
  std::vector<fs::path> layouts;
  for (const auto& item : fs::directory_iterator(fs::u8path(argv[1]))) {
    if (item.path().extension() == ".cpr") layouts.push_back(item.path());
  }
  std::sort(layouts.begin(), layouts.end());
  const std::string drive = argv[3];
  TestDevice device;
  std::ofstream out(fs::u8path(argv[2]), std::ios::binary | std::ios::trunc);
  for (const fs::path& layout : layouts) {
    const auto name = layout.stem().u8string();  // char8_t text from C++20 on
    out << "== " << std::string(name.begin(), name.end()) << "\n"
        << BuildRecord(&device, std::wstring(drive.begin(), drive.end()), ReadHostFile(layout));
  }
  device.RemoveFile(kLayoutPath);
  return out ? 0 : 1;
}
