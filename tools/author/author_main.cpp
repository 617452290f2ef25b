// orva_author: the authoring tools' C++ side, linked with the system's own
// libraries, run by tools/orvasim on a state folder (a copy of a profile):
//
//   orva_author lint [--json]                   check the profile's panels
//   orva_author taps <panel> <page>             tap every target, one line each
//   orva_author aim <panel> <page> <Id[:Cell]>  put the stylus on a target
//
// ORVA_DEVICE names the state folder, ORVA_PROFILE the profile it was copied
// from (findings name the profile's files). Exit status: lint 1 when it found
// an error; 2 for a usage or device error.
#include "platform/common/text_decode.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"
#include "tools/author/findings.h"
#include "tools/author/lint.h"
#include "tools/author/tap_targets.h"
#include "tools/author/taps_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: orva_author lint [--json] | taps <panel> <page> | aim <panel> <page> <Id[:Cell]>\n"
               "       (ORVA_DEVICE: the state folder; ORVA_PROFILE: the profile it copies)\n");
  return 2;
}

int Aim(const std::wstring& panel, const std::wstring& page, const std::wstring& name) {
  PanelPageView view;
  ReadPanelPage(panel, page, &view);
  TapTarget target;
  std::wstring known;
  if (!FindTapTarget(view, name, &target, &known)) {
    std::fprintf(stderr, "orva_author: panel \"%s\" page \"%s\" has no target \"%s\"; it has: %s\n",
                 Utf8(panel).c_str(), Utf8(page).c_str(), Utf8(name).c_str(),
                 known.empty() ? "none" : Utf8(known).c_str());
    return 2;
  }
  if (!AimTap(panel, page, target.point)) {
    std::fprintf(stderr, "orva_author: device.ini cannot be written\n");
    return 2;
  }
  std::printf("%d,%d\n", static_cast<int>(target.point.x), static_cast<int>(target.point.y));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const char* state = std::getenv("ORVA_DEVICE");
  const char* profile = std::getenv("ORVA_PROFILE");
  std::string error;
  if (state == nullptr || !OpenAuthorDevice(state, profile != nullptr ? profile : "", &error)) {
    std::fprintf(stderr, "orva_author: ORVA_DEVICE %s\n", state == nullptr ? "is not set" : error.c_str());
    return 2;
  }
  StartAuthorContext();
  const std::string command = argv[1];
  if (command == "lint" && (argc == 2 || (argc == 3 && std::strcmp(argv[2], "--json") == 0))) {
    Findings findings;
    LintAll(&findings);
    findings.Print(stdout, argc == 3);
    return findings.HasError() ? 1 : 0;
  }
  if (command == "taps" && argc == 4) return PrintTapsTable(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), stdout);
  if (command == "aim" && argc == 5) return Aim(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), DecodeUtf8(argv[4]));
  return Usage();
}
