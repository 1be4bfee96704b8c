// Writing KML: tracks as a line for every viewer and a gx:Track twin with
// times and channels, plans and POIs.
#include "files/kml.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "files/kml_nodes.h"
#include "files/xml_text.h"
#include "files/xml_time.h"
#include "form/number_text.h"

namespace tramor::files {

namespace {

// Declared both as the default namespace and under the kml prefix.
constexpr const char* kKmlNamespace = "http://www.opengis.net/kml/2.2";
// The id the Schema gets, which each gx:Track's SchemaData refers to as "#" plus this id.
constexpr const char* kTrackSchema = "tramorTrackData";

// The Document is named after the file name without its directories; "tracks/ride.kml" gives
// "ride.kml".
pugi::xml_node startDocument(pugi::xml_document& doc, const std::string& path) {
    auto kml = startXmlDocument(doc, "kml");
    kml.append_attribute("xmlns") = kKmlNamespace;
    kml.append_attribute("xmlns:gx") = "http://www.google.com/kml/ext/2.2";
    kml.append_attribute("xmlns:kml") = kKmlNamespace;
    kml.append_attribute("xmlns:atom") = "http://www.w3.org/2005/Atom";
    auto document = kml.append_child("Document");
    appendText(document, "name", std::filesystem::path(path).filename().string());
    return document;
}

// One style with id kPathStyle sets the icon and the line look, and every line's styleUrl refers
// to it as "#" plus kPathStyle. The StyleMap points both normal and highlight at it, and the icon
// URL is built on pushpinHost.
void addPathStyle(pugi::xml_node document, const std::string& pushpinHost) {
    auto style = document.append_child("Style");
    style.append_attribute("id") = kPathStyle;
    auto icon = style.append_child("IconStyle");
    appendText(icon, "scale", "1.3");
    appendText(icon.append_child("Icon"), "href",
               pushpinHost + "/mapfiles/kml/pushpin/ylw-pushpin.png");
    auto hotSpot = icon.append_child("hotSpot");
    hotSpot.append_attribute("x") = "20";
    hotSpot.append_attribute("y") = "2";
    hotSpot.append_attribute("xunits") = "pixels";
    hotSpot.append_attribute("yunits") = "pixels";
    auto line = style.append_child("LineStyle");
    appendText(line, "color", "ff5e76ff");
    appendText(line, "width", "2.2");
    auto map = document.append_child("StyleMap");
    map.append_attribute("id") = "msn_ylw-pushpin";
    for (const char* key : {"normal", "highlight"}) {
        auto pair = map.append_child("Pair");
        appendText(pair, "key", key);
        appendText(pair, "styleUrl", std::string("#") + kPathStyle);
    }
}

// Declares one array field per channel, named by its first alias, which writeValues uses and
// channelNamed matches on reading. Every channel is declared, whether a track uses it or not.
void addTrackSchema(pugi::xml_node document) {
    auto schema = document.append_child("Schema");
    schema.append_attribute("id") = kTrackSchema;
    for (const KmlChannel& channel : kKmlChannels) {
        auto field = schema.append_child("gx:SimpleArrayField");
        field.append_attribute("name") = std::string(channel.names[0]).c_str();
        field.append_attribute("type") = channel.type;
        appendText(field, "displayName", channel.title);
    }
}

// "lng,lat" or "lng,lat,alt" for a point of a line or a place.
std::string tupleText(double lat, double lng, const std::optional<double>& alt) {
    // Longitude comes first, as KML tuples require, although the arguments take latitude first.
    // Positions get 5 decimals and altitude 1.
    std::string text = decimalText(lng, 5) + "," + decimalText(lat, 5);
    if (alt) {
        text += "," + decimalText(*alt, 1);
    }
    return text;
}

pugi::xml_node addPlacemark(pugi::xml_node parent, const std::string& name) {
    auto placemark = parent.append_child("Placemark");
    appendText(placemark, "name", name);
    return placemark;
}

// tessellate 1 lets viewers drape the line over the terrain.
void addLinePlacemark(pugi::xml_node parent, const std::string& name,
                      const std::string& coordinates) {
    auto placemark = addPlacemark(parent, name);
    appendText(placemark, "styleUrl", std::string("#") + kPathStyle);
    auto line = placemark.append_child("LineString");
    appendText(line, "tessellate", "1");
    appendText(line, "coordinates", coordinates);
}

// The text goes through writeEscapedText, so a name with markup characters cannot break the
// streamed document.
void writeElement(std::ostream& out, const char* indent, const char* name, std::string_view text) {
    out << indent << '<' << name << '>';
    writeEscapedText(out, text);
    out << "</" << name << ">\n";
}

}  // namespace

// Builds the header with pugixml, saves it with two-space indents, and cuts it at the last "
// </Document>". Everything before the cut is written now, and the closing part is kept in tail_
// for finish. Tracks are then streamed in between, indented to match, so no track has to be held
// in a pugixml document.
KmlTrackWriter::KmlTrackWriter(std::ostream& out, const std::string& path,
                               const std::string& pushpinHost)
    : out_(out) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    addPathStyle(document, pushpinHost);
    addTrackSchema(document);
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string header = text.str();
    const std::size_t end = header.rfind("  </Document>");
    out_ << std::string_view(header).substr(0, end);
    tail_ = header.substr(end);
}

// Must come after the last endTrack; until it runs, the output lacks the closing tags held in
// tail_.
void KmlTrackWriter::finish() {
    writePlaces();
    out_ << tail_;
}

// Resets the per-track state: timed_ starts true and any untimed point clears it, while channels_
// starts all false and any value sets its flag.
void KmlTrackWriter::beginTrack(const std::string& name) {
    name_ = name;
    timed_ = true;
    channels_.fill(false);
    points_.begin();
}

// Channel flags are ORed, so a channel present at even one point gets a whole array, with empty
// values elsewhere.
void KmlTrackWriter::point(const tracks::TrackPoint& point) {
    timed_ = timed_ && point.time;
    for (std::size_t c = 0; c < kKmlChannels.size(); ++c) {
        channels_[c] = channels_[c] || point.*kKmlChannels[c].value;
    }
    points_.add(point);
}

// A track whose points_ reports an error is not written at all. Otherwise its Folder holds the
// line and, when every point is timed, a hidden twin of the same name. This is the layout
// hasTimedTwin recognises on reading, so the twin is read in place of the line.
void KmlTrackWriter::endTrack() {
    if (!points_.error().empty()) {
        return;
    }
    out_ << "    <Folder>\n";
    writeElement(out_, "      ", "name", name_);
    writeLine();
    if (timed_ && points_.count() > 0) {
        writeTimedTwin();
    }
    out_ << "    </Folder>\n";
}

// The line every viewer draws: a LineString, or a MultiGeometry of one
// LineString a segment.
void KmlTrackWriter::writeLine() {
    // Writes one LineString per segment, wrapped in a MultiGeometry only when there are two or
    // more. Each tuple is followed by a space, which the reader's whitespace split treats as a
    // separator.
    const bool parts = points_.segments() > 1;
    out_ << "      <Placemark>\n";
    writeElement(out_, "        ", "name", name_);
    out_ << "        <styleUrl>#" << kPathStyle << "</styleUrl>\n";
    out_ << (parts ? "        <MultiGeometry>\n" : "");
    for (std::size_t s = 0; s < points_.segments(); ++s) {
        out_ << "        <LineString>\n"
                "          <tessellate>1</tessellate>\n"
                "          <coordinates>";
        points_.replay(s, [this](const tracks::TrackPoint& point) {
            out_ << positionText(point.longitude) << ',' << positionText(point.latitude);
            if (point.elevation) {
                out_ << ',' << elevationText(*point.elevation);
            }
            out_ << ' ';
        });
        out_ << "</coordinates>\n"
                "        </LineString>\n";
    }
    out_ << (parts ? "        </MultiGeometry>\n" : "");
    out_ << "      </Placemark>\n";
}

// The hidden twin of the track's line: a gx:Track a segment (in a
// gx:MultiTrack when there are several) with its times and channels, read
// back from the spill file once for each list gx:Track keeps.
void KmlTrackWriter::writeTimedTwin() {
    // visibility 0 hides the twin, so viewers draw only the line. A gx:MultiTrack wraps the
    // segments only when there are two or more.
    const bool parts = points_.segments() > 1;
    out_ << "      <Placemark>\n";
    writeElement(out_, "        ", "name", name_);
    out_ << "        <visibility>0</visibility>\n"
            "        <styleUrl>#"
         << kPathStyle << "</styleUrl>\n";
    out_ << (parts ? "        <gx:MultiTrack>\n" : "");
    for (std::size_t s = 0; s < points_.segments(); ++s) {
        writeGxTrack(s);
    }
    out_ << (parts ? "        </gx:MultiTrack>\n" : "");
    out_ << "      </Placemark>\n";
}

// gx:Track lists all whens before all coords, so the segment is replayed once per list.
// *point.time is read unchecked because writeTimedTwin runs only after endTrack found every point
// timed. Coords are space-separated, as readTuple reads them with ' '.
void KmlTrackWriter::writeGxTrack(std::size_t segment) {
    out_ << "        <gx:Track>\n";
    points_.replay(segment, [this](const tracks::TrackPoint& point) {
        out_ << "          <when>" << xmlDateTimeText(*point.time) << "</when>\n";
    });
    points_.replay(segment, [this](const tracks::TrackPoint& point) {
        out_ << "          <gx:coord>" << positionText(point.longitude) << ' '
             << positionText(point.latitude);
        if (point.elevation) {
            out_ << ' ' << elevationText(*point.elevation);
        }
        out_ << "</gx:coord>\n";
    });
    // ExtendedData is written only when some channel has a value somewhere in the track.
    if (std::find(channels_.begin(), channels_.end(), true) != channels_.end()) {
        out_ << "          <ExtendedData>\n"
                "            <SchemaData schemaUrl=\"#"
             << kTrackSchema << "\">\n";
        for (std::size_t c = 0; c < kKmlChannels.size(); ++c) {
            if (channels_[c]) {
                writeValues(segment, c);
            }
        }
        out_ << "            </SchemaData>\n"
                "          </ExtendedData>\n";
    }
    out_ << "        </gx:Track>\n";
}

// A point without the value gets an empty gx:value, so value n still belongs to point n. Values
// are divided by factor and rounded to the channel's decimals; readArray multiplies them back.
void KmlTrackWriter::writeValues(std::size_t segment, std::size_t channel) {
    const KmlChannel& written = kKmlChannels[channel];
    out_ << "              <gx:SimpleArrayData name=\"" << written.names[0] << "\">\n";
    points_.replay(segment, [&](const tracks::TrackPoint& point) {
        const auto& v = point.*written.value;
        out_ << "                <gx:value>"
             << (v ? form::formatRounded(*v / written.factor, written.decimals, ".")
                   : std::string())
             << "</gx:value>\n";
    });
    out_ << "              </gx:SimpleArrayData>\n";
}

// Each plan becomes a Folder holding its line and a "Points" folder of named Point placemarks.
// readPlanKml takes point names from that layout via pointsBeside, and readPoiKml leaves those
// points out via belongsToLine.
pugi::xml_document planKml(const std::string& path, const std::vector<HeldPlan>& plans,
                           const std::string& pushpinHost) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    addPathStyle(document, pushpinHost);
    for (const HeldPlan& plan : plans) {
        auto folder = document.append_child("Folder");
        appendText(folder, "name", plan.title);
        std::string coordinates;
        for (const PlanPoint& point : plan.points) {
            coordinates += tupleText(point.latitude, point.longitude, std::nullopt) + " ";
        }
        addLinePlacemark(folder, plan.title, coordinates);
        auto points = folder.append_child("Folder");
        appendText(points, "name", "Points");
        for (const PlanPoint& point : plan.points) {
            auto placemark = addPlacemark(points, point.name);
            appendText(placemark.append_child("Point"), "coordinates",
                       tupleText(point.latitude, point.longitude, std::nullopt));
        }
    }
    return doc;
}

// One style per icon, with id "png" plus its index, matched by each POI's styleUrl "#png<type>"
// and read back by styledPoiType; a POI with no type uses kPlainPoiType. A TimeStamp is written
// only for a timed POI, and readPoiKml falls back on the name for the others.
pugi::xml_document poiKml(const std::string& path, const std::vector<FilePoi>& pois,
                          const std::string& iconHost) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    for (std::size_t type = 0; type < PoiIconNames.size(); ++type) {
        auto style = document.append_child("Style");
        style.append_attribute("id") = ("png" + std::to_string(type)).c_str();
        appendText(style.append_child("IconStyle").append_child("Icon"), "href",
                   iconHost + "/mapfiles/kml/shapes/" + std::string(PoiIconNames[type]) + ".png");
    }
    for (const FilePoi& poi : pois) {
        auto placemark = addPlacemark(document, poi.name);
        if (poi.time) {
            appendText(placemark.append_child("TimeStamp"), "when", xmlDateTimeText(*poi.time));
        }
        appendText(placemark, "styleUrl",
                   "#png" + std::to_string(poi.type.value_or(kPlainPoiType)));
        appendText(placemark.append_child("Point"), "coordinates",
                   tupleText(poi.latitude, poi.longitude, poi.elevation));
    }
    return doc;
}

}  // namespace tramor::files
