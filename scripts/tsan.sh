#!/usr/bin/env bash
# Builds the threaded parts under ThreadSanitizer (clang) and runs their suites: periphsvc's
# scroll workers and its start-up device enumeration, in the unit tests and in the real
# program that the process tests drive. A race stops the program that has it (halt_on_error),
# so the test driving it fails.
#   bash scripts/tsan.sh [BUILD_DIR]     (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
suites=(periphsvc_tests periphsvc_display_tests periphsvc_receipt_tests periphsvc_status_tests)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPOS_TSAN=ON -DPOS_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${suites[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
failed=0
for suite in "${suites[@]}"; do
  echo "== $suite (ThreadSanitizer)"
  # From the suite's build folder, as ctest runs it: what a test leaves stays there.
  if ! (cd "$build/periphsvc" && "../bin/$suite" --gtest_brief=1); then
    failed=1
  fi
done
exit "$failed"
