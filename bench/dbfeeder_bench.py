#!/usr/bin/env python3
"""Times dbfeeder applying table files against the sqlcipher tool's .import of the same
rows into a keyed database, in one run, and prints the ratios (lower is faster).

  insert : 1,000,000 new rows (an integer id and five short text columns) into an empty table
  update : the same 1,000,000 ids again, so every row is updated
  group  : 100,000 rows in 1,000 groups (group column without an index) applied to the
           1,000,000-row table: each file group replaces the table's group
  peer   : `sqlcipher` .import of the 1,000,000 rows into a new keyed database
"""
import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

KEY = "bench-key"
SCHEMA = ("CREATE TABLE items(id INTEGER PRIMARY KEY, grp TEXT, origin TEXT, "
          "name TEXT, code TEXT, note TEXT);")
COLUMNS = "id\tgrp\torigin\tname\tcode\tnote\n"
POLL_INTERVAL = 1.0  # the import thread's pause between two looks at the folder


def row(i, tag):
    return f"{i}\tg{i % 10000}\tserver\t{tag} name {i}\tC{i:07d}\tnote {tag}\n"


def write_files(folder, rows, group_rows, groups):
    paths = {}
    with open(os.path.join(folder, "peer.tsv"), "w") as peer, \
         open(os.path.join(folder, "insert.tbl"), "w") as ins, \
         open(os.path.join(folder, "update.tbl"), "w") as upd:
        ins.write("items\tid\t\t\n" + COLUMNS)
        upd.write("items\tid\t\t\n" + COLUMNS)
        for i in range(1, rows + 1):
            text = row(i, "new")
            peer.write(text)
            ins.write(text)
            upd.write(row(i, "upd"))
    per_group = group_rows // groups
    with open(os.path.join(folder, "group.tbl"), "w") as grp:
        grp.write("items\tid\tgrp\torigin\n" + COLUMNS)
        # The ids of groups g0..g(groups-1) in the table: g = id % 10000.
        for g in range(groups):
            for k in range(per_group):
                grp.write(row(g + 10000 * k + (10000 if g == 0 else 0), "grp"))
    for name in ("peer.tsv", "insert.tbl", "update.tbl", "group.tbl"):
        paths[name] = os.path.join(folder, name)
    return paths


def sqlcipher(db, script):
    result = subprocess.run(["sqlcipher", "-batch", db], input=f"PRAGMA key='{KEY}';\n{script}\n",
                            text=True, capture_output=True)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"sqlcipher failed: {result.stderr}")
    return result.stdout


def time_peer(work, tsv):
    db = os.path.join(work, "peer.db")
    sqlcipher(db, SCHEMA)
    start = time.monotonic()
    sqlcipher(db, f".mode tabs\n.import {tsv} items")
    elapsed = time.monotonic() - start
    count = sqlcipher(db, "SELECT count(*) FROM items;").strip()
    return elapsed, count


WINE_PREFIX_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                                  "wine-prefix.sh")


def wine_command(command, work):
    """The program under wine64, in a prefix of its own whose server stays up for the run
    (without it every start costs seconds and the timings measure wine's start-up)."""
    prefix = os.path.join(work, "wine-prefix")
    os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all")
    os.environ.pop("DISPLAY", None)
    subprocess.run([WINE_PREFIX_SCRIPT, "start", prefix], check=True)
    return [os.environ.get("POS_WINE", "/usr/lib/wine/wine64")] + command


class Feeder:
    def __init__(self, command, work):
        self.folder = os.path.join(work, "in")
        self.errors = os.path.join(work, "errors")
        self.db = os.path.join(work, "feeder.db")
        os.mkdir(self.folder)
        os.mkdir(self.errors)
        sqlcipher(self.db, SCHEMA)
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.send('{"action":"initialize","folder":"%s","errorFolder":"%s","database":"%s",'
                  '"key":"%s","mid":"1"}\r\n' % (self.folder, self.errors, self.db, KEY))
        line = self.line()
        if '"success"' not in line:
            sys.exit(f"initialize failed: {line}")

    def send(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def line(self, timeout=600):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.proc.stdout], [], [], left)[0]:
                sys.exit("dbfeeder did not answer")
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                sys.exit("dbfeeder ended")
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line.decode()

    def drop(self, path):
        target = os.path.join(self.folder, os.path.basename(path))
        shutil.copy(path, os.path.join(self.folder, "~copy"))
        os.rename(os.path.join(self.folder, "~copy"), target)

    def apply(self, path):
        """Seconds dbfeeder spent on the file, without the wait for its next look."""
        # An empty file tells when the thread looked at the folder; the next look comes
        # one poll interval after that file's line.
        open(os.path.join(self.folder, "~sync"), "w").close()
        os.rename(os.path.join(self.folder, "~sync"), os.path.join(self.folder, "sync"))
        self.line()
        looked = time.monotonic()
        self.drop(path)
        line = self.line()
        elapsed = time.monotonic() - looked - POLL_INTERVAL
        if '"errorMessage":""' not in line:
            sys.exit(f"import failed: {line}")
        return elapsed, line

    def close(self):
        self.send('{"action":"shutdown","mid":"2"}\r\n')
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dbfeeder", default="build/bin/dbfeeder")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--group-rows", type=int, default=100_000)
    parser.add_argument("--wine", action="store_true",
                        help="run --dbfeeder (dbfeeder.exe) under wine, in a fresh prefix")
    parser.add_argument("--groups", type=int, default=1000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="dbfeeder-bench-") as work:
        files = write_files(work, args.rows, args.group_rows, args.groups)
        peer, peer_count = time_peer(work, files["peer.tsv"])
        command = [os.path.abspath(args.dbfeeder)]
        if args.wine:
            command = wine_command(command, work)
        try:
            feeder = Feeder(command, work)
            insert, _ = feeder.apply(files["insert.tbl"])
            update, _ = feeder.apply(files["update.tbl"])
            group, _ = feeder.apply(files["group.tbl"])
            feeder.close()
        finally:
            if args.wine:
                subprocess.run([WINE_PREFIX_SCRIPT, "stop", os.environ["WINEPREFIX"]], check=False)
        count = sqlcipher(feeder.db, "SELECT count(*) FROM items;").strip()
        print(f"rows: peer {peer_count}, dbfeeder {count}")
        print(f"sqlcipher .import {args.rows} rows: {peer:8.3f} s")
        for name, seconds, goal in (("insert", insert, 1.0), ("update", update, 1.6),
                                    ("group", group, 1.0)):
            ratio = seconds / peer
            verdict = "ok" if ratio <= goal else "ABOVE GOAL"
            print(f"dbfeeder {name:6}: {seconds:8.3f} s  ratio {ratio:5.2f}  (goal <= {goal})  {verdict}")


if __name__ == "__main__":
    main()
