#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6 qt6-webengine-dev qt6-svg-dev libjs-leaflet
  qt6-translations-l10n
  libfreetype-dev fonts-wine fonts-wqy-zenhei libpugixml-dev libzip-dev libcli11-dev nlohmann-json3-dev libsqlite3-dev libusb-1.0-0-dev libcurl4-openssl-dev
  libxml2-utils gpsbabel lrzsz gdal-bin python3-gpxpy gpxinfo
  fonts-dejavu-core
  libexiv2-dev exiv2 libimage-exiftool-perl gpscorrelate
  xvfb xdotool openbox imagemagick x11-utils
)

# One query for all packages: a run with everything there stays quick.
declare -A installed=()
while read -r package status; do
  [ "$status" = "install ok installed" ] && installed[$package]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null)
missing=()
for package in "${packages[@]}"; do
  [ -n "${installed[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
