/*
 * Builds the layout text for a given number of hotspots, placing numbered images row by row, 40 to
 * a row, with two free pixels between neighbours.
 */
#include "bench/bench_layout.h"

namespace {

constexpr int kColumns = 40;
constexpr int kCell = 12;

}  // namespace

std::string BenchHotspotName(int index) { return "Hotspot" + std::to_string(index); }

std::string BenchLayout(int hotspots) {
  std::string xml =
      "<Layout><TitaniumListView ID=\"HomeNav\"><Layer ID=\"Focus\" Height=\"140\"/>"
      "</TitaniumListView><Layer ID=\"NotesExpanded\"><Layer ID=\"Page\">\r\n";
  for (int i = 0; i < hotspots; ++i) {
    // Index 41 is column 1 of row 1: Left 12, Top 12.
    xml += "<Image ID=\"" + BenchHotspotName(i) + "\" Left=\"" + std::to_string((i % kColumns) * kCell) +
           "\" Top=\"" + std::to_string((i / kColumns) * kCell) + "\" Width=\"10\" Height=\"10\"/>\r\n";
  }
  return xml + "</Layer></Layer></Layout>\r\n";
}
