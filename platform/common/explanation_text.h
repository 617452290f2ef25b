// How explanation lines write rectangles, points and file times.
#ifndef ORVA_PLATFORM_COMMON_EXPLANATION_TEXT_H
#define ORVA_PLATFORM_COMMON_EXPLANATION_TEXT_H

#include "platform/platform.h"

#include <string>

// "(left,top)-(right,bottom)"
std::wstring RectText(const RECT& rect);
// "2020-01-01 00:01:40 UTC", to the second; "unknown" beyond the year 9999.
std::wstring FileTimeText(const FILETIME& time);

#endif
