// The options of TovianRefresh, read from its command line.
#ifndef ORVA_REFRESHTOOL_REFRESH_OPTIONS_H
#define ORVA_REFRESHTOOL_REFRESH_OPTIONS_H

struct RefreshOptions {
  bool fast = false;             // "-fast": the Today item is not switched off first
  bool noHibernate = false;      // "-nohibernate": no memory-release broadcast
  bool refreshSettings = false;  // "-refreshSettings": add the settings-reset broadcast
};

// Each option is on when its text occurs anywhere in the command line
// (case-sensitive substring), so "-fastest" also turns on "-fast". A null
// command line has no options.
RefreshOptions ParseRefreshOptions(const wchar_t* commandLine);

#endif
