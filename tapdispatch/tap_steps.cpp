#include "tapdispatch/tap_steps.h"

#include "homescreen/home_keys.h"
#include "platform/common/wide_text.h"
#include "tapdispatch/tap_store_loading.h"

void ComposeTapFiles(const wchar_t* panelName, wchar_t (&layoutBase)[kLayoutBaseCapacity], wchar_t* layoutPath,
                     wchar_t* cachePath, wchar_t* expandedLayerId) {
  InvocationContext& c = gContext;
  ComposeExpandedLayerId(panelName, expandedLayerId, kTextCapacity);
  CopyText(layoutBase, kLayoutBaseCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, kHomeKey, L"CPRFile"));
  ComposeLayoutPath(layoutBase, c.resolutionTag, layoutPath, kTextCapacity);
  ComposeHotspotCachePath(c.programFolder, panelName, c.resolutionTag, cachePath, kTextCapacity);
}

bool LoadCurrentHotspotCache(const HotspotCacheRequest& request, IniFile& cache) {
  // Read by the files, a cache found current is read once: by the
  // freshness check, which hands its bytes to the store.
  if (BuildHotspotCache(request, TapStoreLoaderInstalled() ? nullptr : &cache)) return true;
  return LoadTapStore(cache, request.cachePath);
}

void FindDefinitionFiles(const wchar_t* panelName, const wchar_t* panelKey, DefinitionFiles* files) {
  InvocationContext& c = gContext;
  wchar_t pathValue[kTextCapacity];
  CopyText(pathValue, kTextCapacity, c.registry.ReadString(HKEY_LOCAL_MACHINE, panelKey, L"Path"));
  if (pathValue[0] == L'\0') FetchSpecialFolders();  // the default folder is in Program Files
  ComposeDefinitionFiles(pathValue, c.registry.ReadString(HKEY_LOCAL_MACHINE, panelKey, L"Skin"),
                         c.programFilesFolder, c.programFolder, panelName, files);
}
