#!/usr/bin/env bash
# Starts the program as scripts/run.sh does (the demo build beside the local
# stand-in of the operator's service) on a virtual screen with assistive
# technology listening, and prints the window as a screen reader meets it:
# one line per object, indented by depth, with its role, name, description,
# states, and for texts the length and the line at the caret.
#
#   scripts/a11y-dump.sh                 the tree of the window as it starts
#   scripts/a11y-dump.sh --keys "Tab Tab space ..."
#                                        then presses those keys (xdotool key
#                                        names) one by one and prints, after
#                                        each, what has the focus and what
#                                        the program announced meanwhile
#
# Not part of the tests. Needs these Debian packages besides those of
# scripts/install-deps.sh: at-spi2-core (the accessibility bus and its
# registry), dbus, python3-gi, gir1.2-atspi-2.0, xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

KEYS=""
if [ "${1:-}" = "--keys" ]; then KEYS="${2:-}"; fi

source scripts/demo-build.sh >/dev/null
for p in at-spi2-core dbus python3-gi gir1.2-atspi-2.0 xdotool; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "Missing Debian package: $p (apt-get install $p)" >&2
    exit 1
  fi
done

demo_start_operator
trap 'kill $FAKE 2>/dev/null || true' EXIT

# The reader: the system's Python, where python3-gi lives.
READER="$DEMO/a11y-reader.py"
cat > "$READER" <<'PY'
import sys, time, warnings
import gi
warnings.simplefilter('ignore', DeprecationWarning)
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib

APP = 'PelkoVivozav'
SHOWN_STATES = [(Atspi.StateType.FOCUSABLE, 'focusable'), (Atspi.StateType.FOCUSED, 'FOCUSED'),
                (Atspi.StateType.CHECKED, 'checked'), (Atspi.StateType.SELECTED, 'selected'),
                (Atspi.StateType.EDITABLE, 'editable'), (Atspi.StateType.READ_ONLY, 'read-only'),
                (Atspi.StateType.MULTI_LINE, 'multi-line')]

def find_app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a and a.get_name() == APP:
            return a
    return None

def describe(o):
    role = o.get_role_name()
    name = o.get_name() or ''
    desc = o.get_description() or ''
    states = o.get_state_set()
    if not states.contains(Atspi.StateType.ENABLED):
        flags = ['disabled']
    else:
        flags = []
    flags += [n for s, n in SHOWN_STATES if states.contains(s)]
    line = f'{role} "{name}"'
    if desc:
        line += f' ({desc})'
    if flags:
        line += ' [' + ' '.join(flags) + ']'
    text = o.get_text_iface()
    if text and role == 'spin button':
        line += f' text "{Atspi.Text.get_text(o, 0, 40)}"'
    elif text and role in ('text', 'entry', 'password text', 'paragraph', 'terminal'):
        count = text.get_character_count()
        caret = text.get_caret_offset()
        try:
            at = Atspi.Text.get_text_at_offset(o, max(0, caret), Atspi.TextBoundaryType.LINE_START).content
        except Exception:
            at = Atspi.Text.get_text(o, 0, min(count, 80))
        line += f' text: {count} characters, caret line "{(at or "").strip()[:60]}"'
    value = o.get_value_iface()
    if value and role not in ('scroll bar', 'spin button') or (value and role == 'spin button' and not text):
        try:
            line += f' value {value.get_current_value():g}'
        except Exception:
            pass
    return line

def dump(o, depth=0, limit=400):
    printed = 0
    if o is None or depth > 25:
        return 0
    states = o.get_state_set()
    if not states.contains(Atspi.StateType.SHOWING) and depth > 1:
        return 0
    print('  ' * depth + describe(o))
    printed += 1
    for i in range(o.get_child_count()):
        if printed >= limit:
            print('  ' * (depth + 1) + '...')
            break
        printed += dump(o.get_child_at_index(i), depth + 1, limit - printed)
    return printed

app = None
for _ in range(100):
    app = find_app()
    if app and app.get_child_count() > 0:
        break
    time.sleep(0.2)
if not app:
    print('The program did not appear on the accessibility bus.', file=sys.stderr)
    sys.exit(1)
time.sleep(3)  # logged on, balance and prices shown

def find(o, role, depth=0):
    if o is None or depth > 25:
        return None
    if o.get_role_name() == role:
        return o
    for i in range(o.get_child_count()):
        f = find(o.get_child_at_index(i), role, depth + 1)
        if f:
            return f
    return None

keys = sys.argv[1].split() if len(sys.argv) > 1 and sys.argv[1] else []
if not keys:
    dump(app)
    # The other pages, each brought to the front the way a screen reader
    # does it (selecting its tab), then read as shown.
    tabs = find(app, 'page tab list')
    pane = find(app, 'layered pane')
    if tabs and pane:
        pages = [t for t in (tabs.get_child_at_index(i) for i in range(tabs.get_child_count()))
                 if t.get_role_name() == 'page tab']
        for tab in pages[1:] + pages[:1]:
            if tab is pages[0]:
                Atspi.Action.do_action(tab, 0)
                break
            print(f'--- {tab.get_name()} ---')
            Atspi.Action.do_action(tab, 0)
            time.sleep(0.7)
            for j in range(pane.get_child_count()):
                page = pane.get_child_at_index(j)
                if page.get_state_set().contains(Atspi.StateType.SHOWING):
                    dump(page, 2)
    sys.exit(0)

# What the program announces while the keys are pressed: names and texts
# that change, and where the focus goes.
told = []
focus = [None]
def on_event(e):
    try:
        src = e.source
        if e.type.startswith('object:state-changed:focused'):
            if e.detail1:
                focus[0] = src
            return
        if e.type.startswith('object:property-change:accessible-name'):
            name = e.any_data if isinstance(e.any_data, str) else src.get_name()
            told.append(f'name of {src.get_role_name()} is now "{name}"')
        elif e.type.startswith('object:text-changed:insert'):
            told.append(f'text added to {src.get_role_name()} "{src.get_name()}": "{str(e.any_data)[:60]}"')
        elif e.type.startswith('object:text-caret-moved'):
            pass
    except Exception:
        pass
listener = Atspi.EventListener.new(on_event)
for t in ('object:property-change:accessible-name', 'object:text-changed:insert', 'object:state-changed:focused'):
    listener.register(t)

def focused(o):
    if o is None:
        return None
    s = o.get_state_set()
    if s.contains(Atspi.StateType.FOCUSED) and s.contains(Atspi.StateType.SHOWING):
        return o
    for i in range(o.get_child_count()):
        f = focused(o.get_child_at_index(i))
        if f:
            return f
    return None

import subprocess
def pump(seconds):
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.iteration(False):
            pass
        time.sleep(0.05)

# Without a window manager nothing makes the window the active one, and
# the access keys (Alt+letter) act only in the active window.
subprocess.run(['xdotool', 'search', '--sync', '--name', '^Pelko Vivozav$', 'windowfocus', '--sync'], check=False)
pump(1.0)
told.clear()
f = focused(app)
focus[0] = f
print('start: ' + (describe(f) if f else '(nothing focused)'))
for k in keys:
    subprocess.run(['xdotool', 'key', k], check=False)
    pump(2.5 if k.lower() in ('alt+s', 'space', 'return') else 0.6)
    f = focus[0]
    print(f'{k:>12}: ' + (describe(f) if f else '(nothing focused)'))
    for t in told:
        print(' ' * 14 + 'told: ' + t)
    told.clear()
PY

xvfb-run -a -s "-screen 0 800x700x24" dbus-run-session -- bash -c "
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  cd '$DEMO' || exit 1
  ./PelkoVivozav >/dev/null 2>&1 &
  APP=\$!
  /usr/bin/python3 '$READER' '$KEYS'
  RC=\$?
  kill \$APP; wait \$APP 2>/dev/null || true
  exit \$RC" 2> >(grep -v -e 'Failed to set fd limit' -e 'XDG_RUNTIME_DIR' -e 'dbus-daemon' -e 'SpiRegistry' >&2)
