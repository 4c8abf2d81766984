# fetchsvc against curl: the same 1 GiB file from the same local nginx, over HTTP and HTTPS.
#   cmake --build build --target fetchsvc_bench fetchsvc && build/bin/fetchsvc_bench
# Needs about 2 GiB free in $TMPDIR (or /tmp) while it runs; leaves nothing behind.
# Under wine: scripts/wine-prefix.sh start <prefix> build-windows/bin, then run it with
# POS_WINDOWS_BIN_DIR=build-windows/bin WINEPREFIX=<prefix> WINEDEBUG=-all, then stop the prefix.
add_executable(fetchsvc_bench fetchsvc_bench.cc)
target_link_libraries(fetchsvc_bench PRIVATE fetchsvc_test_peers pos_test_support)
target_compile_definitions(fetchsvc_bench PRIVATE
  POS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" POS_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(fetchsvc_bench fetchsvc)
