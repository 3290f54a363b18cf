#!/usr/bin/env python3
"""Wall time of one send from the shell, beside its floor.

One run of `pelkovivozav-send --ja NUMBER TEXT` on its own (no window), in a
data folder of its own, against the local stand-in of the service over TLS,
beside the floor: one `curl` run making the same requests the command made
(recorded by the stand-in from a first run: logon, prices, balance, the
send, the balance after), one after the other with --next over one kept
connection. Medians of RUNS, interleaved, in the same run of this script.

The program carries its service's address from its build, so it is built
here for the stand-in's port and test CA (Release, only the command):
build-bench-send/. Also lists every file the command opens (strace, when
installed): it must not read the logs.

Usage: bench/cli_send.py [--runs 15]
"""
import argparse
import hashlib
import base64
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def get(ctl, path):
    with urllib.request.urlopen("http://127.0.0.1:%d%s" % (ctl, path), timeout=10) as r:
        return json.load(r)


def post(ctl, body):
    req = urllib.request.Request("http://127.0.0.1:%d/control" % ctl, data=json.dumps(body).encode(), method="POST")
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.load(r)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--trace", help="also write a perf trace (system calls, timed) of one send to this file")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="pv-cli-bench-")
    certs = os.path.join(work, "certs")
    subprocess.run([os.path.join(ROOT, "tools/fake-operator/make-certs.sh"), certs], check=True,
                   stdout=subprocess.DEVNULL)
    port = free_port()
    build = os.path.join(ROOT, "build-bench-send")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DPV_BUILD_TESTS=OFF",
                    "-DPV_SERVICE_HOST=localhost", "-DPV_SERVICE_PORT=%d" % port,
                    "-DPV_SERVICE_CA_BUNDLE=%s/ca.pem" % certs], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j%d" % os.cpu_count(), "--target", "pelkovivozav-send"],
                   check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(work, "fake.log"), "w")
    fake = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/fake-operator/fake_operator.py"),
                             "--port", str(port), "--control-port", "0", "--cert", certs + "/server.pem",
                             "--key", certs + "/server.key", "--mobile", "12345678", "--password", "demo"],
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        ctl = None
        for _ in range(600):
            text = open(log.name).read()
            if "CONTROL " in text:
                ctl = int(text.split("CONTROL ")[1].split()[0])
                break
            time.sleep(0.05)
        if not ctl:
            sys.exit("the stand-in did not start")
        data = os.path.join(work, "data")
        os.makedirs(data)
        exe = os.path.join(data, "pelkovivozav-send")
        shutil.copy2(os.path.join(build, "pelkovivozav-send"), exe)

        with open(os.path.join(data, "PelkoVivozav.ini"), "wb") as f:
            f.write(b"[System]\r\nMobilnummer=12345678\r\nAdgangskode=%s\r\n"
                    % hashlib.md5(b"demo").hexdigest().encode())
        command = [exe, "--ja", "87654321", "Hej fra benchmarken"]
        env = dict(os.environ, LANG="C")
        env.pop("XDG_RUNTIME_DIR", None)

        # The requests of one run, recorded, are the floor's.
        post(ctl, {"clear_requests": True})
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
        bodies = []
        for raw in get(ctl, "/requests")["requests"]:
            r = base64.b64decode(raw)
            bodies.append(r.split(b"\r\n\r\n", 1)[1])
        floor = ["curl", "-s", "-o", "/dev/null", "--cacert", certs + "/ca.pem"]
        for i, body in enumerate(bodies):
            path = os.path.join(work, "body%d.xml" % i)
            open(path, "wb").write(body)
            if i:
                floor.append("--next")
                floor += ["-s", "-o", "/dev/null", "--cacert", certs + "/ca.pem"]
            floor += ["-H", "Content-Type: application/soap+xml; charset=utf-8", "--data-binary", "@" + path,
                      "https://localhost:%d/SmsSender.asmx" % port]

        def timed(cmd):
            t0 = time.monotonic()
            subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL)
            return time.monotonic() - t0

        post(ctl, {"reset": True})
        handshakes0 = get(ctl, "/state").get("handshakes", 0)
        timed(floor)
        curl_handshakes = get(ctl, "/state").get("handshakes", 0) - handshakes0
        handshakes0 += curl_handshakes
        timed(command)
        command_handshakes = get(ctl, "/state").get("handshakes", 0) - handshakes0
        # Where the time goes: the programs' own start (nothing sent), and
        # the command's look before a send (logon, balance, prices).
        steps = {"command": command, "curl": floor, "command --version": [exe, "--version"],
                 "curl --version": ["curl", "--version"], "command --proev": [exe, "--proev", "87654321", "Hej"]}
        times = {k: [] for k in steps}
        for _ in range(args.runs):
            for k, cmd in steps.items():
                times[k].append(timed(cmd))
        med = {k: statistics.median(v) for k, v in times.items()}
        print("requests per send: %d (%s)" % (len(bodies), ", ".join(
            b.split(b"<soap12:Body><", 1)[1].split(b" ", 1)[0].decode() for b in bodies)))
        print("connections (TLS handshakes) for them: command %d, curl %d" % (command_handshakes, curl_handshakes))
        print("| | median (ms) | min (ms) |")
        print("|---|---|---|")
        for k in steps:
            print("| %s | %.1f | %.1f |" % (k, med[k] * 1000, min(times[k]) * 1000))
        print("command / floor: %.2fx (median), %.2fx (min)" % (
            med["command"] / med["curl"], min(times["command"]) / min(times["curl"])))
        if args.trace:
            subprocess.run(["perf", "trace", "-o", os.path.abspath(args.trace), "--"] + command,
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        if shutil.which("strace"):
            trace = os.path.join(work, "trace")
            subprocess.run(["strace", "-f", "-e", "trace=openat", "-o", trace] + command, env=env,
                           stdout=subprocess.DEVNULL, check=True)
            opened = sorted({line.split('"')[1] for line in open(trace) if data in line and '"' in line})
            print("files of the data folder the command opened:")
            for name in opened:
                modes = {l.split(", ")[2].split(")")[0] for l in open(trace) if '"%s"' % name in l}
                print("  %s  %s" % (os.path.relpath(name, data), " ".join(sorted(modes))))
    finally:
        fake.terminate()
        fake.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
