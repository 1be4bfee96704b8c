/*
 * Keeps settings in a map keyed by the ASCII lower-cased name, so names match in any case; ensure
 * only records that it was called.
 */
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "form/ascii_case.h"
#include "form/settings.h"

namespace tramor::form {

// Settings held in memory, names in any case.
class MemorySettings : public Settings {
  public:
    void ensure() override { ensured = true; }
    void write(const std::string& name, const std::string& text) override {
        values[lowered(name)] = text;
    }
    std::string read(const std::string& name) override {
        const auto found = values.find(lowered(name));
        // An unknown name reads as the empty text.
        return found == values.end() ? std::string() : found->second;
    }

    static std::string lowered(std::string_view text) { return form::asciiLowerCase(text); }

    std::map<std::string, std::string> values;
    bool ensured = false;
};

}  // namespace tramor::form
