// The install package's control file (tools/cab/cab_control.h): the reader
// takes or refuses any bytes without reading outside them, and what it takes
// and the writer can write reads back the same.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/cab/cab_control.h"

namespace {

// Scalar fields and list lengths are compared first, so the loops below can index b with a's
// positions. Entries are matched by position, so the same files, values or links in another order
// count as a difference.
bool Same(const cab::Control& a, const cab::Control& b) {
  if (a.appName != b.appName || a.provider != b.provider || a.processor != b.processor ||
      a.minMajor != b.minMajor || a.minMinor != b.minMinor || a.maxMajor != b.maxMajor ||
      a.maxMinor != b.maxMinor || a.minBuild != b.minBuild || a.maxBuild != b.maxBuild ||
      a.files.size() != b.files.size() || a.values.size() != b.values.size() || a.links.size() != b.links.size())
    return false;
  for (size_t i = 0; i < a.files.size(); ++i) {
    const cab::File &x = a.files[i], &y = b.files[i];
    if (x.id != y.id || x.directory != y.directory || x.name != y.name || x.flags != y.flags) return false;
  }
  for (size_t i = 0; i < a.values.size(); ++i) {
    const cab::Value &x = a.values[i], &y = b.values[i];
    if (x.root != y.root || x.key != y.key || x.name != y.name || x.flags != y.flags || x.macros != y.macros ||
        x.data != y.data)
      return false;
  }
  for (size_t i = 0; i < a.links.size(); ++i) {
    const cab::Link &x = a.links[i], &y = b.links[i];
    if (x.baseDirectory != y.baseDirectory || x.target != y.target || x.targetType != y.targetType ||
        x.path != y.path)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  cab::Control control;
  std::string error;
  if (!cab::ReadControl(bytes, &control, &error)) {
    // A refusal has to come with a message; an input refused with one is a passing run.
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::string written;
  // The reader may take a control that the writer declines, so a failed write ends the run without
  // a failure.
  if (!cab::WriteControl(control, &written, &error)) return 0;
  cab::Control again;
  // The second read is of the writer's output, not of the input, so the two byte strings may
  // differ as long as the fields that Same compares survive.
  FUZZ_CHECK(cab::ReadControl(written, &again, &error));
  FUZZ_CHECK(Same(control, again));
  return 0;
}
