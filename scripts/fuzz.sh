#!/usr/bin/env bash
# Runs every parser's libFuzzer target for a time budget each, growing the corpora kept in
# fuzz/corpus/<target>/. Crashes land in build-fuzz/findings/<target>/ and fail the run.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]    (default 600 s, all targets)
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-600}
shift || true

bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPOS_FUZZ=ON -DPOS_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

all_targets() {
  ninja -C build-fuzz -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | sort -u
}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(all_targets)
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  binary=$(find build-fuzz -type f -name "$target" -perm -u+x | head -n1)
  corpus=fuzz/corpus/$target
  fresh=build-fuzz/fresh/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$fresh" "$findings"
  echo "== $target: ${budget}s"
  # New inputs go to a scratch folder first and are merged back minimised, so the corpus
  # in the repository keeps only inputs that add coverage.
  if ! "$binary" -max_total_time="$budget" -print_final_stats=1 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" "$fresh" "$corpus" 2>"build-fuzz/$target.log"; then
    failed=1
    echo "!! $target found a fault; see build-fuzz/$target.log and $findings/"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
    "build-fuzz/$target.log" || true
  "$binary" -merge=1 "$corpus" "$fresh" >/dev/null 2>&1 || true
  rm -rf "$fresh"
done
exit "$failed"
