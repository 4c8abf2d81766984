#!/usr/bin/env bash
# File transfer service: downloads a 3 MiB file over HTTPS from a private nginx whose
# certificate comes from a throw-away CA that the service trusts through SSL_CERT_FILE.
# nginx sends at 2 MB/s, so the paced progress events (one per 100 ms at most) show up.
# Given by scripts/demo.sh: DEMO_OUT, POS_BIN.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
: "${POS_BIN:=$here/build/bin}" "${DEMO_OUT:=$(mktemp -d)}"
out="$DEMO_OUT/fetchsvc"
work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$out/stream" "$out/save" "$work/www" "$work/certs" "$work/tmp"
bash "$here/fetchsvc/tests/make_test_certs.sh" "$work/certs"
head -c $((3 * 1024 * 1024)) /dev/urandom >"$work/www/demo.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

cat >"$work/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 16; }
http {
  access_log off;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/certs/good.crt;
    ssl_certificate_key $work/certs/good.key;
    root $work/www;
    limit_rate 2m;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null --cacert "$work/certs/ca.crt" "https://localhost:$port/" && break
  sleep 0.05
done

requests=(
  "{\"action\":\"initialize\",\"streamFolder\":\"$out/stream\",\"saveFolder\":\"$out/save\",\"mid\":\"1\"}"
  "{\"action\":\"stream\",\"method\":\"GET\",\"progress\":\"true\",\"name\":\"demo.bin\",\"url\":\"https://localhost:$port/demo.bin\",\"saveAs\":\"demo.bin\",\"mid\":\"2\"}"
)
echo "== fetchsvc: 3 MiB over HTTPS from a private nginx (test CA)"
for r in "${requests[@]}"; do echo ">> $r"; done

# Shows every line but the middle progress events, which only repeat the pattern.
printf '%s\r\n' "${requests[@]}" | SSL_CERT_FILE="$work/certs/ca.crt" "$POS_BIN/fetchsvc" |
  tr -d '\r' | awk '
    /"event":"progress"/ { n++; if (n <= 3) print "<< " $0; else last = $0; next }
    { if (last != "") { if (n > 4) print "   ... (" n - 4 " more progress events)"; print "<< " last; last = "" }
      print "<< " $0 }'

if cmp -s "$work/www/demo.bin" "$out/save/demo.bin"; then
  echo "saved $out/save/demo.bin: $(stat -c %s "$out/save/demo.bin") bytes, identical to the served file"
else
  echo "fetchsvc demo: the saved file differs from the served one" >&2
  exit 1
fi
