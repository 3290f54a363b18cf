# Sourced by the demo scripts, from the project's root with ROOT set: installs
# what the build needs, builds the demo program against a local stand-in on a
# free port (PORT) and lays out its data folder (DEMO) with a small address
# book and two standard messages.
scripts/install-deps.sh

DEMO="$ROOT/demo"
mkdir -p "$DEMO"

# The program reads no environment and no command line, so the demo build
# carries the stand-in's address and test CA as its build-time configuration.
# A free port is taken each time; only the files that name it are rebuilt.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$ROOT/tools/fake-operator/make-certs.sh" "$DEMO/certs" >/dev/null
BUILD="$ROOT/build-demo"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_BUILD_TESTS=OFF \
  -DPV_SERVICE_HOST=localhost -DPV_SERVICE_PORT=$PORT -DPV_SERVICE_CA_BUNDLE="$DEMO/certs/ca.pem" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target PelkoVivozav

# The data files live beside the executable, and so does the version
# history that "Se versions log" opens.
cp "$BUILD/PelkoVivozav" "$DEMO/PelkoVivozav"
cp "$ROOT/desktop/Versionslog.txt" "$DEMO/Versionslog.txt"
if [ ! -f "$DEMO/PelkoVivozav.ini" ]; then
  DIGEST=$(printf '%s' demo | md5sum | cut -d' ' -f1)
  printf '[System]\r\nKlient version=0.30\r\nMobilnummer=12345678\r\nAdgangskode=%s\r\n' "$DIGEST" > "$DEMO/PelkoVivozav.ini"
fi

# A small address book and two standard messages, so that there is something
# to tick and pick on the first start.
if [ ! -f "$DEMO/Personer.txt" ]; then
  printf 'Nummer;Fornavn;Efternavn;Gruppe\r\n87654321;Poul;Andersen;Familie\r\n12345678;Hans;Petersen;Familie\r\n40506070;Lise;Holm;Arbejde\r\n+4740506070;Kari;Nordmann;Arbejde\r\n' > "$DEMO/Personer.txt"
fi
if [ ! -f "$DEMO/StdTekster.ini" ]; then
  printf '[Forsinket]\r\nTekst=\244Jeg er forsinket 10 minutter.\244\r\n[Ring]\r\nTekst=\244Ring til mig,\244,\244n\345r du kan.\244\r\n' > "$DEMO/StdTekster.ini"
fi
