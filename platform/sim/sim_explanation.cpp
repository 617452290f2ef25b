/*
 * Connects the explanation sink to SimTrace; the setting is read once, at the call, so the device
 * must already be open.
 */
#include "platform/sim/sim_explanation.h"

#include "platform/common/explanation.h"
#include "platform/common/trace_text.h"
#include "platform/sim/sim_device_state.h"

namespace {

void TraceLine(void*, const wchar_t* line) { SimTrace("explain " + TraceQuote(line)); }

}  // namespace

void SimExplainToTraceWhenAsked() {
  if (SimSettingInt("Trace", "Explain", 0) != 0) AttachExplanationReceiver(TraceLine, nullptr);
}
