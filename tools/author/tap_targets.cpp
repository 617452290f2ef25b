/*
 * Turns a page's hotspots into points to tap and runs the tap program in-process at such a point.
 * RunAimedTap sets the stylus, resets the context, gathers explanation lines through a receiver
 * and takes as effects just the trace lines the run added. It does not set the focus settings:
 * RunTap does so through AimPage, and a caller of RunAimedTap has to do it beforehand.
 * ResolveTapAt works on the context directly and does not run the program.
 */
#include "tools/author/tap_targets.h"

#include "platform/common/explanation.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/orvalink_main.h"
#include "tools/author/author_device.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Handed to the receiver as its context; a null keep accepts every line.
struct Collector {
  std::vector<std::wstring>* lines;
  ExplanationFilter keep;
};

void Collect(void* context, const wchar_t* line) {
  Collector* collector = static_cast<Collector*>(context);
  if (collector->keep == nullptr || collector->keep(line)) collector->lines->push_back(line);
}

std::string TracePath() { return SimStateFolder() + "/trace.log"; }

// A trace file that does not exist yet counts as 0 bytes, so the first run's lines are read from
// the start.
long TraceSize() {
  std::error_code error;
  const auto size = std::filesystem::file_size(TracePath(), error);
  return error ? 0 : static_cast<long>(size);
}

// The lines of trace text, without their line ends; empty lines left out.
std::vector<std::string> TraceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  // A last line without a line end is kept as well: "a\r\n\nb" gives "a" and "b".
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The trace's lines from the byte offset on (what one run added).
std::vector<std::string> TraceLinesFrom(long start) {
  FILE* file = std::fopen(TracePath().c_str(), "rb");
  if (file == nullptr) return {};
  std::string bytes;
  if (std::fseek(file, start, SEEK_SET) == 0) {
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  }
  std::fclose(file);
  return TraceLines(bytes);
}

}  // namespace

std::vector<TapTarget> TapTargets(const PanelPageView& view) {
  std::vector<TapTarget> targets;
  for (const HotspotView& hotspot : view.hotspots) {
    TapTarget target;
    target.name = hotspot.id;
    target.screenRect = hotspot.screenRect;
    target.point = Centre(hotspot.screenRect);
    targets.push_back(target);
    if (!hotspot.isGrid) continue;
    for (int k = 0; k < hotspot.grid.cells.count; ++k) {
      TapTarget cell;
      // Cells are lettered in order from kFirstCellLetter, so k = 2 gives the third letter.
      cell.name = hotspot.id + L":" + std::wstring(1, static_cast<wchar_t>(kFirstCellLetter + k));
      cell.screenRect = ScreenRect(view, hotspot.grid.cells.cell[k]);
      cell.point = Centre(cell.screenRect);
      targets.push_back(cell);
    }
  }
  return targets;
}

// The names are gathered during the search, so known is complete when the result is false and
// stops at the match when it is true. A name ending in a bare colon, "Id:", has an empty cell and
// finds the hotspot itself.
bool FindTapTarget(const PanelPageView& view, const std::wstring& name, TapTarget* target, std::wstring* known) {
  const size_t colon = name.find(L':');
  const std::wstring id = name.substr(0, colon);
  const std::wstring cell = colon == std::wstring::npos ? std::wstring() : name.substr(colon + 1);
  known->clear();
  for (const TapTarget& t : TapTargets(view)) {
    known->append(known->empty() ? L"" : L", ").append(t.name);
    const size_t c = t.name.find(L':');
    const bool cellMatches = cell.empty() ? c == std::wstring::npos : c != std::wstring::npos && t.name.substr(c + 1) == cell;
    if (EqualNoCase(t.name.substr(0, c).c_str(), id.c_str()) && cellMatches) {
      *target = t;
      return true;
    }
  }
  return false;
}

bool AimPage(const std::wstring& panel, const std::wstring& page) {
  return SimWriteSetting("HomeScreen", "Panel", EncodeUtf8(panel)) &&
         SimWriteSetting("HomeScreen", "Page", EncodeUtf8(page));
}

// The result of the removal is ignored, as there may be no such file.
void ForgetFocusMoves() { std::remove((SimStateFolder() + "/home-state.ini").c_str()); }

// The writes stop at the first that fails, so a false result can leave the focus set and the
// stylus where it was.
bool AimTap(const std::wstring& panel, const std::wstring& page, POINT point) {
  ForgetFocusMoves();
  return AimPage(panel, page) && SimWriteSetting("Stylus", "X", std::to_string(point.x)) &&
         SimWriteSetting("Stylus", "Y", std::to_string(point.y));
}

// The order matters: the trace is emptied or measured before the program starts, and read after it
// returns.
TapRun RunAimedTap(const std::wstring& panel, const std::wstring& page, POINT point, ExplanationFilter keep,
                   ExplanationDetail detail, PageStores* stores) {
  TapRun run;
  ForgetFocusMoves();  // a #GOTO tap before moved it
  SimHoldSetting("Stylus", "X", std::to_string(point.x));
  SimHoldSetting("Stylus", "Y", std::to_string(point.y));
  const bool held = SimTraceIsHeld();
  if (held) SimTakeHeldTrace();  // what came before is not this run's
  const long start = held ? 0 : TraceSize();
  static const wchar_t kProgram[] = L"Orvalink";
  // The arguments are copied into writable, zero-ended buffers, with a null after the last as a
  // main function expects. The program name's count includes its terminator: 8 letters make 9
  // elements.
  std::vector<wchar_t> program(kProgram, kProgram + sizeof kProgram / sizeof *kProgram);
  std::vector<wchar_t> panelWord(panel.begin(), panel.end());
  std::vector<wchar_t> pageWord(page.begin(), page.end());
  panelWord.push_back(0);
  pageWord.push_back(0);
  wchar_t* arguments[] = {program.data(), panelWord.data(), pageWord.data(), nullptr};
  ResetInvocationContext();
  Collector collector{&run.explanation, keep};
  AttachExplanationReceiver(Collect, &collector, detail);
  {
    // The inner block ends the lending as soon as the program returns, while the borrowed stores
    // still hold their files.
    const PageStores::Lending lending(stores);
    OrvalinkMain(3, arguments);
  }
  // The collector is a local, so the receiver has to be detached before this function returns.
  DetachExplanationReceiver(Collect, &collector);
  // Uses the answer taken before the run, so the effects come from the same trace that was emptied
  // or measured there.
  run.effects = held ? TraceLines(SimTakeHeldTrace()) : TraceLinesFrom(start);
  return run;
}

TapRun RunTap(const std::wstring& panel, const std::wstring& page, POINT point) {
  AimPage(panel, page);
  return RunAimedTap(panel, page, point);
}

bool ResolveTapAt(const std::wstring& panel, const std::wstring& page, POINT point, TapResult* result) {
  StartAuthorContext();
  // The names and the stylus are set after the context starts, and the second start below clears
  // them away for whoever uses it next.
  CopyText(gContext.panelName, kTextCapacity, panel.c_str());
  CopyText(gContext.pageName, kTextCapacity, page.c_str());
  gContext.stylus = point;
  const bool found = ResolveTap(*result);
  StartAuthorContext();
  return found;
}
