#include "files/track_set.h"

#include "form/number_text.h"
#include "tracks/geodesy.h"

namespace tramor::files {

tracks::TrackInfo& TrackSet::startTrack(const std::string& name) {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    info = tracks::TrackInfo{};
    info.kind = tracks::kHeartRateTrackKind;
    info.version = 3;
    info.colour = tracks::kDefaultTrackColour;
    info.firstRow = static_cast<std::uint16_t>(rows.size());
    info.setName(name.empty() ? "Track" + std::to_string(trackCount) : name);
    if (!name.empty() && info.nameUtf8() != name) {
        ++leftOut.namesShortened;
    }
    return info;
}

void TrackSet::endTrack() {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    info.pointCount = static_cast<std::int32_t>(rows.size() - info.firstRow);
    if (info.pointCount == 0) {
        info = tracks::TrackInfo{};
        return;
    }
    measureCurrentTrack();
    ++trackCount;
}

std::string outOfRange(const char* what, std::string_view text, double limit,
                       std::string_view separator) {
    const auto value = form::parseCellNumber(text, separator);
    const std::string quoted = "the " + std::string(what) + " \"" + std::string(text) + "\"";
    if (!value) {
        return quoted + " is not a number";
    }
    if (*value < -limit || *value > limit) {
        const std::string bound = form::formatGeneral(limit, ".");
        return quoted + " is outside -" + bound + " to " + bound;
    }
    return {};
}

void TrackSet::measureCurrentTrack() {
    tracks::TrackInfo& info = infos[static_cast<std::size_t>(trackCount)];
    info.distanceKm = 0;
    auto radians = [](const std::string& cell) {
        return form::parseCellNumber(cell, ".").value_or(0) * tracks::radiansPerDegree;
    };
    if (info.firstRow >= rows.size()) {
        return;
    }
    double lat = radians(rows[info.firstRow][1]);
    double lng = radians(rows[info.firstRow][2]);
    for (std::size_t r = info.firstRow + 1u; r < rows.size(); ++r) {
        const double nextLat = radians(rows[r][1]);
        const double nextLng = radians(rows[r][2]);
        info.distanceKm += tracks::GreatCircleKm(lat, lng, nextLat, nextLng);
        lat = nextLat;
        lng = nextLng;
    }
}

}  // namespace tramor::files
