"""Shared pieces of the service benchmarks: a private print server, a service on pipes,
its memory as /proc reports it, and medians."""
import os
import select
import signal
import statistics
import subprocess
import sys
import time


def median(values):
    return statistics.median(values) if values else float("nan")


class PrintLab:
    """build/bin/print_lab in the background: a private cupsd with fake network printers.
    `queues` are print_lab --queue descriptions; none gives its receipt and label printer."""

    def __init__(self, bin_dir, folder, queues=()):
        self.jobs = os.path.join(folder, "jobs")
        args = [os.path.join(bin_dir, "print_lab"), self.jobs, "--until-signal"]
        for queue in queues:
            args += ["--queue", queue]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True)
        self.cups_server = None
        seen = []
        for line in self.proc.stdout:
            seen.append(line)
            if line.startswith("CUPS_SERVER="):
                self.cups_server = line.strip().split("=", 1)[1]
            if line.strip() == "ready":
                return
        self.stop()
        sys.exit("print_lab did not start:\n" + "".join(seen))

    def wait_pictures(self, count, timeout=30.0):
        """Waits until the lab has drawn `count` job pictures in all: drawing one keeps a core
        busy for a while after the job was printed."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.isdir(self.jobs) and sum(
                    name.endswith(".png") and not name.startswith(".")
                    for name in os.listdir(self.jobs)) >= count:
                return
            time.sleep(0.02)
        sys.exit(f"print_lab drew fewer than {count} job pictures")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=60)


class Service:
    """A program on pipes, as the front-end drives it: one request line, one reply line."""

    def __init__(self, program, cwd, env):
        self.proc = subprocess.Popen([program], cwd=cwd, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.pending = b""

    def ask(self, request, timeout=60.0, until=None):
        """Sends `request` and returns the first reply line (or, with `until`, the first line
        holding that text)."""
        self.proc.stdin.write(request.encode() + b"\r\n")
        self.proc.stdin.flush()
        deadline = time.monotonic() + timeout
        while True:
            line = self.read_line(deadline)
            if until is None or until in line:
                return line

    def read_line(self, deadline):
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise TimeoutError("no reply line")
            chunk = os.read(fd, 65536)
            if not chunk:
                raise EOFError("the program ended")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace").rstrip("\r")

    def status(self):
        """VmRSS, VmHWM and RssAnon in KiB, from /proc/PID/status."""
        fields = {}
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM", "RssAnon"):
                    fields[key] = int(value.split()[0])
        return fields

    def cpu_ticks(self):
        """User plus system time in clock ticks, from /proc/PID/stat."""
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def cpu_seconds(self):
        """User plus system time of all its threads, in nanosecond steps (schedstat)."""
        total = 0
        folder = f"/proc/{self.proc.pid}/task"
        for task in os.listdir(folder):
            with open(f"{folder}/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()
