# cmake -DOBJDUMP=<objdump> -DPROGRAM=<file.exe> -DLAZY=a.dll,b.dll -P check_program_imports.cmake
#
# Fails when a Windows program imports at start-up a DLL that it loads at its
# first call (platform/win32/lazy_imports.cpp): a function of that DLL was
# called without being given its own import slot there.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
endif()
string(TOLOWER "${headers}" headers)
string(REGEX MATCHALL "dll name: [^\n]+" names "${headers}")
string(REPLACE "," ";" lazy "${LAZY}")
set(found "")
foreach(dll ${lazy})
  string(TOLOWER "${dll}" dll)
  list(FIND names "dll name: ${dll}" at)
  if(at GREATER -1)
    list(APPEND found ${dll})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${PROGRAM} imports ${found} at start-up; give the functions called from it their slots in "
                      "platform/win32/lazy_imports.cpp")
endif()
string(REPLACE "dll name: " "" names "${names}")
message(STATUS "${PROGRAM} imports at start-up: ${names}")
