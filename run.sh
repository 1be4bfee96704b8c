#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window. Arguments go to the program
# (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tramorap tramor-fixture
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
No display was found, so the window cannot open here.
Run ./run.sh from a desktop session, or give it a virtual display:
  sudo apt-get install xvfb && xvfb-run -a ./run.sh
MSG
  exit 1
fi
exec build/bin/tramorap "$@"
