# The process tests once more against the Windows programs, under wine: configure the Linux
# build with -DPOS_WINDOWS_BIN_DIR=<build-windows/bin> (scripts/test.sh does). One prefix
# for the run, made fresh by the first test and removed by the last; the cases run one at
# a time, as the prefix's COM port links are shared.
set(POS_WINDOWS_BIN_DIR "" CACHE PATH "Folder of the Windows programs to test under wine")
if(NOT POS_WINDOWS_BIN_DIR)
  return()
endif()

set(POS_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME wine_prefix_start
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh start ${POS_WINE_PREFIX})
add_test(NAME wine_prefix_stop
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh stop ${POS_WINE_PREFIX})
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)

foreach(target periphsvc_display_tests periphsvc_receipt_tests pinpadsvc_pty_tests
               labelsvc_process_tests labelsvc_cups_tests)
  if(TARGET ${target})
    add_test(NAME wine_${target} COMMAND ${target})
    set_tests_properties(wine_${target} PROPERTIES
      ENVIRONMENT "POS_WINDOWS_BIN_DIR=${POS_WINDOWS_BIN_DIR};WINEPREFIX=${POS_WINE_PREFIX};WINEDEBUG=-all;DISPLAY="
      FIXTURES_REQUIRED wine_prefix
      RESOURCE_LOCK wine_prefix
      TIMEOUT 600)
  endif()
endforeach()
