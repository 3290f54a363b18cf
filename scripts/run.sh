#!/usr/bin/env bash
# Builds the program and starts it beside a local stand-in of the operator's
# service with a demo account. Without a display it runs under Xvfb, saves a
# screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

source scripts/demo-build.sh

python3 "$ROOT/tools/fake-operator/fake_operator.py" --port $PORT --control-port 0 \
  --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" \
  --mobile 12345678 --password demo > "$DEMO/fake-operator.log" 2>&1 &
FAKE=$!
trap 'kill $FAKE 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^PORT' "$DEMO/fake-operator.log" 2>/dev/null && break; sleep 0.1; done
if ! grep -q '^PORT' "$DEMO/fake-operator.log" 2>/dev/null; then
  echo "The local operator stand-in did not start:" >&2
  cat "$DEMO/fake-operator.log" >&2
  exit 1
fi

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
