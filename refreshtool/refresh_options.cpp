/*
 * Turns the command line into three independent switches by plain text search, without splitting
 * it into arguments.
 */
#include "refreshtool/refresh_options.h"

#include "platform/common/wide_text.h"

RefreshOptions ParseRefreshOptions(const wchar_t* commandLine) {
  RefreshOptions options;
  // Null returns the defaults, all false, before any search.
  if (commandLine == nullptr) {
    return options;
  }
  options.fast = ContainsText(commandLine, L"-fast");
  options.noHibernate = ContainsText(commandLine, L"-nohibernate");
  options.refreshSettings = ContainsText(commandLine, L"-refreshSettings");
  return options;
}
