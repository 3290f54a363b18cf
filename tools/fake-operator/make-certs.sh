#!/bin/sh
# Generates the test certificates of the local operator stand-in into OUTDIR:
#   ca.pem                   test CA (trust this one in tests and the demo)
#   server.pem / server.key  "localhost" + IP 127.0.0.1, signed by the test CA
#   expired.pem / .key       same names, signed by the test CA, validity in the past
#   wronghost.pem / .key     "wrong.example", signed by the test CA
#   unknownca.pem / .key     "localhost" + 127.0.0.1, signed by a second, unknown CA
# Keys are made at test or demo time and never committed. Idempotent: an
# existing complete set is kept; concurrent runs build in private folders and
# the first to finish wins by an atomic rename.
set -eu

OUT=${1:?usage: make-certs.sh OUTDIR}
[ -f "$OUT/done" ] && exit 0

PARENT=$(dirname "$OUT")
mkdir -p "$PARENT"
TMP=$(mktemp -d "$PARENT/.certs.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

ca() { # name subject
  key "$1.key"
  openssl req -new -x509 -key "$1.key" -out "$1.pem" -days 3650 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" >/dev/null 2>&1
}

ca ca "/CN=Pelko Vivozav Test CA"
ca ca2 "/CN=Unknown Test CA"

# A minimal "openssl ca" set-up, which can set dates in the past.
mkdir -p db
: > db/index.txt
echo 1000 > db/serial
cat > ca.cnf <<'EOF'
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = .
database = ./db/index.txt
serial = ./db/serial
new_certs_dir = ./db
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[ anything ]
commonName = supplied
EOF

leaf() { # name cacert cakey cn san [startdate enddate]
  key "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=${4%%,*}" >/dev/null 2>&1
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$5" > "$1.ext"
  if [ $# -ge 7 ]; then
    openssl ca -batch -config ca.cnf -cert "$2" -keyfile "$3" -in "$1.csr" -out "$1.pem" \
      -startdate "$6" -enddate "$7" -extfile "$1.ext" -notext >/dev/null 2>&1
  else
    openssl x509 -req -in "$1.csr" -CA "$2" -CAkey "$3" -CAcreateserial -out "$1.pem" \
      -days 3650 -sha256 -extfile "$1.ext" >/dev/null 2>&1
  fi
  rm -f "$1.csr" "$1.ext"
}

leaf server ca.pem ca.key localhost "DNS:localhost,IP:127.0.0.1"
leaf expired ca.pem ca.key localhost "DNS:localhost,IP:127.0.0.1" 20200101000000Z 20210101000000Z
leaf wronghost ca.pem ca.key wrong.example "DNS:wrong.example"
leaf unknownca ca2.pem ca2.key localhost "DNS:localhost,IP:127.0.0.1"

rm -rf db ca.cnf ./*.srl ca.key ca2.key
chmod 600 ./*.key
touch done

# Publish atomically: rename onto a missing or empty OUTDIR.
[ -d "$OUT" ] && rmdir "$OUT" 2>/dev/null || true
if mv -T "$TMP" "$OUT" 2>/dev/null; then
  trap - EXIT
  exit 0
fi
[ -f "$OUT/done" ] || { echo "make-certs.sh: cannot publish to $OUT" >&2; exit 1; }
