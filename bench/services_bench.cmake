# Start-up and memory of the five services against cat, and an idle periphsvc's CPU; run with
#   cmake --build build --target services_bench
# Uses the private print server (print_lab) and the simulated PIN pad (padsim). It is not a
# test: the figures are printed, never asserted.

# A line echo linking libcups: the start-up floor of the services that link it.
add_executable(cups_echo ${CMAKE_CURRENT_LIST_DIR}/cups_echo.c)
target_link_libraries(cups_echo PRIVATE ${CUPS_LIBRARY})

add_custom_target(services_bench
  COMMAND python3 -B ${CMAKE_CURRENT_LIST_DIR}/services_bench.py --bin ${CMAKE_BINARY_DIR}/bin
  DEPENDS cups_echo dbfeeder labelsvc periphsvc pinpadsvc fetchsvc print_lab padsim
  USES_TERMINAL
  COMMENT "service start-up and memory against cat")
