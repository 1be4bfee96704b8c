#pragma once

#include <cstddef>
#include <ostream>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_set.h"

namespace tramor::files {

// The largest KML or GPX file that is read: the whole document is held in
// memory, at about three times the file's size.
inline constexpr std::size_t kMaxXmlFileBytes = std::size_t{256} << 20;

// Saves the document as UTF-8 through a temporary file (see writeFileAtomically);
// returns an error text, empty on success.
std::string saveXmlAtomically(const std::string& path, const pugi::xml_document& document);

// Parses XML; a failure is a Damaged status naming the file, line and reason.
ReadStatus parseXml(const std::string& path, std::string_view content,
                    pugi::xml_document& document);

// The same for a file, which is read straight into the document. Only a
// regular file of at most kMaxXmlFileBytes is read.
ReadStatus parseXmlFile(const std::string& path, pugi::xml_document& document);

// "path, line N" for a node of a document that parseXmlFile read from
// `path`, `linesBelow` lines further down; just the path when the line
// cannot be told.
std::string placeOf(const std::string& path, pugi::xml_node node, std::size_t linesBelow = 0);

// Starts a document with the declaration of XML 1.0 in UTF-8 and appends its
// root element `root`.
pugi::xml_node startXmlDocument(pugi::xml_document& doc, const char* root);

// Appends the element `name` holding `text`, made safe for XML.
void appendText(pugi::xml_node parent, const char* name, const std::string& text);

// Writes the text as the content of an element: made safe for XML (see
// xmlSafeText), with "&", "<" and ">" escaped.
void writeEscapedText(std::ostream& out, std::string_view text);

// A number with `decimals` places and "." as the point, as GPX and KML carry it.
std::string decimalText(double value, int decimals);

// The whole text of an element: every text and CDATA piece among its
// children, joined, however comments or CDATA sections split it.
std::string elementText(pugi::xml_node element);

// A coordinate of a track point in degrees, with as many decimals as it was
// read with up to the nine GPSBabel writes (1e-7 is about 1 cm, and a step of
// a metre a second loses a percent of its speed to a centimetre), and at
// least the five of the device's own files ("8.03000", "47.123456789").
std::string positionText(double degrees);

// An elevation of a track point in metres to the centimetre, with at least
// one decimal ("400.0", "410.25").
std::string elevationText(double metres);

// The element's name without its namespace prefix ("hr" for "gpxtpx:hr").
std::string_view localName(pugi::xml_node node);
std::string_view localName(std::string_view name);

// The text without the white space around it.
std::string_view trimmedText(std::string_view text);

// The document's root element `name`; empty with `status` set to Unusable
// ("<path> is not a <kind> file.") when the document has none.
pugi::xml_node rootNamed(const std::string& path, const pugi::xml_document& document,
                         const char* name, const char* kind, ReadStatus& status);

// The text with what XML 1.0 cannot hold taken out, so that other programs
// can read what is written: control characters other than tab, line feed and
// carriage return and the non-characters U+FFFE and U+FFFF are dropped;
// bytes that are not UTF-8 (lone surrogates among them) become U+FFFD.
std::string xmlSafeText(std::string_view text);

}  // namespace tramor::files
