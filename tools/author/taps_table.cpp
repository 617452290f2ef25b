// taps: taps the centre of every hotspot and grid cell of a panel page and
// prints one line each: the target, its screen rectangle, what the tap does
// (from the run's effects) and why (from the run's own explanation).
#include "tools/author/taps_table.h"

#include "platform/common/explanation_text.h"
#include "tools/author/findings.h"
#include "tools/author/tap_targets.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A trace line's quoted texts as a person reads them: \\ and \" unescaped.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
    out += text[i];
  }
  return out;
}
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The effects are gathered first and then ranked: a launch hides keys, focus moves and messages;
// keys and focus come next; then a goto that sent nothing; a message box is told when none of
// these happened, and "nothing" when there was none either.
std::string WhatItDoes(const TapRun& run) {
  std::string launches;
  std::vector<std::pair<std::string, int>> keys;
  std::string focus;
  std::string message;
  for (const std::string& line : run.effects) {
    if (StartsWith(line, "shell-execute ")) {
      launches += (launches.empty() ? "launch " : "; launch ") + line.substr(std::string("shell-execute \"open\" ").size());
      // Launches joined earlier have lost their " show=" already, so the first one found belongs
      // to the launch just added, and the rest of its line goes with it.
      const size_t cut = launches.find(" show=");
      if (cut != std::string::npos) launches.erase(cut);
    } else if (StartsWith(line, "send ") && line.find(" WM_KEYDOWN ") != std::string::npos) {
      // 12 is the length of " WM_KEYDOWN " with both spaces. The key is the word after it, or the
      // rest of the line when no space follows.
      const size_t at = line.find(" WM_KEYDOWN ") + 12;
      const std::string key = line.substr(at, line.find(' ', at) - at);
      // Equal keys are counted together while they follow each other, which keeps the order of the
      // moves: down, down, right, down gives 2, 1 and 1.
      if (!keys.empty() && keys.back().first == key) {
        ++keys.back().second;
      } else {
        keys.emplace_back(key, 1);
      }
    } else if (StartsWith(line, "home-focus ")) {
      focus = line.substr(11);
    } else if (StartsWith(line, "message-box ")) {
      message = line;
    }
  }
  if (!launches.empty()) return Unescaped(launches);
  std::string out;
  for (const auto& [key, count] : keys) out += (out.empty() ? "keys " : ", ") + std::to_string(count) + " x " + key;
  if (!focus.empty()) out += " -> focus " + focus;
  if (!out.empty()) return "#GOTO: " + out;
  // Without this, a goto action that moved nothing would read as "nothing" or as its message.
  for (const std::wstring& line : run.explanation) {
    if (StartsWith(line, L"goto: action")) return "#GOTO: no keys";
  }
  return message.empty() ? "nothing" : message;
}

// Joins the deciding lines in the order the run gave them; a run with no such line gives an empty
// text.
std::string Why(const TapRun& run) {
  std::wstring why;
  for (const std::wstring& line : run.explanation) {
    const bool passed = StartsWith(line, L"scan: ") &&
                        (line.find(L"passed over") != std::wstring::npos || line.find(L"is not in [") != std::wstring::npos);
    const bool decided = StartsWith(line, L"action: ") || StartsWith(line, L"grid: entry") ||
                         StartsWith(line, L"grid: no entry") || StartsWith(line, L"grid: the stylus") ||
                         (StartsWith(line, L"goto: ") && line.find(L"stopped") != std::wstring::npos);
    if (passed || decided) why += (why.empty() ? L"" : L"; ") + line;
  }
  return Utf8(why);
}

// Has to accept each line that Why and WhatItDoes look for, as the others are dropped during the
// run. It lets through more than Why prints: WhatItDoes needs "goto: action", which Why leaves out
// unless the line also says "stopped".
bool DecisionLine(const wchar_t* line) {
  const std::wstring_view text(line);
  if (text.rfind(L"scan: ", 0) == 0) {
    return text.find(L"passed over") != std::wstring_view::npos || text.find(L"is not in [") != std::wstring_view::npos;
  }
  return text.rfind(L"action: ", 0) == 0 || text.rfind(L"grid: ", 0) == 0 || text.rfind(L"goto: ", 0) == 0;
}

int PrintTapsTable(const std::wstring& panel, const std::wstring& page, FILE* out) {
  PanelPageView view;
  ReadPanelPage(panel, page, &view);
  const std::vector<TapTarget> targets = TapTargets(view);
  if (targets.empty()) {
    std::fprintf(out, "panel \"%s\" page \"%s\": no hotspots in the cache (run lint)\n", Utf8(panel).c_str(),
                 Utf8(page).c_str());
    return 1;
  }
  struct Row {
    std::string target, rect, does, why;
  };
  std::vector<Row> rows;
  // The starting widths are the lengths of the headings "target" and "screen rectangle", so a
  // column is never narrower than its heading.
  size_t width[2] = {6, 16};
  // Written once for the whole table, since RunAimedTap changes the stylus but not the focus.
  AimPage(panel, page);
  // Declared outside the loop, so files read for the first target are there for the later ones.
  PageStores stores;
  for (const TapTarget& target : targets) {
    // Why reads no line of a hotspot the stylus misses: the scan need not tell them.
    const TapRun run = RunAimedTap(panel, page, target.point, DecisionLine, ExplanationDetail::kDecisions, &stores);
    Row row{Utf8(target.name), Utf8(RectText(target.screenRect)) + " @" + std::to_string(target.point.x) + "," +
                                   std::to_string(target.point.y),
            WhatItDoes(run), Why(run)};
    // The widths count UTF-8 bytes, as printf does when it pads, so the rows are gathered first
    // and printed once the widest is known.
    width[0] = std::max(width[0], row.target.size());
    width[1] = std::max(width[1], row.rect.size());
    rows.push_back(row);
  }
  std::fprintf(out, "%-*s  %-*s  %s\n", static_cast<int>(width[0]), "target", static_cast<int>(width[1]),
               "screen rectangle", "what the tap does  <-  why");
  for (const Row& row : rows) {
    std::fprintf(out, "%-*s  %-*s  %s  <-  %s\n", static_cast<int>(width[0]), row.target.c_str(),
                 static_cast<int>(width[1]), row.rect.c_str(), row.does.c_str(), row.why.c_str());
  }
  return 0;
}
