#!/usr/bin/env bash
# Converts GPX files with `tramor convert` and with GPSBabel, whole processes,
# several times each, and prints the median wall times, their ratio and the
# peak memory of each:
#   - a 32768-point, 10 MB GPX from GPSBabel's random generator, to KML and to GPX;
#   - a 1,000,000-point GPX of the same kind (about 300 MB; BIG=0 leaves it out),
#     with tramor only, against the 32768-point figures;
#   - a one-point GPX, for the fixed cost of a conversion.
# Each run writes a new output file, as a conversion usually does.
# Needs a built tree (./test.sh) and the packages gpsbabel and time.
set -euo pipefail
cd "$(dirname "$0")/.."
tramor=$PWD/build/bin/tramor
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in gpsbabel /usr/bin/time "$tramor"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# GPSBabel's random points as one track: position, elevation, time, names,
# descriptions and links for each point.
random_gpx() {
  gpsbabel -i random,points="$1",seed=9 -f x -x transform,trk=wpt,del -o gpx,gpxver=1.1 -F "$2"
}

# Prints "<median seconds> <fastest seconds> <peak KiB>" of a command that
# writes the file $1, run $runs times, each time to a new file. The time is
# taken around the command alone, to the microsecond; one more run under
# /usr/bin/time gives the peak memory. On a shared machine the fastest run is
# the one least disturbed by others.
measure() {
  local output=$1 times=() start end kib
  shift
  for _ in $(seq "$runs"); do
    rm -f "$output"
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  rm -f "$output"
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r kib < "$work/time"
  printf '%s\n' "${times[@]}" | sort -n | awk -v peak="$kib" \
    '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.4f %.4f %d\n", m, a[1], peak}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

random_gpx 32768 "$work/big.gpx"
echo "32768 points, $(stat -c %s "$work/big.gpx") bytes:"
printf '%-5s %22s %22s %14s %12s %12s\n' out "tramor median/fastest" "gpsbabel median/fastest" \
  "ratio med/fast" "tramor KiB" "gpsbabel KiB"
declare -A ours ourPeak
for out in kml gpx; do
  read -r ours[$out] fastest ourPeak[$out] < <(measure "$work/ours.$out" "$tramor" convert "$work/big.gpx" "$work/ours.$out" --tz 0)
  read -r theirs theirFastest theirPeak < <(measure "$work/theirs.$out" gpsbabel -t -i gpx -f "$work/big.gpx" -o "$out" -F "$work/theirs.$out")
  printf '%-5s %10s / %-9s %10s / %-9s %6sx / %-5sx %12s %12s\n' "$out" "${ours[$out]}" "$fastest" \
    "$theirs" "$theirFastest" "$(ratio "$theirs" "${ours[$out]}")" "$(ratio "$theirFastest" "$fastest")" \
    "${ourPeak[$out]}" "$theirPeak"
done

if [[ "${BIG:-1}" != 0 ]]; then
  random_gpx 1000000 "$work/huge.gpx"
  echo "1000000 points, $(stat -c %s "$work/huge.gpx") bytes (tramor only, RUNS=1):"
  printf '%-6s %12s %18s %14s %18s\n' out "tramor (s)" "x 32768-pt time" "tramor KiB" "KiB over 32768-pt"
  for out in kml gpx; do
    read -r huge _ hugePeak < <(runs=1 measure "$work/huge-out.$out" "$tramor" convert "$work/huge.gpx" "$work/huge-out.$out" --tz 0)
    printf '%-6s %12s %17sx %14s %18s\n' "$out" "$huge" "$(ratio "$huge" "${ours[$out]}")" \
      "$hugePeak" "$((hugePeak - ourPeak[$out]))"
  done
  rm -f "$work"/huge*
fi

random_gpx 1 "$work/tiny.gpx"
# The fixed cost alone, without /usr/bin/time around it.
tinyTimes=()
for i in $(seq 21); do
  start=$EPOCHREALTIME
  "$tramor" convert "$work/tiny.gpx" "$work/tiny-$i.gpx" --tz 0
  end=$EPOCHREALTIME
  tinyTimes+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
done
printf '%s\n' "${tinyTimes[@]}" | sort -n |
  awk '{a[NR]=$1} END {printf "one point, GPX to GPX: median %s s, fastest %s s\n", a[(NR+1)/2], a[1]}'
