#!/usr/bin/env bash
# Converts a 32768-point GPX file to KML and to GPX with `tramor convert` and with
# GPSBabel, several times each, and prints the median wall times, their ratio and
# the peak memory of each. Needs a built tree (./test.sh) and the packages gpsbabel
# and time.
set -euo pipefail
cd "$(dirname "$0")/.."
tramor=build/bin/tramor
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in gpsbabel /usr/bin/time "$tramor"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# A logger's track: position, elevation and time for each point.
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">"
  print "<trk><name>Long ride</name><trkseg>"
  lat = 47.3769; lon = 8.5417; ele = 410
  for (i = 0; i < 32768; i++) {
    lat += 0.00003 * sin(i / 300); lon += 0.00004 * cos(i / 500); ele += sin(i / 50)
    t = 1781400000 + i * 2
    printf "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>%s</time></trkpt>\n", lat, lon, ele, strftime("%Y-%m-%dT%H:%M:%SZ", t, 1)
  }
  print "</trkseg></trk></gpx>"
}' > "$work/big.gpx"

# Prints "<median seconds> <peak KiB>" of a command run $runs times.
measure() {
  local times=() peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r seconds kib < "$work/time"
    times+=("$seconds")
    (( kib > peak )) && peak=$kib
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v peak="$peak" \
    '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f %d\n", m, peak}'
}

printf '%-6s %12s %12s %8s %14s %14s\n' out "tramor (s)" "gpsbabel (s)" ratio "tramor KiB" "gpsbabel KiB"
for out in kml gpx; do
  read -r ours ourPeak < <(measure "$tramor" convert "$work/big.gpx" "$work/ours.$out" --tz 0)
  read -r theirs theirPeak < <(measure gpsbabel -t -i gpx -f "$work/big.gpx" -o "$out" -F "$work/theirs.$out")
  ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  printf '%-6s %12s %12s %7sx %14s %14s\n' "$out" "$ours" "$theirs" "$ratio" "$ourPeak" "$theirPeak"
done
