// Orvalink loads the DLLs that only some of its paths need at their first
// call, not at start-up: shell32 (a launch; the special folders when a macro
// or the default panel folder needs one), ole32 and oleaut32 (a cache rebuild
// through MSXML, a picture through the imaging component) and msimg32
// (picture feedback). A tap that neither rebuilds the cache, nor launches,
// nor shows a picture loads none of them.
//
// A call to a DLL's function goes through the function's import slot
// (__imp_<name>, with the stack size of a 32-bit stdcall name). This file
// defines those slots itself, each first holding a stub that loads the DLL,
// finds the function, puts it in the slot and calls it; later calls go
// straight to the DLL. The file is linked into Orvalink only, ahead of the
// import libraries, so these slots are the ones used and the four DLLs are
// not in the program's import table (a CTest test reads it). Every function
// of those DLLs that Orvalink calls must be listed here; one that is not is
// imported at start-up again, and that test fails. The test programs import
// as usual.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>

namespace {

struct LazyDll {
  const wchar_t* name;
  HMODULE module;
};

LazyDll gShell32 = {L"shell32.dll", nullptr};
LazyDll gOle32 = {L"ole32.dll", nullptr};
LazyDll gOleAut32 = {L"oleaut32.dll", nullptr};
LazyDll gMsImg32 = {L"msimg32.dll", nullptr};

// The function's address, to be cast to its own type. A DLL or function
// that Windows does not have ends the run, as a failed delay load does.
void* Resolve(LazyDll* dll, const char* function) {
  if (dll->module == nullptr) dll->module = LoadLibraryW(dll->name);
  FARPROC found = dll->module != nullptr ? GetProcAddress(dll->module, function) : nullptr;
  if (found == nullptr) std::abort();
  return reinterpret_cast<void*>(found);
}

}  // namespace

#if defined(_WIN64)
#define ORVA_IMPORT_SLOT(name, bytes) "__imp_" #name
#else
#define ORVA_IMPORT_SLOT(name, bytes) "__imp__" #name "@" #bytes
#endif

// One function: its slot, first holding its stub. params are the
// parameters with their names, args the names alone. The slot is of the
// function's own type, so it is set before the program starts.
#define ORVA_LAZY(dll, result, name, bytes, params, args)                               \
  extern "C" result WINAPI orva_lazy_##name params;                                     \
  extern "C" {                                                                          \
  result(WINAPI* orva_slot_##name) params __asm__(ORVA_IMPORT_SLOT(name, bytes)) =      \
      &orva_lazy_##name;                                                                \
  }                                                                                     \
  extern "C" result WINAPI orva_lazy_##name params {                                    \
    orva_slot_##name = reinterpret_cast<decltype(orva_slot_##name)>(Resolve(&dll, #name)); \
    return orva_slot_##name args;                                                       \
  }

ORVA_LAZY(gShell32, BOOL, ShellExecuteExW, 4, (SHELLEXECUTEINFOW * info), (info))
ORVA_LAZY(gShell32, BOOL, SHGetSpecialFolderPathW, 16, (HWND owner, LPWSTR path, int folder, BOOL create),
          (owner, path, folder, create))

ORVA_LAZY(gOle32, HRESULT, CoInitializeEx, 8, (LPVOID reserved, DWORD flags), (reserved, flags))
ORVA_LAZY(gOle32, void, CoUninitialize, 0, (), ())
ORVA_LAZY(gOle32, HRESULT, CoCreateInstance, 20,
          (REFCLSID type, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* object),
          (type, outer, context, interfaceId, object))

ORVA_LAZY(gOleAut32, BSTR, SysAllocString, 4, (const OLECHAR* text), (text))
ORVA_LAZY(gOleAut32, void, SysFreeString, 4, (BSTR text), (text))
ORVA_LAZY(gOleAut32, UINT, SysStringLen, 4, (BSTR text), (text))
ORVA_LAZY(gOleAut32, void, VariantInit, 4, (VARIANTARG * value), (value))
ORVA_LAZY(gOleAut32, HRESULT, VariantClear, 4, (VARIANTARG * value), (value))
ORVA_LAZY(gOleAut32, SAFEARRAY*, SafeArrayCreateVector, 12, (VARTYPE type, LONG lowerBound, ULONG count),
          (type, lowerBound, count))
ORVA_LAZY(gOleAut32, HRESULT, SafeArrayAccessData, 8, (SAFEARRAY * array, void** data), (array, data))
ORVA_LAZY(gOleAut32, HRESULT, SafeArrayUnaccessData, 4, (SAFEARRAY * array), (array))

ORVA_LAZY(gMsImg32, BOOL, AlphaBlend, 44,
          (HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
           int sourceWidth, int sourceHeight, BLENDFUNCTION blend),
          (target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend))
