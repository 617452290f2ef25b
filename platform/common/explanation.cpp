/*
 * Keeps the attached receivers packed in the first gExplanationReceiverCount slots, in order of
 * attachment, and sends each explained line through them in that order. Attaching and detaching
 * keep both counters in step with the table, since the header's inline tests read only the
 * counters.
 */
#include "platform/common/explanation.h"

#include "platform/common/wide_text.h"

#include <cstdarg>

int gExplanationReceiverCount = 0;
int gEveryLineReceiverCount = 0;

namespace {

struct Attached {
  ExplanationReceiver receiver;
  void* context;
  ExplanationDetail detail;
};

Attached gReceivers[kMaxExplanationReceivers];

// A receiver is the pair of function and context, so one function may be attached with several
// contexts.
int Find(ExplanationReceiver receiver, void* context) {
  for (int i = 0; i < gExplanationReceiverCount; ++i) {
    if (gReceivers[i].receiver == receiver && gReceivers[i].context == context) return i;
  }
  return -1;
}

}  // namespace

bool AttachExplanationReceiver(ExplanationReceiver receiver, void* context, ExplanationDetail detail) {
  if (receiver == nullptr || Find(receiver, context) >= 0) return false;
  if (gExplanationReceiverCount == kMaxExplanationReceivers) return false;
  gReceivers[gExplanationReceiverCount++] = Attached{receiver, context, detail};
  if (detail == ExplanationDetail::kEveryLine) ++gEveryLineReceiverCount;
  return true;
}

void DetachExplanationReceiver(ExplanationReceiver receiver, void* context) {
  const int at = Find(receiver, context);
  if (at < 0) return;
  // Read before the shift below overwrites the slot.
  if (gReceivers[at].detail == ExplanationDetail::kEveryLine) --gEveryLineReceiverCount;
  for (int i = at; i + 1 < gExplanationReceiverCount; ++i) gReceivers[i] = gReceivers[i + 1];
  --gExplanationReceiverCount;
}

void ExplainLine(const wchar_t* format, ...) {
  wchar_t line[kExplanationLineCapacity];
  va_list arguments;
  va_start(arguments, format);
  FormatTextArgs(line, kExplanationLineCapacity, format, arguments);
  va_end(arguments);
  // A receiver may detach itself while it is called: walk a copy.
  Attached receivers[kMaxExplanationReceivers];
  // Copied with the table: a receiver attached during these calls first hears the next line, and
  // one detached by another still gets this line.
  const int count = gExplanationReceiverCount;
  for (int i = 0; i < count; ++i) receivers[i] = gReceivers[i];
  for (int i = 0; i < count; ++i) receivers[i].receiver(receivers[i].context, line);
}
