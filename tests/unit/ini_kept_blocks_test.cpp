// What a store keeps is carved from blocks: every piece handed out is
// aligned, lies apart from every other, and keeps its bytes until Clear,
// across blocks, over-long pieces and a move of the owner. And a file's
// entries found one lookup after another stay readable as more are kept.
#include "settings/ini_kept_blocks.h"
#include "settings/ini_store.h"

#include "tests/support/test_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Piece {
  unsigned char* at;
  size_t size;
  unsigned char fill;
};

// Sizes and alignments as the store asks for them: texts of a few
// characters to more than a block, and entries.
std::vector<Piece> TakeMany(IniKeptBlocks& blocks) {
  const size_t sizes[] = {1, 3, 8, 56, 4, 200, 1500, 2, 56, 1023, 1024, 1025, 7, 56, 4000, 12};
  const size_t alignments[] = {1, 2, 4, 8};
  std::vector<Piece> pieces;
  for (int round = 0; round < 8; ++round) {
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
      const size_t alignment = alignments[(i + round) % 4];
      auto* at = static_cast<unsigned char*>(blocks.Take(sizes[i], alignment));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % alignment, 0u) << sizes[i];
      const auto fill = static_cast<unsigned char>(pieces.size() * 37 + 1);
      std::memset(at, fill, sizes[i]);
      pieces.push_back(Piece{at, sizes[i], fill});
    }
  }
  return pieces;
}

void ExpectIntact(const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    for (size_t i = 0; i < piece.size; ++i) {
      if (piece.at[i] != piece.fill) {
        ADD_FAILURE() << "piece of " << piece.size << " bytes changed at " << i;
        return;
      }
    }
  }
}

TEST(IniKeptBlocks, PiecesAreAlignedApartAndKeptAcrossBlocksAndAMove) {
  IniKeptBlocks blocks;
  const std::vector<Piece> pieces = TakeMany(blocks);
  ExpectIntact(pieces);  // any overlap would have overwritten an earlier fill
  IniKeptBlocks moved(std::move(blocks));
  ExpectIntact(pieces);
  // The emptied owner takes fresh blocks; the moved one goes on in its own.
  const std::vector<Piece> more = TakeMany(blocks);
  const std::vector<Piece> movedMore = TakeMany(moved);
  ExpectIntact(pieces);
  ExpectIntact(more);
  ExpectIntact(movedMore);
  IniKeptBlocks assigned;
  assigned = std::move(moved);
  ExpectIntact(pieces);
  assigned.Clear();
  ExpectIntact(TakeMany(assigned));
}

// Long values (each line still read whole), each found by its own lookup,
// fill several blocks; the entries found first read the same after the last.
TEST(IniKeptBlocks, EntriesFoundByLookupsStayReadable) {
  const std::wstring path = L"\\OrvalinkTest\\kept\\file.ini";
  TestDevice device;
  std::string text = "[S]\n";
  for (int i = 0; i < 12; ++i) text += "k" + std::to_string(i) + "=" + std::string(100 + 12 * i, char('a' + i)) + "\n";
  device.WriteFile(path, text);
  IniFile file;
  ASSERT_TRUE(file.Load(CallPath(path).c_str()));
  std::vector<const IniEntry*> found;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(file.HasEntry(L"S", (L"k" + std::to_wstring(i)).c_str()));
    found.push_back(file.CurrentEntry());
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(found[i]->key, L"k" + std::to_wstring(i));
    EXPECT_EQ(found[i]->value, std::wstring(100 + 12 * i, wchar_t(L'a' + i)));
    EXPECT_EQ(found[i]->section, L"S");
    EXPECT_EQ(found[i]->line, i + 2);
  }
  device.RemoveFile(path);
}

}  // namespace
