// The two lists that page switching counts steps in: the home screen's panel
// order list (cut out of its plug-in markup) and a panel's page list. Both
// are names separated by ";". Pure text functions, no platform calls.
#ifndef ORVA_HOMESCREEN_PAGE_LISTS_H
#define ORVA_HOMESCREEN_PAGE_LISTS_H

#include <cstddef>
#include <string>
#include <vector>

// Cuts the markup at double quotes, a run of quotes counting as one cut and
// leading quotes skipped, and copies the second piece into list (cut to
// capacity). For markup that begins with an element name this is the value
// of its first attribute. False (list empty) when there is no second piece.
bool CutPanelOrderList(const wchar_t* markup, wchar_t* list, size_t capacity);

// Signed step count from `from` to `to` in list: the number of ";" from the
// start of the earlier name up to the start of the later one, negative when
// `to` comes first. Each name is located at its first occurrence as a
// substring (exact letter case). False when either name is not in the list.
bool ListDistance(const wchar_t* list, const wchar_t* from, const wchar_t* to, int* steps);

// The names of a list, as ListDistance counts them: the texts between one
// ";" and the next, the name after the k-th ";" lying k steps from the first.
// An empty text holds a place like any name (the empty list is one).
std::vector<std::wstring> ListNames(const wchar_t* list);

// Count of a step target ("Left", "Right", optionally followed by a number):
// 1, or, when target is longer than wordLength characters, the decimal
// number read from the text after its first wordLength characters.
long StepCount(const wchar_t* target, size_t wordLength);

#endif
