#!/usr/bin/env python3
"""Start-up and memory of the five services against `cat`, measured in one run, and the CPU an
idle periphsvc uses once its display stopped scrolling.

  start-up : spawn to the first reply line (a request every service answers at once); cat
             echoes one line, and so does cups_echo, which maps libcups at start (the floor
             of a program that does; periphsvc and labelsvc bind it at its first call).
             periphsvc+list is periphsvc asked getDevices first: its reply waits for the
             start-up enumeration (libcups loaded, the print server asked) and then lists
             once more. Medians over --runs, the programs taking turns; each start waits
             until the print server has drawn the jobs printed before it.
  memory   : VmRSS, VmHWM and RssAnon (private memory) from /proc/PID/status, idle after the
             first reply, and after one typical request:
               dbfeeder  initialize (creates a keyed database)
               labelsvc  the demo's EPL2 label on a private print server's label printer
               periphsvc a receipt on that print server's receipt printer
               pinpadsvc init and display on a simulated pad (padsim) on a pseudo-terminal
               fetchsvc  initialize and a 1 MiB download from a local HTTP server
  idle CPU : periphsvc scrolls a text on a pseudo-terminal display, the display is cleared,
             then its user + system ticks are read over --idle-seconds.
"""
import argparse
import http.server
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from bench_support import PrintLab, Service, median

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
FIRST_REQUEST = '{"action":"benchPing","mid":"1"}'
LIST_REQUEST = '{"action":"getDevices","mid":"1"}'
PAD_COM = 3


def dbfeeder_request(work):
    for name in ("in", "errors"):
        os.makedirs(os.path.join(work, name), exist_ok=True)
    return [(f'{{"action":"initialize","folder":"{work}/in","errorFolder":"{work}/errors",'
             f'"database":"{work}/pos.db","key":"bench-key","mid":"2"}}', None)]


def labelsvc_request(work):
    demo = os.path.join(SOURCE, "labelsvc", "demo")
    return [(f'{{"printerName":"ZebraLabel","template":"{demo}/label.xml","print":"1",'
             f'"name":"name","value":"Apples, 1 kg","name":"price","value":"2.49",'
             f'"name":"code","value":"4006381333931","name":"url","value":"https://example.com/a",'
             f'"name":"logo","value":"{demo}/logo.bmp"}}', None)]


def periphsvc_request(work):
    shutil.copytree(os.path.join(SOURCE, "periphsvc", "Profiles"), os.path.join(work, "Profiles"))
    lines = ",".join(f'{{"type":"text","text":"Item {i}          {i}.99"}}' for i in range(12))
    return [('{"action":"receiptPrint","devices":"ReceiptPrinter","data":['
             f'{lines},{{"type":"barcode","symbology":"ean13","text":"4006381333931"}},'
             '{"type":"cut"}],"mid":"2"}', None)]


def pinpadsvc_request(work):
    return [(f'{{"action":"init","port":"{PAD_COM}","baudRate":"9600","mid":"2"}}', None),
            ('{"action":"display","string":"AMOUNT 12.34","mid":"3"}', None)]


def fetchsvc_request(work, url):
    for name in ("stream", "save"):
        os.makedirs(os.path.join(work, name), exist_ok=True)
    return [(f'{{"action":"initialize","streamFolder":"{work}/stream",'
             f'"saveFolder":"{work}/save","mid":"2"}}', None),
            ('{"action":"stream","method":"GET","name":"b","url":"' + url +
             '","saveAs":"b.bin","mid":"3"}', '"complete"')]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_folder(folder):
    handler = lambda *a, **k: QuietHandler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_padsim(bin_dir, ports):
    sim = subprocess.Popen([os.path.join(bin_dir, "padsim"), ports, str(PAD_COM), "9600"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    link = os.path.join(ports, f"COM{PAD_COM}")
    for _ in range(200):
        if os.path.islink(link):
            return sim
        time.sleep(0.05)
    sim.kill()
    sys.exit("padsim did not start")


def run_once(program, work, env, typical, first_request):
    """Start-up seconds, idle status and status after the typical requests."""
    start = time.perf_counter()
    service = Service(program, work, env)
    try:
        reply = service.ask(first_request)
        startup = time.perf_counter() - start
        if not reply:
            sys.exit(f"{program}: empty first reply")
        time.sleep(0.3)  # let start-up threads settle
        idle = service.status()
        for request, until in typical:
            reply = service.ask(request, until=until)
            if "rror" in reply:
                sys.exit(f"{program}: {request}\n  -> {reply}")
        after = service.status()
        return startup, idle, after
    finally:
        service.end()


def idle_cpu(bin_dir, root, env, seconds):
    """Ticks an idle periphsvc uses after a scroll on a pseudo-terminal display and a clear."""
    work = tempfile.mkdtemp(dir=root)
    ports = os.path.join(work, "ports")
    os.mkdir(ports)
    master, slave = pty.openpty()
    os.symlink(os.ttyname(slave), os.path.join(ports, "COM1"))
    service = Service(os.path.join(bin_dir, "periphsvc"), work, dict(env, POS_PORTS_DIR=ports))
    try:
        service.ask('{"action":"displayScroll","devices":"COM1","data":'
                    '{"row":1,"text":"WELCOME","speed":10},"mid":"s"}')
        time.sleep(0.5)
        service.ask('{"action":"displayClear","devices":"COM1","mid":"c"}')
        time.sleep(0.5)
        before = service.cpu_ticks()
        time.sleep(seconds)
        return service.cpu_ticks() - before
    finally:
        service.end()
        os.close(master)
        os.close(slave)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle-seconds", type=float, default=10)
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin)

    root = tempfile.mkdtemp(prefix="services-bench-")
    lab = None
    sim = None
    server = None
    try:
        lab = PrintLab(bin_dir, root)
        ports = os.path.join(root, "ports")
        os.mkdir(ports)
        sim = start_padsim(bin_dir, ports)
        www = os.path.join(root, "www")
        os.mkdir(www)
        with open(os.path.join(www, "file.bin"), "wb") as f:
            f.write(os.urandom(1 << 20))
        server = serve_folder(www)
        url = f"http://127.0.0.1:{server.server_address[1]}/file.bin"
        env = dict(os.environ, CUPS_SERVER=lab.cups_server, POS_PORTS_DIR=ports)

        programs = {"cat": (shutil.which("cat"), lambda w: [], "benchPing"),
                    "cups_echo": (os.path.join(bin_dir, "cups_echo"), lambda w: [],
                                  FIRST_REQUEST)}
        typical = {"dbfeeder": dbfeeder_request, "labelsvc": labelsvc_request,
                   "periphsvc": periphsvc_request, "pinpadsvc": pinpadsvc_request,
                   "fetchsvc": lambda w: fetchsvc_request(w, url)}
        for name, request in typical.items():
            programs[name] = (os.path.join(bin_dir, name), request, FIRST_REQUEST)
        programs["periphsvc+list"] = (os.path.join(bin_dir, "periphsvc"), lambda w: [],
                                      LIST_REQUEST)

        printing = {"labelsvc", "periphsvc"}  # their typical request prints one job
        results = {name: [] for name in programs}
        printed = 0
        for _ in range(args.runs):
            for name, (program, request, first_request) in programs.items():
                # The print server draws each job after it was printed; the next start-up
                # is measured once that work is done, not beside it.
                lab.wait_pictures(printed)
                work = tempfile.mkdtemp(dir=root)
                results[name].append(run_once(program, work, env, request(work),
                                              first_request))
                printed += name in printing

        cat_startup = median([r[0] for r in results["cat"]])
        print(f"medians of {args.runs} runs; memory in KiB (idle -> after a typical request)")
        print(f"{'program':14} {'start-up':>9} {'x cat':>6}   {'VmRSS':>13} {'VmHWM':>13} "
              f"{'RssAnon':>13}")
        for name, runs in results.items():
            startup = median([r[0] for r in runs])
            cells = []
            for key in ("VmRSS", "VmHWM", "RssAnon"):
                idle = median([r[1][key] for r in runs])
                after = median([r[2][key] for r in runs])
                cells.append(f"{idle:>6.0f}->{after:<6.0f}")
            print(f"{name:14} {startup * 1000:>7.1f}ms {startup / cat_startup:>6.2f}   "
                  + " ".join(cells))

        ticks = idle_cpu(bin_dir, root, env, args.idle_seconds)
        print(f"periphsvc idle after a scroll and a clear: {ticks} CPU ticks in "
              f"{args.idle_seconds:.0f} s ({os.sysconf('SC_CLK_TCK')} ticks a second)")
    finally:
        if server:
            server.shutdown()
        if sim:
            sim.kill()
            sim.wait()
        if lab:
            lab.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
