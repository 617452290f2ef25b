// The layout corpus: every layout file under fixtures/layouts/corpus is built
// into a cache by the builder, and the bytes must equal the checked-in
// expected file beside it (name.cpr -> name.dat). Where no expected file
// exists the layout must write nothing, leaving the previous cache as it was.
// The same corpus runs on both builds, so MSXML and libxml2 must agree byte
// for byte. A mismatch leaves the actual bytes in name.actual.dat in the
// current folder.
#include "layoutcache/hotspot_cache_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layoutcache/xml_document.h"
#include "tests/unit/layout_test_support.h"

namespace {

namespace fs = std::filesystem;
using layout_test::CachePath;
using layout_test::LayoutPath;
using layout_test::SetLastWriteTime;

const char kPreviousCache[] = "[Titanium]\r\ntitanium=1\r\npluginheight=7\r\n\r\n[Notes]\r\nOld=1,1,1,1\r\n";

class LayoutCorpusTest : public layout_test::BuildFilesTest {
 protected:
  // Builds `layout` over an older previous cache and returns the cache bytes.
  std::string Build(const std::string& layout) {
    device_.WriteFile(LayoutPath(), layout);
    device_.WriteFile(CachePath(), kPreviousCache);
    SetLastWriteTime(LayoutPath(), 100);
    SetLastWriteTime(CachePath(), 50);
    BuildHotspotCache(layout_test::BuildRequest());
    return device_.ReadFile(CachePath());
  }
};

std::vector<std::string> CorpusLayouts() {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(fs::u8path(layout_test::FixtureFolder() + "corpus"))) {
    if (item.path().extension() != ".cpr") continue;
    const auto name = item.path().stem().u8string();  // char8_t text from C++20 on
    names.push_back(std::string(name.begin(), name.end()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LayoutCorpusTest, EveryLayoutBuildsItsExpectedBytes) {
  const std::vector<std::string> names = CorpusLayouts();
  ASSERT_GE(names.size(), 30u);
  // An external entity in the corpus names this file; it must never be read.
  device_.WriteFile(L"\\Windows\\leak.xml", "<Image ID=\"Leak\" Left=\"1\" Top=\"1\" Width=\"1\" Height=\"1\"/>");
  for (const std::string& name : names) {
    const std::string folder = layout_test::FixtureFolder() + "corpus/";
    std::string expected;
    const bool writes = layout_test::ReadHostFile(folder + name + ".dat", &expected);
    const std::string actual = Build(layout_test::Fixture("corpus/" + name + ".cpr"));
    if (!writes) expected = kPreviousCache;
    EXPECT_EQ(actual, expected) << name << (writes ? "" : ": should have written nothing");
    if (actual != expected) std::ofstream(name + ".actual.dat", std::ios::binary) << actual;
  }
  device_.RemoveFile(L"\\Windows\\leak.xml");
}

// Inputs too large to check in: made here, the same on both builds.
TEST_F(LayoutCorpusTest, HugeAndDeepLayoutsWriteNothing) {
  const std::string example = layout_test::Fixture("corpus/example.cpr");
  const size_t end = example.rfind("</Layout>");
  ASSERT_NE(end, std::string::npos);
  auto withBeforeEnd = [&](const std::string& part) {
    return example.substr(0, end) + part + example.substr(end);
  };
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<G>";
    for (int i = 0; i < depth; ++i) text += "</G>";
    return text;
  };
  EXPECT_EQ(Build(withBeforeEnd("<!--" + std::string(kMaxLayoutBytes, 'x') + "-->")), kPreviousCache);
  EXPECT_EQ(Build(withBeforeEnd(nested(kMaxLayoutDepth + 44))), kPreviousCache);
  EXPECT_EQ(Build(withBeforeEnd(nested(kMaxLayoutDepth))), kPreviousCache);  // 257 levels with the root
  EXPECT_EQ(Build(withBeforeEnd(nested(100000))), kPreviousCache);
  // Just within both limits (256 levels with the root), the same layout builds.
  const std::string withinLimits = withBeforeEnd(nested(kMaxLayoutDepth - 1));
  EXPECT_EQ(Build(withinLimits + std::string(kMaxLayoutBytes - withinLimits.size(), ' ')),
            layout_test::Fixture("corpus/example.dat"));
}

}  // namespace
