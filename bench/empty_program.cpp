// The floor of a whole-process tap on the host build: Orvalink's link (its
// libraries and the simulated device's entry, which opens the device) with a
// wWinMain that returns at once.
#include "platform/platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
