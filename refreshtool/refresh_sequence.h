// The whole run of TovianRefresh: switch the standard Today item off and on in
// the registry, announce each change with the broadcasts the Today screen
// listens to, pause between them, and return the exit code (always 0).
#ifndef ORVA_REFRESHTOOL_REFRESH_SEQUENCE_H
#define ORVA_REFRESHTOOL_REFRESH_SEQUENCE_H

// The Today item whose "Enabled" value is switched (under HKEY_LOCAL_MACHINE;
// the last name holds both double quotes).
extern const wchar_t kTodayItemKey[];
extern const wchar_t kTodayItemValue[];
// The class of the window that marks a running instance.
extern const wchar_t kRefreshInstanceClass[];

// commandLine is the text after the program name, as the entry point gets it.
int RunRefreshSequence(const wchar_t* commandLine);

#endif
