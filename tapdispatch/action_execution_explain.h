// The explanation lines of an action's execution (action_execution.cpp), in
// the order of its steps; with no receiver attached each returns at once.
#ifndef ORVA_TAPDISPATCH_ACTION_EXECUTION_EXPLAIN_H
#define ORVA_TAPDISPATCH_ACTION_EXECUTION_EXPLAIN_H

// The #GOTO action's words as read into gContext.
void ExplainGotoAction(const wchar_t* actionText);
void ExplainLaunchExpansion(const wchar_t* actionText, const wchar_t* expanded);
void ExplainEmptyLaunchTarget();
// How the expanded text was cut into the file and its parameters.
void ExplainLaunchSplit(const wchar_t* expanded, const wchar_t* target, const wchar_t* parameters);
void ExplainNoLaunchFeedback(bool hitHotspot);

#endif
