// The explanation sink. At each decision of a run, the code that decides says
// what it saw and what it chose, in one line of plain words with the names,
// values, files and line numbers involved. Lines go to the receivers that are
// attached; with none attached (the default) explaining costs one branch and
// nothing else of the run changes.
//
// Receivers: a function of the caller's (an authoring tool collects the lines
// in memory), the explanation file of the main settings (explanation_file.h)
// and, on the simulated device, the run's trace.
#ifndef ORVA_PLATFORM_COMMON_EXPLANATION_H
#define ORVA_PLATFORM_COMMON_EXPLANATION_H

#include <cstddef>

// A line longer than this, terminator included, is cut.
constexpr size_t kExplanationLineCapacity = 1024;
constexpr int kMaxExplanationReceivers = 4;

// Gets each line, without a line end; the text is valid during the call only.
using ExplanationReceiver = void (*)(void* context, const wchar_t* line);

// What a receiver asks for. kEveryLine (the default): every line. kDecisions:
// the lines of what the run weighed; a scan may leave out the lines of the
// entries it passes over unread when it runs unexplained (for a tap, the cache
// lines whose rectangle cannot hold the stylus). The run decides the same
// either way, and any kEveryLine receiver attached gets every line.
enum class ExplanationDetail { kEveryLine, kDecisions };

// False when the receiver is attached already or every slot is taken.
bool AttachExplanationReceiver(ExplanationReceiver receiver, void* context,
                               ExplanationDetail detail = ExplanationDetail::kEveryLine);
void DetachExplanationReceiver(ExplanationReceiver receiver, void* context);

extern int gExplanationReceiverCount;
extern int gEveryLineReceiverCount;

// True when some receiver listens: guard work done only for an explanation.
inline bool Explaining() { return gExplanationReceiverCount != 0; }
// True when some receiver listens to every line (ExplanationDetail).
inline bool ExplainingEveryLine() { return gEveryLineReceiverCount != 0; }

// Formats one line (as FormatText, %ls for wide texts) and hands it to every
// receiver.
void ExplainLine(const wchar_t* format, ...);

// EXPLAIN(format, ...): one line when some receiver listens. A macro, so that
// the arguments are only worked out then: off, it is one branch.
#define EXPLAIN(...)                            \
  do {                                          \
    if (Explaining()) ExplainLine(__VA_ARGS__); \
  } while (0)

#endif
