// A device for one unit test, the same calls on both builds.
//
// Host build: a fresh state folder with an empty registry, a 480x800 screen,
// the usual special folders and Orvalink installed at
// \Program Files\Orvalink\Orvalink.exe; it is opened for the test and removed
// afterwards. Windows build (under Wine): the real registry and file system;
// keys written through the device are deleted again afterwards.
#ifndef ORVA_TESTS_SUPPORT_TEST_DEVICE_H
#define ORVA_TESTS_SUPPORT_TEST_DEVICE_H

#include <string>

// A device path as the system's own calls take it: rooted on the device;
// under Wine on drive C:, whatever the current folder is.
inline std::wstring CallPath(const std::wstring& devicePath) {
#if defined(_WIN32)
  return L"C:" + devicePath;
#else
  return devicePath;
#endif
}

class TestDevice {
 public:
  TestDevice();
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  // Writes / reads a device file (a Windows path such as \Windows\a.cpr;
  // under Wine it is taken relative to drive C:). Folders are created.
  void WriteFile(const std::wstring& devicePath, const std::string& bytes);
  std::string ReadFile(const std::wstring& devicePath) const;
  bool FileExists(const std::wstring& devicePath) const;
  void RemoveFile(const std::wstring& devicePath);

  // Remembers a registry key (root "HKLM" or "HKCU" plus path) to delete when
  // the test ends; the sim device forgets everything anyway.
  void ForgetKeyAfterwards(const std::wstring& rootAndPath);

  // Host build only: the state folder, and device.ini settings. On Windows
  // these return "" / do nothing.
  std::string StateFolder() const;
  void SetSetting(const std::string& section, const std::string& key, const std::string& value);
  std::string Trace() const;  // trace.log so far

 private:
  std::string folder_;
  std::wstring keysToDelete_;
};

#endif
