#pragma once

// What gpxpy reads from a GPX file, through gpx_summary.py beside this file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"

namespace tramor::testing_support {

// The fields of `line` between `separator`s, blanks around each trimmed.
inline std::vector<std::string> splitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        const auto first = field.find_first_not_of(' ');
        const auto last = field.find_last_not_of(' ');
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    if (!line.empty() && line.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// The lines of one kind ("trk", "rte", "wpt"; with `withPoints` also "pt" and
// "rpt"), each split into its fields, the kind first.
inline std::vector<std::vector<std::string>> gpxpySummary(const std::string& path,
                                                          const std::string& kind,
                                                          bool withPoints = false) {
    const Command result = run("/usr/bin/python3 " + shellQuoted(TRAMOR_GPX_SUMMARY) + " " +
                               shellQuoted(path) + (withPoints ? " --points" : ""));
    EXPECT_EQ(result.exitCode(), 0) << result.output;
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        auto fields = splitFields(line, '|');
        if (!fields.empty() && fields[0] == kind) {
            lines.push_back(std::move(fields));
        }
    }
    return lines;
}

}  // namespace tramor::testing_support
