"""Prints what gpxpy reads from a GPX file, one line per track, route and waypoint
(fields separated by "|"; "" for a value the file does not have). With --points,
one line per track point and route point as well. Run with /usr/bin/python3 (Debian's gpxpy)."""
import sys

import gpxpy


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def extension_value(point, name):
    for extension in point.extensions:
        for element in extension.iter():
            if local_name(element.tag) == name and element.text and element.text.strip():
                return element.text.strip()
    return ""


def utc(time):
    if time is None:
        return ""
    if time.utcoffset() is not None:
        time = time - time.utcoffset()
    if time.microsecond:
        return time.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
    return time.strftime("%Y-%m-%dT%H:%M:%SZ")


def text(value):
    return "" if value is None else str(value)


def point_fields(p):
    speed = extension_value(p, "speed") or text(p.speed)
    return [f"{p.latitude:.5f}", f"{p.longitude:.5f}", text(p.elevation), utc(p.time),
            extension_value(p, "hr"), speed]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        gpx = gpxpy.parse(f)
    with_points = "--points" in sys.argv
    for track in gpx.tracks:
        points = [p for s in track.segments for p in s.points]
        fields = [point_fields(p) for p in points]
        counts = [sum(1 for f in fields if f[column]) for column in (3, 2, 4, 5)]
        first = fields[0][3] if fields else ""
        segments = sum(1 for s in track.segments if s.points)
        print("|".join(["trk", text(track.name), str(len(points))] + [str(c) for c in counts] +
                        [first, str(segments)]))
        if with_points:
            for f in fields:
                print("|".join(["pt"] + f))
    for route in gpx.routes:
        first = route.points[0].name if route.points else ""
        print("|".join(["rte", text(route.name), str(len(route.points)), text(first)]))
        if with_points:
            for p in route.points:
                print("|".join(["rpt", text(p.name), f"{p.latitude:.5f}", f"{p.longitude:.5f}"]))
    for w in gpx.waypoints:
        print("|".join(["wpt", text(w.name), f"{w.latitude:.5f}", f"{w.longitude:.5f}",
                        text(w.elevation), utc(w.time), text(w.symbol)]))


main()
