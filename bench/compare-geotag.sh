#!/usr/bin/env bash
# Geotags the same 1,000 camera JPEGs (a Nikon D70 photo with its maker notes,
# each with its own capture time) on the same 1 Hz GPX track with
# `tramor geotag` (every photo read back and compared before it replaces the
# old one, then the file and its folder forced to disk), with `exiftool
# -geotag` and with gpscorrelate, whole processes on fresh copies each run,
# and prints the median and fastest wall times and their ratios.
# Needs a built tree (./test.sh) and the packages libimage-exiftool-perl,
# gpscorrelate and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
tramor=$PWD/build/bin/tramor
runs=${RUNS:-5}
photos=${PHOTOS:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in exiftool gpscorrelate python3 "$tramor"; do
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

# Prints "<median seconds> <fastest seconds>" of a command line run $runs
# times, each on a fresh copy of the photos in $work/photos (the line is
# read by bash once they are there, for its photos/*.jpg).
measure() {
  local times=() start end
  for _ in $(seq "$runs"); do
    rm -rf "$work/photos"
    cp -r "$work/pristine" "$work/photos"
    sync
    start=$EPOCHREALTIME
    (cd "$work" && bash -c "$1") >"$work/out" 2>&1 || { echo "failed: $1" >&2; cat "$work/out" >&2; exit 1; }
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.4f %.4f\n", m, a[1]}'
}

placed() { exiftool -q -q -if '$GPSLatitude' -p '$FileName' "$work/photos" | wc -l; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

read -r ours oursFastest < <(measure "'$tramor' geotag photos/*.jpg --track track.gpx --camera-tz 0")
oursPlaced=$(placed)
read -r exif exifFastest < <(measure "TZ=UTC exiftool -q -overwrite_original -geotag track.gpx photos")
exifPlaced=$(placed)
read -r gpsc gpscFastest < <(measure "TZ=UTC gpscorrelate -z 0 -g track.gpx photos/*.jpg")
gpscPlaced=$(placed)

echo "$photos photos, a $(stat -c %s "$work/pristine/photo0000.jpg")-byte Nikon D70 JPEG each, runs: $runs"
printf '%-14s %10s %10s %8s %20s\n' tool median fastest placed "tramor / tool (med)"
printf '%-14s %10s %10s %8s %20s\n' tramor "$ours" "$oursFastest" "$oursPlaced" 1.00
printf '%-14s %10s %10s %8s %20s\n' exiftool "$exif" "$exifFastest" "$exifPlaced" "$(ratio "$ours" "$exif")"
printf '%-14s %10s %10s %8s %20s\n' gpscorrelate "$gpsc" "$gpscFastest" "$gpscPlaced" "$(ratio "$ours" "$gpsc")"
