#!/usr/bin/env bash
# Geotags the same 1,000 camera JPEGs (a Nikon D70 photo with its maker notes,
# each with its own capture time) on the same 1 Hz GPX track with
# `tramor geotag` (every photo read back and compared before it replaces the
# old one, then the file and its folder forced to disk), with `exiftool
# -geotag` and with gpscorrelate, whole processes on fresh copies each run,
# and prints the median and fastest wall times, the CPU times and their
# ratios (above 1: the other tool takes longer). Needs a built tree
# (./test.sh) and the packages libimage-exiftool-perl, gpscorrelate, time
# and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
tramor=$PWD/build/bin/tramor
runs=${RUNS:-5}
photos=${PHOTOS:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in exiftool gpscorrelate python3 /usr/bin/time "$tramor"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

# The photos, one a second from 2026-05-01 08:00:00 UTC, their times written
# over the camera's own (same length, so nothing moves), and the track, a
# point a second from a minute before the first to a minute after the last.
python3 - "$PWD/tests/data/cameras/exiftool/NikonD70.jpg" "$work" "$photos" <<'EOF'
import datetime, os, re, sys
source, work, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
camera = open(source, 'rb').read()
taken = re.compile(rb'\d{4}:\d\d:\d\d \d\d:\d\d:\d\d')
start = datetime.datetime(2026, 5, 1, 8, 0, 0)
os.makedirs(os.path.join(work, 'pristine'))
for i in range(count):
    stamp = (start + datetime.timedelta(seconds=i)).strftime('%Y:%m:%d %H:%M:%S').encode()
    with open(os.path.join(work, 'pristine', 'photo%04d.jpg' % i), 'wb') as out:
        out.write(taken.sub(stamp, camera))
with open(os.path.join(work, 'track.gpx'), 'w') as gpx:
    gpx.write('<?xml version="1.0"?>\n<gpx version="1.1" creator="bench" '
              'xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>\n')
    for s in range(-60, count + 60):
        t = start + datetime.timedelta(seconds=s)
        gpx.write('<trkpt lat="%.6f" lon="%.6f"><ele>%.1f</ele><time>%sZ</time></trkpt>\n'
                  % (47 + s * 1e-5, 8 + s * 1.3e-5, 400 + s * 0.01, t.isoformat()))
    gpx.write('</trkseg></trk></gpx>\n')
EOF

# Prints "<median wall seconds> <fastest wall seconds> <median CPU seconds>"
# of a command line run $runs times, each on a fresh copy of the photos in
# $work/photos (the line is read by bash once they are there, for its
# photos/*.jpg). The CPU time (user and system) leaves out the waits for the
# disk, which the wall time holds.
measure() {
  local walls=() cpus=() wall user system
  for _ in $(seq "$runs"); do
    rm -rf "$work/photos"
    cp -r "$work/pristine" "$work/photos"
    sync
    (cd "$work" && /usr/bin/time -f "%e %U %S" -o "$work/time" bash -c "$1") >"$work/out" 2>&1 ||
      { echo "failed: $1" >&2; cat "$work/out" >&2; exit 1; }
    read -r wall user system < "$work/time"
    walls+=("$wall")
    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
  done
  local median='{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.2f %.2f\n", m, a[1]}'
  read -r wall fastest < <(printf '%s\n' "${walls[@]}" | sort -n | awk "$median")
  read -r cpu _ < <(printf '%s\n' "${cpus[@]}" | sort -n | awk "$median")
  echo "$wall $fastest $cpu"
}

placed() { exiftool -q -q -if '$GPSLatitude' -p '$FileName' "$work/photos" | wc -l; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

read -r ours oursFastest oursCpu < <(measure "'$tramor' geotag photos/*.jpg --track track.gpx --camera-tz 0")
oursPlaced=$(placed)
read -r exif exifFastest exifCpu < <(measure "TZ=UTC exiftool -q -overwrite_original -geotag track.gpx photos")
exifPlaced=$(placed)
read -r gpsc gpscFastest gpscCpu < <(measure "TZ=UTC gpscorrelate -z 0 -g track.gpx photos/*.jpg")
gpscPlaced=$(placed)

echo "$photos photos, a $(stat -c %s "$work/pristine/photo0000.jpg")-byte Nikon D70 JPEG each, runs: $runs"
printf '%-14s %8s %8s %8s %8s %16s %16s\n' tool wall fastest CPU placed "wall: tool/ours" "CPU: tool/ours"
printf '%-14s %8s %8s %8s %8s %16s %16s\n' tramor "$ours" "$oursFastest" "$oursCpu" "$oursPlaced" 1.00 1.00
printf '%-14s %8s %8s %8s %8s %16s %16s\n' exiftool "$exif" "$exifFastest" "$exifCpu" "$exifPlaced" \
  "$(ratio "$exif" "$ours")" "$(ratio "$exifCpu" "$oursCpu")"
printf '%-14s %8s %8s %8s %8s %16s %16s\n' gpscorrelate "$gpsc" "$gpscFastest" "$gpscCpu" "$gpscPlaced" \
  "$(ratio "$gpsc" "$ours")" "$(ratio "$gpscCpu" "$oursCpu")"
