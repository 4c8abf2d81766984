# A DYMO label with five turned texts against the same label with none; run with
#   cmake --build build --target dymo_bench
# Uses the private print server (print_lab). It is not a test: the figures are printed.
add_custom_target(dymo_bench
  COMMAND python3 -B ${CMAKE_CURRENT_LIST_DIR}/dymo_bench.py --bin ${CMAKE_BINARY_DIR}/bin
  DEPENDS labelsvc labels print_lab
  USES_TERMINAL
  COMMENT "DYMO label with turned texts against the plain label")
