// orva_author: the authoring tools' C++ side, linked with the system's own
// libraries, run by tools/orvasim on a state folder (a copy of a profile):
//
//   orva_author lint [--json] [--add FILE]      check the profile's panels (with
//                                               the findings of FILE merged in)
//   orva_author check [<panel> <page>]          can the device read the profile (and
//                                               is this a page the home screen shows)?
//   orva_author report [--json] < FILE          print handed-over findings
//   orva_author taps <panel> <page>             tap every target, one line each
//   orva_author aim <panel> <page> <Id[:Cell]>  put the stylus on a target
//   orva_author draw <panel> <page> <file> [--svg] [--stylus X,Y | --at Id[:Cell]]
//                                               a picture of the page
//   orva_author design-model <panel> <page> | design-edit   the designer's (design_command.h)
//
// ORVA_DEVICE names the state folder, ORVA_PROFILE the profile it was copied
// from (findings name the profile's files). Findings are printed in one form
// (findings.h): lint's on standard output, a profile the device cannot read
// on standard error for the other commands. Exit status: 1 when a finding is
// an error (the profile cannot be used, or lint found one); 2 for a usage
// error.
#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_hold.h"
#include "settings/ini_entry_index.h"
#include "tapdispatch/invocation_context.h"
#include "tools/author/author_device.h"
#include "tools/author/findings.h"
#include "tools/author/lint.h"
#include "tools/author/tap_targets.h"
#include "tools/author/taps_table.h"
#if defined(ORVA_AUTHOR_DRAW)
#include "tools/author/draw_page.h"
#endif
#if defined(ORVA_AUTHOR_DESIGN)
#include "tools/author/design_command.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: orva_author lint [--json] [--add FILE] | check [<panel> <page>] | report [--json]\n"
               "       | taps <panel> <page> | aim <panel> <page> <Id[:Cell]>\n"
               "       | draw <panel> <page> <file> [--svg] [--stylus X,Y | --at Id[:Cell]]\n"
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

#if defined(ORVA_AUTHOR_DRAW)
int Draw(int argc, char** argv) {
  DrawRequest request;
  request.panel = DecodeUtf8(argv[2]);
  request.page = DecodeUtf8(argv[3]);
  request.output = argv[4];
  request.cacheBefore = CacheFileBytes(request.panel, request.page);
  for (int i = 5; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--svg") {
      request.svg = true;
    } else if (option == "--stylus" && i + 1 < argc) {
      long x = 0, y = 0;
      if (std::sscanf(argv[++i], "%ld,%ld", &x, &y) != 2) return Usage();
      request.tap = true;
      request.point = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    } else if (option == "--at" && i + 1 < argc) {
      PanelPageView view;
      ReadPanelPage(request.panel, request.page, &view);
      TapTarget target;
      std::wstring known;
      if (!FindTapTarget(view, DecodeUtf8(argv[++i]), &target, &known)) {
        std::fprintf(stderr, "orva_author: no target \"%s\"; the page has: %s\n", argv[i], Utf8(known).c_str());
        return 2;
      }
      request.tap = true;
      request.point = target.point;
    } else {
      return Usage();
    }
  }
  return DrawPage(request);
}
#endif

struct LintOptions {
  bool json = false;
  const char* add = nullptr;
};

bool ReadLintOptions(int argc, char** argv, LintOptions* options) {
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      options->json = true;
    } else if (std::strcmp(argv[i], "--add") == 0 && i + 1 < argc) {
      options->add = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

bool AddFindingsOf(const char* path, Findings* findings) {
  FILE* in = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  std::string error = std::string(path) + " cannot be read";
  const bool read = in != nullptr && ReadFindingLines(in, findings, &error);
  if (in != nullptr && in != stdin) std::fclose(in);
  if (!read) std::fprintf(stderr, "orva_author: %s\n", error.c_str());
  return read;
}

int Report(int argc, char** argv) {
  LintOptions options;
  if (!ReadLintOptions(argc, argv, &options) || options.add != nullptr) return Usage();
  Findings findings;
  if (!AddFindingsOf("-", &findings)) return 2;
  findings.Print(stdout, options.json);
  return findings.HasError() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  IniUseEntryIndexes();  // a page's walks look its stores up once per target
  const std::string command = argv[1];
  if (command == "report") return Report(argc, argv);
  LintOptions lintOptions;
  const bool lint = command == "lint";
  if (lint && !ReadLintOptions(argc, argv, &lintOptions)) return Usage();
  const char* state = std::getenv("ORVA_DEVICE");
  const char* profile = std::getenv("ORVA_PROFILE");
  if (state == nullptr) {
    std::fprintf(stderr, "orva_author: ORVA_DEVICE is not set\n");
    return 2;
  }
  Findings findings;
  if (lint && lintOptions.add != nullptr && !AddFindingsOf(lintOptions.add, &findings)) return 2;
  std::string error;
  const size_t handedOver = findings.All().size();
  if (!OpenAuthorDevice(state, profile != nullptr ? profile : "", &findings, &error)) {
    if (findings.All().size() == handedOver) {
      std::fprintf(stderr, "orva_author: ORVA_DEVICE %s\n", error.c_str());
      return 2;
    }
    findings.Print(lint ? stdout : stderr, lintOptions.json);
    return 1;
  }
  if (command == "check" && argc == 2) return 0;
  // lint and taps read the registry for every hotspot and taps runs the
  // system once per target, in this process, which alone uses the state
  // folder meanwhile: the device's files are locked once for all.
  std::optional<SimDeviceHold> hold;
  if (command == "taps" || lint) hold.emplace();
  StartAuthorContext();
  // (draw's page is checked by tools/orvasim before it changes the screen.)
  const bool tapsPage = (command == "check" && argc == 4) || (command == "taps" && argc == 4) ||
                        (command == "aim" && argc == 5);
  if (tapsPage) {
    LintTapPlace(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), &findings);
    findings.Print(stderr, false);
    if (command == "check") return 0;
  }
  if (lint) {
    LintAll(&findings);
    findings.Print(stdout, lintOptions.json);
    return findings.HasError() ? 1 : 0;
  }
  if (command == "taps" && argc == 4) return PrintTapsTable(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), stdout);
#if defined(ORVA_AUTHOR_DRAW)
  if (command == "draw" && argc >= 5) return Draw(argc, argv);
#else
  if (command == "draw") {
    std::fprintf(stderr, "orva_author: built without Cairo (apt-get install libcairo2-dev, then rebuild)\n");
    return 2;
  }
#endif
#if defined(ORVA_AUTHOR_DESIGN)
  if (const int status = RunDesignCommand(argc, argv); status >= 0) return status;
#endif
  if (command == "aim" && argc == 5) return Aim(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), DecodeUtf8(argv[4]));
  return Usage();
}
