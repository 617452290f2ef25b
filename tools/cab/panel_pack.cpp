/*
 * Gathers one panel's files, registry values and setup in a Packer, then writes them to the stage
 * folder. PackPanel runs the steps in order: definition files, registry, layout, setup, Stage. The
 * steps share the control, where AddFile and AddValue enter what they accept, and AddFile keeps
 * the bytes beside it. A step that fails leaves its message in the caller's error string and
 * returns false, which ends the chain. Nothing is written before Stage, so an earlier failure
 * leaves the stage folder as it was.
 */
#include "tools/cab/panel_pack.h"

#include "homescreen/home_keys.h"
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tapdispatch/invocation_context.h"
#include "tapdispatch/tap_rules.h"
#include "tools/author/author_device.h"
#include "tools/author/panel_page.h"
#include "tools/cab/cab_control.h"
#include "tools/cab/layout_layer.h"
#include "tools/cab/setup_panel_name.h"

#include <set>
#include <vector>

namespace {

struct Packer {
  const PackRequest& request;
  std::string* report;
  std::string* error;
  cab::Control control;
  std::set<std::wstring> packed;        // device paths, folded
  std::vector<std::string> fileBytes;   // of control.files, in order

  // The constant false lets a step record its message and give up in one return statement.
  bool Fail(const std::string& message) {
    *error = message;
    return false;
  }

  // "%CE1%\Orvalink" for "\Program Files\Orvalink\x.orv", the path's parts
  // otherwise.
  std::wstring MacroForm(const std::wstring& path) {
    const std::pair<const wchar_t*, std::wstring> folders[] = {{L"%CE1%", gContext.programFilesFolder},
                                                               {L"%CE2%", gContext.windowsFolder}};
    for (const auto& [macro, folder] : folders) {
      // An empty folder would leave just a backslash as the prefix below, which every absolute
      // path starts with.
      if (folder.empty()) continue;
      const std::wstring f = SimFoldCase(folder), p = SimFoldCase(path);
      if (p == f) return macro;
      // The added backslash keeps "\Program Files2" from matching "\Program Files". The comparison
      // is on folded text, but the rest is cut from the path as spelled, which counts on folding
      // keeping the length.
      if (p.compare(0, f.size() + 1, f + L"\\") == 0) return macro + path.substr(folder.size());
    }
    return path;
  }

  // The last parameter serves the message alone: it tells the user which path or value could not
  // be narrowed.
  bool Narrow(const std::wstring& text, std::string* out, const std::wstring& what) {
    if (cab::NarrowText(text, out)) return true;
    return Fail(EncodeUtf8(what) + " holds a character beyond Latin-1, which a package's 8-bit texts cannot carry");
  }

  bool AddFile(const std::wstring& devicePath, const std::string& bytes, uint32_t flags) {
    const std::wstring key = SimFoldCase(devicePath);
    // A path met again, in whatever case, counts as done: several page values may name one
    // picture. The flags of the first call stand.
    if (!packed.insert(key).second) return true;
    const size_t slash = devicePath.rfind(L'\\');
    cab::File file;
    std::wstring directory = MacroForm(devicePath.substr(0, slash));
    // A path under neither macro folder loses its leading backslash: "\My Documents\a.png" gives
    // the directory "My Documents" and the name "a.png". For "\a.png" nothing is left, which is
    // refused below.
    if (!directory.empty() && directory[0] == L'\\') directory.erase(0, 1);
    if (!Narrow(directory, &file.directory, devicePath) || !Narrow(devicePath.substr(slash + 1), &file.name, devicePath))
      return false;
    if (file.directory.empty()) return Fail(EncodeUtf8(devicePath) + " lies in the device's root, which a package cannot name");
    // Ids count from 1 in packing order, so the file with id n has its bytes at fileBytes[n - 1].
    // Both lists must grow together, because Stage pairs them by index.
    file.id = static_cast<uint16_t>(control.files.size() + 1);
    file.flags = flags;
    control.files.push_back(file);
    fileBytes.push_back(bytes);
    *report += "file " + EncodeUtf8(devicePath) + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return true;
  }

  // Reads the bytes through the device's path mapping, with a limit of 16 MiB; the package entry
  // still carries the device path, not the host's.
  bool AddDeviceFile(const std::wstring& devicePath, uint32_t flags) {
    std::string host, bytes;
    if (!SimMapPath(devicePath.c_str(), &host) || !ReadWholeFile(host, &bytes, 16u << 20))
      return Fail("cannot read " + EncodeUtf8(devicePath));
    return AddFile(devicePath, bytes, flags);
  }

  // pageKey: the value is a page's, so a path in it names a picture (all but
  // "ACTIONURLORV", which names what a tap launches).
  bool AddValue(const std::wstring& keyPath, const RegValue& value, bool pageKey) {
    cab::Value out;
    out.root = cab::kLocalMachine;
    const std::wstring what = keyPath + L" \"" + value.name + L"\"";
    if (!Narrow(keyPath, &out.key, what) || !Narrow(value.name, &out.name, what)) return false;
    std::wstring text;
    // The form decides the type for strings (1, REG_SZ) and numbers (4, REG_DWORD); other forms
    // bring their own type number.
    uint32_t type = value.form == RegValue::kString ? 1 : value.form == RegValue::kDword ? 4 : value.type;
    if (value.form == RegValue::kDword) {
      // Lowest byte first: 0x00000102 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) out.data.push_back(static_cast<char>((value.number >> (8 * i)) & 0xFF));
      out.flags = cab::kValueDword;
    } else if (value.form == RegValue::kString || type == 1 || type == 7) {
      // The bytes are UTF-16 with the low byte first, so 41 00 becomes "A". NULs at the end are
      // dropped, since the terminators are added again after narrowing; those between the strings
      // of a multi-string stay in the text.
      const std::vector<unsigned char> bytes = RegValueBytes(value);
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8));
      while (!text.empty() && text.back() == 0) text.pop_back();
      const std::wstring macro = MacroForm(text);
      // Marked only when a folder was really replaced, so a text that passes through unchanged is
      // stored as plain text.
      out.macros = macro != text;
      if (!Narrow(macro, &out.data, what)) return false;
      out.data.push_back('\0');
      // A multi-string needs a second NUL to end the list, after the one that ends its last
      // string.
      if (type == 7) out.data.push_back('\0');
      out.flags = type == 7 ? cab::kValueMultiString : cab::kValueString;
    } else if (type == 3) {
      out.data.assign(value.bytes.begin(), value.bytes.end());
      out.flags = cab::kValueBinary;
    } else {
      // Type 2 (REG_EXPAND_SZ), for one, ends here and stops the whole packing rather than being
      // left out silently.
      return Fail(EncodeUtf8(what) + " has the registry type " + std::to_string(type) +
                  ", which a package's registry table cannot carry");
    }
    // The value goes in before its picture is looked for, so a picture missing on the device costs
    // a note, not the value. The lookup uses the unchanged text, because the macro form is no
    // device path.
    control.values.push_back(out);
    if (!pageKey || SimSameFolded(value.name, L"ACTIONURLORV") || type != 1 || text.empty() || text[0] != L'\\')
      return true;
    if (DeviceFileExists(text)) return AddDeviceFile(text, 0);
    *report += "note: " + EncodeUtf8(text) + " (" + EncodeUtf8(what) + ") is not on the device: not packed\n";
    return true;
  }

  bool AddRegistry(const std::wstring& panelKey) {
    const std::wstring full = SimFoldCase(L"HKEY_LOCAL_MACHINE\\" + panelKey);
    bool any = false;
    for (const RegKey& key : DeviceRegistry().keys) {
      const std::wstring folded = SimFoldCase(key.path);
      // Takes the panel's key and the keys below it. The backslash keeps a sibling such as "Foo2"
      // out of the package for "Foo".
      if (folded != full && folded.compare(0, full.size() + 1, full + L"\\") != 0) continue;
      any = true;
      // The root is cut off because AddValue names it separately in the table entry.
      const std::wstring below = key.path.substr(std::wstring(L"HKEY_LOCAL_MACHINE\\").size());
      for (const RegValue& value : key.values) {
        // "OrvalinkPage" is the device's own state, written by each tap.
        if (value.form == RegValue::kComment || SimSameFolded(value.name, L"OrvalinkPage")) continue;
        // Only keys below the panel's own count as page keys, so a path in the panel's own key is
        // stored without packing the file it names.
        if (!AddValue(below, value, folded != full)) return false;
      }
    }
    if (!any) return Fail("the device has no key HKLM\\" + EncodeUtf8(panelKey));
    return true;
  }

  bool AddLayout(const PanelPageView& view, const std::wstring& folder) {
    std::wstring text;
    if (!ReadDeviceText(view.layoutPath, &text)) return Fail("cannot read the layout " + EncodeUtf8(view.layoutPath));
    LayoutLayers layers;
    if (!FindLayoutLayer(text, view.expandedLayerId, &layers))
      return Fail("the layout " + EncodeUtf8(view.layoutPath) + " has no layer \"" + EncodeUtf8(view.expandedLayerId) + "\"");
    if (layers.otherPanels.empty()) {
      *report += "note: the layout holds this panel alone: the package carries it, installed only where the "
                 "device has no layout of that name\n";
      // With the never-overwrite flag, a layout already on the phone, perhaps with other panels in
      // it, survives the install.
      return AddDeviceFile(view.layoutPath, cab::kFileNeverOverwrite);
    }
    std::wstring name = view.layoutPath;
    name = name.substr(name.rfind(L'\\') + 1);
    name = name.substr(0, name.rfind(L'.'));
    // For the panel "Foo", the layout "\Windows\skin.xml" and the folder "\Program
    // Files\Orvalink", this gives "\Program Files\Orvalink\Foo-layer-skin.xml". The layout's name
    // in it shows where the layer is to be merged.
    const std::wstring layerPath = folder + L"\\" + request.panel + L"-layer-" + name + L".xml";
    *report += "note: the layout " + EncodeUtf8(view.layoutPath) + " holds other panels too (";
    for (size_t i = 0; i < layers.otherPanels.size(); ++i)
      *report += (i ? ", " : "") + EncodeUtf8(layers.otherPanels[i]);
    *report += "): the package carries the layer \"" + EncodeUtf8(view.expandedLayerId) + "\" alone, as " +
               EncodeUtf8(layerPath) + ", to be merged into the skin's layout\n";
    return AddFile(layerPath, EncodeUtf8(layers.layer + L"\r\n"), 0);
  }

  bool AddSetup(std::string* dll) {
    if (!request.setupDll.empty()) {
      if (!ReadWholeFile(request.setupDll, dll, 16u << 20) || !StampSetupPanel(dll, request.panel))
        return Fail("the setup DLL " + request.setupDll + " cannot be read or has no panel block");
    } else if (request.setupStandIn) {
      *dll = SetupStandIn(request.panel);
      *report += "note: the setup is the simulated device's stand-in: this package is for checks, not for a phone\n";
    } else {
      *report += "note: no setup DLL (--no-setup, or no phone build): add the panel to the panel order by hand "
                 "(README, \"Putting Orvalink on a phone\")\n";
      return true;
    }
    control.processor = cab::kProcessorArm;
    *report += "setup " + std::to_string(dll->size()) + " bytes: adds the panel to the panel order at install, "
               "takes it out at removal\n";
    return true;
  }

  bool Stage(const std::string& dll) {
    // The part after the last space of "Orvalink panel Foo" is "Foo". Cutting the last four
    // characters of its cabinet name leaves the base that the .000 and .999 files share.
    const std::string name = cab::CabinetName(control.appName.substr(control.appName.rfind(' ') + 1), 0);
    const std::string base = name.substr(0, name.size() - 4);
    std::string bytes;
    // Serialised before the first write, so a control that cannot be built leaves the folder
    // untouched. A later write failure leaves the files already written.
    if (!cab::WriteControl(control, &bytes, error)) return false;
    const std::string folder = request.stageFolder + "/";
    if (!ReplaceWholeFile(folder + base + ".000", bytes)) return Fail("cannot write into " + request.stageFolder);
    for (size_t i = 0; i < control.files.size(); ++i) {
      const cab::File& file = control.files[i];
      if (!ReplaceWholeFile(folder + cab::CabinetName(file.name, file.id), fileBytes[i]))
        return Fail("cannot write into " + request.stageFolder);
    }
    if (!dll.empty() && !ReplaceWholeFile(folder + base + ".999", dll)) return Fail("cannot write into " + request.stageFolder);
    return true;
  }
};

}  // namespace

bool PackPanel(const PackRequest& request, std::string* report, std::string* error) {
  Packer packer{request, report, error, {}, {}, {}};
  // Checked first, because the name goes on into a registry path and file names.
  if (!IsUsablePanelName(request.panel.c_str()))
    return packer.Fail("\"" + EncodeUtf8(request.panel) + "\" is not a panel name a tap can use");
  const std::wstring panelKey = std::wstring(kHomeKey) + L"\\" + request.panel;
  std::wstring pages = gContext.registry.ReadLongString(HKEY_LOCAL_MACHINE, panelKey.c_str(), L"Pages");
  // "a;b" gives "a"; without a semicolon the whole text is taken. This page alone supplies the
  // definition file and layout paths.
  const std::wstring firstPage = pages.substr(0, pages.find(L';'));
  PanelPageView view;
  ReadPanelPage(request.panel, firstPage, &view);
  cab::Control& control = packer.control;
  if (!packer.Narrow(L"Orvalink panel " + request.panel, &control.appName, L"the panel's name")) return false;
  control.provider = "Orvalink panel";
  control.minMajor = 5;
  control.minMinor = 2;
  std::wstring folder;
  // Either file may be absent, but not both: the first one found sets the folder that AddLayout
  // puts a separate layer into.
  for (const wchar_t* file : {view.files.first, view.files.second}) {
    if (file[0] == L'\0' || !DeviceFileExists(file)) continue;
    if (folder.empty()) folder = std::wstring(file).substr(0, std::wstring(file).rfind(L'\\'));
    if (!packer.AddDeviceFile(file, 0)) return false;
  }
  if (folder.empty()) return packer.Fail("the panel has no definition file on the device");
  std::string dll;
  // The order matters: Stage must come last, since it writes the finished control and the DLL that
  // AddSetup filled.
  return packer.AddRegistry(panelKey) && packer.AddLayout(view, folder) && packer.AddSetup(&dll) &&
         packer.Stage(dll);
}
