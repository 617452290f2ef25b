/*
 * Lends parsed INI files to a run by moving them, so a file is not parsed again for each tap. A
 * Lending installs Lend as the loader; a load the run asks for reaches LendTo, which moves the
 * shelf's store out and notes the borrower in lentTo. When the Lending ends, the borrowed stores
 * move back to their shelves for the next run.
 */
#include "tools/author/page_stores.h"

#include "platform/sim/sim_device_state.h"
#include "tapdispatch/tap_store_loading.h"

bool PageStores::Stamp::operator==(const Stamp& other) const {
  return written == other.written && size == other.size;
}

PageStores::~PageStores() { TakeBackAll(); }

PageStores::Lending::Lending(PageStores* stores) : stores_(stores) {
  if (stores_ != nullptr) InstallTapStoreLoader(Lend, stores_);
}

PageStores::Lending::~Lending() {
  if (stores_ == nullptr) return;
  InstallTapStoreLoader(nullptr, nullptr);
  stores_->TakeBackAll();
}

bool PageStores::Lend(void* context, IniFile& store, const wchar_t* path) {
  return static_cast<PageStores*>(context)->LendTo(store, path);
}

PageStores::Shelf* PageStores::ShelfOf(const wchar_t* path) {
  for (const auto& shelf : shelves_) {
    if (shelf->path == path) return shelf.get();
  }
  return nullptr;
}

bool PageStores::LendTo(IniFile& store, const wchar_t* path) {
  // This also frees the shelf when the same store asks for the same path again, which would
  // otherwise look lent out below.
  TakeBack(&store);  // what it holds now is about to be replaced
  Stamp now;
  if (!SimFileStamp(path, &now.written, &now.size)) return store.Load(path);  // no such file
  Shelf* shelf = ShelfOf(path);
  if (shelf != nullptr && shelf->lentTo != nullptr) return store.Load(path);  // held by another store of the run
  if (shelf == nullptr) {
    shelves_.push_back(std::make_unique<Shelf>());
    shelf = shelves_.back().get();
    shelf->path = path;
  }
  // A failed Load counts as read too: its false result is kept and handed out until the stamp
  // changes.
  if (!shelf->read || !(shelf->stamp == now)) {
    shelf->stamp = now;  // taken before the read: a write during it shows at the next ask
    shelf->loaded = shelf->store.Load(path);
    shelf->read = true;
    ++reads_;
  }
  store = std::move(shelf->store);
  shelf->lentTo = &store;
  return shelf->loaded;
}

void PageStores::TakeBack(IniFile* store) {
  for (const auto& shelf : shelves_) {
    if (shelf->lentTo != store) continue;
    shelf->store = std::move(*store);
    *store = IniFile();
    shelf->lentTo = nullptr;
  }
}

void PageStores::TakeBackAll() {
  for (const auto& shelf : shelves_) {
    if (shelf->lentTo != nullptr) TakeBack(shelf->lentTo);
  }
}
