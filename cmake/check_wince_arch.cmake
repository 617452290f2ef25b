# cmake -DREADELF=<arm-none-eabi-readelf> -DPROGRAMS=<a.elf>,<b.elf> -P check_wince_arch.cmake
#
# Fails when a phone program's ELF is marked for a processor newer than the
# phone's ARMv4T-class core (ARMV4I): the linker marks the image with the
# newest architecture of everything linked into it, so one object built for
# ARMv5 or later, or a library member of another multilib, shows here.
string(REPLACE "," ";" programs "${PROGRAMS}")
set(faults 0)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${READELF} -A ${program} OUTPUT_VARIABLE attributes RESULT_VARIABLE code)
  string(REGEX MATCH "Tag_CPU_arch: ([^\n]*)" _ "${attributes}")
  set(arch "${CMAKE_MATCH_1}")
  get_filename_component(name ${program} NAME)
  message("${name}: Tag_CPU_arch ${arch}")
  if(NOT code EQUAL 0 OR NOT arch MATCHES "^v4T?$")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} phone program(s) not for ARMv4T")
endif()
