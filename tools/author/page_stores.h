// The settings files of one page read once for the many taps the taps
// command runs on it. While a run lends from a PageStores, each file the tap
// loads into a store (main settings, hotspot cache, definition files) is read
// the first time it is asked for and handed over on later asks, for as long
// as the device file is unchanged (the same size and time of last write). A
// file that changed is read again; one that cannot be found is left to the
// tap's own reading. A rewrite to the same size within one step of the file
// system's clock goes unseen: during a taps command only the tap's own cache
// rebuild writes these files, and from an unchanged layout it writes the
// same cache.
#ifndef ORVA_TOOLS_AUTHOR_PAGE_STORES_H
#define ORVA_TOOLS_AUTHOR_PAGE_STORES_H

#include "settings/ini_store.h"

#include <memory>
#include <string>
#include <vector>

class PageStores {
 public:
  PageStores() = default;
  PageStores(const PageStores&) = delete;
  PageStores& operator=(const PageStores&) = delete;
  ~PageStores();

  // Installs the loader for one run and, when the run ends, takes back every
  // store it handed over (before the context is reset, which would drop it).
  class Lending {
   public:
    explicit Lending(PageStores* stores);
    ~Lending();
    Lending(const Lending&) = delete;
    Lending& operator=(const Lending&) = delete;

   private:
    PageStores* stores_;
  };

  // How many times a file was read (for tests: once per page).
  int Reads() const { return reads_; }

 private:
  struct Stamp {
    long long written = 0;  // nanoseconds since 1970
    unsigned long long size = 0;
    bool operator==(const Stamp& other) const;
  };
  struct Shelf {
    std::wstring path;
    Stamp stamp;
    IniFile store;
    bool read = false;    // store holds the file as of stamp
    bool loaded = false;  // what its Load returned
    IniFile* lentTo = nullptr;
  };

  static bool Lend(void* context, IniFile& store, const wchar_t* path);
  bool LendTo(IniFile& store, const wchar_t* path);
  Shelf* ShelfOf(const wchar_t* path);
  void TakeBack(IniFile* store);
  void TakeBackAll();

  std::vector<std::unique_ptr<Shelf>> shelves_;
  int reads_ = 0;
};

#endif
