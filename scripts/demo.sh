#!/usr/bin/env bash
# The demo: builds everything, starts a private print server with a receipt and a label
# printer whose jobs land as files, prints a test job to each, runs every part in
# scripts/demo.d/*.sh (in name order), then shows each job's picture and its first bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

export POS_BIN="$root/build/bin"
export DEMO_OUT
DEMO_OUT=$(mktemp -d "${TMPDIR:-/tmp}/pos-demo-XXXXXX")
export RECEIPT_QUEUE=ReceiptPrinter
export LABEL_QUEUE=ZebraLabel

lab_pid=""
stop_lab() {
  if [ -n "$lab_pid" ] && kill -0 "$lab_pid" 2>/dev/null; then
    kill -TERM "$lab_pid" 2>/dev/null || true
    wait "$lab_pid" 2>/dev/null || true
  fi
}
trap stop_lab EXIT
trap 'exit 130' INT TERM

lab_log="$DEMO_OUT/print_lab.log"
"$POS_BIN/print_lab" "$DEMO_OUT/jobs" --until-signal >"$lab_log" 2>&1 &
lab_pid=$!
for _ in $(seq 1 300); do
  grep -qx ready "$lab_log" 2>/dev/null && break
  kill -0 "$lab_pid" 2>/dev/null || { cat "$lab_log"; echo "demo: print_lab failed" >&2; exit 1; }
  sleep 0.1
done
grep -qx ready "$lab_log" || { cat "$lab_log"; echo "demo: print_lab not ready" >&2; exit 1; }
export CUPS_SERVER
CUPS_SERVER=$(sed -n 's/^CUPS_SERVER=//p' "$lab_log")
echo "== print server at $CUPS_SERVER"
lpstat -v

# Waits until the print server has no job left to deliver.
wait_idle() {
  for _ in $(seq 1 300); do
    if [ -z "$(lpstat -o 2>/dev/null)" ]; then sleep 0.3; return 0; fi  # then the file is saved
    sleep 0.1
  done
  echo "demo: jobs still queued:" >&2
  lpstat -o >&2 || true
}

echo "== raw test jobs"
printf '\x1b@Receipt test\n\x1dV\x00' | lp -d "$RECEIPT_QUEUE" -o raw -t "Receipt test"
printf 'N\nA50,50,0,3,1,1,N,"Label test"\nP1\n' | lp -d "$LABEL_QUEUE" -o raw -t "Label test"
wait_idle

shopt -s nullglob
for part in scripts/demo.d/*.sh; do
  [ -x "$part" ] || continue
  echo "== $part"
  "$part"
  wait_idle
done

echo "== jobs received by the printers (each drawn beside it as a PNG)"
for job in "$DEMO_OUT"/jobs/*.bin; do
  size=$(stat -c %s "$job")
  picture="${job%.bin}.png"
  echo "-- $(basename "$job") ($size bytes)"
  if [ -f "$picture" ]; then echo "   picture: $picture"; else echo "   picture: none (see $lab_log)"; fi
  xxd -l 64 "$job"
  [ "$size" -le 64 ] || echo "   ... ($((size - 64)) more bytes)"
done
echo "== demo done (output in $DEMO_OUT)"
