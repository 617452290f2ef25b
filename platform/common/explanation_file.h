// The explanation file: the lines of the explanation sink appended to a
// device file, as UTF-8 with CR LF line ends, so an author can read on the
// device why a tap did what it did.
#ifndef ORVA_PLATFORM_COMMON_EXPLANATION_FILE_H
#define ORVA_PLATFORM_COMMON_EXPLANATION_FILE_H

#include <cstddef>

// The bound of the file: a line that would take it past this many bytes
// starts the file afresh, with a first line that says so.
constexpr size_t kExplanationFileLimit = 128 * 1024;

// Attaches the file as a receiver of the sink. The file is opened at the
// first line, kept open for the rest of the run and flushed after every line.
// When it cannot be opened or written the lines are dropped; nothing else of
// the run changes.
void ExplainToFile(const wchar_t* devicePath);

// Detaches the file and closes it.
void StopExplainingToFile();

#endif
