#!/usr/bin/env bash
# Two writers on one data folder: 50 sends of pelkovivozav-send from a shell
# loop while the window sends too, the window closed and started again twice
# during the loop. Afterwards every line of Log.txt and every record of
# SendteSMS.txt must be whole, every message present once, and each
# writer's messages in the order it sent them; the service must have got
# every message exactly once.
#
# Uses the demo build (scripts/demo-build.sh) under its own Xvfb; the window
# is driven with xdotool. Plays in demo/loop/data, laid out afresh.
#
# Usage: bench/handover_loop.sh [SENDS]   (default 50)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SENDS=${1:-50}

source scripts/demo-build.sh

LOOP="$DEMO/loop"
DATA="$LOOP/data"
rm -rf "$LOOP"
mkdir -p "$DATA"
cp "$DEMO/PelkoVivozav" "$DEMO/pelkovivozav-send" "$DEMO/Versionslog.txt" "$DATA/"
demo_data "$DATA"

XVFB="" APP="" FAKE="" WINDOW_LOOP=""
trap 'kill $WINDOW_LOOP $(cat "$LOOP/app.pid" 2>/dev/null) $XVFB $FAKE 2>/dev/null || true' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

demo_start_operator "$LOOP/fake-operator.log"
Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>"$LOOP/display" >/dev/null 2>&1 &
XVFB=$!
within 20 test -s "$LOOP/display" || fail "no Xvfb"
export DISPLAY=":$(cat "$LOOP/display")"

# The window, started; ready once it has logged on and shown its figures.
# Its own sends go to 99000001.. with the texts "Vindue N", typed into the
# composer (its focus stays in the message text after a send).
start_window() {
  local logons
  logons=$(lines Log.txt "SMS priser modtaget")
  (cd "$DATA" && exec ./PelkoVivozav) >>"$LOOP/program.log" 2>&1 &
  APP=$!
  echo "$APP" > "$LOOP/app.pid"
  within 60 xdotool search --onlyvisible --pid "$APP" --name '^Pelko Vivozav$' >/dev/null || fail "no window"
  WID=$(xdotool search --onlyvisible --pid "$APP" --name '^Pelko Vivozav$' | head -1)
  within 60 more_lines Log.txt "SMS priser modtaget" "$logons" || fail "the window did not log on"
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  sleep 0.3
  # From the balance panel back past the field menu to the message text,
  # three stops on back to the extra numbers, then on to the message text
  # again.
  local width
  width=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  xdotool mousemove --window "$WID" $((width - 40)) 15 click 1
  sleep 0.3
  xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  xdotool key ctrl+a
  xdotool type --delay 10 "99000001"
  xdotool key Tab Tab Tab
}
# Numbered on across the window's restarts, so that each text is one send.
window_sends() {
  local n
  while :; do
    n=$(( $(cat "$LOOP/window.n" 2>/dev/null || echo 0) + 1 ))
    echo "$n" > "$LOOP/window.n"
    xdotool type --delay 5 "Vindue $n" 2>/dev/null || true
    xdotool key alt+s 2>/dev/null || true
    sleep 0.7
  done
}
# The window and its own sends, in the background of the loop.
run_window() { start_window && window_sends; }
stop_window() {
  kill "$WINDOW_LOOP" 2>/dev/null || true
  wait "$WINDOW_LOOP" 2>/dev/null || true
  APP=$(cat "$LOOP/app.pid")
  kill -TERM "$APP" 2>/dev/null || true
  while kill -0 "$APP" 2>/dev/null; do sleep 0.1; done
}

run_window & WINDOW_LOOP=$!
# The loop starts once the window has logged on.
within 60 more_lines Log.txt "SMS priser modtaget" 0 || fail "the window did not log on"
within 30 grep -qs "Vindue" "$DATA/SendteSMS.txt" || fail "the window does not send"

declare -A STATUS
restarts=0
t0=$(date +%s.%N)
for i in $(seq 1 "$SENDS"); do
  # The window closed for a while and started again, twice in the loop.
  if [ "$i" -eq $((SENDS / 3)) ] || [ "$i" -eq $((2 * SENDS / 3)) ]; then
    stop_window
    restarts=$((restarts + 1))
    START_AT=$((i + 2))
  fi
  # Started again while the loop goes on: a start that meets a command
  # holding the folder waits for it, as the command waits for the window.
  if [ -n "${START_AT:-}" ] && [ "$i" -eq "$START_AT" ]; then
    run_window & WINDOW_LOOP=$!
    START_AT=""
  fi
  # 75: not now (the window starting, or another holder): tried again.
  tries=0
  while :; do
    rc=0
    (cd "$DATA" && ./pelkovivozav-send --ja "5000$(printf %04d "$i")" "Skript $i") >>"$LOOP/command.log" 2>&1 || rc=$?
    [ "$rc" -eq 75 ] || break
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || break
    sleep 0.3
  done
  STATUS[$rc]=$(( ${STATUS[$rc]:-0} + 1 ))
  # A pace at which the window's own sends and its restarts fall between
  # the command's.
  sleep 0.4
done
t1=$(date +%s.%N)
stop_window
# Answers still on their way have come once the window is gone.

echo "command exit statuses:"
for k in "${!STATUS[@]}"; do echo "  $k: ${STATUS[$k]}"; done
echo "window restarts: $restarts; loop time: $(python3 -c "print(round($t1 - $t0, 1))") s"

python3 - "$DATA" "$CTL" "$SENDS" <<'PY'
import json, re, sys, urllib.request
data, ctl, sends = sys.argv[1], sys.argv[2], int(sys.argv[3])
log = open(data + "/Log.txt", "rb").read()
sent = open(data + "/SendteSMS.txt", "rb").read()
faults = []
stamp = rb"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d"
lines = log.split(b"\r\n")
if lines[-1] != b"":
    faults.append("Log.txt does not end with a whole line")
for n, line in enumerate(lines[:-1], 1):
    if not re.fullmatch(stamp + rb": .+", line):
        faults.append("Log.txt line %d is not whole: %r" % (n, line[:80]))
records = sent.split(b"----------\r\n")
if records[-1] != b"":
    faults.append("SendteSMS.txt does not end with a whole record")
texts = []
for r in records[:-1]:
    if not re.match(stamp + rb" \r\n", r):
        faults.append("a record of SendteSMS.txt is not whole: %r" % r[:80])
    m = re.search(rb"\r\n(Skript \d+|Vindue \d+)\r\n$", r)
    if m:
        texts.append(m.group(1).decode())
script = [int(t.split()[1]) for t in texts if t.startswith("Skript")]
window = [int(t.split()[1]) for t in texts if t.startswith("Vindue")]
if script != sorted(script) or window != sorted(window):
    faults.append("a writer's records are out of its order")
missing = sorted(set(range(1, sends + 1)) - set(script))
if missing:
    faults.append("no record of Skript %s" % missing)
if len(script) != len(set(script)):
    faults.append("a command's message recorded twice")
with urllib.request.urlopen("http://127.0.0.1:%s/state" % ctl, timeout=10) as r:
    state = json.load(r)
with urllib.request.urlopen("http://127.0.0.1:%s/requests" % ctl, timeout=10) as r:
    import base64
    logons = sum(1 for q in json.load(r)["requests"] if b"<Login " in base64.b64decode(q))
got = [m["text"] for m in state["sent"]]
for t in set(got):
    if got.count(t) > 1:
        faults.append("the service got %r %d times" % (t, got.count(t)))
for i in range(1, sends + 1):
    if got.count("Skript %d" % i) != 1:
        faults.append("the service got Skript %d %d times" % (i, got.count("Skript %d" % i)))
print("Log.txt: %d lines; SendteSMS.txt: %d records (%d from the command, %d from the window); "
      "the service took %d messages" % (len(lines) - 1, len(records) - 1, len(script), len(window), len(got)))
# Each start of the window logs on once (three starts); every other logon is
# a command that sent on its own.
print("the command sent on its own %d times and through the window %d times" % (logons - 3, sends - (logons - 3)))
for f in faults:
    print("FAULT:", f)
sys.exit(1 if faults else 0)
PY
