// The simulated device's own receiver of the explanation sink: with
// device.ini [Trace] Explain=1 every explanation line of a run is written to
// the trace as  explain "<text>"  (tests/TRACE.md).
#ifndef ORVA_PLATFORM_SIM_SIM_EXPLANATION_H
#define ORVA_PLATFORM_SIM_SIM_EXPLANATION_H

// Attaches the trace receiver when the open device asks for it.
void SimExplainToTraceWhenAsked();

#endif
