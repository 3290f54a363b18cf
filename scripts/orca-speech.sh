#!/usr/bin/env bash
# Does the keyboard job in the demo (as scripts/run.sh builds it, beside the
# local stand-in of the operator's service) with the screen reader Orca
# listening, and prints what Orca said at each step: the address book's
# first group ticked, one of its persons reached, the sender number, the
# recipient list, an extra number typed, a standard message picked from its
# list, the message sent; then a field put in from its menu, the preview,
# and a send of personal texts with its summary. Orca runs without a sound device: its speech is
# read from its debug file.
#
#   scripts/orca-speech.sh
#
# Fails, naming the step, when Orca did not say what the user must hear:
# the tick (the node's name with "tilvalgt") and the person read ticked as
# the user moves to him, the sender number with its label, how many
# recipients, the picked standard message, "SMS afsendt", the field menu and
# its first entry, the preview's recipient, and the summary of the send. Orca often
# says a step's words only as the next key arrives, so a step's words count
# when they come by the end of the next step.
#
# Not part of the tests. Needs these Debian packages besides those of
# scripts/install-deps.sh: orca, at-spi2-core (the accessibility bus and its
# registry), dbus, xdotool. Orca runs once per user: another Orca of this
# user must not be running.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

source scripts/demo-build.sh >/dev/null
for p in orca at-spi2-core dbus xdotool; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "Missing Debian package: $p (apt-get install $p)" >&2
    exit 1
  fi
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "Orca is running already for this user; it refuses to start twice." >&2
  exit 1
fi

demo_start_operator
trap 'kill $FAKE 2>/dev/null || true' EXIT

# Orca's own settings folder, so that no setting of the user's changes what
# it says, and its debug file, where every utterance is written.
ORCA_PREFS="$DEMO/orca-prefs"
SPOKEN="$DEMO/orca-speech.out"
rm -rf "$ORCA_PREFS" "$SPOKEN"
mkdir -p "$ORCA_PREFS"
touch "$DEMO/Log.txt"

# The driver: the system's Python, where Orca's own Python lives too.
DRIVER="$DEMO/orca-driver.py"
cat > "$DRIVER" <<'PY'
import os, re, subprocess, sys, time

SPOKEN, LOG, LOG_START = sys.argv[1], sys.argv[2], int(sys.argv[3])
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{|$)", re.M)

# name, keys (xdotool key names; "type:TEXT" types TEXT), what must be
# said (empty: nothing checked, only printed)
STEPS = [
    ("the first group in the address book", ["Home"], ""),
    ("Space ticks it", ["space"], "Arbejde, tilvalgt"),
    # Both of the group's persons have this number in theirs.
    ("Down to one of its persons, read ticked", ["Down"], "40506070, tilvalgt"),
    ("Tab to the sender number", ["Tab"], "12345678"),
    ("Tab to the recipient list", ["Tab"], "modtager"),
    ("Tab to the extra numbers, one typed", ["Tab", "type:11223344"], ""),
    ("Tab past \"Send besked senere\" to the standard messages", ["Tab", "Tab"], "Standard beskeder"),
    ("Alt+Down opens their list", ["alt+Down"], ""),
    # Orca reads no entry of an open list as it is reached, only the one
    # picked, as the list closes: the next step checks that it was the first.
    ("Down reaches the first one", ["Down"], ""),
    ("Enter picks it", ["Return"], "Standard beskeder, Forsinket"),
    ("Alt+S sends", ["alt+s"], "SMS afsendt"),
    # A personal text: the field from the menu beside the text, its preview,
    # and a send of many ending in its summary.
    ("Tab from the standard messages to the emptied text", ["Tab"], "Besked tekst"),
    ("A text begun there", ["type:Kode "], ""),
    ("Tab to the field menu", ["Tab"], "Indsæt felt"),
    # A menu says its first entry when it is reached, not as it opens.
    ("Space opens it, Down reaches its first entry", ["space", "Down"], "Fornavn"),
    ("u puts {nummer} in", ["u"], ""),
    ("Tab to the preview", ["Tab"], "Forhåndsvisning til 11223344"),
    ("Alt+S sends the three texts", ["alt+s"], "3 af 3 sendt"),
    ("Enter closes the summary", ["Return"], ""),
    # Orca often holds a step's words until the next key comes; a key that
    # does nothing in the window lets it say the last step's.
    ("Shift, so that Orca says what it still holds", ["shift"], ""),
]

def size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0

def said_since(start):
    with open(SPOKEN, 'rb') as f:
        f.seek(start)
        text = f.read().decode('utf-8', 'replace')
    return [u.strip() for u in UTTERANCE.findall(text) if u.strip()]

def settle(start, expect, most):
    # Orca speaks a while after the key: wait for the expected words, then
    # for the debug file to stay quiet, so that late speech is not given to
    # the next step.
    end = time.time() + most
    while expect and time.time() < end and expect not in ' '.join(said_since(start)):
        time.sleep(0.3)
    last, quiet_since = size(SPOKEN), time.time()
    while time.time() < end and time.time() - quiet_since < 3.0:
        time.sleep(0.3)
        now = size(SPOKEN)
        if now != last:
            last, quiet_since = now, time.time()

def wait_for_log(text, most):
    end = time.time() + most
    while time.time() < end:
        with open(LOG, 'rb') as f:
            f.seek(LOG_START)
            if text.encode('cp1252') in f.read():
                return True
        time.sleep(0.3)
    return False

# Logged on, with prices: the window is as the user meets it.
if not wait_for_log("SMS priser modtaget", 90):
    print("The demo did not log on to the stand-in.", file=sys.stderr)
    sys.exit(1)
# Without a window manager nothing makes the window the active one, and the
# access keys (Alt+letter) act only in the active window.
subprocess.run(['xdotool', 'search', '--sync', '--name', '^Pelko Vivozav$', 'windowfocus', '--sync'],
               check=False, stderr=subprocess.DEVNULL)
settle(0, "", 30)
print("start: " + " | ".join(said_since(0)))

heard = []
for number, (name, keys, expect) in enumerate(STEPS, 1):
    start = size(SPOKEN)
    for k in keys:
        if k.startswith("type:"):
            subprocess.run(['xdotool', 'type', '--delay', '120', k[5:]], check=False)
        else:
            subprocess.run(['xdotool', 'key', k], check=False)
        time.sleep(0.5)
    settle(start, expect, 45 if expect in ("SMS afsendt", "3 af 3 sendt") else 30)
    words = said_since(start)
    print(f"step {number}, {name} [{' '.join(keys)}]:")
    for w in words:
        print(f"    {w}")
    if not words:
        print("    (nothing)")
    heard.append(' '.join(words))

# Orca on this virtual screen often says a step's words only as the next
# key comes: a step's words count when they come by the end of the next.
missing = []
for number, (name, keys, expect) in enumerate(STEPS, 1):
    if not expect:
        continue
    if expect in heard[number - 1]:
        continue
    if number < len(STEPS) and expect in heard[number]:
        print(f"step {number}: \"{expect}\" was said as the next step began")
        continue
    missing.append(f"step {number} ({name}): Orca did not say \"{expect}\"")

if missing:
    print("\n".join(missing), file=sys.stderr)
    sys.exit(1)
print("Orca said everything expected.")
PY

LOG_START=$(stat -c %s "$DEMO/Log.txt")
xvfb-run -a -s "-screen 0 800x700x24" dbus-run-session -- bash -c "
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  orca -d speech -u '$ORCA_PREFS' --debug-file='$SPOKEN' >'$DEMO/orca.log' 2>&1 &
  ORCA=\$!
  for _ in \$(seq 150); do grep -q 'ATSPI registry initialized' '$SPOKEN' 2>/dev/null && break; sleep 0.2; done
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  cd '$DEMO' || exit 1
  ./PelkoVivozav >/dev/null 2>&1 &
  APP=\$!
  /usr/bin/python3 '$DRIVER' '$SPOKEN' '$DEMO/Log.txt' '$LOG_START'
  RC=\$?
  kill \$APP; wait \$APP 2>/dev/null || true
  # Orca takes its time over a polite ending.
  kill \$ORCA 2>/dev/null; sleep 1; kill -9 \$ORCA 2>/dev/null || true
  exit \$RC" 2> >(grep -v -e 'Failed to set fd limit' -e 'XDG_RUNTIME_DIR' -e 'dbus-daemon' -e 'SpiRegistry' >&2)
