// SHLoadImageFile on both builds: the same picture files give bitmaps of the
// same size, and files that are not pictures give none.
#include "platform/platform.h"
#include "tests/support/test_device.h"
#include "tests/unit/sample_pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShellImageTest, LoadsEachFormatWithItsSize) {
  struct Case {
    const wchar_t* path;
    std::string bytes;
    LONG width;
    LONG height;
  };
  const Case cases[] = {
      {L"\\orva-images\\a.png", SamplePng3x2(), 3, 2},
      {L"\\orva-images\\b.gif", SampleGif5x4(), 5, 4},
      {L"\\orva-images\\c.jpg", SampleJpeg7x6(), 7, 6},
      {L"\\orva-images\\d.bmp", SampleBmp(9, 11), 9, 11},
      {L"\\orva-images\\png-named.bmp", SamplePng3x2(), 3, 2},  // the content decides
  };
  TestDevice device;
  for (const Case& c : cases) {
    device.WriteFile(c.path, c.bytes);
    HBITMAP picture = SHLoadImageFile(CallPath(c.path).c_str());
    ASSERT_NE(picture, nullptr) << "case " << &c - cases;
    BITMAP info = {};
    EXPECT_EQ(GetObjectW(picture, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width) << "case " << &c - cases;
    EXPECT_EQ(info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, c.height) << "case " << &c - cases;
    EXPECT_TRUE(DeleteObject(picture));
    // Loading leaves the file closed: it can be replaced and removed at once.
    EXPECT_TRUE(RemoveDeviceFile(CallPath(c.path).c_str())) << "case " << &c - cases;
  }
}

// Pictures beyond 8,192 pixels on a side are refused rather than allocated,
// on both devices; at the bound they load.
TEST(ShellImageTest, PicturesLargerThanTheBoundAreRefused) {
  struct Case {
    const wchar_t* path;
    int width;
    int height;
    bool loads;
  };
  const Case cases[] = {
      {L"\\orva-images\\tall.bmp", 1, 8192, true},
      {L"\\orva-images\\taller.bmp", 1, 8193, false},
      {L"\\orva-images\\wider.bmp", 8193, 1, false},
  };
  TestDevice device;
  for (const Case& c : cases) {
    device.WriteFile(c.path, SampleBmp(c.width, c.height));
    HBITMAP picture = SHLoadImageFile(CallPath(c.path).c_str());
    EXPECT_EQ(picture != nullptr, c.loads) << c.width << "x" << c.height;
    if (picture != nullptr) DeleteObject(picture);
    EXPECT_TRUE(RemoveDeviceFile(CallPath(c.path).c_str())) << c.width << "x" << c.height;
  }
}

TEST(ShellImageTest, RefusesWhatIsNotAPicture) {
  TestDevice device;
  device.WriteFile(L"\\orva-images\\text.png", "just some text, not a picture\r\n");
  device.WriteFile(L"\\orva-images\\cut.png", SamplePng3x2().substr(0, 12));
  device.WriteFile(L"\\orva-images\\empty.gif", "");
  for (const wchar_t* path : {L"\\orva-images\\text.png", L"\\orva-images\\cut.png",
                              L"\\orva-images\\empty.gif", L"\\orva-images\\missing.png"}) {
    EXPECT_EQ(SHLoadImageFile(CallPath(path).c_str()), nullptr);
  }
  EXPECT_EQ(SHLoadImageFile(L""), nullptr);
  EXPECT_EQ(SHLoadImageFile(nullptr), nullptr);
}

}  // namespace
