// The explanation sink, its file and its texts.
#include "platform/common/explanation.h"

#include "platform/common/explanation_file.h"
#include "platform/common/explanation_text.h"
#include "tests/support/test_device.h"
#include "tests/unit/explanation_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows an explanation line from EXPLAIN, which formats it, through the attached receivers to
// the log file, where it is appended as UTF-8. A receiver is a plain function with a context
// pointer, here mostly Collect with a vector, and the tests compare what arrived. Attached
// receivers are state shared by the tests, so they are detached again before a test ends, and
// several tests confirm this through Explaining(). The texts for rectangles and file times are
// checked on their own.
int gEvaluations = 0;
// Passes its text through and counts the call, which shows whether EXPLAIN worked out its
// arguments.
const wchar_t* Counted(const wchar_t* text) {
  ++gEvaluations;
  return text;
}

TEST(ExplanationTest, OffByDefaultItsArgumentsAreNotWorkedOut) {
  // A receiver left attached by an earlier test would make the count below meaningless, so the
  // test stops here in that case.
  ASSERT_FALSE(Explaining());
  gEvaluations = 0;
  EXPLAIN(L"x %ls", Counted(L"y"));
  EXPECT_EQ(gEvaluations, 0);
  {
    ExplanationCapture capture;
    EXPLAIN(L"x %ls %d", Counted(L"y"), 7);
    EXPECT_EQ(gEvaluations, 1);
    EXPECT_EQ(capture.lines, std::vector<std::wstring>{L"x y 7"});
  }
  EXPECT_FALSE(Explaining());
}

void Collect(void* context, const wchar_t* line) { static_cast<std::vector<std::wstring>*>(context)->push_back(line); }

// Detaches from inside its own call, so the sink must cope with its receivers changing while it
// hands out a line. Detaching names the same function and context as attaching did.
void DetachItself(void* context, const wchar_t* line) {
  Collect(context, line);
  DetachExplanationReceiver(DetachItself, context);
}

TEST(ExplanationTest, EveryReceiverGetsEveryLineUntilDetached) {
  std::vector<std::wstring> first, second, once;
  ASSERT_TRUE(AttachExplanationReceiver(Collect, &first));
  ASSERT_TRUE(AttachExplanationReceiver(Collect, &second));
  // The pair of function and context is what counts: Collect was accepted a second time with
  // another vector, but not with the same one.
  EXPECT_FALSE(AttachExplanationReceiver(Collect, &first));  // once only
  ASSERT_TRUE(AttachExplanationReceiver(DetachItself, &once));
  EXPLAIN(L"a");
  DetachExplanationReceiver(Collect, &first);
  EXPLAIN(L"b");
  DetachExplanationReceiver(Collect, &second);
  EXPLAIN(L"c");
  // Line a reaches all three, b only the second because the first is detached and the third
  // removed itself, and c nobody.
  EXPECT_EQ(first, std::vector<std::wstring>{L"a"});
  EXPECT_EQ(second, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(once, std::vector<std::wstring>{L"a"});
  EXPECT_FALSE(Explaining());
}

// A receiver of decisions only still gets every line told; the scans may
// leave lines out only while no receiver of every line is attached.
TEST(ExplanationTest, DecisionsOnlyHoldsWhileNoReceiverWantsEveryLine) {
  std::vector<std::wstring> decisions, every;
  ASSERT_TRUE(AttachExplanationReceiver(Collect, &decisions, ExplanationDetail::kDecisions));
  EXPECT_TRUE(Explaining());
  EXPECT_FALSE(ExplainingEveryLine());
  ASSERT_TRUE(AttachExplanationReceiver(Collect, &every));
  EXPECT_TRUE(ExplainingEveryLine());
  EXPLAIN(L"a");
  DetachExplanationReceiver(Collect, &every);
  EXPECT_FALSE(ExplainingEveryLine());
  EXPLAIN(L"b");
  DetachExplanationReceiver(Collect, &decisions);
  EXPECT_FALSE(Explaining());
  EXPECT_EQ(decisions, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(every, std::vector<std::wstring>{L"a"});
  {
    ExplanationCapture capture;
    EXPECT_TRUE(ExplainingEveryLine());  // the default
  }
  EXPECT_FALSE(ExplainingEveryLine());
}

TEST(ExplanationTest, ReceiverSlotsAreBounded) {
  std::vector<std::wstring> sinks[kMaxExplanationReceivers + 1];
  for (int i = 0; i < kMaxExplanationReceivers; ++i) EXPECT_TRUE(AttachExplanationReceiver(Collect, &sinks[i]));
  EXPECT_FALSE(AttachExplanationReceiver(Collect, &sinks[kMaxExplanationReceivers]));
  // The loop also covers the sink that was refused, so detaching a pair that is not attached has
  // to be tolerated.
  for (auto& sink : sinks) DetachExplanationReceiver(Collect, &sink);
  EXPECT_FALSE(Explaining());
}

TEST(ExplanationTest, LongLinesAreCut) {
  ExplanationCapture capture;
  const std::wstring text(3 * kExplanationLineCapacity, L'x');
  EXPLAIN(L"%ls", text.c_str());
  ASSERT_EQ(capture.lines.size(), 1u);
  // One place of the capacity goes to the terminator, so a line keeps one character less.
  EXPECT_EQ(capture.lines[0], std::wstring(kExplanationLineCapacity - 1, L'x'));
}

TEST(ExplanationTextTest, RectanglesAndFileTimes) {
  RECT rect;
  SetRect(&rect, -5, 20, 110, 210);
  EXPECT_EQ(RectText(rect), L"(-5,20)-(110,210)");
  struct Case {
    unsigned long long ticks;  // 100 ns since 1601-01-01
    const wchar_t* text;
  };
  // The epochs 1601 and 1970 lie 11644473600 seconds apart. The third case is 100 seconds into
  // 2020 plus one tick less than a second, which is dropped, not rounded up. February 2000 has a
  // 29th day and February 2100 has none. The largest value has no date and gives "unknown".
  const Case cases[] = {
      {0, L"1601-01-01 00:00:00 UTC"},
      {116444736000000000ull, L"1970-01-01 00:00:00 UTC"},
      {(11644473600ull + 1577836800ull + 100) * 10000000ull + 9999999, L"2020-01-01 00:01:40 UTC"},
      {(11644473600ull + 951825600ull) * 10000000ull, L"2000-02-29 12:00:00 UTC"},
      {(11644473600ull + 4107542399ull) * 10000000ull, L"2100-02-28 23:59:59 UTC"},
      {~0ull, L"unknown"},
  };
  for (const Case& c : cases) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(c.ticks);
    time.dwHighDateTime = static_cast<DWORD>(c.ticks >> 32);
    EXPECT_EQ(FileTimeText(time), c.text) << c.ticks;
  }
}

class ExplanationFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Stopping comes before the removal so that nothing writes to the log any more. It also covers
    // tests that do not stop the file themselves or end early.
    StopExplainingToFile();
    device_.RemoveFile(kLog);
  }
  const std::wstring kLog = L"\\Windows\\orva-explanation-test.log";
  TestDevice device_;
};

TEST_F(ExplanationFileTest, AppendsEachRunsLinesAsUtf8WithCrLf) {
  device_.WriteFile(kLog, "earlier\r\n");
  ExplainToFile(CallPath(kLog).c_str());
  EXPLAIN(L"one %d", 1);
  EXPLAIN(L"caf\u00e9");
  EXPECT_EQ(device_.ReadFile(kLog), "earlier\r\none 1\r\ncaf\xc3\xa9\r\n");  // flushed line by line
  StopExplainingToFile();
  EXPLAIN(L"not written");
  ExplainToFile(CallPath(kLog).c_str());
  EXPLAIN(L"two");
  StopExplainingToFile();
  EXPECT_EQ(device_.ReadFile(kLog), "earlier\r\none 1\r\ncaf\xc3\xa9\r\ntwo\r\n");
}

TEST_F(ExplanationFileTest, StartsAfreshPastItsBound) {
  device_.WriteFile(kLog, std::string(kExplanationFileLimit - 4, 'x'));
  ExplainToFile(CallPath(kLog).c_str());
  EXPLAIN(L"ab");  // 4 bytes: the file reaches its bound exactly
  EXPECT_EQ(device_.ReadFile(kLog).size(), kExplanationFileLimit);
  // The file is exactly full, so this line would pass the bound. The old bytes give way to a
  // notice, and the line follows it.
  EXPLAIN(L"next");
  StopExplainingToFile();
  EXPECT_EQ(device_.ReadFile(kLog), "explanation file restarted: it had reached 131072 bytes\r\nnext\r\n");
}

TEST_F(ExplanationFileTest, AFileThatCannotBeWrittenDropsTheLines) {
  const std::wstring missingFolder = L"\\orva-no-such-folder\\x.log";
  std::vector<std::wstring> others;
  ExplainToFile(CallPath(missingFolder).c_str());
  ASSERT_TRUE(AttachExplanationReceiver(Collect, &others));
  EXPLAIN(L"a");
  EXPLAIN(L"b");
  DetachExplanationReceiver(Collect, &others);
  EXPECT_FALSE(device_.FileExists(missingFolder));
  EXPECT_EQ(others, (std::vector<std::wstring>{L"a", L"b"}));  // the other receivers still hear
}

}  // namespace
