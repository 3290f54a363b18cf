#!/usr/bin/env python3
"""Kills during saves, and the start after them.

Runs pv_kill_writer, which saves a data file over and over the way the
program does, kills it with SIGKILL at a random moment, then runs what the
program's start runs on the file, and checks that the file holds one whole
version (the old or the new content, never an empty or cut one). Counts how
often the kill left the file cut before the start settled it, how often a
copy of the old content or a temporary file was left, and whether the start
removed them.

Folders:
  locked    the user may not create files in the data folder, but may write
            the file itself (mode 666): saves are written in place
  writable  an ordinary folder of the user's: saves replace the file atomically

As root the writer and the start run as the user "nobody" (setpriv), so that
folder permissions apply.

With --at-syscalls the kills are not at random moments but at chosen system
calls (strace fault injection): the writer is killed as it enters its Nth
write, link, ftruncate or unlink (in place), or its Nth write, link or rename
(atomic), for N = 1 .. --kills, which reaches every step of the first saves.

Usage: bench/kill_writes.py [--build build-test] [--kills 100] [--kind book|settings]
                            [--folder locked|writable] [--seed N] [--at-syscalls]
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import time

ROOT = "/tmp/pv-kill"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--kind", choices=["book", "settings"], default="book")
    parser.add_argument("--folder", choices=["locked", "writable"], default="locked")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--at-syscalls", action="store_true")
    parser.add_argument("--longest", type=float, default=1.0, help="latest kill, seconds after the writer is ready")
    args = parser.parse_args()
    random.seed(args.seed)

    writer = os.path.abspath(os.path.join(args.build, "bench", "pv_kill_writer"))
    if not os.path.exists(writer):
        sys.exit(f"{writer} is missing: build the target pv_kill_writer (PV_BUILD_BENCH=ON)")

    base = os.path.join(ROOT, f"{args.kind}-{args.folder}")
    shutil.rmtree(base, ignore_errors=True)
    data = os.path.join(base, "data")
    home = os.path.join(base, "home")
    os.makedirs(data)
    os.makedirs(home)
    name = "Personer.txt" if args.kind == "book" else "PelkoVivozav.ini"
    target = os.path.join(data, name)
    kept_folder = os.path.join(home, ".local", "share", "PelkoVivozav", "Sikkerhedskopi")

    as_root = os.geteuid() == 0
    run_as = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if as_root else []
    env = dict(os.environ, HOME=home, ASAN_OPTIONS="detect_leaks=0", QT_QPA_PLATFORM="offscreen")
    env.pop("XDG_DATA_HOME", None)

    subprocess.run([writer, "start", args.kind, target], check=True, env=env)
    os.chmod(target, 0o666)
    if as_root:
        nobody = 65534
        os.chown(home, nobody, nobody)
        os.chmod(base, 0o755)
        if args.folder == "writable":
            os.chown(data, nobody, nobody)
            os.chown(target, nobody, nobody)
    os.chmod(data, 0o555 if args.folder == "locked" else 0o700)

    whole = set(subprocess.run([writer, "digests", args.kind], env=env, check=True, capture_output=True,
                               text=True).stdout.split())

    def check():
        with open(target, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest() in whole

    def leftovers():
        beside = sorted(f for f in os.listdir(data) if f != name)
        kept = sorted(os.listdir(kept_folder)) if os.path.isdir(kept_folder) else []
        return beside, kept

    counts = dict(kills=0, cut=0, kept_left=0, temp_left=0, settled_whole=0, not_whole=0, settle_failed=0,
                  leftovers_after=0, writer_error=0)
    if args.at_syscalls:
        calls = ["write", "linkat", "ftruncate", "unlink"] if args.folder == "locked" else ["write", "linkat", "rename"]
        plan = [(call, n) for call in calls for n in range(1, args.kills + 1)]
    else:
        plan = [None] * args.kills
    unreached = set()
    cut_at = {}
    for step in plan:
        if step:
            call, n = step
            if call in unreached:
                continue
            # Killed as it enters its Nth call of that kind; the first calls
            # are the loader's and Qt's, the later ones the saves'.
            command = ["strace", "-f", "-qq", "-o", "/dev/null", "-u", "nobody",
                       "-e", f"inject={call}:signal=KILL:when={n}"] if as_root else \
                      ["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"inject={call}:signal=KILL:when={n}"]
            proc = subprocess.Popen(command + [writer, "write", args.kind, target], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
            try:
                _, err = proc.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                # The saves make fewer such calls than N: the later N are not
                # reached either. The writer goes with its tracer.
                os.killpg(proc.pid, signal.SIGKILL)
                proc.communicate()
                print(f"no {n}th {call} within two minutes")
                unreached.add(call)
                continue
            if proc.returncode not in (137, -9):
                # The writer ended on its own (an error): nothing was killed.
                counts["writer_error"] += 1
                print("writer ended:", err.decode(errors="replace").strip())
                continue
        else:
            proc = subprocess.Popen(run_as + [writer, "write", args.kind, target], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            proc.stdout.readline()
            time.sleep(random.uniform(0.0, args.longest))
            if proc.poll() is not None:
                counts["writer_error"] += 1
                print("writer ended:", proc.stderr.read().decode(errors="replace").strip())
                continue
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            proc.stdout.close()
            proc.stderr.close()
        counts["kills"] += 1
        if not check():
            counts["cut"] += 1
            if step:
                cut_at[step[0]] = cut_at.get(step[0], 0) + 1
        beside, kept = leftovers()
        counts["kept_left"] += bool(kept)
        counts["temp_left"] += bool(beside)
        settle = subprocess.run(run_as + [writer, "settle", target], env=env, capture_output=True)
        if settle.returncode != 0:
            counts["settle_failed"] += 1
            print("settle:", settle.stderr.decode(errors="replace").strip())
        if check():
            counts["settled_whole"] += 1
        else:
            counts["not_whole"] += 1
            print("NOT WHOLE after the start:", os.path.getsize(target), "bytes")
        beside, kept = leftovers()
        if beside or kept:
            counts["leftovers_after"] += 1
            print("left after the start:", beside, kept)
            # Cleared, so that the next kill is counted on its own.
            for f in beside:
                os.remove(os.path.join(data, f))
            for f in kept:
                os.remove(os.path.join(kept_folder, f))
    print(f"{args.kind} in a {args.folder} folder:",
          ", ".join(f"{k} {v}" for k, v in counts.items()))
    if cut_at:
        print("cut by a kill at:", ", ".join(f"{k} {v}" for k, v in cut_at.items()))
    return 1 if counts["not_whole"] or counts["settle_failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
