// orva_cab: Windows CE install packages on the host, run by tools/orvasim
// (pack, install) and scripts/package, which pack and unpack the cabinet
// itself with gcab:
//
//   orva_cab pack <panel> <stage folder> [--setup <DLL> | --setup-stand-in]
//                        the panel's package on ORVA_DEVICE (refused with
//                        lint's findings when lint finds an error)
//   orva_cab programs <stage folder> <Orvalink.exe> <TovianRefresh.exe> <Orvalink.ini> [--x86-check]
//   orva_cab install <unpacked cabinet folder>   install on ORVA_DEVICE
//   orva_cab remove <application name>           remove from ORVA_DEVICE
//   orva_cab read <file.000>                     the control file, as read
//
// Exit status 0; 1 when the package or device refused; 2 for a usage error.
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/whole_file.h"
#include "tools/author/author_device.h"
#include "tools/author/lint.h"
#include "tools/cab/cab_control.h"
#include "tools/cab/cab_install.h"
#include "tools/cab/panel_pack.h"
#include "tools/cab/program_package.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: orva_cab pack <panel> <stage folder> [--setup <DLL> | --setup-stand-in]\n"
               "       | programs <stage folder> <Orvalink.exe> <TovianRefresh.exe> <Orvalink.ini> [--x86-check]\n"
               "       | install <unpacked cabinet folder> | remove <application name> | read <file.000>\n"
               "       (ORVA_DEVICE: the state folder; ORVA_PROFILE: the profile it copies)\n");
  return 2;
}

int Done(bool ok, const std::string& report, const std::string& error) {
  std::fputs(report.c_str(), stdout);
  if (!ok) std::fprintf(stderr, "orva_cab: %s\n", error.c_str());
  return ok ? 0 : 1;
}

// The device as the installer sees it, or (findings given) as the authoring
// tools do: a profile the device cannot read is then a finding.
bool OpenDevice(Findings* findings, std::string* error) {
  const char* state = std::getenv("ORVA_DEVICE");
  const char* profile = std::getenv("ORVA_PROFILE");
  if (state == nullptr) {
    *error = "ORVA_DEVICE is not set";
    return false;
  }
  if (findings == nullptr) return SimOpenDevice(state, "Orvalink", error);
  if (!OpenAuthorDevice(state, profile != nullptr ? profile : "", findings, error)) {
    if (error->empty()) *error = "the device's profile cannot be read";
    return false;
  }
  StartAuthorContext();
  return true;
}

int Pack(int argc, char** argv) {
  PackRequest request;
  request.panel = DecodeUtf8(argv[2]);
  request.stageFolder = argv[3];
  if (argc == 6 && std::strcmp(argv[4], "--setup") == 0) {
    request.setupDll = argv[5];
  } else if (argc == 5 && std::strcmp(argv[4], "--setup-stand-in") == 0) {
    request.setupStandIn = true;
  } else if (argc != 4) {
    return Usage();
  }
  std::string report, error;
  Findings findings;
  if (!OpenDevice(&findings, &error)) {
    findings.Print(stderr, false);
    return Done(false, report, error);
  }
  LintAll(&findings);
  if (findings.HasError()) {
    findings.Print(stderr, false);
    return Done(false, report, "lint finds an error on the device: fix it before the panel is packed");
  }
  const bool ok = PackPanel(request, &report, &error);
  return Done(ok, report, error);
}

void PrintControl(const cab::Control& control) {
  std::printf("application \"%s\" provider \"%s\" processor %u CE %u.%u-%u.%u builds %u-%u\n",
              control.appName.c_str(), control.provider.c_str(), control.processor, control.minMajor,
              control.minMinor, control.maxMajor, control.maxMinor, control.minBuild, control.maxBuild);
  for (const cab::File& file : control.files)
    std::printf("file %u \"%s\" \"%s\" flags 0x%08x\n", file.id, file.directory.c_str(), file.name.c_str(), file.flags);
  for (const cab::Value& value : control.values) {
    std::printf("value %u \"%s\" \"%s\" flags 0x%08x macros %d data", value.root, value.key.c_str(),
                value.name.c_str(), value.flags, value.macros ? 1 : 0);
    for (unsigned char c : value.data) std::printf(" %02x", c);
    std::printf("\n");
  }
  for (const cab::Link& link : control.links)
    std::printf("link \"%s\" base %u target %u type %u\n", link.path.c_str(), link.baseDirectory, link.target,
                link.targetType);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  std::string report, error;
  if (command == "pack" && argc >= 4) return Pack(argc, argv);
  if (command == "programs" && (argc == 6 || (argc == 7 && std::strcmp(argv[6], "--x86-check") == 0))) {
    ProgramPackage package{argv[3], argv[4], argv[5], argc == 7, argv[2]};
    return Done(StageProgramPackage(package, &report, &error), report, error);
  }
  if (command == "read" && argc == 3) {
    std::string bytes;
    cab::Control control;
    if (!ReadWholeFile(argv[2], &bytes, 1u << 20)) return Done(false, report, std::string("cannot read ") + argv[2]);
    if (!cab::ReadControl(bytes, &control, &error)) return Done(false, report, error);
    PrintControl(control);
    return 0;
  }
  if ((command == "install" || command == "remove") && argc == 3) {
    if (!OpenDevice(nullptr, &error)) return Done(false, report, error);
    const bool ok = command == "install" ? InstallPackage(argv[2], &report, &error)
                                         : RemovePackage(argv[2], &report, &error);
    return Done(ok, report, error);
  }
  return Usage();
}
