// The COM and OLE Automation subset that the phone build's XML layer uses
// (ole32.dll, oleaut32.dll), written from the COM reference. An interface is
// a C++ class of pure virtual functions, without a virtual destructor, so its
// table of functions is the COM interface's, slot for slot, in the order the
// interface definitions give.
#ifndef ORVA_PLATFORM_WINCE_WINCE_COM_H
#define ORVA_PLATFORM_WINCE_WINCE_COM_H

#include "platform/wince/wince_types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
static_assert(sizeof(GUID) == 16, "GUID");

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
typedef LONG DISPID;
typedef DWORD LCID;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_ARRAY = 0x2000,
};

enum CLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
};
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

enum COINIT { COINIT_MULTITHREADED = 0x0 };

struct SAFEARRAY;  // only ever handled through the functions below
struct IUnknown;
struct IDispatch;

// The 16-byte variant: its type, three reserved words, then the value. The
// value is laid out as words: the phone's calling convention passes a
// structure argument word by word from the next free register, and a member
// of 8-byte alignment would make this compiler start it at an even one.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    DWORD words[2];
  };
};
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 16 && offsetof(VARIANT, lVal) == 8, "VARIANT");
static_assert(alignof(VARIANT) == 4, "VARIANT is passed word by word");

struct IUnknown {
  virtual HRESULT WINAPI QueryInterface(REFIID id, void** object) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;
};

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

struct IDispatch : IUnknown {
  virtual HRESULT WINAPI GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT WINAPI GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT WINAPI GetIDsOfNames(REFIID unused, OLECHAR** names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT WINAPI Invoke(DISPID member, REFIID unused, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
void WINAPI CoUninitialize(void);
HRESULT WINAPI CoCreateInstance(REFCLSID type, IUnknown* outer, DWORD context, REFIID id, LPVOID* object);

BSTR WINAPI SysAllocString(const OLECHAR* text);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);
void WINAPI VariantInit(VARIANTARG* value);
HRESULT WINAPI VariantClear(VARIANTARG* value);
SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array);

}  // extern "C"

#endif
