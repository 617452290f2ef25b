// The shell request of a launch as the Windows build hands it to the system.
// The test takes the place of ShellExecuteExW in this program's import table,
// so it sees the structure exactly as action execution filled it: its size is
// the system's own (60 bytes on a 32-bit system such as the device, 112 on a
// 64-bit one), and the fields are those of the launch.
#include "tapdispatch/action_execution.h"

#include "tapdispatch/invocation_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SeenRequest {
  int calls = 0;
  DWORD size = 0;
  ULONG mask = 0;
  HWND window = nullptr;
  std::wstring verb, file, parameters;
  bool directory = false;
  int show = -1;
};
SeenRequest gSeen;

std::wstring Text(LPCWSTR text) { return text ? text : L"(none)"; }

BOOL WINAPI RecordShellExecuteEx(SHELLEXECUTEINFOW* info) {
  ++gSeen.calls;
  gSeen.size = info->cbSize;
  gSeen.mask = info->fMask;
  gSeen.window = info->hwnd;
  gSeen.verb = Text(info->lpVerb);
  gSeen.file = Text(info->lpFile);
  gSeen.parameters = Text(info->lpParameters);
  gSeen.directory = info->lpDirectory != nullptr;
  gSeen.show = info->nShow;
  return TRUE;
}

// The import-table slot through which this program calls `function` of `dll`.
void** ImportSlot(const char* dll, const char* function) {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* named = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

// Puts `replacement` into an import slot for the lifetime of the object.
class ReplacedImport {
 public:
  ReplacedImport(void** slot, void* replacement) : slot_(slot) {
    if (slot_ == nullptr) return;
    Write(replacement, &original_);
  }
  ~ReplacedImport() {
    if (slot_ != nullptr) Write(original_, nullptr);
  }

 private:
  void Write(void* value, void** previous) {
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
    if (previous) *previous = *slot_;
    *slot_ = value;
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
  }
  void** slot_;
  void* original_ = nullptr;
};

TEST(ShellRequestTest, LaunchHandsTheSystemItsOwnStructure) {
  void** slot = ImportSlot("shell32.dll", "ShellExecuteExW");
  ASSERT_NE(slot, nullptr) << "the program does not import ShellExecuteExW from shell32.dll";
  ReplacedImport replaced(slot, reinterpret_cast<void*>(&RecordShellExecuteEx));
  ResetInvocationContext();
  gSeen = SeenRequest();
  const RECT none = {0, 0, 0, 0};

  ExecuteAction(nullptr, L"default", none, L"\\Windows\\pword.exe|\\My Documents\\a.txt");

  ASSERT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.size, sizeof(void*) == 4 ? 60u : 112u);
  EXPECT_EQ(gSeen.mask, 0u);
  EXPECT_EQ(gSeen.window, nullptr);
  EXPECT_EQ(gSeen.verb, L"open");
  EXPECT_EQ(gSeen.file, L"\\Windows\\pword.exe");
  EXPECT_EQ(gSeen.parameters, L"\\My Documents\\a.txt");
  EXPECT_FALSE(gSeen.directory);
  EXPECT_EQ(gSeen.show, 0);
}

}  // namespace
