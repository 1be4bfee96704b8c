#pragma once

#include <string>

namespace tramor::form {

// Whether an address on the network can be opened.
class Reachability {
  public:
    virtual ~Reachability() = default;
    virtual bool probe(const std::string& url) = 0;
};

}  // namespace tramor::form
