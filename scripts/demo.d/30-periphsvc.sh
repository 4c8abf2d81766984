#!/usr/bin/env bash
# periphsvc demo: a receipt on the virtual receipt printer (its bytes appear in the job dump
# at the end of scripts/demo.sh), then a customer display on a pseudo-terminal showing a
# total and a scrolling greeting, the frames as they arrive.
# Given by scripts/demo.sh: CUPS_SERVER, RECEIPT_QUEUE, POS_BIN.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
: "${POS_BIN:=$here/build/bin}" "${RECEIPT_QUEUE:=Receipt}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Profiles" "$work/ports"
cp "$here"/periphsvc/Profiles/*.dat "$work/Profiles/"

python3 - "$POS_BIN/periphsvc" "$work" "$RECEIPT_QUEUE" <<'PY'
import os, pty, select, struct, subprocess, sys, time, tty

program, work, queue = sys.argv[1:4]
ports = os.path.join(work, "ports")   # only the display below; no real serial ports

def bmp(width, height):
    """A 1-bit BMP with a zigzag band (palette entry 0 prints)."""
    stride = (width + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):           # bottom-up
        row = bytearray(b"\xff" * stride)
        for x in range(width):
            if abs((x % (2 * height)) - height) == y:
                row[x // 8] &= ~(0x80 >> (x % 8))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 62 + len(pixels), 0, 0, 62)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 0)
    return header + info + b"\x00\x00\x00\x00\xff\xff\xff\x00" + pixels

def start():
    env = dict(os.environ, POS_PORTS_DIR=ports)
    return subprocess.Popen([program], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            env=env)

def ask(proc, request):
    print(">>", request)
    proc.stdin.write(request.encode() + b"\r\n"); proc.stdin.flush()
    reply = proc.stdout.readline().decode(errors="replace").rstrip()
    print("<<", reply)
    return reply

print("== periphsvc: a receipt on", queue)
with open(os.path.join(work, "logo.bmp"), "wb") as f:
    f.write(bmp(32, 6))
proc = start()
ask(proc, '{"action":"getDevices","mid":"1"}')
ask(proc, '{"action":"receiptPrint","devices":"%s","data":['
          '{"type":"text","text":"QUORVEL MARKET","bold":true,"doubleWidth":true,"align":"center"},'
          '{"type":"img","img":"logo.bmp","width":10,"align":"center"},'
          '{"type":"text","text":"Grüße aus dem Laden"},'
          '{"type":"text","text":"Total      € 12.50","bold":true,"align":"right"},'
          '{"type":"blank"},'
          '{"type":"barCode","symbology":"UPCA","value":"123456789012","height":60,'
          '"width":2,"textPosition":"below","align":"center"},'
          '{"type":"barCode","symbology":"QRCode","value":"https://example.com/r/42","width":4,'
          '"align":"center"}],"cut":true,"drawer":true,"mid":"2"}' % queue)
proc.stdin.close(); proc.wait()
print("-- its bytes: the %s job in the dump at the end" % queue)

print("== periphsvc: customer display on a pseudo-terminal (COM1)")
master, slave = pty.openpty()
tty.setraw(master)
slave_path = os.ttyname(slave)
os.symlink(slave_path, os.path.join(ports, "COM1"))
proc = start()

def show_frames(seconds):
    deadline, buf = time.time() + seconds, b""
    while time.time() < deadline:
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            buf += os.read(master, 4096)
        while True:
            start_at = buf.find(b"\x1f\x24")
            if start_at < 0 or len(buf) < start_at + 4:
                break
            nxt = buf.find(b"\x1f\x24", start_at + 2)
            if nxt < 0 and not r:
                nxt = len(buf)
            if nxt < 0:
                break
            frame = buf[start_at:nxt]
            col, row = frame[2], frame[3]
            print("  row %d col %2d |%s|" % (row, col, frame[4:].decode("latin-1")))
            buf = buf[nxt:]

ask(proc, '{"action":"displayWrite","devices":"COM1","data":[{"row":1,"text":"TOTAL"},'
          '{"row":2,"text":"EUR 12.50","align":"right"}],"mid":"3"}')
show_frames(0.5)
ask(proc, '{"action":"displayScroll","devices":"COM1","data":{"type":"text","row":1,'
          '"text":"Thank you - come again!","speed":40},"mid":"4"}')
show_frames(2.5)
ask(proc, '{"action":"displayClear","devices":"COM1","mid":"5"}')
proc.stdin.close(); proc.wait()
os.close(master); os.close(slave)
PY
