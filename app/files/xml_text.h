#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "files/track_set.h"

namespace tramor::files {

// Saves the document as UTF-8 through a temporary file (see writeFileAtomically);
// returns an error text, empty on success.
std::string saveXmlAtomically(const std::string& path, const pugi::xml_document& document);

// Parses XML; a failure is a Damaged status naming the file, line and reason.
ReadStatus parseXml(const std::string& path, std::string_view content,
                    pugi::xml_document& document);

// The same for a file, which is read straight into the document.
ReadStatus parseXmlFile(const std::string& path, pugi::xml_document& document);

}  // namespace tramor::files
