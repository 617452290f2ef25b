// The resolution tag names the cache, layout and offsets of a screen size:
// the width, "x" and the height, each as "%d" writes it.
#include "tapdispatch/invocation_context.h"

#include "platform/common/wide_text.h"
#include "tests/support/test_device.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolutionTag, IsTheScreenSizeAsTheFormatterWritesIt) {
  TestDevice device;
  const char* const kSizes[][2] = {{"480", "800"}, {"0", "0"}, {"7", "10"}, {"-1", "320"}, {"2147483647", "-2147483648"},
                                   {"-2147483647", "1000000000"}};
  for (const auto& size : kSizes) {
    device.SetSetting("Screen", "Width", size[0]);
    device.SetSetting("Screen", "Height", size[1]);
    TakeScreenSize();
    wchar_t expected[kResolutionTagCapacity];
    FormatText(expected, kResolutionTagCapacity, L"%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_STREQ(gContext.resolutionTag, expected) << size[0] << "x" << size[1];
#if !defined(_WIN32)
    EXPECT_EQ(gContext.screenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(gContext.screenHeight, GetSystemMetrics(SM_CYSCREEN));
#endif
  }
#if !defined(_WIN32)
  device.SetSetting("Screen", "Width", "-2147483648");
  device.SetSetting("Screen", "Height", "5");
  TakeScreenSize();
  EXPECT_STREQ(gContext.resolutionTag, L"-2147483648x5");  // the simulated screen takes the size as set
#endif
}

}  // namespace
