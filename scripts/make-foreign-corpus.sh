#!/usr/bin/env bash
# Regenerates tests/data/foreign: GPX and KML files written by other programs
# (gpxpy, GPSBabel, GDAL) from small tracks of our own around Zurich, plus a few
# hand-written files for cases no program writes. The files are committed, so
# the tests read them without these tools; the expected counts and values are in
# tests/data/foreign/manifest.txt.
#
# Needs: python3-gpxpy (run with /usr/bin/python3), gpsbabel, gdal-bin.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/data/foreign"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/gpxpy" "$out/gpsbabel" "$out/gdal" "$out/hand"

# GPSBabel writes the time of the run into its files unless this is set (it then
# writes 1970-01-01T00:00:00Z), which keeps the files the same from run to run.
export GPSBABEL_FREEZE_TIME=1

# ---------------------------------------------------------------------------
# Starting data, written with gpxpy:
#   Uetliberg Walk  22 points, 5 s apart from 2024-06-01 07:00:00Z, in two
#                   segments (12 + 10, a pause of 5 s), 500 m up 1.5 m a point,
#                   heart rate 90 + 3 i, speed 1.2 + 0.05 i m/s;
#   Limmat Ride     20 points, 2 s apart from 2024-06-02 16:30:00Z, 410 m up
#                   0.2 m a point, heart rate 120 + 2 i, speed 5.0 + 0.1 i m/s;
#   Lake Loop       a route of five named points;
#   four waypoints  with elevation, time and symbol.
# clean.gpx carries heart rate and speed as TrackPointExtension v2;
# mixed-times.gpx has times with an offset, fractional seconds, a point without
# elevation, an empty <ele> and v1 heart rates with one point left without.
/usr/bin/python3 - "$out/gpxpy" "$work" <<'PYTHON'
import datetime as dt
import sys
import xml.etree.ElementTree as ET

import gpxpy.gpx as g

out, work = sys.argv[1], sys.argv[2]
TPX1 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1"
TPX2 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2"
UTC = dt.timezone.utc
PLUS2 = dt.timezone(dt.timedelta(hours=2))


def extension(ns, hr, speed=None):
    e = ET.Element(f"{{{ns}}}TrackPointExtension")
    ET.SubElement(e, f"{{{ns}}}hr").text = str(hr)
    if speed is not None:
        ET.SubElement(e, f"{{{ns}}}speed").text = f"{speed:.2f}"
    return e


def walk_point(i, time):
    return g.GPXTrackPoint(round(47.35 + i * 0.0002, 5), round(8.49 + i * 0.0003, 5),
                           elevation=round(500.0 + i * 1.5, 1), time=time)


def walk_times(count, start, step=5):
    return [start + dt.timedelta(seconds=step * i) for i in range(count)]


def ride_points(count):
    start = dt.datetime(2024, 6, 2, 16, 30, 0, tzinfo=UTC)
    return [g.GPXTrackPoint(round(47.38 - i * 0.0004, 5), round(8.53 + i * 0.0005, 5),
                            elevation=round(410.0 + i * 0.2, 1),
                            time=start + dt.timedelta(seconds=2 * i)) for i in range(count)]


def segment(points):
    s = g.GPXTrackSegment()
    s.points.extend(points)
    return s


def new_gpx(nsmap):
    gpx = g.GPX()
    gpx.creator = "gpxpy"
    gpx.nsmap.update(nsmap)
    return gpx


def save(gpx, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write(gpx.to_xml(version="1.1"))
        f.write("\n")


def clean(with_extensions):
    gpx = new_gpx({"gpxtpx": TPX2} if with_extensions else {})
    walk = g.GPXTrack(name="Uetliberg Walk")
    times = walk_times(22, dt.datetime(2024, 6, 1, 7, 0, 0, tzinfo=UTC))
    points = [walk_point(i, t) for i, t in enumerate(times)]
    ride = ride_points(20)
    if with_extensions:
        for i, p in enumerate(points):
            p.extensions.append(extension(TPX2, 90 + 3 * i, 1.2 + 0.05 * i))
        for i, p in enumerate(ride):
            p.extensions.append(extension(TPX2, 120 + 2 * i, 5.0 + 0.1 * i))
    walk.segments += [segment(points[:12]), segment(points[12:])]
    gpx.tracks.append(walk)
    gpx.tracks.append(g.GPXTrack(name="Limmat Ride"))
    gpx.tracks[-1].segments.append(segment(ride))
    route = g.GPXRoute(name="Lake Loop")
    for name, lat, lon in [("Bellevue", 47.36682, 8.54508), ("Zürichhorn", 47.35420, 8.55190),
                           ("Tiefenbrunnen", 47.35060, 8.56110),
                           ("Wollishofen", 47.34350, 8.53630), ("Enge", 47.36350, 8.53160)]:
        route.points.append(g.GPXRoutePoint(lat, lon, name=name))
    gpx.routes.append(route)
    for name, lat, lon, ele, hour, sym in [
            ("Uto Kulm", 47.34940, 8.49150, 869.0, 8, "Summit"),
            ("Hauptbahnhof", 47.37790, 8.54030, 408.0, 9, "Train Station"),
            ("Lindenhof", 47.37300, 8.54100, 428.5, 10, "Scenic Area"),
            ("Polyterrasse", 47.37630, 8.54760, 470.0, 11, "Flag, Blue")]:
        gpx.waypoints.append(g.GPXWaypoint(lat, lon, elevation=ele, name=name, symbol=sym,
                                           time=dt.datetime(2024, 6, 1, hour, tzinfo=UTC)))
    return gpx


def mixed_times():
    gpx = new_gpx({"gpxtpx": TPX1})
    track = g.GPXTrack(name="Mixed Times")
    # Local times two hours east of UTC: gpxpy writes the offset as "+0200".
    local = walk_times(6, dt.datetime(2024, 6, 1, 9, 0, 0, tzinfo=PLUS2))
    # Fractional seconds, alternately .4 and .6: 07:01:00.4 07:01:01.6 ...
    fractions = [dt.datetime(2024, 6, 1, 7, 1, i, 400000 if i % 2 == 0 else 600000, tzinfo=UTC)
                 for i in range(6)]
    later = walk_times(6, dt.datetime(2024, 6, 1, 7, 2, 0, tzinfo=UTC))
    points = [walk_point(i, t) for i, t in enumerate(local + fractions + later)]
    points[14].elevation = None  # no <ele> at all
    points[15].elevation = ""  # gpxpy writes this as an empty <ele></ele>
    track.segments += [segment(points[:6]), segment(points[6:12]), segment(points[12:])]
    hearts = g.GPXTrack(name="Heart v1")
    ride = ride_points(10)
    for i, p in enumerate(ride):
        if i != 4:  # the strap lost contact once
            p.extensions.append(extension(TPX1, 140 + i))
    hearts.segments.append(segment(ride))
    gpx.tracks += [track, hearts]
    return gpx


save(clean(True), f"{out}/clean.gpx")
save(mixed_times(), f"{out}/mixed-times.gpx")
# The same tracks without extensions, as a starting file for GPSBabel: from a GPX
# file that has them it copies them through unchanged instead of writing its own.
save(clean(False), f"{work}/plain.gpx")
# The ride with heart rate and speed in GPSBabel's universal CSV (speed in m/s).
with open(f"{work}/ride.csv", "w", encoding="utf-8") as f:
    f.write("lat,lon,alt,utc_d,utc_t,heartrate,speed\n")
    for i, p in enumerate(ride_points(20)):
        f.write(f"{p.latitude},{p.longitude},{p.elevation},{p.time:%Y/%m/%d},{p.time:%H:%M:%S},"
                f"{120 + 2 * i},{5.0 + 0.1 * i:.1f}\n")
PYTHON

# ---------------------------------------------------------------------------
# GPSBabel
babel() { gpsbabel "$@"; }
babel -i gpx -f "$work/plain.gpx" -o gpx,gpxver=1.0 -F "$out/gpsbabel/gpx10.gpx"
babel -i gpx -f "$work/plain.gpx" -o gpx,gpxver=1.1 -F "$out/gpsbabel/gpx11.gpx"
# Heart rate as its own gpxtpx v1 extension; it has no place there for speed.
babel -i gpx -f "$out/gpxpy/clean.gpx" -o gpx,garminextensions=1 -F "$out/gpsbabel/garmin-ext.gpx"
babel -t -i unicsv -f "$work/ride.csv" -o gpx,garminextensions=1 \
  -F "$out/gpsbabel/ride-garmin-ext.gpx"
# GPX 1.0 has a <speed> element in the point (m/s); heart rate is left out.
babel -t -i unicsv -f "$work/ride.csv" -o gpx,gpxver=1.0 -F "$out/gpsbabel/ride-gpx10.gpx"
# Filters that change the shape: fewer points; the walk made into a route.
babel -t -i unicsv -f "$work/ride.csv" -x simplify,count=8 -o gpx -F "$out/gpsbabel/ride-simplified.gpx"
babel -i gpx -f "$work/plain.gpx" -x transform,rte=trk,del -o gpx,gpxver=1.1 \
  -F "$out/gpsbabel/tracks-as-routes.gpx"
# KML: by default a folder per track with a point placemark per point and a
# "Path" placemark, a MultiGeometry for the two-segment walk.
babel -i gpx -f "$out/gpxpy/clean.gpx" -o kml -F "$out/gpsbabel/default.kml"
babel -i gpx -f "$out/gpxpy/clean.gpx" -o kml,points=0 -F "$out/gpsbabel/points0.kml"
babel -t -i unicsv -f "$work/ride.csv" -o kml,lines=0 -F "$out/gpsbabel/ride-lines0.kml"
babel -i gpx -f "$out/gpxpy/clean.gpx" -o kml,track=1,points=0 -F "$out/gpsbabel/gx-track.kml"
babel -t -i unicsv -f "$work/ride.csv" -o kml,track=1,points=0 -F "$out/gpsbabel/ride-gx-track.kml"
babel -i gpx -f "$out/gpxpy/clean.gpx" -o kml,track=1,points=0,trackdata=0 \
  -F "$out/gpsbabel/gx-track-nodata.kml"

# ---------------------------------------------------------------------------
# GDAL. From GPX; for KML with the elevations as the third coordinate, and for
# LIBKML with the waypoints' time field as their TimeStamp.
ogr() { rm -f "$2"; ogr2ogr -q "$@"; }
ogr -f GPX "$out/gdal/clean-ext.gpx" "$out/gpxpy/clean.gpx" waypoints route_points track_points \
  -dsco GPX_USE_EXTENSIONS=YES
ogr -f KML "$out/gdal/clean.kml" "$out/gpxpy/clean.gpx" waypoints tracks routes \
  --config GPX_ELE_AS_25D YES
ogr -f LIBKML "$out/gdal/clean-libkml.kml" "$out/gpxpy/clean.gpx" waypoints tracks routes \
  --config GPX_ELE_AS_25D YES --config LIBKML_TIMESTAMP_FIELD time
# Track points from a CSV table: times with "+02:00", and without a zone.
cat > "$work/points.csv" <<'CSV'
lon,lat,track_fid,track_seg_id,ele,time
8.49,47.35,0,0,500.0,2024-06-01T09:00:00+02:00
8.4903,47.3502,0,0,501.5,2024-06-01T09:00:05+02:00
8.4906,47.3504,0,0,503.0,2024-06-01T09:00:10+02:00
8.4909,47.3506,0,1,504.5,2024-06-01T07:01:00
8.4912,47.3508,0,1,,2024-06-01T07:01:05
8.4915,47.351,0,1,507.5,2024-06-01T07:01:10
8.53,47.38,1,0,410.0,2024-06-02T16:30:00Z
8.5305,47.3796,1,0,410.2,2024-06-02T16:30:02Z
CSV
printf 'Real,Real,Integer,Integer,Real,DateTime\n' > "$work/points.csvt"
ogr -f GPX "$out/gdal/zones.gpx" "$work/points.csv" -nln track_points \
  -oo X_POSSIBLE_NAMES=lon -oo Y_POSSIBLE_NAMES=lat -select track_fid,track_seg_id,ele,time

# ---------------------------------------------------------------------------
# Hand-written, for what no program above writes: points on the equator and the
# prime meridian, and a gx:MultiTrack. "Greenwich" crosses longitude 0 (its fifth point lies on it);
# "Equator" crosses latitude 0 at longitude 8.03 (its third point lies on it).
greenwich_points() {
  awk 'BEGIN { for (i = 0; i < 9; i++) printf "%.4f %d %d\n", (i - 4) / 10000, i, 40 + i }'
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<gpx version="1.1" creator="hand" xmlns="http://www.topografix.com/GPX/1/1">'
  echo '  <trk><name>Greenwich</name><trkseg>'
  greenwich_points | while read -r lon i ele; do
    printf '    <trkpt lat="51.47780" lon="%s"><ele>%s.0</ele><time>2024-06-03T12:00:%02dZ</time></trkpt>\n' \
      "$lon" "$ele" "$((i * 5))"
  done
  echo '  </trkseg></trk>'
  echo '  <trk><name>Equator</name><trkseg>'
  for lat in -0.0002 -0.0001 0.0000 0.0001 0.0002; do
    printf '    <trkpt lat="%s" lon="8.03"><ele>12.0</ele></trkpt>\n' "$lat"
  done
  echo '  </trkseg></trk>'
  echo '</gpx>'
} > "$out/hand/zero-lines.gpx"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>hand</name>'
  echo '<Placemark><name>Greenwich</name><LineString><coordinates>'
  greenwich_points | while read -r lon i ele; do printf '%s,51.4778,%s\n' "$lon" "$ele"; done
  echo '</coordinates></LineString></Placemark>'
  echo '<Placemark><name>Equator</name><LineString><coordinates>'
  echo '8.03,-0.0002,12 8.03,-0.0001,12 8.03,0,12 8.03,0.0001,12 8.03,0.0002,12'
  echo '</coordinates></LineString></Placemark>'
  echo '<Placemark><name>Observatory</name><Point><coordinates>0,51.4778,45</coordinates></Point></Placemark>'
  echo '</Document></kml>'
} > "$out/hand/zero-lines.kml"

# A gx:MultiTrack of two laps with heart rates, as Google Earth writes them.
lap() {
  local minute="$1" first="$2"
  echo '<gx:Track>'
  awk -v m="$minute" -v f="$first" 'BEGIN {
    for (i = 0; i < 4; i++) printf "<when>2024-06-04T06:%02d:%02dZ</when>\n", m, 10 * i
    for (i = 0; i < 4; i++) printf "<gx:coord>%.4f %.4f %.1f</gx:coord>\n", 8.55 + (f + i) / 1000, 47.36 + (f + i) / 2000, 420 + f + i
    print "<ExtendedData><SchemaData schemaUrl=\"#hr\"><gx:SimpleArrayData name=\"heartrate\">"
    for (i = 0; i < 4; i++) printf "<gx:value>%d</gx:value>\n", 100 + 5 * (f + i)
    print "</gx:SimpleArrayData></SchemaData></ExtendedData>"
  }'
  echo '</gx:Track>'
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">'
  echo '<Document><name>laps</name>'
  echo '<Schema id="hr"><gx:SimpleArrayField name="heartrate" type="int"/></Schema>'
  echo '<Folder><name>Runs</name><Placemark><name>Two Laps</name><gx:MultiTrack>'
  lap 0 0
  lap 5 4
  echo '</gx:MultiTrack></Placemark></Folder></Document></kml>'
} > "$out/hand/multitrack.kml"

echo "Wrote $(find "$out" -name '*.gpx' -o -name '*.kml' | wc -l) files under $out"
