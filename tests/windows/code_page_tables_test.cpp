// The code page tables of the layout reader against Windows' own reading of
// the same bytes: every byte 0x80..0xFF of every code page decodes as
// MultiByteToWideChar with MB_ERR_INVALID_CHARS decodes it, and a byte it
// refuses has no character in the table. US-ASCII is the one chosen
// exception: Windows drops the high bit of such bytes, the reader refuses them.
#include "layoutcache/code_pages.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(CodePages, EveryByteReadsAsWindowsReadsIt) {
  for (const CodePage* page = CodePagesBegin(); page != CodePagesEnd(); ++page) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const char in = static_cast<char>(byte);
      wchar_t out[2] = {0, 0};
      const int units = MultiByteToWideChar(page->number, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
      const uint16_t expected = page->number == 20127 ? 0 : units == 1 ? out[0] : 0;
      EXPECT_EQ(page->high[byte - 0x80], expected) << page->name << " byte " << std::hex << byte;
    }
  }
}

}  // namespace
