// Splitting action texts into their parts, as a C tokenizer does: a run of
// separators counts as one and separators at the start are passed over.
#ifndef ORVA_TAPDISPATCH_LAUNCH_TEXT_H
#define ORVA_TAPDISPATCH_LAUNCH_TEXT_H

#include <cstddef>

// A position in a text being split; unlike wcstok it keeps no hidden state.
struct TextTokenizer {
  const wchar_t* next;  // where the following token search starts
};

// Copies the next token (up to a character of `separators`) into dest, cut to
// capacity, and steps past the separator that ended it. False, with dest
// empty, when only separators remain.
bool NextToken(TextTokenizer& tokenizer, const wchar_t* separators, wchar_t* dest, size_t capacity);

// Splits an (already expanded) launch text into the launch target and its
// parameters, each cut to capacity. With a "|" in the text the target is the
// first "|" token and the parameters the next token ending at "|", CR or LF;
// else the same with ";"; else the whole text is the target.
void SplitLaunchText(const wchar_t* text, wchar_t* target, wchar_t* parameters, size_t capacity);

// The words of a "#GOTO [target [panel]]" action, split at spaces: the first
// word is passed over; an absent target or panel gives the defaults (the
// tapped page and panel). Each is cut to capacity.
void ReadGotoWords(const wchar_t* actionText, const wchar_t* defaultTarget, const wchar_t* defaultPanel,
                   wchar_t* target, wchar_t* panel, size_t capacity);

#endif
