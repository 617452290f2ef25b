# cmake -DMAP=<linker map> -P check_wince_members.cmake
#
# Fails when a phone program links a member of the toolchain's prebuilt C or
# C++ library that is not named here. Those libraries were built with a
# 4-byte wchar_t, the phone's is 2 bytes: a prebuilt function that handles
# wide text would read every wide string wrong. The members named here
# handle none (the hash table's bucket counts, floor for them); libgcc's
# arithmetic is always allowed.
set(allowed "libstdc\\+\\+\\.a\\(hashtable_c\\+\\+0x\\.o\\)" "libm\\.a\\(lib_a-s_floor\\.o\\)")
file(STRINGS ${MAP} lines)
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Discarded input sections" OR line MATCHES "^Memory Configuration")
    break()
  endif()
  # The toolchain's archives, not the project's own (relative paths).
  if(NOT line MATCHES "^/.*/arm-none-eabi/.*/(lib[a-z_+]+\\.a\\([^)]+\\))")
    continue()
  endif()
  set(member ${CMAKE_MATCH_1})
  if(member MATCHES "^libgcc\\.a\\(")
    continue()
  endif()
  set(ok FALSE)
  foreach(pattern IN LISTS allowed)
    if(member MATCHES "^${pattern}$")
      set(ok TRUE)
    endif()
  endforeach()
  if(NOT ok)
    list(APPEND found ${member})
  endif()
endforeach()
list(REMOVE_DUPLICATES found)
if(found)
  string(REPLACE ";" ", " found "${found}")
  message(FATAL_ERROR "${MAP}: the program links prebuilt members that are not known to be free of wide text: ${found}")
endif()
