// Device contexts and drawing on the simulated device. Nothing is rendered:
// drawing into a window's context is written to the trace with the window,
// the rectangle (client coordinates) and the parameters of the call.
#include "platform/sim/sim_gdi_objects.h"

#include "platform/sim/sim_device_state.h"
#include "platform/common/trace_text.h"
#include "platform/sim/sim_window_names.h"

#include <map>
#include <string>

namespace {

struct DeviceContext {
  HWND window;      // the window of a GetDC context
  bool memory;      // made by CreateCompatibleDC
  HGDIOBJ selected;  // the bitmap selected into a memory context
};

// The 1x1 bitmap every new memory context starts with, as on Windows.
HGDIOBJ const kStockBitmap = reinterpret_cast<HGDIOBJ>(uintptr_t(0x0F00));

struct GdiState {
  uintptr_t nextHandle = 0x1000;
  std::map<uintptr_t, DeviceContext> contexts;
  std::map<uintptr_t, SimPicture> pictures;
};

GdiState& Gdi() {
  static GdiState state;
  return state;
}

uintptr_t NewHandle() { return Gdi().nextHandle += 0x10; }

DeviceContext* FindContext(HDC dc) {
  auto found = Gdi().contexts.find(reinterpret_cast<uintptr_t>(dc));
  return found == Gdi().contexts.end() ? nullptr : &found->second;
}

HDC AddContext(const DeviceContext& context) {
  uintptr_t handle = NewHandle();
  Gdi().contexts[handle] = context;
  return reinterpret_cast<HDC>(handle);
}

std::string Numbers(long a, long b, long c, long d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

}  // namespace

HBITMAP SimCreatePicture(const SimPicture& picture) {
  uintptr_t handle = NewHandle();
  Gdi().pictures[handle] = picture;
  return reinterpret_cast<HBITMAP>(handle);
}

const SimPicture* SimFindPicture(HGDIOBJ object) {
  auto found = Gdi().pictures.find(reinterpret_cast<uintptr_t>(object));
  return found == Gdi().pictures.end() ? nullptr : &found->second;
}

int SimLiveGdiObjects() { return int(Gdi().contexts.size() + Gdi().pictures.size()); }

HDC GetDC(HWND window) { return AddContext(DeviceContext{window, false, nullptr}); }

int ReleaseDC(HWND window, HDC dc) {
  DeviceContext* context = FindContext(dc);
  if (context == nullptr || context->memory || context->window != window) return 0;
  Gdi().contexts.erase(reinterpret_cast<uintptr_t>(dc));
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && FindContext(dc) == nullptr) return nullptr;
  return AddContext(DeviceContext{nullptr, true, kStockBitmap});
}

BOOL DeleteDC(HDC dc) {
  DeviceContext* context = FindContext(dc);
  if (context == nullptr || !context->memory) return FALSE;
  Gdi().contexts.erase(reinterpret_cast<uintptr_t>(dc));
  return TRUE;
}

// Only bitmaps are selected on this device; the previous one is returned.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = FindContext(dc);
  if (context == nullptr || !context->memory) return nullptr;
  if (object != kStockBitmap && SimFindPicture(object) == nullptr) return nullptr;
  HGDIOBJ previous = context->selected;
  context->selected = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == kStockBitmap) return TRUE;  // stock objects are never deleted
  return Gdi().pictures.erase(reinterpret_cast<uintptr_t>(object)) > 0 ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  const SimPicture* picture = SimFindPicture(object);
  if (picture == nullptr && object != kStockBitmap) return 0;
  if (buffer == nullptr) return int(sizeof(BITMAP));
  if (size < int(sizeof(BITMAP))) return 0;
  BITMAP* info = static_cast<BITMAP*>(buffer);
  *info = BITMAP{};
  info->bmWidth = picture != nullptr ? picture->width : 1;
  info->bmHeight = picture != nullptr ? picture->height : 1;
  info->bmBitsPixel = picture != nullptr ? 32 : 1;
  info->bmPlanes = 1;
  info->bmWidthBytes = picture != nullptr ? picture->width * 4 : 2;
  return int(sizeof(BITMAP));
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  DeviceContext* context = FindContext(dc);
  if (context == nullptr || rect == nullptr) return FALSE;
  if (!context->memory) {
    SimTrace("draw-edge " + SimWindowName(context->window) + " " +
             Numbers(rect->left, rect->top, rect->right, rect->bottom) + " edge=" + TraceHex(edge) +
             " flags=" + TraceHex(flags));
  }
  return TRUE;
}

// Fails, as on Windows, unless the source is a memory context holding a
// picture and the source rectangle lies inside that picture.
BOOL AlphaBlend(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int srcX,
                int srcY, int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  DeviceContext* target = FindContext(dest);
  DeviceContext* from = FindContext(source);
  if (target == nullptr || from == nullptr || !from->memory) return FALSE;
  const SimPicture* picture = SimFindPicture(from->selected);
  if (picture == nullptr || destWidth < 0 || destHeight < 0 || srcWidth < 0 || srcHeight < 0 ||
      srcX < 0 || srcY < 0 || srcX + srcWidth > picture->width || srcY + srcHeight > picture->height) {
    return FALSE;
  }
  if (!target->memory) {
    SimTrace("alpha-blend " + SimWindowName(target->window) + " " +
             Numbers(destX, destY, destWidth, destHeight) + " from " + TraceQuote(picture->devicePath) +
             " " + std::to_string(srcWidth) + "x" + std::to_string(srcHeight) +
             " alpha=" + std::to_string(blend.SourceConstantAlpha) + " op=" + std::to_string(blend.BlendOp) +
             " flags=" + std::to_string(blend.BlendFlags) + " format=" + std::to_string(blend.AlphaFormat));
  }
  return TRUE;
}
