// What a panel package's setup does to the home screen's panel order (the
// list in the first double-quoted part of "ExtensibilityXML" under
// HKLM\Software\Microsoft\CHome, read as page switching reads it): the
// registry table of a package can only overwrite that value, which would
// drop every other panel, so the setup edits the list in place.
//
// At install the panel is added at the end when the list lacks it; at
// removal it is taken out again only when the install added it, so the list
// is left as it was (other panels and their order untouched, a panel that was
// listed before the install still listed). What the install did is kept in
// HKLM\Software\Orvalink\Setup\<panel> "AddedToOrder".
//
// Written on the registry calls alone, without the C++ library, so that the
// same source builds into the simulated device's installer and into the
// phone's setup DLL (setup_dll.cpp).
#ifndef ORVA_TOOLS_CAB_PANEL_ORDER_H
#define ORVA_TOOLS_CAB_PANEL_ORDER_H

enum class OrderChange {
  kAdded,         // install: the panel was appended
  kAlreadyListed, // install: the list held it already; nothing written
  kRemoved,       // removal: the panel the install added was taken out
  kLeftAsItWas,   // removal: the install had added nothing; nothing written
  kNoOrder,       // the value is missing, not a string, too long or without a list
  kNotWritten,    // the registry refused a write
};

// The longest markup the setup edits, in UTF-16 units.
constexpr unsigned kOrderMarkupCapacity = 4096;

OrderChange AddPanelToOrder(const wchar_t* panel);
OrderChange RestorePanelOrder(const wchar_t* panel);

// Pure text: the markup with the panel appended to, or its last entry taken
// out of, the list. False when the markup holds no list, the result does not
// fit, or (removing) the list lacks the panel. For the tests and the setup.
bool OrderWithPanel(const wchar_t* markup, const wchar_t* panel, wchar_t* out, unsigned capacity);
bool OrderWithoutPanel(const wchar_t* markup, const wchar_t* panel, wchar_t* out, unsigned capacity);
bool OrderListsPanel(const wchar_t* markup, const wchar_t* panel);

#endif
