// The home screen as both of its test substitutes play it: the simulated
// device (sim_windows.cpp) and the Win32 stand-in that runs under Wine
// (tests/wine/home_stand_in.cpp). Header only and free of platform calls, so
// that both builds share one definition of the window tree and of the key
// responses.
//
// Window tree: device.ini [Windows], one window per line, listed in z-order
// (top first) among its siblings:
//   <name> = <class>, <parent name or ->, <left>, <top>, <right>, <bottom>[, <visible 0/1>]
// The rectangle is relative to the parent's client area (to the screen for a
// top-level window), as CreateWindowEx takes it. A line whose value is empty
// or "-" defines no window, so a test can remove a window of a base profile.
// Under Wine the windows are real and clip their siblings: a window covered
// whole by a visible sibling above it is not erased when it repaints, so keep
// decoys hidden or beside the windows they stand next to.
//
// Key responses: the focus is a panel and one of its pages. VK_DOWN / VK_UP
// move it one panel on / back in the panel order list, and the panel that
// receives the focus shows its first page ("Page1" when its page list is
// empty); VK_RIGHT / VK_LEFT move one page on / back in the focused panel's
// page list. Nothing moves past either end, nor from a panel or page that is
// not in its list. The panel order list is the second piece of the markup
// "ExtensibilityXML" cut at double quotes; page lists are "Pages" values.
#ifndef ORVA_PLATFORM_SIM_HOME_SCREEN_MODEL_H
#define ORVA_PLATFORM_SIM_HOME_SCREEN_MODEL_H

#include "platform/common/blanks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace home_model {

constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkUp = 0x26;
constexpr unsigned kVkRight = 0x27;
constexpr unsigned kVkDown = 0x28;

struct WindowSpec {
  std::string name;
  std::string className;
  std::string parent;  // empty for a top-level window
  long left = 0, top = 0, right = 0, bottom = 0;
  bool visible = true;
};

inline std::vector<std::string> SplitFields(const std::string& value) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    fields.push_back(TrimBlanks(value.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

inline bool ParseNumber(const std::string& text, long* number) {
  if (text.empty()) return false;
  char* end = nullptr;
  *number = strtol(text.c_str(), &end, 10);
  return end != nullptr && *end == '\0';
}

// One [Windows] line. False for a line that defines no window or is malformed.
inline bool ParseWindowLine(const std::string& name, const std::string& value, WindowSpec* entry) {
  std::vector<std::string> fields = SplitFields(value);
  if (name.empty() || fields.size() < 6 || fields.size() > 7 || fields[0].empty()) return false;
  entry->name = name;
  entry->className = fields[0];
  entry->parent = fields[1] == "-" ? std::string() : fields[1];
  if (!ParseNumber(fields[2], &entry->left) || !ParseNumber(fields[3], &entry->top) ||
      !ParseNumber(fields[4], &entry->right) || !ParseNumber(fields[5], &entry->bottom))
    return false;
  entry->visible = fields.size() < 7 || fields[6] != "0";
  return true;
}

// The windows of a section, parents before their children (a window whose
// parent is not defined earlier is dropped), in listing order otherwise.
inline std::vector<WindowSpec> ParseWindowTree(
    const std::vector<std::pair<std::string, std::string>>& lines) {
  std::vector<WindowSpec> windows;
  for (const auto& line : lines) {
    WindowSpec entry;
    if (!ParseWindowLine(TrimBlanks(line.first), line.second, &entry)) continue;
    bool known = entry.parent.empty();
    for (const WindowSpec& earlier : windows) {
      if (earlier.name == entry.name) known = false;  // names are unique
      else if (earlier.name == entry.parent) known = true;
    }
    if (known) windows.push_back(entry);
  }
  return windows;
}

// The second piece of markup cut at runs of double quotes (leading ones
// skipped); empty when there is none.
inline std::wstring PanelOrderText(const std::wstring& markup) {
  size_t first = markup.find_first_not_of(L'"');
  if (first == std::wstring::npos) return std::wstring();
  size_t cut = markup.find(L'"', first);
  if (cut == std::wstring::npos) return std::wstring();
  size_t second = markup.find_first_not_of(L'"', cut);
  if (second == std::wstring::npos) return std::wstring();
  size_t end = markup.find(L'"', second);
  return markup.substr(second, end == std::wstring::npos ? end : end - second);
}

// The home screen's own reading of a list, which differs from Orvalink's
// (ListNames, homescreen/page_lists.h) in one case: an empty text shows it no
// item to move along.
inline std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> items;
  if (text.empty()) return items;
  size_t start = 0;
  while (true) {
    size_t semicolon = text.find(L';', start);
    items.push_back(text.substr(start, semicolon == std::wstring::npos ? semicolon : semicolon - start));
    if (semicolon == std::wstring::npos) return items;
    start = semicolon + 1;
  }
}

struct Focus {
  std::wstring panel;
  std::wstring page;
};

// Index of item in items, or -1.
inline long IndexOf(const std::vector<std::wstring>& items, const std::wstring& item) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == item) return long(i);
  }
  return -1;
}

// Moves *position one step along items; false when it cannot move.
inline bool Step(const std::vector<std::wstring>& items, long delta, std::wstring* position) {
  long at = IndexOf(items, *position);
  if (at < 0 || at + delta < 0 || at + delta >= long(items.size())) return false;
  *position = items[size_t(at + delta)];
  return true;
}

// Applies one arrow key (WM_KEYDOWN wParam) to focus. pagesOf(panel) gives a
// panel's "Pages" text. True when key is an arrow key.
template <typename PagesOf>
bool ApplyKey(unsigned key, const std::wstring& markup, PagesOf pagesOf, Focus* focus) {
  if (key == kVkDown || key == kVkUp) {
    if (Step(SplitList(PanelOrderText(markup)), key == kVkDown ? 1 : -1, &focus->panel)) {
      std::vector<std::wstring> pages = SplitList(pagesOf(focus->panel));
      focus->page = pages.empty() ? std::wstring(L"Page1") : pages[0];
    }
    return true;
  }
  if (key == kVkRight || key == kVkLeft) {
    Step(SplitList(pagesOf(focus->panel)), key == kVkRight ? 1 : -1, &focus->page);
    return true;
  }
  return false;
}

// Names of the messages and keys as trace lines write them.
inline std::string MessageName(unsigned message) {
  switch (message) {
    case 0x000B: return "WM_SETREDRAW";
    case 0x001A: return "WM_WININICHANGE";
    case 0x0100: return "WM_KEYDOWN";
    case 0x0101: return "WM_KEYUP";
    case 0x03FF: return "WM_HIBERNATE";
  }
  char hex[16];
  snprintf(hex, sizeof hex, "0x%x", message);
  return hex;
}

inline std::string KeyName(unsigned long long key) {
  switch (key) {
    case kVkLeft: return "VK_LEFT";
    case kVkUp: return "VK_UP";
    case kVkRight: return "VK_RIGHT";
    case kVkDown: return "VK_DOWN";
  }
  return std::to_string(key);
}

// "send <window> <message> <wParam> <lParam>".
inline std::string SendLine(const std::string& window, unsigned message, unsigned long long wParam,
                            long long lParam) {
  bool key = message == 0x0100 || message == 0x0101;
  return "send " + window + " " + MessageName(message) + " " +
         (key ? KeyName(wParam) : std::to_string(wParam)) + " " + std::to_string(lParam);
}

// Folds repaints as a real window paints: a run of "invalidate <window> ..."
// or "repaint <window> ..." lines of one window, with no other line between
// them, becomes one "repaint <window> erase=<e>", e being 1 when any of them
// asked for erasing (the update region keeps every erase request until the
// next WM_PAINT; a real window may also paint between two invalidations that
// come in quick succession). Other lines pass unchanged and end a run.
inline std::vector<std::string> SpaceFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    fields.push_back(line.substr(at, end == std::string::npos ? end : end - at));
    at = end;
  }
  return fields;
}

inline std::vector<std::string> FoldRepaints(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::string runWindow;
  bool runErase = false;
  for (const std::string& line : lines) {
    std::vector<std::string> fields = SpaceFields(line);
    bool paint = fields.size() >= 3 && (fields[0] == "invalidate" || fields[0] == "repaint");
    if (!paint) {
      runWindow.clear();
      out.push_back(line);
      continue;
    }
    bool erase = fields.back() == "erase=1";
    if (!runWindow.empty() && fields[1] == runWindow) {
      runErase = runErase || erase;
      out.back() = "repaint " + runWindow + " erase=" + (runErase ? "1" : "0");
      continue;
    }
    runWindow = fields[1];
    runErase = erase;
    out.push_back("repaint " + runWindow + " erase=" + (erase ? "1" : "0"));
  }
  return out;
}

}  // namespace home_model

#endif
