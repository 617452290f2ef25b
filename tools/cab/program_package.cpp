/*
 * Reads the two programs and the settings file into memory, lists them in a control and writes it
 * all to the stage folder under cabinet names. Every read and the building of the control come
 * before the first write, so an unreadable input leaves the folder untouched.
 */
#include "tools/cab/program_package.h"

#include "platform/sim/whole_file.h"
#include "tools/cab/cab_control.h"

bool StageProgramPackage(const ProgramPackage& package, std::string* report, std::string* error) {
  cab::Control control;
  control.appName = package.x86Check ? "Orvalink (x86 check build, not for a phone)" : "Orvalink";
  control.provider = "Orvalink";
  control.processor = package.x86Check ? cab::kProcessorX86 : cab::kProcessorArm;
  control.minMajor = 5;
  control.minMinor = 2;
  const struct {
    const std::string& from;
    const char* name;
    uint32_t flags;
  } files[] = {{package.orvalinkExe, "Orvalink.exe", 0},
               {package.refreshExe, "TovianRefresh.exe", 0},
               {package.settings, "Orvalink.ini", cab::kFileNeverOverwrite}};
  std::vector<std::string> contents;
  for (const auto& file : files) {
    std::string bytes;
    if (!ReadWholeFile(file.from, &bytes, 64u << 20)) {
      *error = "cannot read " + file.from;
      return false;
    }
    cab::File entry;
    // Ids count from 1, while contents is indexed from 0 in the same order; the write loop relies
    // on that pairing.
    entry.id = static_cast<uint16_t>(control.files.size() + 1);
    entry.directory = "%CE1%\\Orvalink";
    entry.name = file.name;
    entry.flags = file.flags;
    control.files.push_back(entry);
    contents.push_back(bytes);
    *report += "file \\Program Files\\Orvalink\\" + std::string(file.name) + " (" + std::to_string(bytes.size()) +
               " bytes, from " + file.from + ")\n";
  }
  std::string bytes;
  if (!cab::WriteControl(control, &bytes, error)) return false;
  bool ok = ReplaceWholeFile(package.stageFolder + "/Orvalink.000", bytes);
  for (size_t i = 0; i < control.files.size(); ++i) {
    // After the first failed write the rest are skipped; files already written stay in the folder.
    ok = ok && ReplaceWholeFile(package.stageFolder + "/" + cab::CabinetName(control.files[i].name, control.files[i].id),
                                contents[i]);
  }
  if (!ok) *error = "cannot write into " + package.stageFolder;
  return ok;
}
