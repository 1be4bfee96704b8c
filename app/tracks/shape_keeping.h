#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tramor::tracks {

// A point of a line to be thinned, in degrees; `preferred` points (a named
// turn the user placed) are given up only when no other point is left to drop.
struct ShapePoint {
    double latitude = 0;
    double longitude = 0;
    bool preferred = false;
};

// The indices, in order, of at most `limit` points of `points` that keep the
// line's shape: the first and the last always, and of the others those that
// make the largest triangles with their kept neighbours (Visvalingam-Whyatt:
// the point whose triangle is smallest goes first, then its neighbours'
// triangles are measured again). Triangles are measured in metres on a local
// plane around the first point (longitudes scaled by the cosine of its
// latitude), which over the extent of a route or a track ranks them as on
// the sphere. A line of `limit` points or fewer keeps them all; a limit
// below 2 is taken as 2.
std::vector<std::size_t> pointsKeepingShape(std::span<const ShapePoint> points, std::size_t limit);

}  // namespace tramor::tracks
