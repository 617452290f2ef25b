// Program entry of TovianRefresh. The instance handles and the show state are
// not used; the command line arrives without the program name.
#include "platform/platform.h"
#include "refreshtool/refresh_sequence.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  return RunRefreshSequence(commandLine);
}
