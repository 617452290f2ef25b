# cmake -DNM=<nm> -DPROGRAM=<file.exe> -P check_program_runtime.cmake
#
# Fails when a Windows program links what it must not carry: the C++
# exception runtime, the name demangler of the verbose terminate handler,
# MinGW's own printf engine or the posix thread library. Each comes in whole
# with one careless call (a throw, std::to_wstring, snprintf, a local static
# with a dynamic initialiser) and costs tens of kilobytes on every tap.
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${NM} ${PROGRAM} failed: ${errors}")
endif()
set(found "")
foreach(symbol __cxa_throw __gxx_personality_seh0 __gxx_personality_sj0 __gxx_personality_v0 __cxa_demangle
               __mingw_pformat __mingw_wpformat pthread_mutex_lock)
  # 32-bit names carry one more leading underscore.
  if(symbols MATCHES "[ _]${symbol}\n")
    list(APPEND found ${symbol})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${PROGRAM} links ${found}")
endif()
message(STATUS "${PROGRAM}: no exception runtime, demangler, printf engine or posix threads")
