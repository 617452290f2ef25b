// The main routine: what every run does before the arguments are looked at,
// the argument checks and the page-switch form. Message boxes are answered at
// once on the simulated device only, so the cases that show one run there.
#include "tapdispatch/orvalink_main.h"

#include "platform/common/wide_text.h"
#include "tapdispatch/command_line.h"
#include "tapdispatch/invocation_context.h"
#include "tests/support/test_device.h"
#include "tests/unit/explanation_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the main routine on the command line as the process entry would.
int RunOrvalink(const wchar_t* commandLine) {
  // The context is global and outlives a run, so it is emptied first. Otherwise a panel name left
  // by an earlier tap would still be there when a later case expects "".
  ResetInvocationContext();
  // Kept as a named local so that it outlives the call: start-up cuts key:value arguments in
  // place, in the very texts this vector holds. Cases therefore look at gContext afterwards, not
  // at the arguments.
  ArgumentVector arguments(L"\\Program Files\\Orvalink\\Orvalink.exe", commandLine);
  return OrvalinkMain(arguments.Count(), arguments.Vector());
}

// Gives 0 when the key or the value is absent or when the value is not a REG_DWORD, so a result of
// 230 proves that a number was really stored.
DWORD ReadVendorValue() {
  HKEY key = nullptr;
  DWORD number = 0;
  // Goes in as the room in bytes and comes back as the bytes stored. A value longer than a DWORD
  // makes the query fail instead of writing past `number`.
  DWORD size = sizeof(number);
  DWORD type = REG_NONE;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qor", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  if (RegQueryValueExW(key, L"Orvalink", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    // A short value of another type may already have put its bytes into `number`, so it has to be
    // cleared again here.
    number = 0;
  }
  RegCloseKey(key);
  return number;
}

// One command line and what the context must hold after it. The fields do not follow the order of
// the arguments: the target comes first on the command line, then the target panel, then the
// optional current panel.
struct SwitchCase {
  const wchar_t* commandLine;
  const wchar_t* currentPanel;
  const wchar_t* targetPanel;
  const wchar_t* target;
  const wchar_t* currentPage;
};

// Under Wine no home screen runs here, so page switching finds no window and
// leaves the current page alone; on the simulated device the same holds. The
// current page is the one the current panel last reported, else "None".
TEST(OrvalinkMain, PageSwitchFormHandsOnItsArguments) {
  // The second row tells the panels apart: Notes, the last argument, is current and supplies
  // Page3, while Weather is only the target. In the third row the last argument is present but
  // empty, so the target panel counts as current too. The fourth shows that #GOTO may stand inside
  // a longer first argument and that "Notes:big" is cut to "Notes".
  const SwitchCase cases[] = {
      {L"#GOTO Page2 Weather", L"Weather", L"Weather", L"Page2", L"None"},
      {L"#GOTO Right Weather Notes", L"Notes", L"Weather", L"Right", L"Page3"},
      {L"#GOTO Left Weather \"\"", L"Weather", L"Weather", L"Left", L"None"},
      {L"x#GOTOy Page3 Notes:big Mail", L"Mail", L"Notes", L"Page3", L"Page2"},
      {L"#GOTO Page1 Clock", L"Clock", L"Clock", L"Page1", L"None"},
  };
  for (const SwitchCase& c : cases) {
    TestDevice device;
    // The case itself writes nothing here; the main routine does, and ReadVendorValue reads it
    // back below.
    device.ForgetKeyAfterwards(L"HKCU\\Software\\Qor");
    device.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome\\Notes");
    device.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome\\Mail");
    device.ForgetKeyAfterwards(L"HKLM\\Software\\Microsoft\\CHome\\Clock");
    RegistryHelper registry;
    // Each panel reports a different page, so the page found shows whose key was read: Page3 can
    // only come from Notes and Page2 only from Mail.
    registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Notes", L"OrvalinkPage", L"Page3");
    registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Mail", L"OrvalinkPage", L"Page2");
    // A value that exists but is empty must give "None", just as the missing one of Weather does.
    registry.WriteString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\CHome\\Clock", L"OrvalinkPage", L"");
    EXPECT_EQ(RunOrvalink(c.commandLine), 0);
    EXPECT_STREQ(gContext.switchCurrentPanel, c.currentPanel);
    EXPECT_STREQ(gContext.switchCurrentPage, c.currentPage);
    EXPECT_STREQ(gContext.switchTargetPanel, c.targetPanel);
    EXPECT_STREQ(gContext.switchTarget, c.target);
    EXPECT_STREQ(gContext.panelName, L"");  // not the tap form
    EXPECT_EQ(ReadVendorValue(), 230u);
  }
}

TEST(OrvalinkMain, StartUpTakesScreenAndStylus) {
  TestDevice device;
  device.ForgetKeyAfterwards(L"HKCU\\Software\\Qor");
  // Screen and stylus are set before the run because start-up reads them once into the context.
  device.SetSetting("Screen", "Width", "800");
  device.SetSetting("Screen", "Height", "480");
  device.SetSetting("Stylus", "X", "17");
  device.SetSetting("Stylus", "Y", "-3");
  RunOrvalink(L"#GOTO Page2 Weather");
  wchar_t tag[kResolutionTagCapacity];
  // The expected tag is built from the system's own metrics, so the comparison holds on a real
  // screen of any size as well as on the simulated one.
  FormatText(tag, kResolutionTagCapacity, L"%dx%d", GetSystemMetrics(SM_CXSCREEN),
             GetSystemMetrics(SM_CYSCREEN));
#if !defined(_WIN32)
  // Makes sure the settings above reached GetSystemMetrics; without this the checks below would
  // pass with whatever size the device reports.
  ASSERT_STREQ(tag, L"800x480");
  EXPECT_EQ(gContext.stylus.x, 17);
  EXPECT_EQ(gContext.stylus.y, -3);
#endif
  EXPECT_STREQ(gContext.resolutionTag, tag);
  EXPECT_EQ(gContext.screenWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(gContext.screenHeight, GetSystemMetrics(SM_CYSCREEN));
}

#if !defined(_WIN32)

// The trace line of one box, without its line end; callers add "\n" because Boxes ends each line
// it keeps with one.
std::string Box(const char* caption) {
  return std::string("message-box \"Missing parameters !\" \"") + caption + "\" 0";
}

// The trace lines of the run that show message boxes.
std::string Boxes(const std::string& trace) {
  std::string boxes;
  size_t start = 0;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    // A last line without a line end runs to the end of the trace; `start` then becomes size + 1
    // and the loop stops.
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start, so a line that merely
    // mentions a message box further on is not kept.
    if (line.rfind("message-box ", 0) == 0) boxes += line + "\n";
    start = end + 1;
  }
  return boxes;
}

TEST(OrvalinkMain, TooFewArgumentsShowOneMessage) {
  struct Case {
    const wchar_t* commandLine;
    const char* caption;
  };
  // Blanks alone count as no arguments. The caption depends on the first argument: "Notes" lacks a
  // page, while "#GOTO Page2" has a target but lacks the target panel.
  const Case cases[] = {{L"", "Orvalink Error"},
                        {L"   ", "Orvalink Error"},
                        {L"Notes", "Orvalink Error"},
                        {L"#GOTO", "#GOTO Error"},
                        {L"#GOTO Page2", "#GOTO Error"}};
  for (const Case& c : cases) {
    TestDevice device;
    EXPECT_EQ(RunOrvalink(c.commandLine), 0);
    // Comparing the whole text also rules out a second box.
    EXPECT_EQ(Boxes(device.Trace()), Box(c.caption) + "\n");
    EXPECT_EQ(ReadVendorValue(), 230u);  // written before the checks
    // Stays empty even for "#GOTO Page2", where a target was given: nothing is copied until the
    // number of arguments is found sufficient.
    EXPECT_STREQ(gContext.switchTarget, L"");
    EXPECT_STREQ(gContext.panelName, L"");
  }
}

TEST(OrvalinkMain, TapFormCopiesPanelAndPage) {
  TestDevice device;
  // The quotes keep the blank inside one argument, and the cut at ":" leaves "My Panel". The two
  // further arguments must neither disturb panel and page nor bring up a box.
  EXPECT_EQ(RunOrvalink(L"\"My Panel:x\" Page1 -x mode:1"), 0);
  EXPECT_STREQ(gContext.panelName, L"My Panel");
  EXPECT_STREQ(gContext.pageName, L"Page1");
  EXPECT_EQ(Boxes(device.Trace()), "");
}

TEST(OrvalinkMain, FailedVendorWriteChangesNothingElse) {
  TestDevice device;
  device.SetSetting("Fail", "RegSetValueExW", "1");
  EXPECT_EQ(RunOrvalink(L"#GOTO Page2"), 0);
  EXPECT_EQ(Boxes(device.Trace()), Box("#GOTO Error") + "\n");
  device.SetSetting("Fail", "RegSetValueExW", "0");
  // Here 0 means that no value is stored, which shows that the write did fail while the run still
  // went on to its argument check.
  EXPECT_EQ(ReadVendorValue(), 0u);
}

// The test device lists no windows: the stylus is over the desktop window.
TEST(OrvalinkMain, ExplainsTheStartUpValuesAndTheCommandLine) {
  TestDevice device;
  device.SetSetting("Stylus", "X", "17");
  device.SetSetting("Stylus", "Y", "40");
  struct Case {
    const wchar_t* commandLine;
    std::wstring line;
  };
  // Only the last explained line depends on the command line. The last row shows the panel name as
  // it is after the cut, "Notes" and not "Notes:big".
  const Case cases[] = {
      {L"#GOTO Page2 Weather", L"start: #GOTO command line: target \"Page2\", target panel \"Weather\", current panel "
                               L"\"Weather\" (argument 3, as argument 4 is absent or empty), current page \"None\" (the "
                               L"panel has no \"OrvalinkPage\")"},
      {L"#GOTO Page2", L"start: a #GOTO command line needs a target and a target panel: \"Missing parameters !\""},
      {L"Notes", L"start: a tap needs a panel and a page, the command line has only the panel \"Notes\": \"Missing "
                 L"parameters !\""},
      {L"", L"start: the command line is empty: \"Missing parameters !\""},
      {L"Notes:big Page1", L"start: tap on panel \"Notes\", page \"Page1\""},
  };
  for (const Case& c : cases) {
    // A new capture for each case, opened before the run, so that it holds the start-up lines of
    // this run and none of the previous one.
    ExplanationCapture capture;
    RunOrvalink(c.commandLine);
    EXPECT_EXPLAINED(capture,
                     L"start: program folder \"\\Program Files\\Orvalink\\\", main settings \"\\Program "
                     L"Files\\Orvalink\\Orvalink.ini\" missing or unreadable: every lookup in it gives its default",
                     L"start: special folders: Program Files \"\\Program Files\", Windows \"\\Windows\", My Music "
                     L"\"\\My Documents\\My Music\", My Video \"\\My Documents\\My Video\", My Pictures "
                     L"\"\\My Documents\\My Pictures\"",
                     L"start: screen 480x800, resolution tag \"480x800\", stylus at 17,40 over a window", c.line);
  }
}

// [Debug] Explain of the main settings names a file that gets every run's
// lines appended; without it nothing is written and nothing else changes.
TEST(OrvalinkMain, DebugExplainAppendsTheRunsLinesToItsFile) {
  const wchar_t kSettings[] = L"\\Program Files\\Orvalink\\Orvalink.ini";
  const wchar_t kLog[] = L"\\Windows\\Orvalink.log";
  struct Case {
    const char* settings;
    bool written;
  };
  // The first row also needs %WINDOWS% expanded to reach kLog. The others must leave no log: an
  // empty name, the key in a section other than [Debug], and a folder that does not exist.
  const Case cases[] = {{"[Debug]\r\nExplain=%WINDOWS%\\Orvalink.log\r\n", true},
                        {"[Debug]\r\nExplain=\r\n", false},
                        {"[Offsets]\r\nExplain=\\Windows\\Orvalink.log\r\n", false},
                        {"[Debug]\r\nExplain=\\No Such Folder\\Orvalink.log\r\n", false}};
  // Filled by the first case, once its file writes are taken out, and then the measure for the
  // traces of the later cases.
  std::string traceWithout;
  for (const Case& c : cases) {
    TestDevice device;
    device.WriteFile(kSettings, c.settings);
    // Two runs on one device: the messages of both are looked for in the log below, so the second
    // run must append and not start the file anew.
    RunOrvalink(L"Notes");
    RunOrvalink(L"#GOTO Page2");
    EXPECT_FALSE(Explaining()) << c.settings;  // the file is closed at the end of the run
    EXPECT_EQ(device.FileExists(kLog), c.written) << c.settings;
    // Apart from writing the file, the runs did what they do without it.
    std::string trace = device.Trace();
    // The trace shows each backslash doubled, hence four of them in the literal.
    const std::string fileWrite = "file-write \"\\\\Windows\\\\Orvalink.log\"\n";
    for (size_t at; (at = trace.find(fileWrite)) != std::string::npos;) trace.erase(at, fileWrite.size());
    if (traceWithout.empty()) traceWithout = trace;
    EXPECT_EQ(trace, traceWithout) << c.settings;
    if (!c.written) continue;
    const std::string log = device.ReadFile(kLog);
    EXPECT_EQ(log.rfind("start: program folder \"\\Program Files\\Orvalink\\\", main settings", 0), 0u) << log;
    // Ending the searched text with "\r\n" checks that the line stops there and how lines are
    // ended in the file.
    EXPECT_NE(log.find("start: a tap needs a panel and a page, the command line has only the panel \"Notes\": "
                       "\"Missing parameters !\"\r\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("start: a #GOTO command line needs a target and a target panel: \"Missing parameters !\"\r\n"),
              std::string::npos) << log;
  }
}

#endif

}  // namespace
