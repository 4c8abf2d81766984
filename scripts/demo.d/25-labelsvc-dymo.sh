#!/usr/bin/env bash
# A DYMO label through labelsvc: a queue with the DYMO LabelWriter 450 driver of Debian's
# printer-driver-dymo on the demo's label printer, a label with text, turned text, a Code 128
# barcode, a line and a box; the driver's raster lands with the printer's jobs and the
# rendered label as a PNG beside them.
set -euo pipefail
demo_dir=$(cd "$(dirname "$0")/../../labelsvc/demo" && pwd)
work="$DEMO_OUT/labelsvc-dymo"
mkdir -p "$work"
queue=DYMO_LabelWriter_450
device=$(lpstat -v "$LABEL_QUEUE" | sed 's/^device for [^:]*: //')
lpadmin -p "$queue" -E -v "$device" -m dymo:0/cups/model/lw450.ppd -o cupsSNMPSupplies=false
cupsenable "$queue" && cupsaccept "$queue"
echo "queue $queue (DYMO LabelWriter 450 driver) prints to $device"

request="{\"printerName\":\"$queue\",\"template\":\"$demo_dir/dymo_label.xml\",\"print\":\"1\",\
\"name\":\"name\",\"value\":\"Apples, 1 kg\",\"name\":\"code\",\"value\":\"DYMO-4006381\"}"
echo "-> $request"
printf '%s\r\n' "$request" | (cd "$work" && LABELS_PNG_DIR="$DEMO_OUT" "$POS_BIN/labelsvc") |
  tr -d '\r' | sed 's/^/<- /'
ls "$DEMO_OUT"/*.png
