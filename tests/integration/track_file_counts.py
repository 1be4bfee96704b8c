#!/usr/bin/env python3
"""Counts what a GPX, KML, KMZ or TCX file holds, read with ElementTree (and
zipfile for KMZ) alone, as an independent reader for the corpus of other
devices' files.

Prints one line:
  tracks|segments|points|times|subseconds|elevations|heart|cadence|power|temperature|speed|waypoints|routes

A track is a trk (GPX), a line placemark (KML) or an Activity or Course (TCX)
with at least one point with a position; a segment is a trkseg, a LineString
or gx:Track part, or a run of TCX Tracks (see tcx_counts), with one. A point
without a position (a trkpt without lat or lon, an empty gx:coord, a
Trackpoint without Position) is not counted, nor are its values. A KML line
placemark with a gx:Track twin of the same name, or starting at the same
place, beside it (the line every viewer draws) is counted once, as the twin.
The channels are counted under the names programs give them, compared
without regard to case.
"""
import sys
import xml.etree.ElementTree as ET
import zipfile

CHANNELS = {
    "heart": {"hr", "heartrate", "heart_rate"},
    "cadence": {"cad", "cadence"},
    "power": {"power", "watts", "powerinwatts"},
    "temperature": {"atemp", "temp", "temperature"},
    "speed": {"speed"},
}
ORDER = ["tracks", "segments", "points", "times", "subseconds", "elevations", "heart",
         "cadence", "power", "temperature", "speed", "waypoints", "routes"]


def local(tag):
    return tag.rsplit("}", 1)[-1]


def text(element):
    return "".join(element.itertext()).strip() if element is not None else ""


def child(element, name):
    for c in element:
        if local(c.tag) == name:
            return c
    return None


def children(element, name):
    return [c for c in element if local(c.tag) == name]


def channel_of(name):
    for channel, names in CHANNELS.items():
        if name.lower() in names:
            return channel
    return None


def count_time(counts, value):
    """Counts a time, and whether it has milliseconds that are not 0."""
    if not value:
        return
    counts["times"] += 1
    clock = value.split("T", 1)[-1]
    if "." in clock:
        digits = ""
        for c in clock.split(".", 1)[1]:
            if not c.isdigit():
                break
            digits += c
        if digits and round(float("0." + digits) * 1000) % 1000 != 0:
            counts["subseconds"] += 1


def gpx_counts(root):
    counts = dict.fromkeys(ORDER, 0)
    counts["waypoints"] = len(children(root, "wpt"))
    counts["routes"] = len(children(root, "rte"))
    for trk in children(root, "trk"):
        track_points = 0
        for seg in children(trk, "trkseg"):
            seg_points = 0
            for pt in children(seg, "trkpt"):
                if not pt.get("lat", "").strip() or not pt.get("lon", "").strip():
                    continue
                seg_points += 1
                count_time(counts, text(child(pt, "time")))
                if text(child(pt, "ele")):
                    counts["elevations"] += 1
                found = {}
                if text(child(pt, "speed")):
                    found["speed"] = True
                extensions = child(pt, "extensions")
                if extensions is not None:
                    for e in extensions.iter():
                        channel = channel_of(local(e.tag))
                        if channel and text(e):
                            found[channel] = True
                for channel in found:
                    counts[channel] += 1
            if seg_points:
                counts["segments"] += 1
            track_points += seg_points
        if track_points:
            counts["tracks"] += 1
            counts["points"] += track_points
    return counts


LINES = {"LineString", "Track", "MultiGeometry", "MultiTrack"}


def geometry(placemark):
    for c in placemark:
        if local(c.tag) in LINES:
            return c
    return None


def name_of(placemark):
    return text(child(placemark, "name"))


def gx_track_counts(track, counts):
    coords = [text(c) for c in children(track, "coord")]
    whens = [text(w) for w in children(track, "when")]
    placed = [bool(c) for c in coords]
    for i, ok in enumerate(placed):
        if ok:
            count_time(counts, whens[i] if i < len(whens) else "")
            if len(coords[i].split()) >= 3:
                counts["elevations"] += 1
    for array in track.iter():
        if local(array.tag) != "SimpleArrayData":
            continue
        channel = channel_of(array.get("name", ""))
        if not channel:
            continue
        values = [text(v) for v in array if local(v.tag) == "value"]
        counts[channel] += sum(1 for i, v in enumerate(values)
                               if v and i < len(placed) and placed[i])
    return sum(placed)


def line_counts(shape, counts):
    """Points of a geometry, counting its segments."""
    kind = local(shape.tag)
    if kind == "LineString":
        tuples = text(child(shape, "coordinates")).split()
        counts["elevations"] += sum(1 for t in tuples if len(t.split(",")) >= 3)
        points = len(tuples)
    elif kind == "Track":
        points = gx_track_counts(shape, counts)
    else:
        return sum(line_counts(part, counts) for part in shape if local(part.tag) in LINES)
    if points:
        counts["segments"] += 1
    return points


def first_position(shape):
    """The first longitude and latitude of a line, as numbers; None for none."""
    for e in shape.iter():
        kind = local(e.tag)
        if kind == "coordinates" and text(e).split():
            return tuple(float(v) for v in text(e).split()[0].split(",")[:2])
        if kind == "coord" and text(e):
            return tuple(float(v) for v in text(e).split()[:2])
    return None


def has_twin(placemark, parent):
    """A line with a timed twin of the same name, or starting at the same
    place, beside it is the line drawn for the twin."""
    if local(geometry(placemark).tag) in ("Track", "MultiTrack"):
        return False
    start = first_position(geometry(placemark))
    for sibling in parent:
        if sibling is placemark or local(sibling.tag) != "Placemark":
            continue
        shape = geometry(sibling)
        if shape is not None and local(shape.tag) in ("Track", "MultiTrack") and \
                (name_of(sibling) == name_of(placemark) or
                 (start is not None and first_position(shape) == start)):
            return True
    return False


def kml_counts(root):
    counts = dict.fromkeys(ORDER, 0)
    parents = {c: p for p in root.iter() for c in p}
    for placemark in root.iter():
        if local(placemark.tag) != "Placemark":
            continue
        shape = geometry(placemark)
        if shape is None:
            if child(placemark, "Point") is not None:
                counts["waypoints"] += 1
            continue
        if has_twin(placemark, parents[placemark]):
            continue
        points = line_counts(shape, counts)
        if points:
            counts["tracks"] += 1
            counts["points"] += points
    return counts


TCX_CHANNELS = {"Value": "heart", "Cadence": "cadence", "RunCadence": "cadence",
                "Watts": "power", "Speed": "speed"}


def tcx_point_counts(pt, counts):
    """Counts a Trackpoint; False for one without a position."""
    position = child(pt, "Position")
    if position is None or not text(child(position, "LatitudeDegrees")) or \
            not text(child(position, "LongitudeDegrees")):
        return False
    count_time(counts, text(child(pt, "Time")))
    if text(child(pt, "AltitudeMeters")):
        counts["elevations"] += 1
    found = {TCX_CHANNELS[local(e.tag)] for e in pt.iter()
             if local(e.tag) in TCX_CHANNELS and text(e)}
    for channel in found:
        counts[channel] += 1
    return True


def tcx_counts(root):
    """An Activity or Course is a track. A lap's first Track goes on from the
    lap before (the lap button was pressed on the move); each further Track
    of a lap, and each Track of a course, starts a segment (one follows a
    pause)."""
    counts = dict.fromkeys(ORDER, 0)
    for activity in root.iter():
        if local(activity.tag) not in ("Activity", "Course"):
            continue
        segment_sizes = [0]
        laps = children(activity, "Lap")
        groups = [children(lap, "Track") for lap in laps] + [children(activity, "Track")]
        for group in groups:
            for number, track in enumerate(group):
                if number > 0 and segment_sizes[-1]:
                    segment_sizes.append(0)
                for pt in children(track, "Trackpoint"):
                    if tcx_point_counts(pt, counts):
                        segment_sizes[-1] += 1
        points = sum(segment_sizes)
        if points:
            counts["tracks"] += 1
            counts["points"] += points
            counts["segments"] += sum(1 for size in segment_sizes if size)
    return counts


def kmz_root(path):
    with zipfile.ZipFile(path) as archive:
        names = [n for n in archive.namelist() if n.lower().endswith(".kml")]
        chosen = next((n for n in names if n.lower() == "doc.kml"), names[0])
        return ET.fromstring(archive.read(chosen))


def main(path):
    root = kmz_root(path) if zipfile.is_zipfile(path) else ET.parse(path).getroot()
    readers = {"gpx": gpx_counts, "TrainingCenterDatabase": tcx_counts}
    counts = readers.get(local(root.tag), kml_counts)(root)
    print("|".join(str(counts[key]) for key in ORDER))


if __name__ == "__main__":
    main(sys.argv[1])
