/*
 * Finds the tag in a DLL's bytes and writes or reads the panel name right behind it. Stamping and
 * reading share the same tag bytes and block size, so one finds what the other wrote.
 */
#include "tools/cab/setup_panel_name.h"

namespace {

std::string Units(const wchar_t* text, unsigned count) {
  std::string bytes;
  for (unsigned i = 0; i < count; ++i) {
    // The mask keeps 16 bits where wchar_t is wider; "O" becomes 4F 00.
    const unsigned unit = text[i] & 0xFFFF;
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

const std::string& Tag() {
  static const std::string tag = Units(ORVA_SETUP_PANEL_TAG, kSetupPanelTagUnits);
  return tag;
}

// 96 - 21 = 75 units, so a name has at most 74 and a NUL.
constexpr unsigned kNameUnits = kSetupPanelUnits - kSetupPanelTagUnits;

}  // namespace

bool StampSetupPanel(std::string* dll, const std::wstring& panel) {
  const size_t at = dll->find(Tag());
  if (at == std::string::npos || panel.empty() || panel.size() >= kNameUnits ||
      dll->size() - at < 2 * kSetupPanelUnits)
    return false;
  std::wstring padded = panel;
  padded.resize(kNameUnits, L'\0');
  // All 150 bytes are replaced, so the DLL keeps its size and no old name shows behind a shorter
  // one.
  dll->replace(at + Tag().size(), 2 * kNameUnits, Units(padded.c_str(), kNameUnits));
  return true;
}

bool ReadSetupPanel(const std::string& dll, std::wstring* panel) {
  const size_t at = dll.find(Tag());
  if (at == std::string::npos || dll.size() - at < 2 * kSetupPanelUnits) return false;
  panel->clear();
  for (unsigned i = 0; i < kNameUnits; ++i) {
    const size_t p = at + Tag().size() + 2 * i;
    const wchar_t unit = static_cast<wchar_t>(static_cast<unsigned char>(dll[p]) |
                                              static_cast<unsigned char>(dll[p + 1]) << 8);
    if (unit == 0) break;
    panel->push_back(unit);
  }
  return !panel->empty();
}

std::string SetupStandIn(const std::wstring& panel) {
  std::string block = Tag() + std::string(2 * kNameUnits, '\0');
  StampSetupPanel(&block, panel);
  return block;
}
