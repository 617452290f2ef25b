// The explanation lines of an action's execution: the move's words, the
// launch's expansion and split.
#include "tapdispatch/action_execution_explain.h"

#include "platform/common/explanation.h"
#include "platform/common/wide_text.h"
#include "tapdispatch/invocation_context.h"

namespace {

// How SplitLaunchText cut the text.
const wchar_t* SplitWords(const wchar_t* text) {
  // The order decides mixed texts: "a;b|c" is reported as split at "|", and ";" counts only when
  // no "|" is present.
  if (ContainsText(text, L"|")) return L"split at \"|\"";
  if (ContainsText(text, L";")) return L"split at \";\" (no \"|\")";
  return L"no \"|\" or \";\", the whole text is the file";
}

}  // namespace

// Reads the words from gContext, so they must already be filled in for this tap.
void ExplainGotoAction(const wchar_t* actionText) {
  const InvocationContext& c = gContext;
  EXPLAIN(L"goto: action \"%ls\": target \"%ls\", target panel \"%ls\" (an absent word gives this tap's page and "
          L"panel), from panel \"%ls\", page \"%ls\"",
          actionText, c.switchTarget, c.switchTargetPanel, c.switchCurrentPanel, c.switchCurrentPage);
}

void ExplainLaunchExpansion(const wchar_t* actionText, const wchar_t* expanded) {
  EXPLAIN(L"launch: action \"%ls\" expands to \"%ls\"", actionText, expanded);
}

void ExplainEmptyLaunchTarget() { EXPLAIN(L"launch: the launch target is empty: nothing is launched"); }

// The separator is looked for in the expanded text, the one that was split, so a "|" brought in by
// a macro's folder counts too.
void ExplainLaunchSplit(const wchar_t* expanded, const wchar_t* target, const wchar_t* parameters) {
  EXPLAIN(L"launch: %ls: file \"%ls\", parameters \"%ls\"", SplitWords(expanded), target, parameters);
}

// The caller comes here when there is no hotspot or the rectangle is empty; with a hotspot hit,
// the empty rectangle is the only reason left.
void ExplainNoLaunchFeedback(bool hitHotspot) {
  EXPLAIN(L"launch: no feedback before the launch: %ls", hitHotspot ? L"the feedback rectangle is empty" : L"no hotspot");
}
