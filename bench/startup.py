#!/usr/bin/env python3
"""Start-up figures of the program over years of history.

Starts the program (a Release build) in data folders under /tmp/pv-startup,
side by side in one run, and measures the time until it is ready ("Program
start" written to Log.txt after the first activation) and its memory (RSS
one second later), medians of several runs, interleaved:

  bare     a bare Qt window of the same shape (pv_bare_window), no files
  empty    the program with empty logs
  logs     "Log.txt" of 100 MB and "SendteSMS.txt" of 20 MB (200,000 records)
  book     an address book of 10,000 persons in 100 groups, empty logs
  all      the address book and the big logs together

Runs under its own Xvfb unless --offscreen is given.
With --build given twice (an earlier build and this one), both run side by
side, interleaved, so that a change is measured against its base on the
same machine at the same time.

Usage: bench/startup.py [--build build-rel [--build other]] [--runs 5] [--offscreen]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = "/tmp/pv-startup"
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


def prepare(build, tag=""):
    os.makedirs(ROOT, exist_ok=True)
    big_log = os.path.join(ROOT, "Log-100MB.txt")
    big_sent = os.path.join(ROOT, "SendteSMS-20MB.txt")
    make_file(big_log, 100 << 20, log_line)
    make_file(big_sent, 20 << 20, sent_record)
    exe = os.path.join(build, "PelkoVivozav")
    cases = {}
    for name, logs, book in (("empty", False, False), ("logs", True, False), ("book", False, True), ("all", True, True)):
        d = os.path.join(ROOT, tag + name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        shutil.copy2(exe, d)  # the data folder is the executable's
        with open(os.path.join(d, "PelkoVivozav.ini"), "wb") as f:
            f.write(INI)  # no first-run notice
        if logs:
            shutil.copy(big_log, os.path.join(d, "Log.txt"))
            shutil.copy(big_sent, os.path.join(d, "SendteSMS.txt"))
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


def run_once(cmd, watched, needle, env):
    before = os.path.getsize(watched) if os.path.exists(watched) else 0
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = cpu = None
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
                            break
            if p.poll() is not None:
                break
            time.sleep(0.001)
        time.sleep(1.0)
        rss = rss_mb(p.pid) if p.poll() is None else float("nan")
    finally:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    return ready, cpu, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", action="append")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--offscreen", action="store_true")
    ap.add_argument("--verbose", action="store_true", help="every run's ready time")
    args = ap.parse_args()
    builds = [os.path.abspath(b) for b in (args.build or ["build-rel"])]
    tags = ["" if len(builds) == 1 else "b%d-" % i for i in range(len(builds))]
    cases = {}
    for build, tag in zip(builds, tags):
        for name, case in prepare(build, tag).items():
            cases[tag + name] = case
    env = dict(os.environ)
    xvfb = None
    if args.offscreen:
        env["QT_QPA_PLATFORM"] = "offscreen"
    else:
        display = ":97"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(500):
            if os.path.exists("/tmp/.X11-unix/X97"):
                break
            time.sleep(0.01)
        env["DISPLAY"] = display
        env["QT_QPA_PLATFORM"] = "xcb"
    names = ["bare", "empty", "logs", "book", "all"]
    order = [tag + name for name in names for tag in tags]
    results = {name: [] for name in order}
    try:
        for name in order:  # one run each to warm the caches, not counted
            run_once(*cases[name], env)
        for _ in range(args.runs):
            for name in order:
                results[name].append(run_once(*cases[name], env))
    finally:
        if xvfb:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
    med = {}
    nan = float("nan")
    for name in order:
        ready = [r for r, _, _ in results[name] if r is not None]
        cpu = [c for _, c, _ in results[name] if c is not None]
        rss = [m for _, _, m in results[name] if m == m]
        med[name] = (statistics.median(ready) if ready else nan, statistics.median(rss) if rss else nan,
                     statistics.median(cpu) if cpu else nan)
        if args.verbose:
            print(name, ["%.3f" % r for r in ready], file=sys.stderr)
    labels = {"bare": "bare Qt window of the same shape (no files)", "empty": "empty logs",
              "logs": "Log.txt 100 MB + SendteSMS.txt 20 MB (200,000 records)",
              "book": "10,000-person address book, empty logs", "all": "address book + the big logs"}
    for build, tag in zip(builds, tags):
        if len(builds) > 1:
            print("%s:" % build)
        print("| data folder | ready (s) | CPU until ready (s) | RSS (MB) |")
        print("|---|---|---|---|")
        for name in names:
            m = med[tag + name]
            print("| %s | %.3f | %.2f | %.1f |" % (labels[name], m[0], m[2], m[1]))
        print()
        print("logs / empty: ready %.2fx, CPU %.2fx, memory %+.1f MB" % (
            med[tag + "logs"][0] / med[tag + "empty"][0], med[tag + "logs"][2] / med[tag + "empty"][2],
            med[tag + "logs"][1] - med[tag + "empty"][1]))
        print("all / bare:   ready %.2fx, CPU %.2fx" % (med[tag + "all"][0] / med[tag + "bare"][0],
                                                     med[tag + "all"][2] / med[tag + "bare"][2]))
        print()


if __name__ == "__main__":
    main()
