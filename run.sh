#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window with a stand-in device
# (tramor-sim --demo) plugged in beside it, so there is something to download.
# --no-sim starts the window alone, for real hardware. Other arguments go to the
# program (try --help).
set -euo pipefail
cd "$(dirname "$0")"

with_sim=1
args=()
for arg in "$@"; do
  if [ "$arg" = --no-sim ]; then
    with_sim=0
  else
    args+=("$arg")
  fi
done

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tramorap tramor-sim tramor-fixture
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
No display was found, so the window cannot open here.
Run ./run.sh from a desktop session, or give it a virtual display:
  sudo apt-get install xvfb && xvfb-run -a ./run.sh
MSG
  exit 1
fi

if [ "$with_sim" -eq 1 ]; then
  # USB and drive only: with a serial port present the program resets the serial
  # link every six idle seconds and holds the window for three (see README).
  build/bin/tramor-sim --demo --links usb,drive &
  sim_pid=$!
  # Stopping the emulator unplugs the device again.
  trap 'kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true' EXIT
  echo "A demo device is plugged in (tramor-sim, pid $sim_pid); it goes when the window closes."
fi
build/bin/tramorap "${args[@]}"
