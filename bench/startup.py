#!/usr/bin/env python3
"""Start-up figures of the program over years of history.

Starts the program (a Release build) in data folders under /tmp/pv-startup
(or $PV_STARTUP_ROOT, so that two people measuring at once keep apart),
side by side in one run, and measures, medians of several runs, interleaved:

  visible  the time until its window is mapped on the X server (watched from
           outside, as MapNotify on the root window; not under --offscreen)
  ready    the time until "Program start" is written to Log.txt: the first
           activation has run, the window painted, the program takes input
  CPU      its user and system time until ready (clock ticks), and the CPU
           time of its UI thread alone (nanoseconds, from schedstat)
  RSS      its memory one second after ready

in these data folders:

  bare     a bare Qt window of the same shape (pv_bare_window), no files
  empty    the program with empty logs
  logs     "Log.txt" of 100 MB and "SendteSMS.txt" of 20 MB (200,000 records)
  book     an address book of 10,000 persons in 100 groups, empty logs
  all      the address book and the big logs together
  day      the address book, "Log.txt" of 10 MB and 20,000 sent records:
           a few years of daily use, the figure held against the bare window

Runs under its own Xvfb (display :97, or $PV_STARTUP_DISPLAY) unless
--offscreen is given.
With --build given twice (an earlier build and this one), both run side by
side, interleaved, so that a change is measured against its base on the
same machine at the same time.

Usage: bench/startup.py [--build build-rel [--build other]] [--runs 5] [--offscreen] [--only day,all]
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.environ.get("PV_STARTUP_ROOT") or "/tmp/pv-startup"
INI = b"[System]\r\nKlient version=0.30\r\n"


def make_file(path, size, piece):
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    with open(path, "wb") as f:
        n, written, buf = 0, 0, []
        while written < size:
            p = piece(n)
            buf.append(p)
            written += len(p)
            n += 1
            if len(buf) >= 20000:
                f.write(b"".join(buf))
                buf = []
        f.write(b"".join(buf))


TEXTS = [b"Henter saldo", b"Saldo modtaget", b"Tester mobilnummer og adgangskode",
         b"Mobilnummer og adgangskode er i orden", b"SMS priser modtaget"]


def log_line(n):
    return b"15-12-2026 10:%02d:%02d: %s %d\r\n" % (10 + n % 50, 10 + n % 49, TEXTS[n % 5], n)


def sent_record(n):
    return (b"14-12-2011 09:05:03 \r\nFra nummer: 12345678\r\nSendt til: 87654321\r\n"
            b"Hej, vi ses i morgen %d\r\n----------\r\n" % n)


def person_file():
    out = [b"Nummer;Fornavn;Efternavn;Gruppe\r\n"]
    for i in range(10000):
        out.append(b"%d;Fornavn%d;Efternavn%d;Gruppe %d\r\n" % (20000000 + i * 7919 % 10000000, i * 31 % 997, i, i % 100))
    return b"".join(out)


def make_records(path, count, piece):
    # Exactly count pieces, so that the file says how many records it holds.
    if os.path.exists(path):
        return
    with open(path + ".part", "wb") as f:
        f.write(b"".join(piece(n) for n in range(count)))
    os.replace(path + ".part", path)


def prepare(build, tag="", names=None):
    os.makedirs(ROOT, exist_ok=True)
    big_log = os.path.join(ROOT, "Log-100MB.txt")
    big_sent = os.path.join(ROOT, "SendteSMS-20MB.txt")
    day_log = os.path.join(ROOT, "Log-10MB.txt")
    day_sent = os.path.join(ROOT, "SendteSMS-20000.txt")
    if not names or {"logs", "all"} & set(names):
        make_file(big_log, 100 << 20, log_line)
        make_file(big_sent, 20 << 20, sent_record)
    if not names or "day" in names:
        make_file(day_log, 10 << 20, log_line)
        make_records(day_sent, 20000, sent_record)
    exe = os.path.join(build, "PelkoVivozav")
    cases = {}
    for name, logs, book in (("empty", None, False), ("logs", (big_log, big_sent), False), ("book", None, True),
                             ("all", (big_log, big_sent), True), ("day", (day_log, day_sent), True)):
        if names and name not in names:
            continue
        d = os.path.join(ROOT, tag + name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        shutil.copy2(exe, d)  # the data folder is the executable's
        with open(os.path.join(d, "PelkoVivozav.ini"), "wb") as f:
            f.write(INI)  # no first-run notice
        if logs:
            shutil.copy(logs[0], os.path.join(d, "Log.txt"))
            shutil.copy(logs[1], os.path.join(d, "SendteSMS.txt"))
        if book:
            with open(os.path.join(d, "Personer.txt"), "wb") as f:
                f.write(person_file())
        cases[name] = ([os.path.join(d, "PelkoVivozav")], os.path.join(d, "Log.txt"), b"Program start")
    bare = os.path.join(ROOT, tag + "bare")
    shutil.rmtree(bare, ignore_errors=True)
    os.makedirs(bare)
    marker = os.path.join(bare, "ready.txt")
    cases["bare"] = ([os.path.join(build, "bench", "pv_bare_window"), marker], marker, b"ready")
    return cases


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def cpu_s(pid):
    # utime + stime of the process so far: less disturbed than the wall
    # clock when other work shares the machine.
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class MapWatch:
    """Notes when a top-level window is mapped on the X server: the moment
    the window can be seen, told by the server itself rather than by the
    program. Listens on the root window from a thread of its own."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display):
        self.lock = threading.Lock()
        self.mapped = []  # monotonic times of maps since the last take()
        self.ok = False
        name = ctypes.util.find_library("X11")
        if not name:
            return
        x = ctypes.CDLL(name)  # calls release the GIL while they wait
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            return
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.dpy)
        self.x = x
        self.ok = True
        self.stopping = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        fd = self.x.XConnectionNumber(self.dpy)
        while not self.stopping:
            # Waits on the connection itself, so that the thread can stop and
            # close the display before the server goes (Xlib ends the whole
            # process when its server goes away under it).
            select.select([fd], [], [], 0.05)
            now = time.monotonic()
            while self.x.XPending(self.dpy) > 0:
                self.x.XNextEvent(self.dpy, event)
                kind = ctypes.c_int.from_buffer(event, 0).value
                # XMapEvent: type, serial, send_event, display, event, window,
                # override_redirect. A menu or tooltip (override-redirect) is
                # not the window.
                if kind == self.MAP_NOTIFY and not ctypes.c_int.from_buffer(event, 48).value:
                    with self.lock:
                        self.mapped.append(now)
        self.x.XCloseDisplay(self.dpy)

    def stop(self):
        self.stopping = True
        self.thread.join()

    def take(self):
        with self.lock:
            times, self.mapped = self.mapped, []
        return times


def ui_thread_cpu_s(pid):
    # The CPU time of the process's first thread (the one that builds and
    # paints the window), in nanoseconds: what start-up costs the window
    # itself, apart from work done beside it, and, unlike the wall clock,
    # hardly disturbed by other work on the machine.
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return None


def run_once(cmd, watched, needle, env, watch=None):
    before = os.path.getsize(watched) if os.path.exists(watched) else 0
    if watch:
        watch.take()
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = cpu = visible = ui_cpu = None
    try:
        while time.monotonic() - t0 < 120:
            if os.path.exists(watched):
                size = os.path.getsize(watched)
                if size > before:
                    with open(watched, "rb") as f:
                        f.seek(before)
                        if needle in f.read(size - before):
                            ready = time.monotonic() - t0
                            cpu = cpu_s(p.pid)
                            ui_cpu = ui_thread_cpu_s(p.pid)
                            break
            if p.poll() is not None:
                break
            time.sleep(0.001)
        time.sleep(1.0)
        rss = rss_mb(p.pid) if p.poll() is None else float("nan")
        if watch:
            maps = [m for m in watch.take() if m >= t0]
            visible = maps[0] - t0 if maps else None
    finally:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    return ready, cpu, rss, visible, ui_cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", action="append")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--offscreen", action="store_true")
    ap.add_argument("--verbose", action="store_true", help="every run's ready time")
    ap.add_argument("--only", help="the data folders to run, comma-separated (bare always runs)")
    args = ap.parse_args()
    builds = [os.path.abspath(b) for b in (args.build or ["build-rel"])]
    tags = ["" if len(builds) == 1 else "b%d-" % i for i in range(len(builds))]
    names = ["bare", "empty", "logs", "book", "all", "day"]
    if args.only:
        names = [n for n in names if n == "bare" or n in args.only.split(",")]
    cases = {}
    for build, tag in zip(builds, tags):
        for name, case in prepare(build, tag, names).items():
            cases[tag + name] = case
    env = dict(os.environ)
    xvfb = watch = None
    if args.offscreen:
        env["QT_QPA_PLATFORM"] = "offscreen"
    else:
        display = os.environ.get("PV_STARTUP_DISPLAY") or ":97"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists("/tmp/.X11-unix/X" + display[1:]):
                break
            time.sleep(0.01)
        env["DISPLAY"] = display
        env["QT_QPA_PLATFORM"] = "xcb"
        watch = MapWatch(display)
        if not watch.ok:
            print("no libX11 to watch the window appear: visible not measured", file=sys.stderr)
            watch = None
    order = [tag + name for name in names for tag in tags]
    results = {name: [] for name in order}
    try:
        for name in order:  # one run each to warm the caches, not counted
            run_once(*cases[name], env, watch)
        for _ in range(args.runs):
            for name in order:
                results[name].append(run_once(*cases[name], env, watch))
    finally:
        if watch:
            watch.stop()
        if xvfb:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
    med = {}
    nan = float("nan")
    def median(values):
        return statistics.median(values) if values else nan

    for name in order:
        ready = [r[0] for r in results[name] if r[0] is not None]
        cpu = [r[1] for r in results[name] if r[1] is not None]
        rss = [r[2] for r in results[name] if r[2] == r[2]]
        visible = [r[3] for r in results[name] if r[3] is not None]
        ui_cpu = [r[4] for r in results[name] if r[4] is not None]
        med[name] = (median(ready), median(rss), median(cpu), median(visible), median(ui_cpu))
        if args.verbose:
            print(name, "ready", ["%.3f" % r for r in ready], "visible", ["%.3f" % v for v in visible],
                  "UI CPU", ["%.3f" % c for c in ui_cpu], file=sys.stderr)
    labels = {"bare": "bare Qt window of the same shape (no files)", "empty": "empty logs",
              "logs": "Log.txt 100 MB + SendteSMS.txt 20 MB (200,000 records)",
              "book": "10,000-person address book, empty logs", "all": "address book + the big logs",
              "day": "address book + Log.txt 10 MB + 20,000 sent records"}
    for build, tag in zip(builds, tags):
        if len(builds) > 1:
            print("%s:" % build)
        print("| data folder | visible (s) | ready (s) | CPU until ready (s) | UI thread CPU until ready (s) | RSS (MB) |")
        print("|---|---|---|---|---|---|")
        for name in names:
            m = med[tag + name]
            print("| %s | %.3f | %.3f | %.2f | %.3f | %.1f |" % (labels[name], m[3], m[0], m[2], m[4], m[1]))
        print()
        if "logs" in names and "empty" in names:
            print("logs / empty: ready %.2fx, CPU %.2fx, memory %+.1f MB" % (
                med[tag + "logs"][0] / med[tag + "empty"][0], med[tag + "logs"][2] / med[tag + "empty"][2],
                med[tag + "logs"][1] - med[tag + "empty"][1]))
        for name in [n for n in ("all", "day") if n in names]:
            print("%-5s/ bare:   ready %.2fx, visible %.2fx, CPU %.2fx, UI thread CPU %.2fx" % (
                name, med[tag + name][0] / med[tag + "bare"][0], med[tag + name][3] / med[tag + "bare"][3],
                med[tag + name][2] / med[tag + "bare"][2], med[tag + name][4] / med[tag + "bare"][4]))
        print()


if __name__ == "__main__":
    main()
