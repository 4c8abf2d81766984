#!/usr/bin/env bash
# dbfeeder: initializes a keyed database, drops two table files (one good, one with a row
# of the wrong field count), shows the update lines, then the rows as the sqlcipher tool
# reads them with the same key.
set -euo pipefail
bin=${POS_BIN:-build/bin}
work=$(mktemp -d "${DEMO_OUT:-/tmp}/dbfeeder-XXXXXX")
mkdir -p "$work/in" "$work/errors"
db="$work/pos.db"
key="demo-key"

coproc FEEDER { "$bin/dbfeeder"; }
say() { printf '%s\r\n' "$1" >&"${FEEDER[1]}"; echo ">> ${1//$key/********}"; }
hear() { local line; IFS= read -r -t 30 line <&"${FEEDER[0]}"; echo "<< ${line%$'\r'}"; }

say "{\"action\":\"initialize\",\"folder\":\"$work/in\",\"errorFolder\":\"$work/errors\",\"database\":\"$db\",\"key\":\"$key\",\"mid\":\"1\"}"
hear
printf "PRAGMA key='%s';\nCREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, price TEXT);\n" "$key" |
  sqlcipher -batch "$db"

# Producers write under a "~" name and rename the file when it is complete.
printf 'items\tid\t\t\nid\tname\tprice\n1\tMilk 1 l\t0.99\n2\tBaker'"'"'s bread\t2.49\n3\tTea "Earl Grey"\t3.10\n' \
  >"$work/in/~good.txt"
mv "$work/in/~good.txt" "$work/in/good.txt"
hear
printf 'items\tid\t\t\nid\tname\tprice\n4\tCoffee\t5.99\n5\tSugar\t1.20\textra\n' >"$work/in/~bad.txt"
mv "$work/in/~bad.txt" "$work/in/bad.txt"
hear

echo "-- rows read by the sqlcipher tool with the key:"
printf "PRAGMA key='%s';\n.headers on\nSELECT * FROM items ORDER BY id;\n" "$key" | sqlcipher -batch "$db"
echo "-- the error folder: $(ls "$work/errors")"
say '{"action":"shutdown","mid":"2"}'
hear
wait "$FEEDER_PID" || true
