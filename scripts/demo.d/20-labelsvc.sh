#!/usr/bin/env bash
# Drives labelsvc over a pipe, as the till front-end does: lists the label printers, sets
# gap-sensed labels, and prints the sample label of labelsvc/demo on $LABEL_QUEUE.
set -euo pipefail
demo_dir=$(cd "$(dirname "$0")/../../labelsvc/demo" && pwd)
work="$DEMO_OUT/labelsvc"
mkdir -p "$work"  # labelsvc keeps its trace file 111.log in its working folder

requests=(
  '{"action":"getPrinters"}'
  "{\"action\":\"setPaper\",\"printerName\":\"$LABEL_QUEUE\",\"paperType\":\"label\"}"
  "{\"printerName\":\"$LABEL_QUEUE\",\"template\":\"$demo_dir/label.xml\",\"print\":\"1\",\
\"name\":\"name\",\"value\":\"Apples, 1 kg\",\"name\":\"price\",\"value\":\"2.49\",\
\"name\":\"code\",\"value\":\"4006381333931\",\"name\":\"url\",\"value\":\"https://example.com/a\",\
\"name\":\"logo\",\"value\":\"$demo_dir/logo.bmp\"}"
)

for r in "${requests[@]}"; do echo "-> $r"; done
printf '%s\r\n' "${requests[@]}" | (cd "$work" && "$POS_BIN/labelsvc") | tr -d '\r' | sed 's/^/<- /'
