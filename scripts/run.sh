#!/usr/bin/env bash
# Builds the program and starts it beside a local stand-in of the operator's
# service with a demo account. Without a display it runs under Xvfb, saves a
# screenshot and prints its path. The demo keeps its port and its build from
# one run to the next, so a second run rebuilds only what changed since.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

source scripts/demo-build.sh

demo_start_operator
trap 'kill $FAKE 2>/dev/null || true' EXIT

if [ -n "${DISPLAY:-}" ]; then
  (cd "$DEMO" && ./PelkoVivozav)
else
  SHOT="$DEMO/screenshot.png"
  xvfb-run -a -s "-screen 0 800x700x24" bash -c "
    cd '$DEMO' || exit 1
    ./PelkoVivozav &
    APP=\$!
    sleep 6
    import -window root '$SHOT'
    kill \$APP; wait \$APP 2>/dev/null || true"
  echo "Screenshot: $SHOT"
fi
