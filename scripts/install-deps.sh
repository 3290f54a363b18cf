#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent, and quick when everything is present already.
set -euo pipefail

PACKAGES=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Qt's platform layer, through which a test switches accessibility on.
  qt6-base-private-dev
  qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev openssl ca-certificates libicu-dev
  libbenchmark-dev
  python3
  xvfb xauth imagemagick fonts-dejavu-core
  # Pictures drawn as SVG, the icon theme's bitmaps, the checks of the
  # desktop entry and metainfo, and the Debian package.
  qt6-svg-dev librsvg2-bin desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
