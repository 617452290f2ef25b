/*
 * Sends each store read through one process-wide loader, handing it the context kept with it, or
 * lets the store load the path itself.
 */
#include "tapdispatch/tap_store_loading.h"

namespace {

TapStoreLoader gLoader = nullptr;
void* gLoaderContext = nullptr;

}  // namespace

void InstallTapStoreLoader(TapStoreLoader loader, void* context) {
  gLoader = loader;
  gLoaderContext = context;
}

bool TapStoreLoaderInstalled() { return gLoader != nullptr; }

bool LoadTapStore(IniFile& store, const wchar_t* path) {
  if (gLoader != nullptr) return gLoader(gLoaderContext, store, path);
  return store.Load(path);
}
