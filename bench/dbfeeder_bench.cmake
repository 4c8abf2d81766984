# dbfeeder against the sqlcipher tool's .import; run with
#   cmake --build build --target dbfeeder_bench
# It is not a test: the timings are printed, never asserted.
add_custom_target(dbfeeder_bench
  COMMAND python3 -B ${CMAKE_CURRENT_LIST_DIR}/dbfeeder_bench.py --dbfeeder $<TARGET_FILE:dbfeeder>
  DEPENDS dbfeeder
  USES_TERMINAL
  COMMENT "dbfeeder import against sqlcipher .import")

# The same against dbfeeder.exe under wine (information only: wine's overhead is not the
# program's); with the Linux build configured with -DPOS_WINDOWS_BIN_DIR.
if(POS_WINDOWS_BIN_DIR)
  add_custom_target(dbfeeder_bench_wine
    COMMAND python3 -B ${CMAKE_CURRENT_LIST_DIR}/dbfeeder_bench.py --wine
      --dbfeeder ${POS_WINDOWS_BIN_DIR}/dbfeeder.exe
    USES_TERMINAL
    COMMENT "dbfeeder.exe under wine against sqlcipher .import")
endif()
