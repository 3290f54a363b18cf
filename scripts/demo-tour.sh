#!/usr/bin/env bash
# A keyboard-driven tour of the demo under its own Xvfb, with a screenshot
# of each step in demo/tour/: a start while the service is away and its
# return, a message sent, a refused message put back into the composer, the
# question before a send the balance cannot pay, and a search in the log.
#
# Each step checks that it happened, by what the program wrote to its log
# files and what the stand-in of the service received, and the tour stops
# with the name of the first step that did not. It builds the demo first
# when needed (as scripts/run.sh does) and plays in a data folder of its own,
# demo/tour/data/, laid out afresh each time, so the demo's own files are
# left as they are. It cannot run while another demo holds the stand-in's
# port.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

source scripts/demo-build.sh

# The keys are pressed with xdotool, and the search's find is read back from
# the clipboard with xclip.
missing=()
for p in xdotool xclip; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

TOUR="$DEMO/tour"
DATA="$TOUR/data"
rm -rf "$TOUR"
mkdir -p "$DATA"
cp "$DEMO/PelkoVivozav" "$DEMO/Versionslog.txt" "$DATA/"
demo_data "$DATA"

XVFB=""
APP=""
FAKE=""
STEP="setting up"
trap 'kill $APP $XVFB $FAKE 2>/dev/null || true' EXIT
trap 'echo "The tour stopped in the step \"$STEP\" (line $LINENO of $0)." >&2' ERR

# Stops the tour: the step that did not happen, why, and where to look.
fail() {
  echo >&2
  echo "The tour's step \"$STEP\" did not happen: $*" >&2
  if [ -n "$XVFB" ]; then
    import -window root "$TOUR/failed.png" 2>/dev/null && echo "The screen at that moment: $TOUR/failed.png" >&2
  fi
  echo "The program's logs: $DATA/Log.txt and $DATA/SendteSMS.txt" >&2
  exit 1
}
step() { STEP=$1; echo "-- $1"; }

demo_start_operator "$TOUR/fake-operator.log"

# The stand-in's control port, asked through the standard library:
#   op control JSON             changes the service's behaviour
#   op requests OPERATION TEXT  counts the requests of that operation
#                               holding that text
#   op sent TEXT                prints the numbers of the messages the
#                               service took with exactly that text, one
#                               message a line; fails when there is none
cat > "$TOUR/op.py" <<'PY'
import base64, json, sys, urllib.request
base = "http://127.0.0.1:%s" % sys.argv[1]
cmd = sys.argv[2]
def get(path):
    with urllib.request.urlopen(base + path, timeout=10) as r:
        return json.load(r)
if cmd == "control":
    req = urllib.request.Request(base + "/control", data=sys.argv[3].encode(), method="POST")
    with urllib.request.urlopen(req, timeout=10) as r:
        if not json.load(r).get("ok"):
            sys.exit("the stand-in refused " + sys.argv[3])
elif cmd == "requests":
    op, text = ("<" + sys.argv[3]).encode(), sys.argv[4].encode()
    print(sum(1 for r in get("/requests")["requests"]
              if op in base64.b64decode(r) and text in base64.b64decode(r)))
elif cmd == "sent":
    found = [m for m in get("/state")["sent"] if m["text"] == sys.argv[3]]
    for m in found:
        print(" ".join(m["to"]))
    sys.exit(0 if found else 1)
PY
op() { python3 "$TOUR/op.py" "$CTL" "$@"; }

requests() { [ "$(op requests "$1" "${2:-}")" -gt 0 ]; }
# Every request for the balance answered.
answered() { [ "$(lines Log.txt "Henter saldo")" -eq "$(lines Log.txt "Saldo modtaget")" ]; }
# A window of the program besides the main one, such as a message box: its
# title, or nothing.
box() {
  local w name
  for w in $(xdotool search --onlyvisible --pid "$APP" 2>/dev/null); do
    [ "$w" = "$WID" ] && continue
    name=$(xdotool getwindowname "$w" 2>/dev/null || true)
    # A tooltip's window carries the program's name only.
    case "$name" in "" | PelkoVivozav) continue ;; esac
    echo "$name"
    return 0
  done
  return 1
}
no_box() { ! box >/dev/null; }
# Whether one of the numbers in TO ends in the given one (a number may go
# out with its country code before it).
went_to() {
  local n
  for n in $TO; do [[ $n == *"$1" ]] && return 0; done
  return 1
}
shot() {
  sleep "${2:-0.5}"
  import -window root "$TOUR/$1.png"
  echo "   $TOUR/$1.png"
}
# The pointer rests outside the window, so that no tooltip covers the shot.
pointer_away() { xdotool mousemove 2 2; }
# Without a window manager nobody hands the activation back after a box.
activate() { timeout 10 xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"; sleep 0.3; }
# The balance panel is in the top right corner of the window; a click on it
# asks for the balance, or tries the logon at once while it waits to try
# again, and puts the keyboard focus on it.
click_balance() {
  local width
  width=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  xdotool mousemove --window "$WID" $((width - 40)) 15 click 1
}

Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>"$TOUR/display" >/dev/null 2>&1 &
XVFB=$!
within 20 test -s "$TOUR/display" || fail "the virtual screen (Xvfb) did not start"
DISPLAY=":$(cat "$TOUR/display")"
export DISPLAY

step "1 the service away at the start"
op control '{"down": true}'
(cd "$DATA" && exec ./PelkoVivozav) >"$TOUR/program.log" 2>&1 &
APP=$!
within 60 xdotool search --onlyvisible --name '^Pelko Vivozav$' >/dev/null || fail "no window came up"
WID=$(xdotool search --onlyvisible --name '^Pelko Vivozav$' | head -1)
activate
within 60 more_lines Log.txt "Tester mobilnummer og adgangskode" 0 \
  || fail "the program did not try to log on (no \"Tester mobilnummer og adgangskode\" in Log.txt)"
within 60 grep -qiE 'FEJL|forbindelse' "$DATA/Log.txt" \
  || fail "Log.txt says nothing of the failed logon"
[ "$(lines Log.txt "Mobilnummer og adgangskode er i orden")" -eq 0 ] \
  || fail "the program logged on to a service that was away"
shot 1-service-away 1

step "2 the service back, the balance panel clicked"
op control '{"down": false, "clear_requests": true}'
click_balance
within 20 requests Login || fail "the click on the balance panel did not try the logon at once"
within 60 more_lines Log.txt "Mobilnummer og adgangskode er i orden" 0 \
  || fail "the program did not log on (no \"Mobilnummer og adgangskode er i orden\" in Log.txt)"
within 60 more_lines Log.txt "SMS priser modtaget" 0 \
  || fail "the prices did not arrive (no \"SMS priser modtaget\" in Log.txt)"
pointer_away
shot 2-service-back 1

step "3 a message sent by keyboard"
# The focus is on the balance panel: Tab, past the tabs, reaches the
# address book, where typing finds the group "Familie" and Space ticks it.
# Back from there, past the tabs, the balance (the send button is disabled
# while there is no text) and the field menu, the message text; three stops
# back from it the extra numbers, the date and time pickers being disabled;
# three stops on from there the message text again.
SENT=$(lines Log.txt "SMS afsendt")
xdotool key Tab Tab
xdotool type --delay 40 "Familie"
sleep 0.5
xdotool key space
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool type --delay 20 "11223344"
xdotool key Tab Tab Tab
xdotool type --delay 20 "Hej fra demoen"
sleep 0.3
xdotool key alt+s
within 30 op sent "Hej fra demoen" >/dev/null || fail "the service received no message \"Hej fra demoen\""
TO=$(op sent "Hej fra demoen")
for n in 87654321 12345678; do
  went_to "$n" || fail "the group \"Familie\" was not ticked: the message went to $TO, not to $n"
done
went_to 11223344 || fail "the extra number 11223344 was not typed: the message went to $TO"
within 30 more_lines Log.txt "SMS afsendt" "$SENT" || fail "Log.txt does not say \"SMS afsendt\""
grep -q -F "Hej fra demoen" "$DATA/SendteSMS.txt" || fail "SendteSMS.txt has no record of the message"
echo "   sent to $TO"
shot 3-sent 1

step "4 a refused message"
FAILED=$(lines Log.txt "SMS afsendelse fejlede")
op control '{"refuse_send": {"code": 4, "error": "For lav saldo"}, "clear_requests": true}'
# The focus stays in the message text after a send.
xdotool type --delay 20 "Denne tekst bliver afvist"
sleep 0.3
xdotool key alt+s
within 30 requests SendMessage "Denne tekst bliver afvist" \
  || fail "the message \"Denne tekst bliver afvist\" never reached the service"
within 30 box >/dev/null || fail "no box told of the refusal"
echo "   box: $(box)"
shot 4-refused 1
xdotool key Return
within 30 no_box || fail "the box of the refusal did not close on Enter"
within 30 more_lines Log.txt "SMS afsendelse fejlede" "$FAILED" \
  || fail "Log.txt does not say \"SMS afsendelse fejlede\""

step "5 the refused text put back"
activate
shot 5-text-put-back 1
# Sent again as it stands, it shows that the text came back.
SENT=$(lines Log.txt "SMS afsendt")
op control '{"refuse_send": null}'
xdotool key alt+s
within 30 op sent "Denne tekst bliver afvist" >/dev/null \
  || fail "the refused text was not put back: sending again sent nothing"
within 30 more_lines Log.txt "SMS afsendt" "$SENT" || fail "Log.txt does not say \"SMS afsendt\""

step "6 the question before a send the balance cannot pay"
RECEIVED=$(lines Log.txt "Saldo modtaget")
SENDING=$(lines Log.txt "Sender SMS til")
op control '{"balance": "0.10", "clear_requests": true}'
click_balance
within 30 requests GetBalance || fail "the click on the balance panel did not ask for the balance"
within 30 more_lines Log.txt "Saldo modtaget" "$RECEIVED" || fail "Log.txt does not say \"Saldo modtaget\""
# A balance asked for before (the polls after a send) may still be on its
# way: the question needs the new one shown.
within 30 answered || fail "a request for the balance was not answered"
pointer_away
# Back from the balance panel past the field menu: the message text, the
# send button being disabled while it is empty.
xdotool key shift+Tab shift+Tab
xdotool type --delay 20 "Ring til mig"
sleep 0.3
op control '{"clear_requests": true}'
xdotool key alt+s
within 30 box >/dev/null || fail "no question came before a send of more than the balance"
echo "   box: $(box)"
shot 6-cost-question 1
# Enter answers No, the default.
xdotool key Return
within 30 no_box || fail "the question did not close on Enter"
sleep 2
! requests SendMessage || fail "the message was sent although the answer was No"
[ "$(lines Log.txt "Sender SMS til")" -eq "$SENDING" ] || fail "Log.txt tells of a send although the answer was No"

step "7 a personal message to two groups, followed to its summary"
activate
RECEIVED=$(lines Log.txt "Saldo modtaget")
SENT=$(lines Log.txt "SMS afsendt")
op control '{"balance": "123.45", "clear_requests": true}'
click_balance
within 30 more_lines Log.txt "Saldo modtaget" "$RECEIVED" || fail "Log.txt does not say \"Saldo modtaget\""
within 30 answered || fail "a request for the balance was not answered"
pointer_away
# From the balance panel to the address book, where "Arbejde" is ticked
# beside "Familie"; back past the tabs, the balance, the send button (the
# unsent "Ring til mig" is still there) and the field menu to the text.
xdotool key Tab Tab
xdotool type --delay 40 "Arbejde"
sleep 0.5
xdotool key space
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool key ctrl+a
xdotool type --delay 20 "Din kode er "
# The field from the menu beside the text, by keyboard: Tab to it, Space
# opens it, "u" picks "Nummer"; the text has the focus again.
xdotool key Tab space
sleep 0.5
xdotool key u
sleep 0.3
# One of the five texts is refused, its answer held back until it is let
# go, so that the list is seen on its way.
op control '{"refuse_send": {"code": 4, "error": "For lav saldo", "text": "Din kode er 12345678", "hold": true}}'
xdotool key alt+s
within 30 more_lines Log.txt "SMS afsendt" $((SENT + 3)) \
  || fail "four of the five personal messages were not sent"
for n in 87654321 11223344 40506070 4740506070; do
  op sent "Din kode er $( [ $n = 4740506070 ] && echo +$n || echo $n)" >/dev/null \
    || fail "the service has no message \"Din kode er $n\""
done
pointer_away
shot 8-send-of-many 1
op control '{"release": true}'
within 30 box >/dev/null || fail "no summary came at the end of the list"
echo "   box: $(box)"
shot 9-summary 1
# Enter closes the summary (its default); nothing is sent again.
xdotool key Return
within 30 no_box || fail "the summary did not close on Enter"
sleep 1
[ "$(lines SendteSMS.txt "Din kode er")" -eq 5 ] || fail "SendteSMS.txt does not hold the five requests' records"
[ "$(op requests SendMessage "Din kode er 12345678")" -eq 1 ] || fail "the refused message was sent again unasked"

step "8 a search in the log"
activate
# Ctrl+Tab to the page "Log", Ctrl+F, a word, Enter: the first line
# holding it is selected. Escape closes the find bar and leaves the focus
# in the log, whose selection Ctrl+C copies: the word as the log has it.
xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab
sleep 0.5
xdotool key ctrl+f
xdotool type --delay 40 "fejlede"
xdotool key Return
shot 10-search-log 1.5
xdotool key Escape
sleep 0.3
xdotool key ctrl+c
sleep 0.5
FOUND=$(xclip -o -selection clipboard 2>/dev/null || true)
[ "${FOUND,,}" = "fejlede" ] || fail "the log's search selected nothing (the log's selection is \"$FOUND\")"

STEP="closing"
kill "$APP"
wait "$APP" 2>/dev/null || true
APP=""
echo "The tour is done: every step happened. Screenshots in $TOUR/, the program's files in $DATA/."
