// The checks of a grid: its section, "dim" as a tap reads it, the cells that
// no entry covers, the letters that name no cell, the strip that belongs to
// no cell, and the entries' actions.
#include "tools/author/lint.h"

#include "tools/author/author_device.h"

namespace {

// A cell's letter as the author can read it: past "~" the letters are
// control characters, named by their codes.
std::wstring Letter(int k) {
  // k counts cells from 0. The buffer below holds 8 wide characters: "U+", four hex digits and the
  // terminator need 7 of them, as in U+007F.
  const wchar_t letter = static_cast<wchar_t>(kFirstCellLetter + k);
  if (letter <= L'~') return std::wstring(1, letter);
  wchar_t code[8];
  std::swprintf(code, 8, L"U+%04X", static_cast<unsigned>(letter));
  return code;
}

// "A C to F H": the cells, with runs of three or more shortened.
std::wstring CellList(const std::vector<int>& cells) {
  // Expects cell numbers in ascending order without repeats, as LintGrid collects them. For 0 2 3
  // 4 5 7 the first pass takes 0 alone, the second runs from 2 to 5, and the last takes 7, which
  // gives the example above.
  std::wstring out;
  for (size_t i = 0; i < cells.size();) {
    size_t j = i;
    while (j + 1 < cells.size() && cells[j + 1] == cells[j] + 1) ++j;
    out += (out.empty() ? L"" : L" ") + Letter(cells[i]);
    // j is the last index of the run. A run of two is written as two letters, since "A to B" would
    // be longer than "A B".
    if (j - i >= 2) {
      out += L" to " + Letter(cells[j]);
    } else if (j > i) {
      out += L" " + Letter(cells[j]);
    }
    i = j + 1;
  }
  return out;
}

// The test for 0 keeps Letter from being asked for cell -1.
std::wstring CellRange(const GridCells& cells) {
  return cells.count == 0 ? L"none" : Letter(0) + L" to " + Letter(cells.count - 1);
}

// The first two findings end the check, because without rows there is nothing more to measure. Too
// many cells does not end it, so such a grid can also get the warning about how its "dim" is read.
// A missing "dim" has no line of its own, so it is reported at the hotspot's action.
void LintSize(const GridLayout& grid, const HotspotView& hotspot, const std::string& file, int dimLine,
              Findings* findings) {
  const GridSize& size = grid.size;
  const std::wstring where = L"grid [" + grid.section + L"] of hotspot " + Quoted(hotspot.id);
  if (grid.sizeText.empty()) {
    findings->Add(file, hotspot.actionLine, Severity::kError,
                  where + L" has no \"dim\": no cells, a tap anywhere on it takes the first entry");
    return;
  }
  if (size.rows < 1) {
    findings->Add(file, dimLine, Severity::kError,
                  where + L": \"dim\" " + Quoted(grid.sizeText) + L" is read as " + std::to_wstring(size.rows) +
                      L" rows: no cells, a tap anywhere on it takes the first entry (write rows x columns, like 3x4)");
    return;
  }
  // Widened before the multiplication, so that 100000 x 100000 comes out as 10000000000 instead of
  // overflowing an int.
  const long long total = static_cast<long long>(size.rows) * size.columns;
  // The message spells the limit out as 65, so a change of kMaxGridCells has to change the text as
  // well.
  if (total > kMaxGridCells) {
    findings->Add(file, dimLine, Severity::kError,
                  where + L": \"dim\" " + Quoted(grid.sizeText) + L" gives " + std::to_wstring(total) +
                      L" cells, but a grid holds at most 65: only cells " + CellRange(grid.cells) +
                      L" are laid out, the rest of the hotspot belongs to no cell");
  }
  const std::wstring plain = std::to_wstring(size.rows) + L"x" + std::to_wstring(size.columns);
  // A single number is an accepted spelling of a square: "3" read as 3 rows and 3 columns gets no
  // warning, nor does "3x3". Any other text that differs from the plain form is reported with the
  // numbers it was read as.
  const bool square = size.rows == size.columns && grid.sizeText == std::to_wstring(size.rows);
  if (grid.sizeText != plain && !square) {
    findings->Add(file, dimLine, Severity::kWarning,
                  where + L": \"dim\" " + Quoted(grid.sizeText) + L" is read as " + std::to_wstring(size.rows) +
                      L" rows x " + std::to_wstring(size.columns) + L" columns");
  }
}

// Measures from the last cell's right and bottom edges to those of the hotspot. With a width of
// 100 and 3 columns, cells of 33 pixels end at 99, and 1 pixel is left at the right.
void LintStrip(const GridLayout& grid, const HotspotView& hotspot, const std::string& file, Findings* findings) {
  // A grid cut at the most cells leaves more than a strip: said by LintSize.
  const long long total = static_cast<long long>(grid.size.rows) * grid.size.columns;
  // Only in a complete grid is the last cell the one in the bottom right corner, so the
  // measurement would mean nothing for a cut one.
  if (grid.size.rows < 1 || grid.cells.count == 0 || total > grid.cells.count) return;
  const RECT& area = hotspot.cacheRect;
  const RECT& last = grid.cells.cell[grid.cells.count - 1];
  const long long right = static_cast<long long>(area.right) - last.right;
  const long long bottom = static_cast<long long>(area.bottom) - last.bottom;
  if (right <= 0 && bottom <= 0) return;
  std::wstring strip;
  if (right > 0) strip = std::to_wstring(right) + L" pixels at the right";
  if (bottom > 0) strip += (strip.empty() ? L"" : L" and ") + std::to_wstring(bottom) + L" pixels at the bottom";
  findings->Add(file, hotspot.actionLine, Severity::kNote,
                L"grid [" + grid.section + L"] of hotspot " + Quoted(hotspot.id) + L": a strip of " + strip +
                    L" belongs to no cell (the cells' sizes are rounded down): a tap there takes the first entry");
}

}  // namespace

// Call this only for a hotspot that a definition file defines: the result of DefinitionsOf is
// dereferenced without a test. The view is not const because selecting a section and looking up an
// entry work on its IniFile.
void LintGrid(const LintDevice& device, PanelPageView& view, const HotspotView& hotspot, const std::string& file,
              Findings* findings) {
  IniFile& definitions = *DefinitionsOf(view, hotspot);
  const GridLayout& grid = hotspot.grid;
  // Without the section there are no entries to compare, so this one error replaces all the checks
  // below.
  if (!definitions.SelectSection(grid.section.c_str())) {
    std::vector<std::wstring> sections;
    for (const IniEntry& entry : definitions.Entries()) sections.push_back(entry.section);
    findings->Add(file, hotspot.actionLine, Severity::kError,
                  L"hotspot " + Quoted(hotspot.id) + L" names the grid section [" + grid.section +
                      L"], which this file does not have" + Suggestion(grid.section, sections) +
                      L": a tap on it takes the page default");
    return;
  }
  // CurrentEntry is read only after HasEntry has found "dim". Otherwise the line is 0.
  const int dimLine = definitions.HasEntry(grid.section.c_str(), L"dim") ? definitions.CurrentEntry()->line : 0;
  LintSize(grid, hotspot, file, dimLine, findings);
  LintStrip(grid, hotspot, file, findings);

  std::vector<int> uncovered;
  for (int k = 0; k < grid.cells.count; ++k) {
    if (FindGridEntry(definitions, grid.section, static_cast<wchar_t>(kFirstCellLetter + k)) == nullptr) {
      uncovered.push_back(k);
    }
  }
  if (!uncovered.empty()) {
    findings->Add(file, hotspot.actionLine, Severity::kWarning,
                  L"grid [" + grid.section + L"] of hotspot " + Quoted(hotspot.id) + L": no entry lists cell " +
                      CellList(uncovered) + L" (cell lists are read up to 15 characters, letter case counts): a tap "
                      L"there takes the page default");
  }
  // Section names are compared without letter case, so entries under two spellings of the section
  // are all collected.
  std::vector<IniEntry> entries;
  for (const IniEntry& entry : definitions.Entries()) {
    if (EqualNoCase(entry.section.c_str(), grid.section.c_str())) entries.push_back(entry);
  }
  for (const IniEntry& entry : entries) {
    // Only the exact spelling is skipped. "Dim" gets the warning below and then goes on through
    // the cell check, letter by letter, like any other key.
    if (entry.key == L"dim") continue;
    if (EqualNoCase(entry.key.c_str(), L"dim")) {
      findings->Add(file, entry.line, Severity::kWarning,
                    Quoted(entry.key) + L" gives the grid's size, and is also read as a cell list (it is not \"dim\" "
                    L"in this letter case)");
    }
    const std::wstring cells = GridCellList(entry);
    std::wstring strangers;
    for (const wchar_t letter : cells) {
      // The reverse of Letter's sum. A 3x4 grid has k from 0 to 11, so a character that gives 12
      // or a negative number names no cell.
      const int k = static_cast<int>(letter) - kFirstCellLetter;
      if (k < 0 || k >= grid.cells.count) strangers += (strangers.empty() ? L"" : L", ") + Quoted(std::wstring(1, letter));
    }
    // In a grid without cells each letter would be a stranger, which would only repeat what
    // LintSize has reported.
    if (!strangers.empty() && grid.cells.count > 0) {
      findings->Add(file, entry.line, Severity::kWarning,
                    L"grid [" + grid.section + L"] entry " + Quoted(entry.key) + L": " + strangers +
                        L" name no cell (the cells are " + CellRange(grid.cells) + L", upper case)");
    }
    if (entry.key.size() > kGridTextLength) {
      findings->Add(file, entry.line, Severity::kWarning,
                    L"grid [" + grid.section + L"] entry " + Quoted(entry.key) +
                        L" is longer than 15 characters: only " + Quoted(cells) + L" is read");
    }
    // The action is checked even when the entry's letters name no cell.
    LintAction(device, view.panel, view.page, entry.value, file, entry.line,
               L"grid [" + grid.section + L"] entry " + Quoted(entry.key), findings);
  }
}
