# shellcheck shell=bash
# Sourced by the demo scripts, from the project's root with ROOT set: installs
# what the build needs, builds the demo program against a local stand-in of
# the operator's service and lays out its data folder with a small address
# book and two standard messages. Sets:
#   DEMO   the data folder, $ROOT/demo, with the program, its data files and
#          the stand-in's test certificates in certs/
#   PORT   the stand-in's port, the one the demo program is built for
#   BUILD  the build folder, $ROOT/build-demo
# and defines demo_start_operator, which starts the stand-in on PORT, and
# demo_data, which lays out a data folder (both below).
scripts/install-deps.sh

DEMO="$ROOT/demo"
mkdir -p "$DEMO"
"$ROOT/tools/fake-operator/make-certs.sh" "$DEMO/certs" >/dev/null

# The program reads no environment and no command line, so the demo build
# carries the stand-in's address and test CA as its build-time configuration.
# The port is chosen once and kept in demo/port: every later start, and every
# copy of the program made from an earlier one, finds the stand-in on it. It
# is taken below the range the system hands out for outgoing connections, so
# that such a connection seldom holds it when the stand-in starts.
if ! grep -qx '[0-9]\{4,5\}' "$DEMO/port" 2>/dev/null; then
  python3 - > "$DEMO/port.new" <<'PY'
import random, socket
for _ in range(200):
    port = random.randint(20000, 29999)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
else:
    s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
  mv "$DEMO/port.new" "$DEMO/port"
fi
PORT=$(cat "$DEMO/port")

# One build folder for every run. It is configured only when it has not been
# yet or when it was configured for something else; otherwise the build tool
# alone decides, so an unchanged source tree builds nothing.
BUILD="$ROOT/build-demo"
# Two demo scripts started together build one after the other.
exec {DEMO_LOCK}>"$DEMO/.build.lock"
flock "$DEMO_LOCK"
demo_cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt" 2>/dev/null; }
if [ "$(demo_cached PV_SERVICE_HOST)" != localhost ] || [ "$(demo_cached PV_SERVICE_PORT)" != "$PORT" ] \
   || [ "$(demo_cached PV_SERVICE_CA_BUNDLE)" != "$DEMO/certs/ca.pem" ] \
   || [ "$(demo_cached CMAKE_BUILD_TYPE)" != RelWithDebInfo ] || [ "$(demo_cached PV_BUILD_TESTS)" != OFF ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_BUILD_TESTS=OFF \
    -DPV_SERVICE_HOST=localhost -DPV_SERVICE_PORT="$PORT" -DPV_SERVICE_CA_BUNDLE="$DEMO/certs/ca.pem" >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target PelkoVivozav pelkovivozav-send

# The data files live beside the executable, and so does the version
# history that "Se versions log" opens. A new build replaces the copy by a
# rename, so a copy still running keeps its own file.
for program in PelkoVivozav pelkovivozav-send; do
  if [ "$BUILD/$program" -nt "$DEMO/$program" ]; then
    cp "$BUILD/$program" "$DEMO/$program.new"
    mv "$DEMO/$program.new" "$DEMO/$program"
  fi
done
cp "$ROOT/desktop/Versionslog.txt" "$DEMO/Versionslog.txt"
exec {DEMO_LOCK}>&-

# The demo account, a small address book and two standard messages, so that
# there is something to tick and pick on the first start. Only what is
# missing in FOLDER is written; the demo tour lays out a fresh folder of its
# own with it.
demo_data() {
  if [ ! -f "$1/PelkoVivozav.ini" ]; then
    local digest
    digest=$(printf '%s' demo | md5sum | cut -d' ' -f1)
    # The version the program is, so that the first start shows no notice of a new one.
    printf '[System]\r\nKlient version=%s\r\nMobilnummer=12345678\r\nAdgangskode=%s\r\n' \
      "$(demo_cached CMAKE_PROJECT_VERSION)" "$digest" > "$1/PelkoVivozav.ini"
  fi
  if [ ! -f "$1/Personer.txt" ]; then
    printf 'Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n12345678;Hans;Petersen;Familie\r\n40506070;Lise;Holm;Arbejde\r\n+4740506070;Kari;Nordmann;Arbejde\r\n' > "$1/Personer.txt"
  fi
  if [ ! -f "$1/StdTekster.ini" ]; then
    printf '[Forsinket]\r\nTekst=\244Jeg er forsinket 10 minutter.\244\r\n[Ring]\r\nTekst=\244Ring til mig,\244,\244n\345r du kan.\244\r\n' > "$1/StdTekster.ini"
  fi
}
demo_data "$DEMO"

# Starts the stand-in of the operator's service on PORT with the demo
# account, its output in LOGFILE (default $DEMO/fake-operator.log), and sets
# FAKE (its process) and CTL (its control port). The caller stops it
# (kill "$FAKE"). Returns 1 with a message when it does not come up, most
# often because another demo still holds the port.
# shellcheck disable=SC2120
demo_start_operator() {
  local log=${1:-$DEMO/fake-operator.log}
  python3 "$ROOT/tools/fake-operator/fake_operator.py" --port "$PORT" --control-port 0 \
    --cert "$DEMO/certs/server.pem" --key "$DEMO/certs/server.key" \
    --mobile 12345678 --password demo > "$log" 2>&1 &
  FAKE=$!
  CTL=""
  local _
  for _ in $(seq 600); do
    CTL=$(sed -n 's/^CONTROL //p' "$log" 2>/dev/null)
    [ -n "$CTL" ] && return 0
    kill -0 "$FAKE" 2>/dev/null || break
    sleep 0.05
  done
  kill "$FAKE" 2>/dev/null || true
  echo "The local operator stand-in did not start on port $PORT:" >&2
  cat "$log" >&2
  if grep -q 'Address already in use' "$log" 2>/dev/null; then
    echo "Another demo (or another program) holds port $PORT. Stop it, or delete $DEMO/port" \
      "to choose a new port (the next start then rebuilds the demo program)." >&2
  fi
  return 1
}

# For the scripts that drive the demo, with its data files in $DATA:
# waits up to SECONDS for COMMAND to succeed.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.3
  done
}
# Lines of the data file FILE holding a text (the files are code page 1252;
# the texts looked for are plain ASCII).
lines() {
  local n
  n=$(grep -c -F -- "$2" "$DATA/$1" 2>/dev/null) || true
  echo "${n:-0}"
}
# More lines of FILE holding TEXT than N.
more_lines() { [ "$(lines "$1" "$2")" -gt "$3" ]; }
