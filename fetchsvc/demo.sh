#!/usr/bin/env bash
# Demo of the file transfer service: downloads a 200 MB file from a private nginx over
# HTTPS, trusted through a throw-away CA, and shows the reply, begin, progress and complete
# lines. Expects a build in build/ (the top-level demo builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/fetchsvc
[ -x "$bin" ] || { echo "build fetchsvc first (cmake --build build --target fetchsvc)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fetchsvc-demo-XXXXXX")
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/certs" "$work/stream" "$work/save"
bash fetchsvc/tests/make_test_certs.sh "$work/certs"
truncate -s 200M "$work/www/demo.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

cat > "$work/nginx.conf" <<CONF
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
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null --cacert "$work/certs/ca.crt" "https://localhost:$port/" && break || sleep 0.1
done

requests=$(printf '%s\r\n' \
  "{\"action\":\"initialize\",\"streamFolder\":\"$work/stream\",\"saveFolder\":\"$work/save\",\"mid\":\"1\"}" \
  "{\"action\":\"stream\",\"method\":\"GET\",\"progress\":\"true\",\"name\":\"demo.bin\",\"url\":\"https://localhost:$port/demo.bin\",\"saveAs\":\"demo.bin\",\"mid\":\"2\"}")
echo "fetchsvc: downloading https://localhost:$port/demo.bin (200 MB)"
printf '%s' "$requests" | SSL_CERT_FILE="$work/certs/ca.crt" "$bin"
echo "saved: $(stat -c %s "$work/save/demo.bin") bytes in $work/save/demo.bin"
