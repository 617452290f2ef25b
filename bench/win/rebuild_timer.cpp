// rebuild_timer IMAGES PAIRS
//
// The Windows build's rebuild of the hotspot cache beside its floor, MSXML
// loading the same layout alone, in one process: a layout of IMAGES images
// (bench_layout.h) is written to C:\Windows, then the two are run PAIRS
// times each, alternating which goes first, so that the load of a noisy
// machine falls on both alike. Prints the median wall time of each in
// microseconds and their ratio, and the median of the XML layer's load alone
// (an XmlDocument loading the layout and destroyed), run beside them:
//   median_rebuild_us 12345.6
//   median_floor_us 6789.0
//   ratio 1.818
//   median_layer_load_us 7000.0
// The rebuild is BuildHotspotCache with the cache removed first; the floor
// starts COM, creates the DOM document with the layer's options, reads the
// file's bytes straight into a byte array, loads that synchronously and
// releases it all, as the rebuild's XML layer does around its own work.
// Handed bytes, the component does less than named the file (it then opens
// and reads it through its own URL machinery: about 6 ms more of 70 at
// 10,000 images under Wine), so bytes are the cheaper way to the same tree.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <msxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_layout.h"
#include "bench/bench_runs.h"
#include "layoutcache/hotspot_cache_builder.h"
#include "layoutcache/xml_document.h"

namespace {

const wchar_t kLayoutPath[] = L"C:\\Windows\\Layout_480x800.cpr";
const wchar_t kCachePath[] = L"C:\\Windows\\Notes_480x800.dat";
const CLSID kClsidDomDocument = {0x2933BF90, 0x7B36, 0x11D2,
                                 {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument = {0x2933BF81, 0x7B36, 0x11D2,
                             {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIidDomDocument2 = {0x2933BF95, 0x7B36, 0x11D2,
                              {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return double(counter.QuadPart) * 1e6 / double(frequency.QuadPart);
}

bool WriteLayout(int images) {
  const std::string text = BenchLayout(images);
  HANDLE file = CreateFileW(kLayoutPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

double Rebuild() {
  DeleteFileW(kCachePath);
  const double start = Now();
  BuildHotspotCache(HotspotCacheRequest{kLayoutPath, kCachePath, L"Notes", L"NotesExpanded"});
  return Now() - start;
}

double LayerLoad() {
  const double start = Now();
  {
    XmlDocument document;
    document.Load(kLayoutPath);
  }
  return Now() - start;
}

void SetProperty(IXMLDOMDocument2* document, const wchar_t* name, VARIANT value) {
  BSTR property = SysAllocString(name);
  if (property != nullptr) document->setProperty(property, value);
  SysFreeString(property);
}

// The options the layer sets: no external resolution, no validation, DTDs
// prohibited, the depth limit.
void SetLayerOptions(IXMLDOMDocument* document) {
  document->put_async(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  IXMLDOMDocument2* document2 = nullptr;
  document->QueryInterface(kIidDomDocument2, reinterpret_cast<void**>(&document2));
  if (document2 == nullptr) return;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = VARIANT_TRUE;
  SetProperty(document2, L"ProhibitDTD", value);
  value.vt = VT_I4;
  value.lVal = kMaxLayoutDepth + 1;
  SetProperty(document2, L"MaxElementDepth", value);
  document2->Release();
}

// The file's bytes as the array the component loads; nullptr when unread.
SAFEARRAY* ReadBytes() {
  HANDLE file = CreateFileW(kLayoutPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD size = GetFileSize(file, nullptr);
  SAFEARRAY* bytes = size == INVALID_FILE_SIZE ? nullptr : SafeArrayCreateVector(VT_UI1, 0, size);
  void* data = nullptr;
  DWORD read = 0;
  if (bytes != nullptr && SUCCEEDED(SafeArrayAccessData(bytes, &data))) {
    ReadFile(file, data, size, &read, nullptr);
    SafeArrayUnaccessData(bytes);
  }
  CloseHandle(file);
  return bytes;
}

// The wall time; negative when the component did not load the layout.
double LoadAlone() {
  const double start = Now();
  const bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  IXMLDOMDocument* document = nullptr;
  VARIANT_BOOL success = VARIANT_FALSE;
  CoCreateInstance(kClsidDomDocument, nullptr, CLSCTX_ALL, kIidDomDocument, reinterpret_cast<void**>(&document));
  if (document != nullptr) {
    SetLayerOptions(document);
    VARIANT source;
    VariantInit(&source);
    source.parray = ReadBytes();
    if (source.parray != nullptr) source.vt = VT_ARRAY | VT_UI1;
    document->load(source, &success);
    VariantClear(&source);
    document->Release();
  }
  if (started) CoUninitialize();
  if (success != VARIANT_TRUE) return -1;
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: rebuild_timer IMAGES PAIRS\n");
    return 2;
  }
  const int images = atoi(argv[1]);
  const int pairs = std::max(1, atoi(argv[2]));
  if (!WriteLayout(images)) {
    fprintf(stderr, "rebuild_timer: cannot write %ls\n", kLayoutPath);
    return 1;
  }
  Rebuild();  // the first run of each pays for loading the component
  if (LoadAlone() < 0) {
    fprintf(stderr, "rebuild_timer: MSXML did not load %ls\n", kLayoutPath);
    return 1;
  }
  std::vector<double> rebuilds, floors, loads;
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) {
      rebuilds.push_back(Rebuild());
      floors.push_back(LoadAlone());
    } else {
      floors.push_back(LoadAlone());
      rebuilds.push_back(Rebuild());
    }
    loads.push_back(LayerLoad());
  }
  DeleteFileW(kCachePath);
  DeleteFileW(kLayoutPath);
  const double rebuild = Median(rebuilds);
  const double floor = Median(floors);
  printf("median_rebuild_us %.1f\nmedian_floor_us %.1f\nratio %.3f\nmedian_layer_load_us %.1f\n", rebuild, floor,
         rebuild / floor, Median(loads));
  return 0;
}
