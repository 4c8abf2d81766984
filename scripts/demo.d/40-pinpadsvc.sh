#!/usr/bin/env bash
# PIN pad service: a simulated pad on a pseudo-terminal is found by search, shows a text and
# takes a PIN for 12.34. The pad answers only at 9600 baud, so the search tries the lower rates
# first. The service reaches the pad as COM3 through its own ports folder.
set -euo pipefail

bin=${POS_BIN:-build/bin}
out=${DEMO_OUT:-$(mktemp -d)}
mkdir -p "$out"
log="$out/pinpadsvc.log"
ports=$(mktemp -d)
sim=""

cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$ports"
}
trap cleanup EXIT

"$bin/padsim" "$ports" 3 9600 >"$out/padsim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -L "$ports/COM3" ] && break; sleep 0.05; done
[ -L "$ports/COM3" ] || { echo "pinpadsvc demo: the simulated pad did not start" >&2; exit 1; }

export POS_PORTS_DIR="$ports"
coproc PAD { "$bin/pinpadsvc"; }
pad_pid=$PAD_PID

# Sends one request line and prints it with the service's reply line.
ask() {
  local reply
  printf '%s\r\n' "$1" >&"${PAD[1]}"
  IFS= read -r -t 60 reply <&"${PAD[0]}"
  reply=${reply%$'\r'}
  printf '> %s\n< %s\n' "$1" "$reply" | tee -a "$log"
  REPLY_LINE=$reply
}

: >"$log"
echo "pinpadsvc: simulated PIN pad on COM3 ($POS_PORTS_DIR)" | tee -a "$log"
ask '{"action":"search","mid":"1"}'
port=$(sed -n 's/.*"pinpad":\[{"port":"\([0-9]*\)".*/\1/p' <<<"$REPLY_LINE")
baud=$(sed -n 's/.*"pinpad":\[{[^}]*"baudRate":"\([0-9]*\)".*/\1/p' <<<"$REPLY_LINE")
[ -n "$port" ] && [ -n "$baud" ] || { echo "pinpadsvc demo: no pad found" >&2; exit 1; }
ask "{\"action\":\"init\",\"port\":\"$port\",\"baudRate\":\"$baud\",\"mid\":\"2\"}"
ask '{"action":"display","string":"AMOUNT 12.34","mid":"3"}'
ask '{"action":"pinRequest","account":"4000123412341234","D/C":"D","amount":"1234","engine":"1","mid":"4"}'
ask '{"action":"close","mid":"5"}'
printf 'EXIT\r\n' >&"${PAD[1]}"
wait "$pad_pid" 2>/dev/null || true
echo "pinpadsvc: transcript in $log"
