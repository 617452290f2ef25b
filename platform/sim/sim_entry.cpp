// main() of the host programs: opens the device named by ORVA_DEVICE, joins
// the arguments into the command line the device would hand over (a runner
// that needs an exact command line passes it as one argument) and calls the
// program's wWinMain. The run and its exit code go to the trace, and so do
// the run's explanation lines when device.ini asks for them. A run that ends
// with a registry key or a drawing object still open says so on stderr, so
// that its scenario fails: on the phone each leaks until the process ends.
#include "platform/sim/sim_platform.h"

#include "platform/common/text_decode.h"
#include "platform/sim/sim_device_state.h"
#include "platform/sim/sim_explanation.h"
#include "platform/sim/sim_gdi_objects.h"
#include "platform/sim/sim_registry.h"
#include "platform/common/trace_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ProgramName(const char* argv0) {
  std::string name = argv0 != nullptr ? argv0 : "";
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.erase(name.size() - 4);
  return name;
}

void ReportLeftOpen(const std::string& program) {
  const int keys = SimOpenRegistryKeys();
  const int objects = SimLiveGdiObjects();
  if (keys > 0) fprintf(stderr, "%s: %d registry key(s) left open at exit\n", program.c_str(), keys);
  if (objects > 0) fprintf(stderr, "%s: %d drawing object(s) left at exit\n", program.c_str(), objects);
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  const char* device = getenv("ORVA_DEVICE");
  if (device == nullptr || device[0] == 0) {
    fprintf(stderr, "%s: ORVA_DEVICE is not set; set it to a device state folder\n", program.c_str());
    return 2;
  }
  std::string error;
  if (!SimOpenDevice(device, program, &error)) {
    fprintf(stderr, "%s: ORVA_DEVICE=%s cannot be used: %s\n", program.c_str(), device, error.c_str());
    return 2;
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += " ";
    commandLine += argv[i];
  }
  SimTrace("run " + program + " " + TraceQuote(commandLine));
  SimExplainToTraceWhenAsked();
  std::wstring wide = DecodeUtf8(commandLine);
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  buffer.push_back(0);
  int code = wWinMain(nullptr, nullptr, buffer.data(), 0);
  SimTrace("exit " + program + " " + std::to_string(code));
  ReportLeftOpen(program);
  return code;
}
