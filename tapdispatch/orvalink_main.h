// The main routine of Orvalink: start-up, argument checks and dispatch to the
// page-switch form or to tap resolution and action execution. Always 0.
#ifndef ORVA_TAPDISPATCH_ORVALINK_MAIN_H
#define ORVA_TAPDISPATCH_ORVALINK_MAIN_H

int OrvalinkMain(int argumentCount, wchar_t** arguments);

#endif
