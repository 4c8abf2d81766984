# cmake -DPROGRAM=path -DLIBRARY=regex -P check_not_needed.cmake
# Fails when the ELF program lists a library matching LIBRARY as NEEDED: such a library is
# loaded before main, so a program that should bind it at its first use would pay for it at
# every start.
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(line IN LISTS needed)
  if(line MATCHES "${LIBRARY}")
    message(FATAL_ERROR "${PROGRAM} needs ${line}")
  endif()
endforeach()
list(LENGTH needed count)
message(STATUS "${PROGRAM}: ${count} NEEDED entries, none matching ${LIBRARY}")
