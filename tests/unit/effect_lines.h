// Picks the effect lines of some kinds out of a simulated device's trace, for
// tests that compare whole sequences of effects.
#ifndef ORVA_TESTS_UNIT_EFFECT_LINES_H
#define ORVA_TESTS_UNIT_EFFECT_LINES_H

#include <set>
#include <sstream>
#include <string>
#include <vector>

// The lines of trace whose first word is one of kinds, in order.
inline std::vector<std::string> EffectLines(const std::string& trace, const std::set<std::string>& kinds) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (kinds.count(line.substr(0, line.find(' '))) > 0) lines.push_back(line);
  }
  return lines;
}

#endif
