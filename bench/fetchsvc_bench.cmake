# fetchsvc against curl: the same 1 GiB file from the same local nginx, over HTTP and HTTPS.
#   cmake --build build --target fetchsvc_bench fetchsvc && build/bin/fetchsvc_bench
# Needs about 2 GiB free in $TMPDIR (or /tmp) while it runs; leaves nothing behind.
add_executable(fetchsvc_bench fetchsvc_bench.cc)
target_link_libraries(fetchsvc_bench PRIVATE fetchsvc_test_peers)
target_compile_definitions(fetchsvc_bench PRIVATE
  POS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" POS_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_dependencies(fetchsvc_bench fetchsvc)
