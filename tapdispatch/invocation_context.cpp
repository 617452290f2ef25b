// The invocation context and the start-up that fills it.
#include "tapdispatch/invocation_context.h"

#include "platform/common/never_destroyed.h"
#include "platform/common/wide_text.h"

#include <cwchar>

namespace {

NeverDestroyed<InvocationContext> gContextStorage;

}  // namespace

InvocationContext& gContext = gContextStorage.get();

void ResetInvocationContext() { gContext = InvocationContext(); }

namespace {

// The folder of the running program, ending in a backslash.
void FillProgramFolder(wchar_t* folder) {
  wchar_t path[kFolderCapacity] = {};
  GetModuleFileNameW(nullptr, path, kFolderCapacity);
  path[kFolderCapacity - 1] = L'\0';  // a cut path may come back unterminated
  wchar_t* lastBackslash = std::wcsrchr(path, L'\\');
  if (lastBackslash != nullptr) {
    *lastBackslash = L'\0';
  } else {
    path[0] = L'\0';  // no folder part: the device root
  }
  JoinText(folder, kFolderCapacity, {path, L"\\"});
}

// A folder the platform cannot supply keeps a single space.
void FillSpecialFolder(wchar_t* folder, int csidl) {
  CopyText(folder, kFolderCapacity, L" ");
  if (!SHGetSpecialFolderPath(nullptr, folder, csidl, FALSE)) {
    CopyText(folder, kFolderCapacity, L" ");
  }
}

// Cuts "key:value" after its key: at the first ":" that follows some
// character other than ":". Leading colons stay.
void CutAfterKey(wchar_t* argument) {
  wchar_t* p = argument;
  while (*p == L':') ++p;
  if (*p == L'\0') return;
  wchar_t* colon = std::wcschr(p, L':');
  if (colon != nullptr) *colon = L'\0';
}

}  // namespace

void InitInvocationContext(const wchar_t* programName, int argumentCount, wchar_t** arguments) {
  InvocationContext& c = gContext;
  CopyText(c.programName, kProgramNameCapacity, programName);
  FillProgramFolder(c.programFolder);

  JoinText(c.mainSettingsPath, kFolderCapacity, {c.programFolder, c.programName, L".ini"});

  for (wchar_t* folder : {c.programFilesFolder, c.windowsFolder, c.myMusicFolder, c.myVideoFolder,
                          c.myPicturesFolder}) {
    CopyText(folder, kFolderCapacity, L" ");
  }
  c.specialFoldersPending = true;

  for (int i = 1; i < argumentCount && arguments != nullptr; ++i) {
    if (arguments[i] != nullptr) CutAfterKey(arguments[i]);
  }
}

void TakeScreenSize() {
  InvocationContext& c = gContext;
  c.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  c.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // "%dx%d" without the formatter's work: at most 23 characters.
  static_assert(kResolutionTagCapacity > 23, "the tag holds two numbers and the x");
  wchar_t* out = PutDecimal(c.resolutionTag, c.screenWidth);
  *out++ = L'x';
  *PutDecimal(out, c.screenHeight) = L'\0';
}

void FetchSpecialFolders() {
  InvocationContext& c = gContext;
  if (!c.specialFoldersPending) return;
  c.specialFoldersPending = false;
  FillSpecialFolder(c.programFilesFolder, CSIDL_PROGRAM_FILES);
  FillSpecialFolder(c.windowsFolder, CSIDL_WINDOWS);
  FillSpecialFolder(c.myMusicFolder, CSIDL_MYMUSIC);
  FillSpecialFolder(c.myVideoFolder, CSIDL_MYVIDEO);
  FillSpecialFolder(c.myPicturesFolder, CSIDL_MYPICTURES);
}
