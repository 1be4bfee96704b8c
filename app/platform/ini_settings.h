#pragma once

#include <string>

#include "form/settings.h"

namespace tramor::platform {

// The settings key as a file of "name=value" lines under a "[gpsapp]"
// header; value names are matched in any case. Reads and writes that fail
// are quiet: a read gives "", a write is lost.
class IniSettings : public form::Settings {
  public:
    explicit IniSettings(std::string path);
    void ensure() override;
    void write(const std::string& name, const std::string& text) override;
    std::string read(const std::string& name) override;

  private:
    std::string path_;
};

}  // namespace tramor::platform
