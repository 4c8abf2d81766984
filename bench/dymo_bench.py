#!/usr/bin/env python3
"""A DYMO label with turned texts against the same label with none, in one run: the time of
one label request in a running labelsvc and the process's peak memory (VmHWM), and the ratios
(lower is better; 1.0 means turning costs nothing).

  plain   : an address label (3.5 x 1.1 in) with a box, five texts and a Code 128 barcode
  turned  : the same label with the five texts turned (90 and 270 degrees), each of which the
            service measures before placing it
Each run starts a fresh labelsvc per label: its first label (the library loaded, fonts found)
is not counted, the next --labels are; the label prints on a raw queue whose name marks it as
a DYMO printer, on a private print server.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

from bench_support import PrintLab, Service, median

QUEUE = "DYMO_Bench"
TEXTS = [("t1", 0.15, 0.1), ("t2", 0.15, 0.35), ("t3", 0.15, 0.6), ("t4", 2.0, 0.1),
         ("t5", 2.8, 0.1)]


def template(turned):
    lines = ['<label unit="inch" width="3.5" height="1.1">',
             '  <rect startX="0.03" startY="0.03" endX="3.47" endY="1.07" thickness="0.01"/>']
    for i, (name, x, y) in enumerate(TEXTS):
        orientation = ["90", "270"][i % 2] if turned else "0"
        lines.append(f'  <text id="{name}" x="{x}" y="{y}" font="DejaVu Sans 10" '
                     f'orientation="{orientation}"/>')
    lines.append('  <barcode id="code" code="Code128-B" x="0.15" y="0.8" height="0.2" '
                 'narrow="0.01" humen="N"/>')
    lines.append("</label>")
    return "\n".join(lines) + "\n"


def request(path):
    values = "".join(f',"name":"{name}","value":"Text {name} 12.50"' for name, _, _ in TEXTS)
    return (f'{{"printerName":"{QUEUE}","template":"{path}","print":"1"{values},'
            f'"name":"code","value":"DYMO-4006381"}}')


def run_once(program, work, env, label_request, labels):
    """Median seconds of one label after the first, its CPU seconds (user + system), and
    VmHWM (KiB) at the end."""
    service = Service(program, work, env)
    try:
        times = []
        cpu = []
        for i in range(labels + 1):
            start = time.perf_counter()
            start_cpu = service.cpu_seconds()
            reply = service.ask(label_request)
            if reply != '{"status":"success"}':
                sys.exit(f"labelsvc: {reply}")
            if i > 0:
                times.append(time.perf_counter() - start)
                cpu.append(service.cpu_seconds() - start_cpu)
        return median(times), median(cpu), service.status()["VmHWM"]
    finally:
        service.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--labels", type=int, default=5, help="timed labels per process")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)

    root = tempfile.mkdtemp(prefix="dymo-bench-")
    lab = None
    try:
        lab = PrintLab(bin_dir, root, [f"{QUEUE},DYMO LabelWriter 450,,57,300"])
        env = dict(os.environ, CUPS_SERVER=lab.cups_server)
        requests = {}
        for name, turned in (("plain", False), ("turned", True)):
            path = os.path.join(root, f"{name}.xml")
            with open(path, "w") as f:
                f.write(template(turned))
            requests[name] = request(path)
        results = {name: [] for name in requests}
        program = os.path.join(bin_dir, "labelsvc")
        for _ in range(args.runs):
            for name, label_request in requests.items():
                work = tempfile.mkdtemp(dir=root)
                results[name].append(run_once(program, work, env, label_request, args.labels))

        print(f"medians of {args.runs} runs, {args.labels} labels each "
              "(time of a label, the CPU labelsvc spent on it, its peak memory)")
        plain = [median([r[k] for r in results["plain"]]) for k in range(3)]
        for name, runs in results.items():
            t, cpu, peak = (median([r[k] for r in runs]) for k in range(3))
            print(f"{name:7} {t * 1000:7.1f} ms ({t / plain[0]:4.2f} x plain)   "
                  f"CPU {cpu * 1000:6.1f} ms ({cpu / plain[1]:4.2f} x plain)   "
                  f"peak {peak / 1024:6.1f} MiB ({peak / plain[2]:4.2f} x plain)")
    finally:
        if lab:
            lab.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
