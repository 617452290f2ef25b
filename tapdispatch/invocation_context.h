// The invocation context: every process-wide value of one run of Orvalink,
// shared by all parts of the program instead of long argument lists, and the
// three process-wide settings stores. Capacities count characters including
// the terminator.
#ifndef ORVA_TAPDISPATCH_INVOCATION_CONTEXT_H
#define ORVA_TAPDISPATCH_INVOCATION_CONTEXT_H

#include "platform/common/wide_text.h"
#include "platform/platform.h"
#include "settings/ini_store.h"
#include "settings/registry_helper.h"

constexpr size_t kProgramNameCapacity = 36;
constexpr size_t kResolutionTagCapacity = 512;

struct InvocationContext {
  // Special folders, without a trailing backslash; a single space when the
  // platform cannot supply one. Fetched by FetchSpecialFolders.
  wchar_t myPicturesFolder[kFolderCapacity];
  wchar_t myVideoFolder[kFolderCapacity];
  wchar_t myMusicFolder[kFolderCapacity];
  wchar_t windowsFolder[kFolderCapacity];
  wchar_t programFilesFolder[kFolderCapacity];
  bool specialFoldersPending = false;  // InitInvocationContext ran, no fetch yet

  wchar_t macroResult[kFolderCapacity];       // last path-macro expansion
  wchar_t mainSettingsPath[kFolderCapacity];  // program folder + name + ".ini"
  wchar_t programFolder[kFolderCapacity];     // ends in a backslash
  wchar_t programName[kProgramNameCapacity];  // "Orvalink"

  IniFile mainSettings;
  RegistryHelper registry;

  // Page-switch arguments handed to SwitchPanelPage.
  wchar_t switchTarget[kTextCapacity];
  wchar_t switchTargetPanel[kTextCapacity];
  wchar_t switchCurrentPage[kTextCapacity];
  wchar_t switchCurrentPanel[kTextCapacity];

  wchar_t resolutionTag[kResolutionTagCapacity];  // "%dx%d", e.g. 480x800
  wchar_t hotspotCachePath[kTextCapacity];
  wchar_t expandedLayerId[kTextCapacity];  // panel name + "Expanded"
  wchar_t layoutPath[kTextCapacity];
  wchar_t pageName[kTextCapacity];
  wchar_t panelName[kTextCapacity];
  wchar_t panelDefinitionPath[kTextCapacity];  // definition file last tried

  POINT stylus;  // y adjusted by tap resolution in titanium mode
  int screenWidth;
  int screenHeight;

  IniFile panelDefinitions;
  IniFile hotspotCache;
};

// The process-wide context of this run. It is built before the main routine
// and never destroyed: the end of the process takes back its memory, so the
// exit frees nothing entry by entry.
extern InvocationContext& gContext;

// Puts the context back to its state at process start (all texts empty,
// stores empty). Tests call it between cases.
void ResetInvocationContext();

// Fills program name, program folder and main settings path, puts a single
// space into each special folder, and cuts key:value arguments after their
// key, in place. argumentCount counts the program path (arguments[0]) as well.
void InitInvocationContext(const wchar_t* programName, int argumentCount, wchar_t** arguments);

// Fills the screen size and the resolution tag "<W>x<H>" from the platform.
void TakeScreenSize();

// Fetches the five special folders from the platform, in the order Program
// Files, Windows, My Music, My Video, My Pictures, the first time a part of
// the run needs one after InitInvocationContext; later calls do nothing. A
// run that needs none (a page move, a launch without macros on a panel whose
// folder the registry names) never loads the shell library for them.
void FetchSpecialFolders();

#endif
