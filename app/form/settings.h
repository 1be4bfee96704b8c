#pragma once

#include <string>

namespace tramor::form {

// The program's settings key: string values by name, names in any case.
class Settings {
  public:
    virtual ~Settings() = default;
    // Creates the key when it does not exist.
    virtual void ensure() = 0;
    virtual void write(const std::string& name, const std::string& text) = 0;
    // A missing value reads as "".
    virtual std::string read(const std::string& name) = 0;
};

}  // namespace tramor::form
