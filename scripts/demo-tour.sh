#!/usr/bin/env bash
# A keyboard-driven tour of the demo under its own Xvfb, with a screenshot
# of each step in demo/tour/: a start while the service is away and its
# return, a message sent, a refused message put back into the composer, the
# question before a send the balance cannot pay, and a search in the log.
# Run scripts/run.sh once first: it builds the demo program and its data.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEMO="$ROOT/demo"
PORT=$(sed -n 's/^PV_SERVICE_PORT:[A-Z]*=//p' "$ROOT/build-demo/CMakeCache.txt")
SHOTS="$DEMO/tour"
mkdir -p "$SHOTS"
cd "$DEMO"

python3 "$ROOT/tools/fake-operator/fake_operator.py" --port "$PORT" --control-port 0 \
  --cert certs/server.pem --key certs/server.key --mobile 12345678 --password demo > fake-operator.log 2>&1 &
FAKE=$!
XVFB=""
APP=""
trap 'kill $APP $XVFB $FAKE 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^CONTROL' fake-operator.log 2>/dev/null && break; sleep 0.1; done
CTL=$(awk '/^CONTROL/{print $2}' fake-operator.log)
ctl() { curl -s -X POST "http://127.0.0.1:$CTL/control" -d "$1" >/dev/null; }
shot() { sleep "${2:-1}"; import -window root "$SHOTS/$1.png"; echo "$SHOTS/$1.png"; }

DISPLAY_NO=57
Xvfb ":$DISPLAY_NO" -screen 0 800x700x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
export DISPLAY=":$DISPLAY_NO"
sleep 1

# The service is away when the program starts: it says so and tries again.
ctl '{"down": true}'
./PelkoVivozav &
APP=$!
sleep 5
WID=$(xdotool search --name "Pelko Vivozav" | head -1)
xdotool windowfocus "$WID"
shot 1-service-away
# Back again: a click on the balance panel tries at once.
ctl '{"down": false}'
xdotool mousemove --window "$WID" 520 15 click 1
shot 2-service-back 3

# A message by keyboard alone: an extra number, the text, Alt+S.
xdotool key Tab Tab
xdotool type --delay 20 "87654321"
xdotool key Tab Tab Tab
xdotool type --delay 20 "Hej fra demoen"
xdotool key alt+s
shot 3-sent 3

# A refused message comes back into the composer.
ctl '{"refuse_send": {"code": 4, "error": "For lav saldo"}}'
xdotool type --delay 20 "Denne tekst bliver afvist"
xdotool key alt+s
shot 4-refused 3
xdotool key Return
shot 5-text-put-back

# A balance below the price: asked first, No is the answer.
ctl '{"balance": "0.10"}'
xdotool mousemove --window "$WID" 520 15 click 1
sleep 2
xdotool key alt+s
shot 6-cost-question 2
xdotool key Return
sleep 1
# Without a window manager nobody hands the activation back after a box.
xdotool windowfocus "$WID"

# The log page, Ctrl+F, a word, Enter.
xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 1
xdotool key ctrl+f
xdotool type --delay 20 "fejlede"
xdotool key Return
shot 7-search-log 2

kill "$APP"
wait "$APP" 2>/dev/null || true
APP=""
