// SHLoadImageFile for desktop Windows: decodes a PNG, BMP, JPEG or GIF file
// (the first frame) through the Windows Imaging Component into a top-down
// 32-bit device-independent bitmap, the form AlphaBlend takes.
#include "platform/win32/win32_platform.h"

#include <wincodec.h>

namespace {

// Larger pictures are refused rather than allocated: far beyond any screen.
constexpr UINT kMaxSide = 8192;

template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

HBITMAP NewDibSection(UINT width, UINT height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = -LONG(height);  // top-down rows, as WIC copies them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// The first frame of the file as 32-bit BGR pixels in a new DIB section.
HBITMAP DecodeFile(IWICImagingFactory* factory, LPCWSTR path) {
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  HBITMAP bitmap = nullptr;
  UINT width = 0, height = 0;
  if (SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&width, &height)) && width > 0 && height > 0 && width <= kMaxSide &&
      height <= kMaxSide) {
    void* bits = nullptr;
    bitmap = NewDibSection(width, height, &bits);
    const UINT stride = width * 4;
    if (bitmap != nullptr && FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  Release(converter);
  Release(frame);
  Release(decoder);
  return bitmap;
}

}  // namespace

HBITMAP SHLoadImageFile(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  // COM may already be up on this thread in another mode; it is then used as
  // it is and left alone.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  HBITMAP bitmap = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
    bitmap = DecodeFile(factory, path);
    Release(factory);
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return bitmap;
}
