// The one step by which a tap fills a store from a settings file it reads
// (the main settings, the hotspot cache, a definition file). A run reads the
// file. A program that runs many taps over one page in one process (the
// authoring tools) may install a loader that hands over a store it read
// once, as long as it is that file, unchanged: the tap's rules stay the
// tap's, only the reading is shared.
#ifndef ORVA_TAPDISPATCH_TAP_STORE_LOADING_H
#define ORVA_TAPDISPATCH_TAP_STORE_LOADING_H

#include "settings/ini_store.h"

// Fills store as store.Load(path) does and returns what Load would.
using TapStoreLoader = bool (*)(void* context, IniFile& store, const wchar_t* path);

// Null (the default) reads the files.
void InstallTapStoreLoader(TapStoreLoader loader, void* context);

bool TapStoreLoaderInstalled();

// Through the installed loader, else IniFile::Load.
bool LoadTapStore(IniFile& store, const wchar_t* path);

#endif
