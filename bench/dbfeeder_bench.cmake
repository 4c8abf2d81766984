# dbfeeder against the sqlcipher tool's .import; run with
#   cmake --build build --target dbfeeder_bench
# It is not a test: the timings are printed, never asserted.
add_custom_target(dbfeeder_bench
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/dbfeeder_bench.py --dbfeeder $<TARGET_FILE:dbfeeder>
  DEPENDS dbfeeder
  USES_TERMINAL
  COMMENT "dbfeeder import against sqlcipher .import")
