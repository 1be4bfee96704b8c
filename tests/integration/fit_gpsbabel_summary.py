#!/usr/bin/env python3
"""Summarises the track points GPSBabel reads in a FIT file, as an independent
reader for the FIT corpus (tests/data/devices/fit).

Prints one line:
  points|segments|laps|first time|first lat|first lon|last time|last lat|last lon|times|elevations|speed|heart|cadence|power|temperature

GPSBabel reads the file in its recovery mode, so that a damaged file gives the
points before the damage. Its GPX 1.0 output gives the segments, the laps (a
waypoint "LAPnnn" for each lap with an end position), the positions, times,
elevations and speeds; its unicsv output of the track gives the channels that
GPX 1.0 does not carry. Positions are printed to 6 decimals.
"""
import csv
import io
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = {"g": "http://www.topografix.com/GPX/1/0"}
CHANNELS = ["Heartrate", "Cadence", "Power", "Temperature"]


def gpsbabel(path, *output):
    command = ["gpsbabel", "-i", "garmin_fit,recoverymode", "-f", path, *output, "-F", "-"]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def text(element, name):
    found = element.find("g:" + name, NS)
    return found.text.strip() if found is not None and found.text else ""


def summary(path):
    root = ET.fromstring(gpsbabel(path, "-o", "gpx"))
    points = []
    segments = 0
    for segment in root.iterfind("g:trk/g:trkseg", NS):
        found = segment.findall("g:trkpt", NS)
        segments += 1 if found else 0
        points += found
    laps = sum(1 for w in root.iterfind("g:wpt", NS) if text(w, "name").startswith("LAP"))
    rows = list(csv.DictReader(io.StringIO(gpsbabel(path, "-t", "-o", "unicsv,utc=0"))))
    counts = [sum(1 for p in points if text(p, name)) for name in ("time", "ele", "speed")]
    counts += [sum(1 for r in rows if r.get(channel, "").strip()) for channel in CHANNELS]

    def place(point):
        if point is None:
            return ["", "", ""]
        return [text(point, "time"), "%.6f" % float(point.get("lat")),
                "%.6f" % float(point.get("lon"))]

    first = points[0] if points else None
    last = points[-1] if points else None
    fields = [len(points), segments, laps, *place(first), *place(last), *counts]
    return "|".join(str(f) for f in fields)


if __name__ == "__main__":
    print(summary(sys.argv[1]))
