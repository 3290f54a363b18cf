#!/usr/bin/env bash
# Builds the Debian package of the program in one command and leaves the
# .deb in build-package/. The packaged build keeps the data files in the
# user's data folder (XDG data home, "PelkoVivozav"), since an installed
# program's folder is not writable by its user. Extra CMake options (the real
# hosts, the application id) may follow, e.g.
#   scripts/package.sh -DPV_MAKER_WEB_HOST=www.example.org
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

scripts/install-deps.sh

BUILD="$ROOT/build-package"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_TESTS=OFF -DPV_BUILD_BENCH=OFF \
  -DPV_USER_DATA_FOLDER=ON -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target PelkoVivozav pv_theme_icons
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls -t "$BUILD"/*.deb | head -n1)
echo "Package: $DEB"
dpkg-deb --field "$DEB" Package Version Depends
